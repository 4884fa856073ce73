// The loaded plug-in and the host objects of the notification benchmarks.
#include "bench/scene.h"

#include <iostream>
#include <sstream>
#include <stdexcept>

#include "framework/notifier.h"
#include "host/Scheduler.h"
#include "host/Vector3.h"
#include "plugin/Pemlo.h"

using Felkan::Matrix4;
using Felkan::Vector3;

namespace {

// Host hostClock of every scene; with the bench's parameter file the leaf axis is
// 30 old (bending zone 0.35 of its length around 0.4) and its internode 40
// (inside the shrink ramp from 30 to 45).
constexpr double hostClock = 30.0;
constexpr int elementIndex = 8;
constexpr int internodeCount = 20;
constexpr double elementLength = 1.0;

}  // namespace

LoadedPlugin::LoadedPlugin()
{
    Scheduler::instance()->setTopClock(hostClock);
    std::ostringstream loadLine;
    std::streambuf* kept = std::cout.rdbuf(loadLine.rdbuf());
    object = StartPlugin(PEMLO_BENCH_PARAMETERS, &ownerTag);
    std::cout.rdbuf(kept);
    if (object == nullptr) throw std::runtime_error("StartPlugin returned no plug-in object");
}

LoadedPlugin::~LoadedPlugin()
{
    delete object;
    // The handlers' entries go now, not at the next notify: threads that send
    // later without the channel's lock would otherwise all run that erase pass.
    Felkan::notifier<messageFelkanElemPosition>::instance()->cull_unregistered_subscribers();
    Felkan::notifier<messageFelkanElemLength>::instance()->cull_unregistered_subscribers();
    Felkan::notifier<messageFelkanElemDiameter>::instance()->cull_unregistered_subscribers();
    Felkan::notifier<messageAxeRef>::instance()->cull_unregistered_subscribers();
}

Matrix4 LeafScene::arrivingFrame()
{
    // A frame leaning away from the vertical, placed off the origin.
    return Matrix4::frame(Vector3(0.6f, 0.0f, 0.8f), Vector3(0.0f, 1.0f, 0.0f), Vector3(1.0f, 2.0f, 3.0f));
}

LeafScene::LeafScene()
    : HostBranch(3.0, 0.0, -10.0, elementIndex, internodeCount, elementLength),
      position{{}, &elem, arrivingFrame()},
      size{{}, &elem, 0.25}
{
}

int LeafScene::category() const
{
    return static_cast<int>(gu.categoryValue);
}
float LeafScene::s() const
{
    return static_cast<float>(elementIndex * elementLength);
}
float LeafScene::l() const
{
    return static_cast<float>(elementLength);
}
float LeafScene::L() const
{
    return static_cast<float>(internodeCount * elementLength);
}
float LeafScene::age() const
{
    return static_cast<float>(hostClock - bud.date);
}

TillerScene::TillerScene() : HostBranch(2.0), query{{}, 78, 0.0f, &branch} {}

void turnFrameDirectly(paramElemPosition& record, GeomBrancTOVR& geomBranc, float bending, float torsion)
{
    const Vector3 T = record.matrix.getTranslation();
    record.matrix = Matrix4::translation(-T) * record.matrix;
    const float one = 1.0f;
    const float zero = 0.0f;
    Matrix4 reference(one, zero, zero, zero, zero, one, zero, zero, zero, zero, one, zero, zero, zero, zero,
                      one);
    geomBranc.determine_plagio(reference, record.matrix.getMainVector(), Vector3(0.0f, 0.0f, -1.0f));
    record.matrix = Matrix4::axisRotation(reference.getNormalVector(), bending) * record.matrix;
    record.matrix = Matrix4::axisRotation(record.matrix.getMainVector(), torsion) * record.matrix;
    record.matrix = Matrix4::translation(T) * record.matrix;
}
