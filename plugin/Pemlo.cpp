// Pemlo: the plug-in object, its handlers, its tables and laws, and its entry point.
#include "plugin/Pemlo.h"

#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>

#include "host/BrancTOVR.h"
#include "host/GeomBrancTOVR.h"
#include "host/GeomElem.h"
#include "host/Hierarc.h"
#include "host/Scheduler.h"
#include "plugin/AxisQueries.h"
#include "plugin/ParameterFile.h"

using Felkan::Matrix4;
using Felkan::Vector3;

// Every channel of the framework, complete and exported, so that any module may
// bind to this library's copy of an operation.
template class Felkan::notifier<messageGeom>;
template class Felkan::notifier<messageFelkanPlant>;
template class Felkan::notifier<messageFelkanPlantDelete>;
template class Felkan::notifier<messageFelkanElemDiameter>;
template class Felkan::notifier<messageFelkanGeomElemCone>;
template class Felkan::notifier<messageFelkanEndGeomBrancCone>;
template class Felkan::notifier<messageFelkanBeginGeomBrancCone>;
template class Felkan::notifier<messageFelkanComputingMonitoring>;
template class Felkan::notifier<messageFelkanElemGeometry>;
template class Felkan::notifier<messageFelkanElemPosition>;
template class Felkan::notifier<messageFelkanElemLength>;
template class Felkan::notifier<messageFelkanEndGeomCompute>;
template class Felkan::notifier<messageFelkanBeginGeomCompute>;
template class Felkan::notifier<messageFelkanHierarc>;
template class Felkan::notifier<messageFelkanDecompAxeLevel>;
template class Felkan::notifier<messageAxeRef>;

// Cases the formulas leave open, and what the laws and the shrink ramp return
// there. Everywhere else the written formula stands, a reversed sign or a NaN
// included, since ordered comparisons let a NaN through to it.
// - Bending beyond the zone divides by L - zoneEnd, and torsion by L - e (in k)
//   and by L - m (falling side). Each can be 0 or negative only for a position
//   beyond the tip: the angle is then 0, as if the axis ended there.
// - The shrink ramp divides by shrinkDuration. With a duration of 0 the ramp is
//   reached only at its end, where the factor is the full ratio: that ratio
//   is written instead of 0/0.
namespace {

// A host category: the double truncated toward zero to 32 bits. A value with no
// such truncation (NaN, or beyond the 32-bit range) is no category at all,
// neither a leaf's nor a tiller's.
std::optional<int> categoryOf(double categoryValue)
{
    if (!(categoryValue > -2147483649.0 && categoryValue < 2147483648.0)) return std::nullopt;
    return static_cast<int>(categoryValue);
}

// The branch holding an element, or null where the host left a link out.
BrancTOVR* branchOf(GeomElem* elem)
{
    if (elem == nullptr || elem->geomBranc == nullptr || elem->geomBranc->hierarc == nullptr) return nullptr;
    return elem->geomBranc->hierarc->getBranc();
}

}  // namespace

// ---------------------------------------------------------------- tables

float Pemloparameter::getValue(float x)
{
    std::size_t i = 0;
    while (i < points.size() && !(points[i].x >= x)) ++i;
    if (i == points.size()) return points.at(points.size() - 1).y;
    if (i == 0) return points[0].y;
    const couple& a = points[i - 1];
    const couple& b = points[i];
    const float d = x - a.x;
    const float e = b.y - a.y;
    const float p = d * e;
    const float q = b.x - a.x;
    return (p / q) + a.y;
}

// ---------------------------------------------------------------- the plug-in object

PemloPlugin::PemloPlugin(void* owner)
    : positionPlugin(nullptr),
      diamPlugin(nullptr),
      lengthPlugin(nullptr),
      parameterPlugin(nullptr),
      leafMaxCategory(999),
      leafMinCategory(1),
      bendZoneCenter(0.0f),
      bendZoneShare(0.0f),
      torsionStart(0.0f),
      torsionPeak(0.0f),
      // Empty until the file sets it: no category is a tiller.
      tillerMaxCategory(std::numeric_limits<std::int64_t>::min()),
      tillerMinCategory(std::numeric_limits<std::int64_t>::max()),
      shrinkStart(999999.0f),
      shrinkDuration(0.0f),
      diamShrinkRatio(1.0f),
      lengthShrinkRatio(1.0f)
{
    // A handler is registered as soon as it exists; if a later one fails, the
    // ones before it withdraw as their owners go out of scope.
    std::unique_ptr<PositionPlugin> position(new PositionPlugin(owner, this));
    std::unique_ptr<DiamPlugin> diam(new DiamPlugin(owner, this));
    std::unique_ptr<LengthPlugin> length(new LengthPlugin(owner, this));
    std::unique_ptr<ParameterPlugin> parameter(new ParameterPlugin(owner, this));
    positionPlugin = position.release();
    diamPlugin = diam.release();
    lengthPlugin = length.release();
    parameterPlugin = parameter.release();
}

