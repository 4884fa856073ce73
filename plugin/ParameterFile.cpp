// Reading the parameter file into a plug-in object's fields, through the model's reader.
#include "plugin/ParameterFile.h"

#include "plugin/Pemlo.h"

namespace {

// The same seventeen fields under the same names on either side.
template <class From, class To>
void copyFields(const From& from, To& to)
{
    // One list serves both directions. A field left out would be skipped both ways, so a value
    // read from the file would never reach the plug-in.
    to.leafMaxCategory = from.leafMaxCategory;
    to.leafMinCategory = from.leafMinCategory;
    to.bendZoneCenter = from.bendZoneCenter;
    to.bendZoneShare = from.bendZoneShare;
    to.bendAngle = from.bendAngle;
    to.bendZoneLength = from.bendZoneLength;
    to.torsionAngle = from.torsionAngle;
    to.torsionStart = from.torsionStart;
    to.torsionPeak = from.torsionPeak;
    to.tillerMaxCategory = from.tillerMaxCategory;
    to.tillerMinCategory = from.tillerMinCategory;
    to.tillerAngle = from.tillerAngle;
    to.tillerValue = from.tillerValue;
    to.shrinkStart = from.shrinkStart;
    to.shrinkDuration = from.shrinkDuration;
    to.diamShrinkRatio = from.diamShrinkRatio;
    to.lengthShrinkRatio = from.lengthShrinkRatio;
}
// Stops the build when the number of entries changes, until the list above has been brought into
// line.
static_assert(parameterEntryCount == 17, "copyFields names every entry's field");

}  // namespace

model::Parameters parametersOf(const PemloPlugin& plugin)
{
    model::Parameters parameters;
    copyFields(plugin, parameters);
    return parameters;
}

void setParameters(PemloPlugin& plugin, const model::Parameters& parameters)
{
    copyFields(parameters, plugin);
}

ParameterReadReport readParameters(std::istream& in, PemloPlugin& plugin)
{
    // Starts from the plug-in's present values, because all seventeen fields are written back
    // below: one the reader never reached then gets its old value again.
    model::Parameters parameters = parametersOf(plugin);
    // The model::Parameters argument selects the model's reader, so this is not a recursive call.
    const ParameterReadReport report = readParameters(in, parameters);
    // Done whatever the report says, so entries read before a stop are kept. If the reader throws,
    // this is not reached and the plug-in is unchanged.
    setParameters(plugin, parameters);
    return report;
}

ParameterReadReport readParameters(std::istream& in, PemloPlugin& plugin, std::vector<ParameterItem>& items)
{
    // Follows the same copy, read and write-back order as the overload above, with `items` handed
    // on to the model's reader.
    model::Parameters parameters = parametersOf(plugin);
    const ParameterReadReport report = readParameters(in, parameters, items);
    setParameters(plugin, parameters);
    return report;
}
