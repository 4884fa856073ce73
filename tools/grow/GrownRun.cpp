// Growing a stand over a series of times and turning the pass's states into rows.
#include "tools/grow/GrownRun.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "host/Scheduler.h"
#include "tools/grow/FrameTurn.h"

using Felkan::Vector3;

namespace grow {

namespace {

bool finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Turns the pass's states into rows, checks them and hands them on.
class RowMaker : public PlacementSink {
public:
    RowMaker(const Stand& stand_, double time_, ElementSink& sink_)
        : stand(stand_), ranks(leafRanks(stand_.plan)), time(time_), sink(sink_)
    {
    }

    // Must come before the axis's elements, which take their identity from `row`. The same row is
    // filled anew for the next axis, so a sink that wants to keep it has to copy it.
    void axis(const AxisState& a) override
    {
        row.time = time;
        row.plant = a.plant;
        row.axis = a.axis;
        row.parent = a.plan->parent < 0 ? noParent : a.plan->parent;
        row.kind = a.plan->kind;
        row.rank = ranks[a.axis];
        row.category = a.plan->category;
        row.age = a.age;
        row.elements = a.elements;
        for (int q = 0; q < axisQueryCount; ++q) {
            row.answers[q] = a.answers[q];
            row.answered[q] = a.answered[q];
        }
        sink.axis(row);
    }

    void element(const ElementState& e) override
    {
        ElementRow r;
        // Points into this RowMaker and holds for this axis only.
        r.axisRow = &row;
        r.time = time;
        r.plant = row.plant;
        r.axis = row.axis;
        r.parent = row.parent;
        r.kind = row.kind;
        r.rank = row.rank;
        r.element = e.index;
        r.internodeAge = e.internodeAge;
        r.length = e.length;
        r.diameter = e.diameter;
        r.hostLength = e.hostLength;
        r.hostDiameter = e.hostDiameter;
        // Needs r.length, set above, since the tip is worked out from it.
        placeRow(r, *e.placed);
        r.hostMain = e.arrived->getMainVector();
        r.hostNormal = e.arrived->getNormalVector();
        // Comes before the turn is recovered and the row handed on, so no sink receives an element
        // whose length, diameter, frame or tip is not finite.
        check(r);
        // The turn between the frame that arrived at the element and the frame it was placed with,
        // in radians.
        const FrameTurn turn = recoverTurn(*e.arrived, *e.placed);
        r.bending = turn.bending;
        r.torsion = turn.torsion;
        // The running sums carry over from element to element, so elements must arrive in their
        // order along the axis.
        runningTurn.addTo(r);
        sink.element(r);
        // Closes the axis on its last element: with 12 elements, on index 11. An axis without
        // elements is announced but never closed.
        if (e.index + 1 == row.elements) sink.endAxis(row);
    }

private:
    void check(const ElementRow& r) const
    {
        // The first failure in this order is the one named. Length stands before the tip because
        // the tip is derived from it, so a bad length is reported as such.
        const char* what = !std::isfinite(r.length)     ? "length"
                           : !std::isfinite(r.diameter) ? "diameter"
                           : !finite(r.position) || !finite(r.main) || !finite(r.normal) || !finite(r.third)
                               ? "frame"
                           : !finite(r.tip) ? "tip"
                                            : nullptr;
        if (what == nullptr) return;
        std::ostringstream text;
        text << "the geometry is not finite: element " << r.element << " of "
             << describeAxis(stand.plan, r.axis) << " (plant " << r.plant << ", axis " << r.axis
             << ") at time " << r.time << " has a " << what << " that is not a finite number (length "
             << r.length << ", diameter " << r.diameter << ", base (" << r.position.x << ", " << r.position.y
             << ", " << r.position.z << "), direction (" << r.main.x << ", " << r.main.y << ", " << r.main.z
             << "))";
        throw GeometryError(text.str());
    }

    const Stand& stand;
    std::vector<int> ranks;
    double time;
    ElementSink& sink;
    AxisRow row{};
    RunningTurn runningTurn;
};

// The fields a row takes from its placed frame but the frame itself.
void setPlacedVectors(ElementRow& r, const Felkan::Matrix4& placed)
{
    r.position = placed.getTranslation();
    r.main = placed.getMainVector();
    r.normal = placed.getNormalVector();
    r.third = placed.getThirdVector();
    r.tip = elementTip(placed, r.length);
}

}  // namespace

// Stores the matrix row by row: the entry (1, 3) goes to frame[7]. The row's length must be set
// before the call.
void placeRow(ElementRow& row, const Felkan::Matrix4& placed)
{
    setPlacedVectors(row, placed);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) row.frame[4 * i + j] = placed(i, j);
    }
}