// Delegating: once the handlers exist, a failure while reading runs the destructor.
PemloPlugin::PemloPlugin(const std::string& param, void* owner) : PemloPlugin(owner)
{
    ParameterReadReport report;
    std::ifstream file(param.c_str(), std::ios::in);
    if (file.is_open()) {
        report = readParameters(file, *this);
    } else {
        report.stop = ParameterReadStop::cannotOpen;
    }
    file.close();
    const std::string problem = describeParameterProblem(param, report);
    if (!problem.empty()) std::cerr << problem << std::endl;
}

PemloPlugin::PemloPlugin(std::istream& parameters, void* owner, ParameterReadReport& report)
    : PemloPlugin(owner)
{
    report = readParameters(parameters, *this);
}

PemloPlugin::~PemloPlugin()
{
    delete positionPlugin;
    delete diamPlugin;
    delete lengthPlugin;
    delete parameterPlugin;
}

bool PemloPlugin::isLeaf(int category)
{
    const std::int64_t c = category;
    return leafMinCategory <= c && c <= leafMaxCategory;
}

bool PemloPlugin::isTiller(int category)
{
    const std::int64_t c = category;
    return tillerMinCategory <= c && c <= tillerMaxCategory;
}

// ---------------------------------------------------------------- laws

float PemloPlugin::computeBending(int, float s, float l, float L, float age)
{
    float z = bendZoneLength.getValue(age);
    const float zoneStart = (L * bendZoneCenter) - ((z * L) * 0.5f);
    if (zoneStart >= s) return 0.0f;
    z = bendZoneLength.getValue(age);
    const float zoneEnd = (0.5f * (z * L)) + (bendZoneCenter * L);
    if (zoneEnd >= s) {
        const float A = bendAngle.getValue(age);
        z = bendZoneLength.getValue(age);
        return ((A * bendZoneShare) * l) / (L * z);
    }
    const float w = 1.0f - bendZoneShare;
    const float A = bendAngle.getValue(age);
    const float rest = L - zoneEnd;
    if (rest <= 0.0f) return 0.0f;  // beyond the tip, with no axis left to spread over
    return ((A * w) * l) / rest;
}

float PemloPlugin::computeTorsion(int, float s, float l, float L, float age)
{
    const float e = torsionStart * L;
    if (e >= s) return 0.0f;
    const float m = L * torsionPeak;
    const float T = torsionAngle.getValue(age);
    const float span = L - e;
    if (span <= 0.0f) return 0.0f;  // torsion starts at or beyond the tip
    const double t = static_cast<double>(T);
    const float k = static_cast<float>((t + t) / static_cast<double>(span));
    if (m >= s) return ((k * (s - e)) / (m - e)) * l;
    const float fall = L - m;
    if (fall <= 0.0f) return 0.0f;  // beyond the tip, with the peak at or beyond it
    return ((k * (L - s)) / fall) * l;
}

// ---------------------------------------------------------------- shrink

void PemloPlugin::shrink(const geomType& kind, Felkan::paramMsg* param)
{
    paramElemSize* record = static_cast<paramElemSize*>(param);
    if (record == nullptr) return;
    BrancTOVR* branch = branchOf(record->elem);
    if (branch == nullptr) return;
    GrowthUnitTOVR* gu = branch->getCurrentGu();
    if (gu == nullptr) return;
    const std::optional<int> category = categoryOf(gu->categoryValue);
    if (!category || !isLeaf(*category)) return;

    const double clock = Scheduler::instance()->getTopClock();
    InternodeTOVR* entn = branch->getCurrentEntn();
    if (entn == nullptr) return;
    const float age = static_cast<float>(clock - entn->date);
    if (shrinkStart > age) return;

    const float v = static_cast<float>(record->value);
    const float r = kind == GEOM_DIAMETER ? diamShrinkRatio : lengthShrinkRatio;
    const float end = shrinkStart + shrinkDuration;
    if (age > end || shrinkDuration == 0.0f) {
        record->value = static_cast<double>(r * v);
        return;
    }
    const double q = static_cast<double>(r) - 1.0;
    const double duration = static_cast<double>(shrinkDuration);
    const double a = (static_cast<double>(age) * q) / duration;
    const double b = (duration - (static_cast<double>(shrinkStart) * q)) / duration;
    const double factor = a + b;
    record->value = static_cast<double>(static_cast<float>(factor * static_cast<double>(v)));
}

// ---------------------------------------------------------------- handlers

