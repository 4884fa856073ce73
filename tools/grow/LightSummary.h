// The run's light in its summary: the options it was traced with, and per time the canopy's balance, the gap
// fractions and the light by plant, leaf rank and leaf; as text and as JSON.
#ifndef PEMLO_GROW_LIGHT_SUMMARY_H
#define PEMLO_GROW_LIGHT_SUMMARY_H

#include <iosfwd>

#include <nlohmann/json_fwd.hpp>

#include "tools/grow/OutputFormats.h"
#include "tools/grow/RunLight.h"

namespace grow {

// One line naming the sky, the sun, the direct share, the field and the tracing options.
void writeLightOptions(std::ostream& out, const light::LightSettings& settings);
// The lines of one time, indented under its heading; leaves one by one for a single plant.
void writeTimeLight(std::ostream& out, const RunContext& context, const TimeLight& light);

nlohmann::json lightOptionsJson(const light::LightSettings& settings);
nlohmann::json timeLightJson(const RunContext& context, const TimeLight& light);

}  // namespace grow

#endif