// The reverse of placeRow(): rebuilds the matrix from the 16 stored floats, in the order they were
// stored, and derives the vectors again. Frame and length must both be filled in.
void placeRowFromFrame(ElementRow& row)
{
    const float* f = row.frame;
    const Felkan::Matrix4 placed(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11],
                                 f[12], f[13], f[14], f[15]);
    setPlacedVectors(row, placed);
}

void appendCoordinates(std::vector<float>& column, const Felkan::Vector3& v)
{
    column.push_back(v.x);
    column.push_back(v.y);
    column.push_back(v.z);
}

// Reads back what appendCoordinates() wrote, three floats per vector: index 2 takes entries 6, 7
// and 8. The index is not checked.
Felkan::Vector3 coordinatesAt(const std::vector<float>& column, std::size_t index)
{
    return Felkan::Vector3(column[3 * index], column[3 * index + 1], column[3 * index + 2]);
}

const std::vector<double>& defaultTimes()
{
    static const std::vector<double> times = {10.0, 20.0, 35.0, 50.0, 70.0, 90.0};
    return times;
}

Stand makeStand(const plant::PlantDescription& plant, int plants)
{
    // One plan serves every plant; the plants differ only in their site.
    return {planPlant(plant), gridSites(plants, plant.plantSpacing), plant.plantSpacing, plant.units};
}

void growRun(const Stand& stand, const std::vector<double>& times, void* owner, ElementSink& sink)
{
    for (std::size_t i = 0; i < times.size(); ++i) {
        // The clock is set before the sink hears of the time, so whatever asks for it during this
        // pass finds the new one.
        Scheduler::instance()->setTopClock(times[i]);
        sink.beginTime(times[i], static_cast<int>(i));
        // A new RowMaker for each time, so the running turns start afresh. If it throws, neither
        // endTime() nor endRun() is called.
        RowMaker rows(stand, times[i], sink);
        placeStand(stand.plan, stand.sites, owner, rows);
        sink.endTime(times[i]);
    }
    sink.endRun();
}

std::vector<int> leafRanks(const std::vector<AxisPlan>& plan)
{
    std::vector<int> ranks(plan.size(), 0);
    for (std::size_t a = 0; a < plan.size(); ++a) {
        // Ranks count from 1, so phytomer 0 gives rank 1, and 0 is left to mean "not a leaf".
        if (plan[a].kind == AxisKind::leaf) ranks[a] = plan[a].phytomer + 1;
    }
    return ranks;
}

double plantReach(const std::vector<AxisPlan>& plan)
{
    std::vector<double> reach(plan.size(), 0.0);
    double most = 0.0;
    for (std::size_t a = 0; a < plan.size(); ++a) {
        const AxisPlan& p = plan[a];
        const double own = axisLength(p) + 0.5 * p.diameter;
        // Parents must stand before their children in the plan, or a reach of 0 would be read
        // here. Each axis is taken to start at its parent's far end and run straight on: a stem of
        // length 100 and diameter 2 reaches 101, and a leaf on it of length 50 and diameter 1
        // reaches 101 + 50.5 = 151.5.
        reach[a] = (p.parent >= 0 ? reach[p.parent] : 0.0) + own;
        most = std::max(most, reach[a]);
    }
    return most;
}

double timeSpacing(const Stand& stand)
{
    // Both ends start at 0, so the span takes in the origin even if no plant stands there.
    double x0 = 0.0;
    double x1 = 0.0;
    for (const PlantSite& s : stand.sites) {
        x0 = std::min<double>(x0, s.x);
        x1 = std::max<double>(x1, s.x);
    }
    // A plant may lean either way, hence the reach on both sides. Sites from 0 to 75 with a reach
    // of 40 give a width of 155 and, with a tenth more as a gap, a spacing of 170.5. The floor of
    // 1 keeps the times apart when the plants are tiny.
    const double width = x1 - x0 + 2.0 * plantReach(stand.plan);
    return std::max(1.0, 1.1 * width);
}

long long elementsAtTime(const Stand& stand, double time)
{
    // Counted for one plant and multiplied, as all plants share the plan.
    long long perPlant = 0;
    for (const AxisPlan& a : stand.plan) perPlant += elementsAt(a, time);
    return perPlant * static_cast<long long>(stand.sites.size());
}

long long elementsInRun(const Stand& stand, const std::vector<double>& times)
{
    long long total = 0;
    // A time listed twice counts twice, just as growRun() grows it twice.
    for (double t : times) total += elementsAtTime(stand, t);
    return total;
}

}  // namespace grow
