// The plug-in's parameter fields taken together: copied and compared entry by entry.
#include "python/src/ParameterFields.h"

#include <cstring>

#include "plugin/ParameterEntries.h"

namespace pemlo_python {

namespace {

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool samePoints(const std::vector<couple>& p, const std::vector<couple>& q)
{
    if (p.size() != q.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (!sameBits(p[i].x, q[i].x) || !sameBits(p[i].y, q[i].y)) return false;
    }
    return true;
}

}  // namespace

void copyParameters(const PemloPlugin& from, PemloPlugin& to)
{
    for (int number = 1; number <= parameterEntryCount; ++number) {
        const ParameterEntry& e = parameterEntry(number);
        switch (e.kind) {
            case EntryKind::category: to.*e.categoryField = from.*e.categoryField; break;
            case EntryKind::number: to.*e.numberField = from.*e.numberField; break;
            case EntryKind::table: to.*e.tableField = from.*e.tableField; break;
        }
    }
}

bool sameParameters(const PemloPlugin& a, const PemloPlugin& b)
{
    for (int number = 1; number <= parameterEntryCount; ++number) {
        const ParameterEntry& e = parameterEntry(number);
        // A table counts as the same when its points agree in number, order and bits; equal pairs
        // in another order differ.
        const bool same = e.kind == EntryKind::category ? a.*e.categoryField == b.*e.categoryField
                          : e.kind == EntryKind::number ? sameBits(a.*e.numberField, b.*e.numberField)
                                                        : samePoints((a.*e.tableField).points, (b.*e.tableField).points);
        if (!same) return false;
    }
    return true;
}

}  // namespace pemlo_python
