// Laying out the axes of the demo plant.
#include "tools/grow/PlantPlan.h"

#include <algorithm>
#include <cmath>

namespace grow {

namespace {

// Turns a plant description into a flat list of axes and answers questions about them at a given
// time. planPlant() puts the main stem at index 0, followed by its leaves, then each tiller
// followed by its own leaves. Axes refer to their parent by index in that list, and a parent
// always comes before its children. The functions after it only read the finished plan.
constexpr double pi = 3.14159265358979323846;
constexpr double degree = pi / 180.0;
// Successive tillers turn by the golden angle, so that they spread evenly round the stem.
constexpr double tillerTurn = 137.50776405003785 * degree;

// The main stem's rank that phytomer k (from 0) of an axis takes its sizes from.
int mainStemRank(const AxisPlan& axis, int k)
{
    // Ranks count from 1. Phytomer 0 of the main stem has rank 1; a tiller on main stem phytomer
    // 1, itself rank 2, starts at rank 3, one above the phytomer that carries it.
    return axis.kind == AxisKind::tiller ? axis.phytomer + 1 + k + 1 : k + 1;
}

// Reads the axis's kind, phytomer and elementCount, so these must be set before the call.
std::vector<double> internodeLengths(const plant::PlantDescription& plant, const AxisPlan& axis)
{
    std::vector<double> lengths;
    for (int k = 0; k < axis.elementCount; ++k)
        lengths.push_back(plant.internodeLength.at(mainStemRank(axis, k)));
    return lengths;
}

// The leaves of one axis, one per phytomer, alternating by the phyllotaxy.
void planLeaves(const plant::PlantDescription& plant, std::vector<AxisPlan>& plan, int carrier)
{
    // A copy, not a reference: the push_back below may move the plan's elements.
    const AxisPlan stem = plan[carrier];
    for (int k = 0; k < stem.elementCount; ++k) {
        AxisPlan leaf;
        leaf.kind = AxisKind::leaf;
        leaf.category = plant.leafCategory;
        // A leaf's bud appears together with the element that carries it, as elementsAt() counts
        // them.
        leaf.budDate = stem.budDate + k * stem.elementInterval;
        leaf.parent = carrier;
        leaf.parentElement = k;
        leaf.fromElementBase = false;
        leaf.phytomer = k;
        // The first leaf of a tiller stands across the tiller's lean.
        const double first = stem.kind == AxisKind::tiller ? stem.azimuth + 90.0 * degree : stem.azimuth;
        leaf.azimuth = first + k * plant.phyllotaxy * degree;
        const int rank = mainStemRank(stem, k);
        leaf.insertionAngle = plant.leafInsertionAngle.at(rank) * degree;
        leaf.elementCount = plant.leafElements;
        // The blade is cut into equal pieces that add up to the leaf length of its rank.
        leaf.elementLengths.assign(plant.leafElements, plant.leafLength.at(rank) / plant.leafElements);
        leaf.upturn = 0.0;
        // The first element appears at the bud date itself, so with 20 time units and 30 elements
        // the last comes after 29 intervals, about 19.3. An elongation time of 0 shows the whole
        // leaf at once.
        leaf.elementInterval = plant.leafElongationTime / plant.leafElements;
        leaf.diameter = plant.leafWidth.at(rank);
        plan.push_back(leaf);
    }
}

}  // namespace

const char* axisKindName(AxisKind kind)
{
    switch (kind) {
        case AxisKind::mainStem:
            return "main stem";
        case AxisKind::tiller:
            return "tiller";
        case AxisKind::leaf:
            return "leaf";
    }
    return "axis";
}

std::vector<AxisPlan> planPlant(const plant::PlantDescription& plant)
{
    std::vector<AxisPlan> plan;
    AxisPlan stem;
    stem.kind = AxisKind::mainStem;
    stem.category = plant.mainStemCategory;
    stem.budDate = 0.0;
    stem.parent = -1;
    stem.parentElement = 0;
    stem.fromElementBase = true;
    stem.phytomer = 0;
    stem.azimuth = 0.0;
    stem.insertionAngle = 0.0;
    stem.elementCount = plant.mainStemPhytomers;
    stem.elementLengths = internodeLengths(plant, stem);
    stem.upturn = 0.0;
    stem.elementInterval = plant.plastochron;
    stem.diameter = plant.stemDiameter;
    plan.push_back(stem);
    planLeaves(plant, plan, 0);

    for (int i = 0; i < plant.tillerCount; ++i) {
        // Starts as a copy of the main stem, from which it keeps the element interval; the fields
        // that differ are set below.
        AxisPlan tiller = stem;
        tiller.kind = AxisKind::tiller;
        tiller.category = plant.tillerCategory;
        tiller.phytomer = plant.firstTillerPhytomer + i;
        // With a plastochron of 5 and a delay of 6, a tiller on phytomer 1 starts at 1 * 5 + 6 =
        // 11.
        tiller.budDate = tiller.phytomer * plant.plastochron + plant.tillerDelay;
        tiller.parent = 0;
        tiller.parentElement = tiller.phytomer;
        tiller.fromElementBase = true;
        tiller.azimuth = 90.0 * degree + i * tillerTurn;
        tiller.insertionAngle = plant.tillerInsertionAngle * degree;
        tiller.elementCount = plant.tillerPhytomers;
        // Comes after kind, phytomer and elementCount; earlier it would use the values copied from
        // the main stem.
        tiller.elementLengths = internodeLengths(plant, tiller);
        tiller.upturn = plant.tillerUpturn * degree;
        tiller.diameter = plant.tillerDiameter;
        plan.push_back(tiller);
        planLeaves(plant, plan, static_cast<int>(plan.size()) - 1);
    }
    return plan;
}

double hostDiameter(const AxisPlan& axis, int index)
{
    if (axis.kind != AxisKind::leaf) return axis.diameter;
    // A grass blade: narrow at the sheath, widest a third of the way up, tapering to the tip.
    const double u = (index + 0.5) / axis.elementCount;
    const double shape =
        u < 0.3 ? 0.55 + 0.45 * std::sin(u / 0.3 * pi * 0.5) : std::cos((u - 0.3) / 0.7 * pi * 0.5);
    // Both curves reach 1 at u = 0.3, so the width has no jump there. The floor of 0.08 keeps the
    // tip from vanishing: the last of 30 elements would otherwise get about 0.04.
    return axis.diameter * std::max(0.08, shape);
}

double axisLength(const AxisPlan& axis)
{
    double length = 0.0;
    for (const double l : axis.elementLengths) length += l;
    return length;
}

int elementsAt(const AxisPlan& axis, double time)
{
    // Written as a negation so that a NaN time also gives 0 elements.
    if (!(time >= axis.budDate)) return 0;
    if (!(axis.elementInterval > 0.0)) return axis.elementCount;
    const double grown = std::floor((time - axis.budDate) / axis.elementInterval) + 1.0;
    // The element at the bud date counts, so a bud at 11 with interval 5 has 3 elements at time
    // 21. Limiting the number while it is still a double keeps the cast in range for very late
    // times.
    return static_cast<int>(std::min<double>(grown, axis.elementCount));
}

std::string describeAxis(const std::vector<AxisPlan>& plan, int axis)
{
    const AxisPlan& a = plan[axis];
    // Counts the tillers up to and including `index`, so numbers start at 1 and follow the plan's
    // order.
    auto tillerNumber = [&](int index) {
        int n = 0;
        for (int i = 0; i <= index; ++i) n += plan[i].kind == AxisKind::tiller ? 1 : 0;
        return n;
    };
    switch (a.kind) {
        case AxisKind::mainStem:
            return "main stem";
        case AxisKind::tiller:
            return "tiller " + std::to_string(tillerNumber(axis));
        case AxisKind::leaf: {
            const std::string on = plan[a.parent].kind == AxisKind::mainStem
                                       ? "main stem"
                                       : "tiller " + std::to_string(tillerNumber(a.parent));
            return "leaf " + std::to_string(a.phytomer + 1) + " of " + on;
        }
    }
    return "axis";
}

}  // namespace grow
