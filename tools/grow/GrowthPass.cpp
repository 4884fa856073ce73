// The host's geometry pass over a stand of plants.
#include "tools/grow/GrowthPass.h"

#include <algorithm>
#include <cmath>

#include "framework/messages.h"
#include "framework/notifier.h"
#include "host/BrancTOVR.h"
#include "host/GeomBrancTOVR.h"
#include "host/GeomElem.h"
#include "host/Hierarc.h"
#include "host/Scheduler.h"
#include "host/TovrRecords.h"

using Felkan::Matrix4;
using Felkan::Vector3;

namespace grow {

namespace {

// Where an axis may carry others: each element's base, tip and direction,
// and the direction at its tip, where an axis that turns has turned already.
struct ElementSpot {
    Vector3 base;
    Vector3 tip;
    Vector3 main;
    // Equals `main` unless the axis has an upturn.
    Vector3 tipMain;
};

// Double precision for the trigonometry; results go back to float only when a frame is built.
struct Direction {
    double x, y, z;
};

Direction widened(const Vector3& v)
{
    return {v.x, v.y, v.z};
}

Direction unit(const Direction& d)
{
    const double n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Written as a negation so that a NaN length also ends here. Callers test for the zero vector
    // to catch directions that vanish.
    if (!(n > 1e-12)) return {0.0, 0.0, 0.0};
    return {d.x / n, d.y / n, d.z / n};
}

Vector3 narrowed(const Direction& d)
{
    return Vector3(static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z));
}

// The frame an axis starts with: its main direction leans from the carrier's
// direction by `angle` toward `azimuth`; its normal is horizontal, so that a
// leaf blade starts flat.
Matrix4 startFrame(const Vector3& carrier, double azimuth, double angle, const Vector3& origin)
{
    const Direction p = unit(widened(carrier));
    const Direction h{std::cos(azimuth), std::sin(azimuth), 0.0};
    const double along = h.x * p.x + h.y * p.y + h.z * p.z;
    // Takes from the azimuth its part along the carrier, leaving the sideways direction to lean
    // to. With an upright carrier, azimuth 0 and an angle of 30 degrees, side is (1, 0, 0), the
    // main direction (0.5, 0, 0.866) and the normal (0, 1, 0).
    Direction side = unit({h.x - along * p.x, h.y - along * p.y, h.z - along * p.z});
    // A carrier lying along the azimuth leaves nothing sideways, so the axis leans upward instead.
    if (side.x == 0.0 && side.y == 0.0 && side.z == 0.0) side = {0.0, 0.0, 1.0};
    const Direction d = unit({std::cos(angle) * p.x + std::sin(angle) * side.x,
                              std::cos(angle) * p.y + std::sin(angle) * side.y,
                              std::cos(angle) * p.z + std::sin(angle) * side.z});
    // main x (0, 0, -1): the axis about which the plug-in bends the element down.
    Direction normal = unit({-d.y, d.x, 0.0});
    // A vertical axis has no horizontal part to derive a normal from; this is the normal it would
    // have with a slight lean toward the azimuth.
    if (normal.x == 0.0 && normal.y == 0.0) normal = {-std::sin(azimuth), std::cos(azimuth), 0.0};
    return Matrix4::frame(narrowed(d), narrowed(normal), origin);
}

// The frame turned back toward the vertical by `angle` (at most as far as the
// vertical), about the horizontal line square to its main direction, moved to `origin`.
Matrix4 turnedUp(const Matrix4& frame, double angle, const Vector3& origin)
{
    const Direction m = unit(widened(frame.getMainVector()));
    const Direction n = widened(frame.getNormalVector());
    const Direction k = unit({m.y, -m.x, 0.0});  // m x up
    // A main direction straight up or straight down gives no line to turn about, so the frame is
    // only moved.
    if (k.x == 0.0 && k.y == 0.0) return withTranslation(frame, origin);
    // The arccosine is the angle left to the vertical: 30 degrees off with an `angle` of 45 turns
    // by 30. The clamp keeps rounding just beyond 1 from giving NaN.
    const double turn = std::min(angle, std::acos(std::max(-1.0, std::min(1.0, m.z))));
    // Rodrigues' rotation about the unit vector k; main and normal both go through it, so the
    // angle between them is kept.
    const auto rotated = [&](const Direction& v) {
        const double c = std::cos(turn);
        const double s = std::sin(turn);
        const double along = k.x * v.x + k.y * v.y + k.z * v.z;
        const Direction kv{k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
        return Direction{v.x * c + kv.x * s + k.x * along * (1.0 - c),
                         v.y * c + kv.y * s + k.y * along * (1.0 - c),
                         v.z * c + kv.z * s + k.z * along * (1.0 - c)};
    };
    return Matrix4::frame(narrowed(unit(rotated(m))), narrowed(unit(rotated(n))), origin);
}

template <class Message, class Record>
void send(Record& record, void* owner)
{
    const Message message;
    Felkan::notifier<Message>::instance()->notify(message, &record, owner);
}

}  // namespace

std::vector<PlantSite> gridSites(int plants, double spacing)
{
    std::vector<PlantSite> sites;
    // Also keeps a negative count away from the square root, whose NaN could not be cast to int.
    if (plants <= 0) return sites;
    // As near to square as fits: 5 plants get 3 columns, and plant 4 stands in row 1, column 1.
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(plants))));
    for (int i = 0; i < plants; ++i) {
        const int row = i / columns;
        const int column = i % columns;
        // The golden angle again: neighbours never face the same way.
        sites.push_back(
            {static_cast<float>(column * spacing), static_cast<float>(row * spacing), i * 2.399963229728653});
    }
    return sites;
}

