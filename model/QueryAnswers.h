// The answers to the four axis parameters the host asks (model/AxisQueries.h).
#ifndef PEMLO_MODEL_QUERY_ANSWERS_H
#define PEMLO_MODEL_QUERY_ANSWERS_H

#include <cstdint>
#include <optional>

#include "model/Table.h"

namespace model {

// The answer to `query` asked of a leaf axis, or none for a query the plug-in
// leaves to the host.
std::optional<float> leafAnswer(std::int32_t query);

// True for the two queries a tiller axis is answered.
bool isTillerQuery(std::int32_t query);

// The answer to tiller query `query` (isTillerQuery) at axis age `age`: the
// tillerAngle table for the insertion angle, the tillerValue table else.
// Throws std::out_of_range when that table is empty.
float tillerAnswer(const Pemloparameter& tillerAngle, const Pemloparameter& tillerValue, std::int32_t query,
                   float age);

}  // namespace model

#endif
