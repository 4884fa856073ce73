// The answers to the four axis parameters the host asks (model/AxisQueries.h).
#include "model/QueryAnswers.h"

#include "model/AxisQueries.h"

namespace model {

// Compares the host's query number with the AxisQueries constants and gives either a fixed leaf
// figure or a tiller table's value at the axis age. tillerAnswer doesn't check its query, so
// isTillerQuery must accept it first: every number but tillerInsertionAngle reads the tillerValue
// table.
std::optional<float> leafAnswer(std::int32_t query)
{
    if (query == AxisQueries::leafMillion) return 1000000.0f;
    if (query == AxisQueries::leafZero) return 0.0f;
    return std::nullopt;
}

bool isTillerQuery(std::int32_t query)
{
    return query == AxisQueries::tillerInsertionAngle || query == AxisQueries::tillerValue;
}

float tillerAnswer(const Pemloparameter& tillerAngle, const Pemloparameter& tillerValue, std::int32_t query,
                   float age)
{
    return query == AxisQueries::tillerInsertionAngle ? tillerAngle.getValue(age) : tillerValue.getValue(age);
}

}  // namespace model
