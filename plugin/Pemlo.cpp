// Pemlo: the plug-in object, its handlers and its entry point; the laws are the model's.
#include "plugin/Pemlo.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "host/BrancTOVR.h"
#include "host/GeomBrancTOVR.h"
#include "host/GeomElem.h"
#include "host/Hierarc.h"
#include "host/Scheduler.h"
#include "model/Categories.h"
#include "model/Laws.h"
#include "model/QueryAnswers.h"
#include "plugin/ParameterFile.h"

using Felkan::Matrix4;
using Felkan::Vector3;
using model::categoryOf;

// Every channel of the framework, complete and exported, so that any module may
// bind to this library's copy of an operation.
#define PEMLO_INSTANTIATE_CHANNEL(type) template class Felkan::notifier<type>;
// Answers four kinds of host message by rewriting the record each one carries. A handler casts the
// record, follows its links to a branch, reads a category and returns with the record untouched
// when a link is missing or the category is not its concern. The numbers come from the laws, fed
// with the fields of the one PemloPlugin that the handlers point back to. StartPlugin builds that
// object in a fixed order: default fields, then handlers, then the parameter file, so a bad file
// still leaves the handlers registered.
PEMLO_MESSAGE_TYPES(PEMLO_INSTANTIATE_CHANNEL)
#undef PEMLO_INSTANTIATE_CHANNEL

namespace {

// The branch holding an element, or null where the host left a link out.
BrancTOVR* branchOf(GeomElem* elem)
{
    // The tests run left to right, so each link is followed only once the one before it is known.
    // The result of getBranc is passed on unchecked, which is why callers test for null again.
    if (elem == nullptr || elem->geomBranc == nullptr || elem->geomBranc->hierarc == nullptr) return nullptr;
    return elem->geomBranc->hierarc->getBranc();
}

}  // namespace

// ---------------------------------------------------------------- the plug-in object

PemloPlugin::PemloPlugin(void* owner)
    : positionPlugin(nullptr), diamPlugin(nullptr), lengthPlugin(nullptr), parameterPlugin(nullptr)
{
    // Every field as the model holds it before a file is read.
    setParameters(*this, model::Parameters());
    // A handler is registered as soon as it exists; if a later one fails, the
    // ones before it withdraw as their owners go out of scope.
    std::unique_ptr<PositionPlugin> position(new PositionPlugin(owner, this));
    std::unique_ptr<DiamPlugin> diam(new DiamPlugin(owner, this));
    std::unique_ptr<LengthPlugin> length(new LengthPlugin(owner, this));
    std::unique_ptr<ParameterPlugin> parameter(new ParameterPlugin(owner, this));
    // Ownership moves to the raw fields only when all four handlers exist. release cannot throw,
    // so no handler is left without an owner between these lines; from here the destructor deletes
    // them.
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
        // The reader is never called for a file that will not open, so the reason is set here; the
        // fields keep the defaults from the delegated constructor.
        report.stop = ParameterReadStop::cannotOpen;
    }
    file.close();
    const std::string problem = describeParameterProblem(param, report);
    if (!problem.empty()) std::cerr << problem << std::endl;
}

PemloPlugin::PemloPlugin(std::istream& parameters, void* owner, ParameterReadReport& report)
    : PemloPlugin(owner)
{
    // Assigned only after the handlers are registered: if registration throws, the caller's report
    // stays as it was.
    report = readParameters(parameters, *this);
}

PemloPlugin::~PemloPlugin()
{
    // The handlers hold a raw pointer to this object, so they must go no later than it does.
    delete positionPlugin;
    delete diamPlugin;
    delete lengthPlugin;
    delete parameterPlugin;
}

bool PemloPlugin::isLeaf(int category) const
{
    return model::inCategoryRange(leafMinCategory, leafMaxCategory, category);
}

bool PemloPlugin::isTiller(int category) const
{
    return model::inCategoryRange(tillerMinCategory, tillerMaxCategory, category);
}

// ---------------------------------------------------------------- laws

float PemloPlugin::computeBending(int, float s, float l, float L, float age) const
{
    // The braces fill the law's inputs by position, so their order has to follow the model's
    // declarations. The category is unnamed and unused: one bending law serves all leaf
    // categories.
    return model::bendingAngle({bendAngle, bendZoneLength, bendZoneCenter, bendZoneShare}, {s, l, L}, age);
}

float PemloPlugin::computeTorsion(int, float s, float l, float L, float age) const
{
    return model::torsionAngle({torsionAngle, torsionStart, torsionPeak}, {s, l, L}, age);
}

// ---------------------------------------------------------------- shrink

