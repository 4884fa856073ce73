// The length and time units a plant file names, and the conversions of lengths, areas and densities to
// metres.
#ifndef PEMLO_PLANT_UNITS_H
#define PEMLO_PLANT_UNITS_H

#include <string>
#include <vector>

namespace plant {

// The units of a plant's numbers. The numbers are never converted: a plant
// file that names "cm" means its lengths are centimetres, and the outputs say
// so. A plant file that names no unit keeps the host's units unnamed, and the
// outputs call them "length unit" and "time unit" as before.
struct Units {
    std::string length;  // one of lengthUnitNames(), or empty when none is named
    std::string time;    // one of timeUnitNames(), or empty when none is named

    bool lengthNamed() const { return !length.empty(); }
    bool timeNamed() const { return !time.empty(); }

    // Metres in one length unit (0.01 for "cm"); 0 when no length unit is named.
    double metresPerLength() const;

    // "cm", or "length unit" when none is named; "day", or "time unit".
    std::string lengthLabel() const;
    std::string timeLabel() const;

    // A length, an area (length unit squared) and a value per length unit (a
    // leaf area density: area per volume) in metres, square metres and per
    // metre; each unchanged when no length unit is named.
    double toMetres(double length) const;
    double toSquareMetres(double area) const;
    double toPerMetre(double perLength) const;

    // The units of what toSquareMetres and toPerMetre give: "m²" and "m⁻¹", or
    // "length unit squared" and "per length unit" when no length unit is named.
    std::string areaLabel() const;
    std::string perLengthLabel() const;
};

// The length units a plant file may name, with metres in each, and the time units.
struct LengthUnit {
    const char* name;
    double metres;
};
const std::vector<LengthUnit>& lengthUnits();
const std::vector<std::string>& timeUnitNames();

// Metres in the length unit `name`; 0 for a name that is not a length unit.
double metresPer(const std::string& name);
bool isTimeUnit(const std::string& name);

// "mm, cm, dm, m, in, ft" and the like, for messages.
std::string lengthUnitList();
std::string timeUnitList();

}  // namespace plant

#endif
