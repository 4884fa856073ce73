// What the growth pass hands to its consumers: one row per axis and per placed element, with the element's
// identity.
#ifndef PEMLO_GROW_ELEMENT_SINK_H
#define PEMLO_GROW_ELEMENT_SINK_H

#include <utility>
#include <vector>

#include "host/Vector3.h"
#include "tools/grow/GrowthPass.h"
#include "tools/grow/PlantPlan.h"

namespace grow {

// "No parent axis" (the main stem) in the integer id fields.
constexpr int noParent = -1;

// The kind of an axis as a number, as every output writes it.
enum KindCode : int { mainStemCode = 0, tillerCode = 1, leafCode = 2 };
KindCode kindCode(AxisKind kind);

// One axis at one time, sent before its elements.
struct AxisRow {
    double time;
    int plant;   // index in the stand, from 0
    int axis;    // index of the axis in its plant, from 0
    int parent;  // the axis carrying it, noParent for the main stem
    AxisKind kind;
    int rank;                       // a leaf's number on its carrier, from 1; 0 for stems and tillers
    int category;                   // the host category it carries
    float age;                      // clock minus bud date, rounded to single as the plug-in does
    int elements;                   // at this time
    float answers[axisQueryCount];  // the value left in each query's record
    bool answered[axisQueryCount];  // whether a subscriber changed the host's own value
};

// One element as placed. Positions are the stand's own (the outputs that lay
// the times side by side shift them themselves).
struct ElementRow {
    const AxisRow* axisRow;  // its axis; valid while the sink's call lasts
    double time;
    int plant;
    int axis;
    int parent;
    AxisKind kind;
    int rank;
    int element;  // index along its axis from the base, from 0 (the host's index)
    float internodeAge;
    double length;  // as the element took them
    double diameter;
    double hostLength;  // as the host sent them
    double hostDiameter;
    Felkan::Vector3 position;  // the element's base
    Felkan::Vector3 main;      // its three directions as placed
    Felkan::Vector3 normal;
    Felkan::Vector3 third;     // main x normal, the face of a leaf blade
    Felkan::Vector3 tip;       // position + main * length
    Felkan::Vector3 hostMain;  // the directions the host gave before any subscriber turned them
    Felkan::Vector3 hostNormal;
    float frame[16];  // the placed 4x4 frame, row by row: frame[4 * row + column]
    double bending;   // radians, recovered from the frames before and after
    double torsion;
    // Radians: the element's and every element's before it on its axis added
    // up, so a leaf's bend and twist so far; with the host's first frame of
    // the axis and the normals, they rebuild every frame along it.
    double bendingSum;
    double torsionSum;
};

// Adds up an axis's bend and twist from its first element on, into each row's sums; the pass and
// every replay of it add them in this one order, so their sums agree to the bit.
class RunningTurn {
public:
    void addTo(ElementRow& r)
    {
        if (r.element == 0) {
            bending = 0.0;
            torsion = 0.0;
        }
        bending += r.bending;
        torsion += r.torsion;
        r.bendingSum = bending;
        r.torsionSum = torsion;
    }

private:
    double bending = 0.0;
    double torsion = 0.0;
};

// Receives a run in the host's order: for each time, its axes (carrier before
// carried), each followed by its elements from base to tip; then endRun.
class ElementSink {
public:
    virtual ~ElementSink() = default;
    virtual void beginTime(double /*time*/, int /*timeIndex*/) {}
    virtual void axis(const AxisRow& /*axis*/) {}
    virtual void element(const ElementRow& element) = 0;
    virtual void endAxis(const AxisRow& /*axis*/) {}
    virtual void endTime(double /*time*/) {}
    // After the last time.
    virtual void endRun() {}
};

// A sink made of parts that do not depend on one another. Fed as one, it hands
// every event to each part in turn; a caller may instead feed each part on a
// thread of its own (parts(), as ParallelFan does). The parts are the derived
// class's members, so it is neither copied nor moved.
class SinkParts : public ElementSink {
public:
    SinkParts() = default;
    SinkParts(const SinkParts&) = delete;
    SinkParts& operator=(const SinkParts&) = delete;

    void beginTime(double time, int timeIndex) override
    {
        for (ElementSink* p : list) p->beginTime(time, timeIndex);
    }
    void axis(const AxisRow& axis) override
    {
        for (ElementSink* p : list) p->axis(axis);
    }
    void element(const ElementRow& element) override
    {
        for (ElementSink* p : list) p->element(element);
    }
    void endAxis(const AxisRow& axis) override
    {
        for (ElementSink* p : list) p->endAxis(axis);
    }
    void endTime(double time) override
    {
        for (ElementSink* p : list) p->endTime(time);
    }
    void endRun() override
    {
        for (ElementSink* p : list) p->endRun();
    }

    const std::vector<ElementSink*>& parts() const { return list; }

protected:
    void setParts(std::vector<ElementSink*> parts) { list = std::move(parts); }

private:
    std::vector<ElementSink*> list;
};

}  // namespace grow

#endif