PositionPlugin::PositionPlugin(void* owner, PemloPlugin* plugin_)
    : Felkan::subscriber<messageFelkanElemPosition>(owner), plugin(plugin_)
{
}
PositionPlugin::~PositionPlugin() = default;

void PositionPlugin::on_notify(const messageFelkanElemPosition&, Felkan::paramMsg* param)
{
    paramElemPosition* record = static_cast<paramElemPosition*>(param);
    if (record == nullptr) return;
    GeomElem* elem = record->elem;
    BrancTOVR* branch = branchOf(elem);
    if (branch == nullptr) return;
    GrowthUnitTOVR* gu = branch->getCurrentGu();
    if (gu == nullptr) return;
    const std::optional<int> known = categoryOf(gu->categoryValue);
    if (!known || !plugin->isLeaf(*known)) return;
    const int category = *known;

    const int index = branch->getCurrentEntnIndexWithinBranch();
    const int count = branch->getTestNumberWithinBranch();
    const float s = static_cast<float>(static_cast<double>(index) * elem->length);
    const float L = static_cast<float>(static_cast<double>(count) * elem->length);
    const float l = static_cast<float>(elem->length);
    const double clock = Scheduler::instance()->getTopClock();
    BudTOVR* bud = branch->getBud();
    if (bud == nullptr) return;
    const float age = static_cast<float>(clock - bud->date);

    // Both angles first: a law that fails leaves the record as it came.
    const float bending = plugin->computeBending(category, s, l, L, age);
    const float torsion = plugin->computeTorsion(category, s, l, L, age);

    const Vector3 T = record->matrix.getTranslation();
    record->matrix = Matrix4::translation(-T) * record->matrix;

    const float one = 1.0f;
    const float zero = 0.0f;
    Matrix4 reference(one, zero, zero, zero, zero, one, zero, zero, zero, zero, one, zero, zero, zero, zero, one);
    elem->geomBranc->determine_plagio(reference, record->matrix.getMainVector(), Vector3(0.0f, 0.0f, -1.0f));
    record->matrix = Matrix4::axisRotation(reference.getNormalVector(), bending) * record->matrix;
    record->matrix = Matrix4::axisRotation(record->matrix.getMainVector(), torsion) * record->matrix;
    record->matrix = Matrix4::translation(T) * record->matrix;
}

DiamPlugin::DiamPlugin(void* owner, PemloPlugin* plugin_)
    : Felkan::subscriber<messageFelkanElemDiameter>(owner), plugin(plugin_)
{
}
DiamPlugin::~DiamPlugin() = default;

void DiamPlugin::on_notify(const messageFelkanElemDiameter&, Felkan::paramMsg* param)
{
    plugin->shrink(GEOM_DIAMETER, param);
}

LengthPlugin::LengthPlugin(void* owner, PemloPlugin* plugin_)
    : Felkan::subscriber<messageFelkanElemLength>(owner), plugin(plugin_)
{
}
LengthPlugin::~LengthPlugin() = default;

void LengthPlugin::on_notify(const messageFelkanElemLength&, Felkan::paramMsg* param)
{
    plugin->shrink(GEOM_LENGTH, param);
}

ParameterPlugin::ParameterPlugin(void* owner, PemloPlugin* plugin_)
    : Felkan::subscriber<messageAxeRef>(owner), plugin(plugin_)
{
}
ParameterPlugin::~ParameterPlugin() = default;

void ParameterPlugin::on_notify(const messageAxeRef&, Felkan::paramMsg* param)
{
    paramAxeRef* record = static_cast<paramAxeRef*>(param);
    if (record == nullptr || record->branc == nullptr) return;
    BrancTOVR* branch = record->branc;
    const std::optional<int> known = categoryOf(branch->categoryValue);
    if (!known) return;  // neither a tiller nor a leaf
    const int category = *known;
    if (plugin->isTiller(category)) {
        const bool angle = record->paramId == AxisQueries::tillerInsertionAngle;
        if (!angle && record->paramId != AxisQueries::tillerValue) return;
        const double clock = Scheduler::instance()->getTopClock();
        BudTOVR* bud = branch->getBud();
        if (bud == nullptr) return;
        const float age = static_cast<float>(clock - bud->date);
        record->value = angle ? plugin->tillerAngle.getValue(age) : plugin->tillerValue.getValue(age);
        return;
    }
    if (plugin->isLeaf(category)) {
        if (record->paramId == AxisQueries::leafMillion) record->value = 1000000.0f;
        if (record->paramId == AxisQueries::leafZero) record->value = 0.0f;
    }
}

// ---------------------------------------------------------------- entry point

extern "C" PemloPlugin* StartPlugin(const std::string& param, void* owner)
{
    std::cout << "loading PemloPlugin module with parameter " << param << std::endl;
    return new PemloPlugin(param, owner);
}
