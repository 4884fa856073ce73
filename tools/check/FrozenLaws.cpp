// The plug-in's laws at one axis age, each table cut to its value there.
#include "tools/check/FrozenLaws.h"

#include <algorithm>
#include <sstream>

#include "plugin/ParameterEntries.h"
#include "plugin/ParameterFile.h"

namespace {

// Copies a plug-in's entries one by one into a second plug-in, reducing each filled table to a
// single point at the given age, and separately picks a sample of ages from the leaf tables. The
// copy holds values, so later changes to the source's entries do not reach it.
char frozenOwner;  // the copy's handlers register under it and are never notified

}  // namespace

FrozenLaws::FrozenLaws(PemloPlugin& source, float age)
{
    // The stream is empty, so the loop below has to supply the entries' values.
    std::istringstream nothing;
    ParameterReadReport unused;
    copy = std::make_unique<PemloPlugin>(nothing, &frozenOwner, unused);
    for (int number = 1; number <= parameterEntryCount; ++number) {
        const ParameterEntry& e = parameterEntry(number);
        switch (e.kind) {
            case EntryKind::category:
                (*copy).*e.categoryField = source.*e.categoryField;
                break;
            case EntryKind::number:
                (*copy).*e.numberField = source.*e.numberField;
                break;
            case EntryKind::table: {
                Pemloparameter& table = source.*e.tableField;
                // A table without points is not evaluated and stays as the constructor left it.
                if (!table.points.empty())
                    ((*copy).*e.tableField).points = {couple{age, table.getValue(age)}};
                break;
            }
        }
    }
}

std::vector<float> lawAges(const PemloPlugin& plugin, std::size_t count)
{
    std::vector<float> ages;
    for (const Pemloparameter* t : {&plugin.bendAngle, &plugin.bendZoneLength, &plugin.torsionAngle}) {
        for (const couple& c : t->points) {
            if (c.x == c.x) ages.push_back(c.x);  // a NaN age would break the ordering
        }
    }
    std::sort(ages.begin(), ages.end());
    ages.erase(std::unique(ages.begin(), ages.end()), ages.end());
    if (ages.size() <= count) return ages;
    std::vector<float> chosen;
    // Integer division spreads the picks and keeps both ends: 8 ages with a count of 4 give
    // indices 0, 2, 4 and 7.
    for (std::size_t i = 0; i < count; ++i) chosen.push_back(ages[i * (ages.size() - 1) / (count - 1)]);
    return chosen;
}
