// The demo plant as a modeller describes it: a cereal-like stem, tillers and leaves.
#ifndef PEMLO_PLANT_PLANT_DESCRIPTION_H
#define PEMLO_PLANT_PLANT_DESCRIPTION_H

#include <stdexcept>
#include <string>
#include <vector>

#include "plant/Units.h"

namespace plant {

// A size or angle that changes with rank: the number of a leaf, or of an
// internode, on its axis, from 1 at the base. Given as points (rank, value),
// linear between them and held beyond the first and the last; one point is
// one value for every rank.
struct RankValues {
    std::vector<double> ranks;  // whole numbers from 1, rising
    std::vector<double> values;

    static RankValues constant(double value) { return {{1.0}, {value}}; }
    // Points at ranks 1, 2, 3...
    static RankValues byRank(const std::vector<double>& values);
    double at(int rank) const;
};

// Lengths in the host's length unit, times in the host clock's unit, angles in degrees;
// the plant file may name the two units (`units`), which changes no number.
struct PlantDescription {
    Units units;  // none named by default

    // Host categories of the three kinds of axis.
    int mainStemCategory = 1;
    int tillerCategory = 2;
    int leafCategory = 3;

    double plastochron = 5.0;   // time between two phytomers of one axis
    double phyllotaxy = 180.0;  // azimuth turn from one leaf to the next on an axis

    // Each phytomer: one internode and the leaf at its top. Per-rank values
    // are by phytomer on the main stem; a tiller grown from main-stem
    // phytomer p (from 1) takes for its own phytomer k the main stem's values
    // at rank p + k, as its leaves come out with the main stem's upper ones.
    int mainStemPhytomers = 10;
    // The first internodes stay short (the crown), the ones after the first
    // leaves elongate.
    RankValues internodeLength{{1.0, 4.0, 5.0, 10.0}, {0.15, 0.15, 1.6, 6.0}};
    double stemDiameter = 0.45;

    int tillerCount = 3;
    int firstTillerPhytomer = 1;  // tiller i grows from the base of phytomer first + i (from 0)
    double tillerDelay = 6.0;     // after the phytomer it grows from
    int tillerPhytomers = 5;
    double tillerInsertionAngle = 20.0;  // from the main stem, when nobody answers query 78
    double tillerDiameter = 0.35;
    double tillerUpturn = 20.0;  // each tiller element turns this far back toward the vertical

    int leafElements = 30;  // elements a grown leaf is cut into
    // The blade's length, rising up the stem to a peak below the top, the last ones shorter.
    RankValues leafLength{{1.0, 3.0, 8.0, 10.0}, {6.0, 9.0, 21.0, 14.0}};
    RankValues leafWidth{{1.0, 10.0}, {0.45, 1.4}};            // at the widest
    RankValues leafInsertionAngle{{1.0, 10.0}, {30.0, 20.0}};  // from the axis that carries the leaf
    double leafElongationTime = 20.0;                          // from the leaf's bud to its last element

    double plantSpacing = 40.0;  // between neighbours when a stand is grown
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

}  // namespace plant

#endif
