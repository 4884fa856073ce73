// The plug-in's parameter fields by entry of the parameter file.
#include "python/src/ParameterFields.h"

#include <stdexcept>

#include "plugin/ParameterFile.h"

namespace pemlo_python {

namespace {

ParameterField integerField(int entry, std::int64_t PemloPlugin::*member)
{
    return ParameterField{entry, FieldKind::integer, member, nullptr, nullptr};
}

ParameterField realField(int entry, float PemloPlugin::*member)
{
    return ParameterField{entry, FieldKind::real, nullptr, member, nullptr};
}

ParameterField tableField(int entry, Pemloparameter PemloPlugin::*member)
{
    return ParameterField{entry, FieldKind::table, nullptr, nullptr, member};
}

const ParameterField fields[parameterEntryCount] = {
    integerField(1, &PemloPlugin::leafMaxCategory),
    integerField(2, &PemloPlugin::leafMinCategory),
    realField(3, &PemloPlugin::bendZoneCenter),
    realField(4, &PemloPlugin::bendZoneShare),
    tableField(5, &PemloPlugin::bendAngle),
    tableField(6, &PemloPlugin::bendZoneLength),
    tableField(7, &PemloPlugin::torsionAngle),
    realField(8, &PemloPlugin::torsionStart),
    realField(9, &PemloPlugin::torsionPeak),
    integerField(10, &PemloPlugin::tillerMaxCategory),
    integerField(11, &PemloPlugin::tillerMinCategory),
    tableField(12, &PemloPlugin::tillerAngle),
    tableField(13, &PemloPlugin::tillerValue),
    realField(14, &PemloPlugin::shrinkStart),
    realField(15, &PemloPlugin::shrinkDuration),
    realField(16, &PemloPlugin::diamShrinkRatio),
    realField(17, &PemloPlugin::lengthShrinkRatio),
};

}  // namespace

const ParameterField& parameterField(int entry)
{
    if (entry < 1 || entry > parameterEntryCount) throw std::out_of_range("no parameter entry " + std::to_string(entry));
    return fields[entry - 1];
}

void copyParameters(const PemloPlugin& from, PemloPlugin& to)
{
    for (const ParameterField& f : fields) {
        switch (f.kind) {
            case FieldKind::integer: to.*f.integer = from.*f.integer; break;
            case FieldKind::real: to.*f.real = from.*f.real; break;
            case FieldKind::table: to.*f.table = from.*f.table; break;
        }
    }
}

}  // namespace pemlo_python