void PemloPlugin::shrink(const geomType& kind, Felkan::paramMsg* param) const
{
    // The cast is unchecked: both the diameter and the length message must carry a paramElemSize.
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
    // Age here counts from the current internode's date, whereas the position handler counts from
    // the bud's. With the clock at 30, an internode dated 12 and a bud dated 5, shrinking sees 18
    // and bending sees 25.
    const float age = static_cast<float>(clock - entn->date);
    const model::ShrinkLaw law{shrinkStart, shrinkDuration, diamShrinkRatio, lengthShrinkRatio};
    // Both ratios travel in the law and kind tells which size is meant. The result overwrites the
    // value it was computed from.
    record->value = model::shrunkSize(law, kind, age, record->value);
}

// ---------------------------------------------------------------- handlers

PositionPlugin::PositionPlugin(void* owner_, PemloPlugin* plugin_)
    : Felkan::subscriber<messageFelkanElemPosition>(owner_), plugin(plugin_)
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
    // Positions are multiples of this element's own length, as if the whole branch had elements of
    // that length. Index 3 of 10 with length 0.5 gives s = 1.5 and L = 5.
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

    // The rotations below multiply from the left and so turn about the origin. Taking the
    // translation out first and restoring it last keeps the element's base in place; otherwise a
    // base at (0, 0, 10) would swing away with the bend.
    const Vector3 T = record->matrix.getTranslation();
    record->matrix = Matrix4::translation(-T) * record->matrix;

    const float one = 1.0f;
    const float zero = 0.0f;
    Matrix4 reference(one, zero, zero, zero, zero, one, zero, zero, zero, zero, one, zero, zero, zero, zero,
                      one);
    // The bending axis is the normal of reference, read back after this call has worked on it with
    // the element's main direction and the -z direction.
    elem->geomBranc->determine_plagio(reference, record->matrix.getMainVector(), Vector3(0.0f, 0.0f, -1.0f));
    record->matrix = Matrix4::axisRotation(reference.getNormalVector(), bending) * record->matrix;
    // The main vector is read again from the matrix already bent, so the twist turns about the
    // element's new direction. Swapping the two rotations would twist about the old one.
    record->matrix = Matrix4::axisRotation(record->matrix.getMainVector(), torsion) * record->matrix;
    record->matrix = Matrix4::translation(T) * record->matrix;
}

DiamPlugin::DiamPlugin(void* owner_, PemloPlugin* plugin_)
    : Felkan::subscriber<messageFelkanElemDiameter>(owner_), plugin(plugin_)
{
}
DiamPlugin::~DiamPlugin() = default;

void DiamPlugin::on_notify(const messageFelkanElemDiameter&, Felkan::paramMsg* param)
{
    // Only the kind differs from the length handler. The null and category checks are in shrink,
    // so param goes through as it came.
    plugin->shrink(GEOM_DIAMETER, param);
}

LengthPlugin::LengthPlugin(void* owner_, PemloPlugin* plugin_)
    : Felkan::subscriber<messageFelkanElemLength>(owner_), plugin(plugin_)
{
}
LengthPlugin::~LengthPlugin() = default;

void LengthPlugin::on_notify(const messageFelkanElemLength&, Felkan::paramMsg* param)
{
    plugin->shrink(GEOM_LENGTH, param);
}

ParameterPlugin::ParameterPlugin(void* owner_, PemloPlugin* plugin_)
    : Felkan::subscriber<messageAxeRef>(owner_), plugin(plugin_)
{
}
ParameterPlugin::~ParameterPlugin() = default;

void ParameterPlugin::on_notify(const messageAxeRef&, Felkan::paramMsg* param)
{
    paramAxeRef* record = static_cast<paramAxeRef*>(param);
    if (record == nullptr || record->branc == nullptr) return;
    BrancTOVR* branch = record->branc;
    // The category is the branch's own here, not that of its current growth unit as in the other
    // handlers.
    const std::optional<int> known = categoryOf(branch->categoryValue);
    if (!known) return;  // neither a tiller nor a leaf
    const int category = *known;
    // Tillers are tested first and this block always returns, so a category lying in both ranges
    // is answered as a tiller.
    if (plugin->isTiller(category)) {
        if (!model::isTillerQuery(record->paramId)) return;
        const double clock = Scheduler::instance()->getTopClock();
        BudTOVR* bud = branch->getBud();
        if (bud == nullptr) return;
        const float age = static_cast<float>(clock - bud->date);
        record->value = model::tillerAnswer(plugin->tillerAngle, plugin->tillerValue, record->paramId, age);
        return;
    }
    if (plugin->isLeaf(category)) {
        // Leaf answers depend on the parameter id alone, with no age. Without an answer the record
        // keeps the value it came with.
        const std::optional<float> answer = model::leafAnswer(record->paramId);
        if (answer) record->value = *answer;
    }
}

// ---------------------------------------------------------------- entry point

extern "C" PemloPlugin* StartPlugin(const std::string& param, void* owner)
{
    std::cout << "loading PemloPlugin module with parameter " << param << std::endl;
    // The caller receives a raw pointer and nothing here keeps a copy; deleting the object also
    // deletes its handlers.
    return new PemloPlugin(param, owner);
}
