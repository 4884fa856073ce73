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

float elementBend(const BendLawAtAge& law, float position, float elementLength, float axisLength)
{
    return leafBend(law, elementLength, axisLength).at(position);
}

void leafBends(const BendLawAtAge& law, int elements, double length, std::vector<float>& angles)
{
    const double elementLength = length / elements;
    const float l = static_cast<float>(elementLength);
    const float axisLength = static_cast<float>(static_cast<double>(elements) * elementLength);
    const LeafBend bend = leafBend(law, l, axisLength);
    angles.resize(elements > 0 ? static_cast<std::size_t>(elements) : 0);
    for (std::size_t i = 0; i < angles.size(); ++i) {
        angles[i] = bend.at(static_cast<float>(static_cast<double>(i) * elementLength));
    }
}

}  // namespace model