Matrix4 withTranslation(const Matrix4& m, const Vector3& t)
{
    return Matrix4(m(0, 0), m(0, 1), m(0, 2), t.x, m(1, 0), m(1, 1), m(1, 2), t.y, m(2, 0), m(2, 1), m(2, 2),
                   t.z, m(3, 0), m(3, 1), m(3, 2), m(3, 3));
}

Vector3 elementTip(const Matrix4& frame, double length)
{
    // Takes the main vector as unit length. The pass and the rows both use this function, so a
    // reported tip is also where the next element arrives.
    return frame.getTranslation() + frame.getMainVector() * static_cast<float>(length);
}

PassCount placeStand(const std::vector<AxisPlan>& plan, const std::vector<PlantSite>& sites, void* owner,
                     PlacementSink& sink)
{
    const double clock = Scheduler::instance()->getTopClock();
    PassCount count;
    std::vector<std::vector<ElementSpot>> spots(plan.size());
    std::vector<InternodeTOVR> internodes;

    for (std::size_t p = 0; p < sites.size(); ++p) {
        const PlantSite& site = sites[p];
        // Spots belong to one plant; left over, they would let an axis grow from the previous
        // plant's elements.
        for (std::vector<ElementSpot>& s : spots) s.clear();

        // Plan order matters: a carrier has to be placed before the axes it carries, because they
        // read its spots.
        for (std::size_t a = 0; a < plan.size(); ++a) {
            const AxisPlan& axisPlan = plan[a];
            const int elements = elementsAt(axisPlan, clock);
            if (elements == 0) continue;
            // A carried axis needs the carrier's element it grows from.
            Vector3 origin(site.x, site.y, 0.0f);
            Vector3 carrier(0.0f, 0.0f, 1.0f);
            if (axisPlan.parent >= 0) {
                const std::vector<ElementSpot>& parent = spots[axisPlan.parent];
                // With 3 elements on the carrier, an axis growing from element 3 waits for a later
                // time. A skipped axis leaves no spots, so whatever it carries is skipped too.
                if (axisPlan.parentElement >= static_cast<int>(parent.size())) continue;
                const ElementSpot& spot = parent[axisPlan.parentElement];
                origin = axisPlan.fromElementBase ? spot.base : spot.tip;
                carrier = axisPlan.fromElementBase ? spot.main : spot.tipMain;
            }

            // The host's records for this axis; the plug-in keeps no pointer to them.
            BudTOVR bud;
            bud.date = axisPlan.budDate;
            GrowthUnitTOVR gu;
            gu.categoryValue = axisPlan.category;
            BrancTOVR branch;
            branch.categoryValue = axisPlan.category;
            branch.setBud(&bud);
            branch.setInternodeCount(elements);
            // From an element a handler can follow geomBranc to hierarc, branch and bud, so these
            // locals must outlive every send for the axis.
            Hierarc hierarc(&branch);
            GeomBrancTOVR geomBranc;
            geomBranc.hierarc = &hierarc;

            AxisState state;
            state.plant = static_cast<int>(p);
            state.axis = static_cast<int>(a);
            state.plan = &axisPlan;
            state.elements = elements;
            state.age = static_cast<float>(clock - axisPlan.budDate);
            // In the order of AxisQueries::all, as both are indexed by q.
            const float hostValues[axisQueryCount] = {0.0f, 1.0f, static_cast<float>(axisPlan.insertionAngle),
                                                      1.0f};
            for (int q = 0; q < axisQueryCount; ++q) {
                paramAxeRef query{{}, AxisQueries::all[q].id, hostValues[q], &branch};
                send<messageAxeRef>(query, owner);
                // An answer counts as given only if it differs from the host's value; repeating
                // that value looks like silence. The sign test lets -0 stand as an answer to 0,
                // which == would miss.
                state.answers[q] = query.value;
                state.answered[q] = !(query.value == hostValues[q]) ||
                                    std::signbit(query.value) != std::signbit(hostValues[q]);
            }
            sink.axis(state);
            ++count.axes;

            // Sized and dated before the element loop, because the branch is handed pointers into
            // this vector and a later resize could move them. With a bud date of 10 and an
            // interval of 2, element 3 dates from 16.
            internodes.resize(static_cast<std::size_t>(elements));
            for (int e = 0; e < elements; ++e)
                internodes[e].date = axisPlan.budDate + e * axisPlan.elementInterval;

            const double azimuth = axisPlan.azimuth + site.turn;
            // Uses the insertion angle as answered, or the host's own if nothing answered.
            Matrix4 arrived = startFrame(carrier, azimuth, state.answers[insertionAngleQuery], origin);
            std::vector<ElementSpot>& mySpots = spots[a];
            for (int e = 0; e < elements; ++e) {
                branch.setCurrent(&gu, &internodes[e], e);
                GeomElem elem;
                elem.length = axisPlan.elementLengths[e];
                elem.geomBranc = &geomBranc;

                ElementState element;
                element.axis = &state;
                element.index = e;
                element.internodeAge = static_cast<float>(clock - internodes[e].date);
                element.hostLength = axisPlan.elementLengths[e];
                paramElemSize length{{}, &elem, element.hostLength};
                send<messageFelkanElemLength>(length, owner);
                // Stored before the diameter and position are asked for, so their handlers see the
                // final length in the element.
                elem.length = length.value;
                element.length = length.value;

                element.hostDiameter = hostDiameter(axisPlan, e);
                paramElemSize diameter{{}, &elem, element.hostDiameter};
                send<messageFelkanElemDiameter>(diameter, owner);
                element.diameter = diameter.value;

                // Starts as the arrived frame, so an unanswered message leaves the element
                // continuing straight on.
                paramElemPosition position{{}, &elem, arrived};
                send<messageFelkanElemPosition>(position, owner);
                element.arrived = &arrived;
                element.placed = &position.matrix;
                // The element points at locals, and `arrived` is overwritten just below, so the
                // sink must be called here, while it still holds the frame before the plug-in's
                // turn.
                sink.element(element);
                ++count.elements;

                const Vector3 tip = elementTip(position.matrix, elem.length);
                // The next element starts at this tip. The upturn applies only from there on, so
                // it never alters the element just placed.
                arrived = axisPlan.upturn > 0.0 ? turnedUp(position.matrix, axisPlan.upturn, tip)
                                                : withTranslation(position.matrix, tip);
                mySpots.push_back({position.matrix.getTranslation(), tip, position.matrix.getMainVector(),
                                   arrived.getMainVector()});
            }
        }
    }
    return count;
}

}  // namespace grow
