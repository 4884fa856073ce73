// The demo plant as a modeller describes it: a cereal-like stem, tillers and leaves.
#ifndef PEMLO_GROW_PLANT_DESCRIPTION_H
#define PEMLO_GROW_PLANT_DESCRIPTION_H

#include <stdexcept>
#include <string>

namespace grow {

// Lengths in the host's length unit, times in the host clock's unit, angles in degrees.
struct PlantDescription {
    // Host categories of the three kinds of axis.
    int mainStemCategory = 1;
    int tillerCategory = 2;
    int leafCategory = 3;

    double plastochron = 5.0;         // time between two phytomers of one axis
    double phyllotaxy = 180.0;        // azimuth turn from one leaf to the next on an axis

    int mainStemPhytomers = 8;        // each phytomer: one internode and the leaf at its top
    double internodeLength = 1.0;
    double stemDiameter = 0.45;

    int tillerCount = 3;
    int firstTillerPhytomer = 1;      // tiller i grows from the base of phytomer first + i
    double tillerDelay = 6.0;         // after the phytomer it grows from
    int tillerPhytomers = 4;
    double tillerInsertionAngle = 20.0;  // from the main stem, when nobody answers query 78
    double tillerDiameter = 0.35;

    int leafElements = 30;            // elements a grown leaf is cut into
    double leafElementLength = 0.6;
    double leafWidth = 1.1;           // at the widest
    double leafInsertionAngle = 35.0; // from the axis that carries the leaf
    double leafElongationTime = 20.0; // from the leaf's bud to its last element

    double plantSpacing = 40.0;       // between neighbours when a stand is grown
};

// A plant file that cannot be used; the message names the file, the key and the value.
class PlantFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a JSON plant file over the defaults: every key is optional, unknown keys
// and values of the wrong kind or range are errors.
PlantDescription readPlantFile(const std::string& path);

// Checks the values that flags set, with the same messages; `origin` says where
// they came from.
void checkPlantDescription(const PlantDescription& plant, const std::string& origin);

// The description as a plant file, every key written.
std::string plantFileText(const PlantDescription& plant);

}  // namespace grow

#endif
