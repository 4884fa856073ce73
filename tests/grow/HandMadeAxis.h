// Rows of an axis made by hand, for feeding sinks and writers without growing anything.
#ifndef PEMLO_TESTS_GROW_HAND_MADE_AXIS_H
#define PEMLO_TESTS_GROW_HAND_MADE_AXIS_H

#include <vector>

#include "tools/grow/ElementSink.h"

namespace growtest {

// One upright axis of `elementCount` straight elements: a main stem when `parent`
// is negative, else a leaf.
struct HandMadeAxis {
    grow::AxisRow axis{};
    std::vector<grow::ElementRow> elements;

    HandMadeAxis(int plant, int axisIndex, int parent, int elementCount, double time)
    {
        axis.time = time;
        axis.plant = plant;
        axis.axis = axisIndex;
        axis.parent = parent;
        axis.kind = parent < 0 ? grow::AxisKind::mainStem : grow::AxisKind::leaf;
        axis.rank = parent < 0 ? 0 : 1;
        axis.age = 5.0f;
        axis.elements = elementCount;
        for (int i = 0; i < elementCount; ++i) {
            grow::ElementRow e{};
            e.axisRow = &axis;
            e.time = time;
            e.plant = plant;
            e.axis = axisIndex;
            e.parent = parent;
            e.kind = axis.kind;
            e.rank = axis.rank;
            e.element = i;
            e.length = 1.0;
            e.diameter = 0.5;
            e.position = Felkan::Vector3(0.0f, 0.0f, static_cast<float>(i));
            e.main = Felkan::Vector3(0.0f, 0.0f, 1.0f);
            e.normal = Felkan::Vector3(1.0f, 0.0f, 0.0f);
            e.third = Felkan::Vector3(0.0f, 1.0f, 0.0f);
            e.tip = Felkan::Vector3(0.0f, 0.0f, static_cast<float>(i + 1));
            elements.push_back(e);
        }
    }

    void sendTo(grow::ElementSink& sink) const
    {
        sink.axis(axis);
        for (const grow::ElementRow& e : elements) sink.element(e);
        sink.endAxis(axis);
    }
};

}  // namespace growtest

#endif
