// Host objects for one leaf axis and one tiller axis, and the notifications a
// host sends about them.
#include "HostPlant.h"

#include <cstring>

#include "framework/notifier.h"
#include "host/Matrix4.h"

using Felkan::Matrix4;
using Felkan::notifier;
using Felkan::Vector3;

bool PlantAnswers::operator==(const PlantAnswers& other) const
{
    return std::memcmp(this, &other, sizeof *this) == 0;
}

namespace {

constexpr int internodeCount = 10;

// Element index along the axis: before, in and after the bending and torsion zones.
int indexOf(int variant)
{
    return variant % internodeCount;
}

// Internode dates that put the element before, inside and after the shrink ramp.
double internodeDateOf(int variant)
{
    return 5.0 * (variant % 5);
}

}  // namespace

HostPlant::HostPlant(int variant_)
    : variant(variant_),
      leaf(3.0, 0.0 + variant_ % 3, internodeDateOf(variant_), indexOf(variant_), internodeCount,
           0.5 + 0.25 * (variant_ % 4)),
      tiller(2.0, 10.0 * (variant_ % 6), 0.0, 0, internodeCount, 1.0)
{
}

PlantAnswers HostPlant::sendRound()
{
    PlantAnswers answers;
    std::memset(&answers, 0, sizeof answers);  // padding included, for the bitwise comparison

    const float tilt = 0.1f * static_cast<float>(variant % 7);
    paramElemPosition position{
        {},
        &leaf.elem,
        Matrix4::frame(Vector3(1.0f, tilt, 0.5f).normalized(), Vector3(-tilt, 1.0f, 0.0f).normalized(),
                       Vector3(1.0f, 2.0f, 3.0f * static_cast<float>(variant)))};
    notifier<messageFelkanElemPosition>::instance()->notify(messageFelkanElemPosition(), &position, nullptr);
    std::memcpy(answers.frame, position.matrix.data(), sizeof answers.frame);

    paramElemSize length{{}, &leaf.elem, 2.0};
    notifier<messageFelkanElemLength>::instance()->notify(messageFelkanElemLength(), &length, nullptr);
    answers.length = length.value;

    paramElemSize diameter{{}, &leaf.elem, 0.25};
    notifier<messageFelkanElemDiameter>::instance()->notify(messageFelkanElemDiameter(), &diameter, nullptr);
    answers.diameter = diameter.value;

    const struct {
        HostBranch* branch;
        int paramId;
        float* answer;
    } queries[] = {
        {&leaf, 75, &answers.leafParameter75},
        {&leaf, 77, &answers.leafParameter77},
        {&tiller, 78, &answers.tillerParameter78},
        {&tiller, 79, &answers.tillerParameter79},
    };
    for (const auto& q : queries) {
        paramAxeRef query{{}, q.paramId, -1.0f, &q.branch->branch};
        notifier<messageAxeRef>::instance()->notify(messageAxeRef(), &query, nullptr);
        *q.answer = query.value;
    }
    return answers;
}
