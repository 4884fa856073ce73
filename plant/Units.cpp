// The plant's named units and their conversions to metres.
#include "plant/Units.h"

namespace plant {

// Two fixed tables hold the accepted length and time names; the lookups, the lists for messages
// and the Units conversions draw on them, so a length added to its table is at once accepted,
// listed and converted. The Units methods first test whether a length is named, since the lookup's
// 0 for an empty name must not reach a product or a quotient.
const std::vector<LengthUnit>& lengthUnits()
{
    static const std::vector<LengthUnit> units = {
        {"mm", 0.001}, {"cm", 0.01}, {"dm", 0.1}, {"m", 1.0}, {"in", 0.0254}, {"ft", 0.3048},
    };
    return units;
}

// Clock units and thermal time; the host's clock can be either.
const std::vector<std::string>& timeUnitNames()
{
    static const std::vector<std::string> names = {"second", "minute", "hour",       "day",
                                                   "week",   "year",   "degree-day", "degree-hour"};
    return names;
}

// The match is exact, case included: "cm" gives 0.01, "CM" gives 0.
double metresPer(const std::string& name)
{
    for (const LengthUnit& u : lengthUnits()) {
        if (name == u.name) return u.metres;
    }
    return 0.0;
}

bool isTimeUnit(const std::string& name)
{
    for (const std::string& n : timeUnitNames()) {
        if (name == n) return true;
    }
    return false;
}

std::string lengthUnitList()
{
    std::string list;
    for (const LengthUnit& u : lengthUnits()) list += (list.empty() ? "" : ", ") + std::string(u.name);
    return list;
}

std::string timeUnitList()
{
    std::string list;
    for (const std::string& n : timeUnitNames()) list += (list.empty() ? "" : ", ") + n;
    return list;
}

double Units::metresPerLength() const
{
    return metresPer(length);
}

std::string Units::lengthLabel() const
{
    return lengthNamed() ? length : "length unit";
}

std::string Units::timeLabel() const
{
    return timeNamed() ? time : "time unit";
}

double Units::toMetres(double value) const
{
    // Without the test an unnamed unit would turn every length into 0.
    return lengthNamed() ? value * metresPerLength() : value;
}

double Units::toSquareMetres(double area) const
{
    const double m = metresPerLength();
    // The factor applies once per dimension: 10000 square cm * 0.01 * 0.01 is 1 m².
    return lengthNamed() ? area * m * m : area;
}

double Units::toPerMetre(double perLength) const
{
    // Dividing is right for a density: 2 per cm is 200 per metre. A named length must be in the
    // table, or the divisor is 0.
    return lengthNamed() ? perLength / metresPerLength() : perLength;
}

std::string Units::areaLabel() const
{
    return lengthNamed() ? "m²" : "length unit squared";
}

std::string Units::perLengthLabel() const
{
    return lengthNamed() ? "m⁻¹" : "per length unit";
}

}  // namespace plant
