/*
 * Sums the light on single faces into tables per plant, per leaf rank and per leaf. Every face
 * counts towards its plant, and leaf faces count again in the two leaf tables, so the tables
 * overlap and must not be added together. The three input arrays run in step, one entry per face.
 */
#include <map>
#include <tuple>

#include "light/Tracer.h"

namespace light {

std::vector<double> gapZenithAngles()
{
    std::vector<double> angles;
    for (int a = 0; a <= 80; a += 10) angles.push_back(a);
    return angles;
}

OrganTables organLight(const std::vector<FaceIds>& ids, const std::vector<double>& areas,
                       const FaceLight& light, double plotArea)
{
    // Keyed maps keep each table in the order of its keys, whatever the faces' order.
    std::map<int, OrganLight> plants;
    std::map<int, OrganLight> ranks;
    std::map<std::pair<int, int>, OrganLight> leaves;
    const auto add = [&](OrganLight& group, std::size_t f) {
        const double area = areas[f];
        group.area += area;
        // Light per unit of face area becomes a share of the light on the plot: 0.5 on a face of 2
        // in a plot of 10 adds 0.1.
        group.intercepted += light.total(f) * area / plotArea;
        group.interceptedDirect += light.direct[f] * area / plotArea;
        group.absorbed += light.absorbed[f] * area / plotArea;
    };
    for (std::size_t f = 0; f < ids.size(); ++f) {
        const FaceIds& id = ids[f];
        add(plants.try_emplace(id.plant, OrganLight{id.plant, -1, -1, 0}).first->second, f);
        if (id.kind != leafKind) continue;
        add(ranks.try_emplace(id.rank, OrganLight{-1, -1, leafKind, id.rank}).first->second, f);
        // try_emplace leaves an existing group as it is, so the rank comes from the first face met
        // with this plant and axis.
        add(leaves.try_emplace({id.plant, id.axis}, OrganLight{id.plant, id.axis, leafKind, id.rank})
                .first->second,
            f);
    }
    OrganTables tables;
    for (const auto& p : plants) tables.plants.push_back(p.second);
    for (const auto& r : ranks) tables.leafRanks.push_back(r.second);
    for (const auto& l : leaves) tables.leaves.push_back(l.second);
    return tables;
}

}  // namespace light
