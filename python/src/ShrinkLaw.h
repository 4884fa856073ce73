// The plug-in's shrink of one leaf element, run through its own handler code on a stand-in host branch.
#ifndef PEMLO_PYTHON_SHRINK_LAW_H
#define PEMLO_PYTHON_SHRINK_LAW_H

#include <optional>

#include "plugin/Pemlo.h"

namespace pemlo_python {

// The smallest category in the plug-in's leaf range that a host category can
// take, or none when the range holds no 32-bit category.
std::optional<int> leafCategory(PemloPlugin& plugin);

// Calls PemloPlugin::shrink for elements of one leaf branch whose internode has
// a given age, with the host clock set for each call and put back afterwards.
class ShrinkLaw {
public:
    // `plugin` must outlive the law.
    explicit ShrinkLaw(PemloPlugin& plugin);
    ~ShrinkLaw();
    ShrinkLaw(const ShrinkLaw&) = delete;
    ShrinkLaw& operator=(const ShrinkLaw&) = delete;

    // The value the plug-in leaves in the record of an element whose internode
    // is `age` old, sent with `value`. Without a leaf category the plug-in never
    // shrinks, and `value` comes back as it went.
    double operator()(geomType kind, float age, double value);

private:
    PemloPlugin& plugin;
    std::optional<int> category;
    double clockBefore;
};

}  // namespace pemlo_python

#endif
