// The bending law of one leaf, its tables read once.
#include "model/BendLaw.h"

namespace model {

LeafBend leafBend(const BendLawAtAge& law, float l, float L)
{
    // The plug-in's expressions, operand for operand.
    const float z = law.zoneLength;
    LeafBend bend;
    bend.zoneStart = (L * law.zoneCenter) - ((z * L) * 0.5f);
    bend.zoneEnd = (0.5f * (z * L)) + (law.zoneCenter * L);
    bend.inZone = ((law.angle * law.zoneShare) * l) / (L * z);
    const float w = 1.0f - law.zoneShare;
    const float rest = L - bend.zoneEnd;
    // Beyond the tip, with no axis left to spread over, an element does not bend.
    bend.beyond = rest <= 0.0f ? 0.0f : ((law.angle * w) * l) / rest;
    return bend;
}

void leafBends(const BendLawAtAge& law, int elements, double length, std::vector<float>& angles)
{
    const double elementLength = length / elements;
    const float l = static_cast<float>(elementLength);
    const float axisLength = static_cast<float>(static_cast<double>(elements) * elementLength);
    const LeafBend bend = leafBend(law, l, axisLength);
    angles.resize(elements > 0 ? static_cast<std::size_t>(elements) : 0);
    // bend.at() with selects in place of branches: where the zone starts differs
    // from leaf to leaf, so that branches there are mispredicted.
    for (std::size_t i = 0; i < angles.size(); ++i) {
        const float position = static_cast<float>(static_cast<double>(i) * elementLength);
        const float inside = bend.zoneEnd >= position ? bend.inZone : bend.beyond;
        angles[i] = bend.zoneStart >= position ? 0.0f : inside;
    }
}

}  // namespace model
