// The four axis parameters the host may ask the plug-in for, by the host's own numbers.
#ifndef PEMLO_MODEL_AXIS_QUERIES_H
#define PEMLO_MODEL_AXIS_QUERIES_H

#include <cstdint>

namespace AxisQueries {

// Asked of leaf axes; the plug-in answers with the fixed one million (1000000.0).
constexpr std::int32_t leafMillion = 75;
// Asked of leaf axes; the plug-in answers with the fixed zero (+0.0).
constexpr std::int32_t leafZero = 77;
// Asked of tiller axes: the angle at which the tiller leaves its carrying axis,
// in radians, read from the tillerAngle table at the axis age.
constexpr std::int32_t tillerInsertionAngle = 78;
// Asked of tiller axes: the value of the tillerValue table at the axis age.
constexpr std::int32_t tillerValue = 79;

// One query as a report names it.
struct Query {
    std::int32_t id;
    const char* name;  // short, for tables and summaries
    const char* asks;  // what the host asks, in a modeller's words
};

constexpr int count = 4;

// In the order of their numbers, which is the order the demo host asks them in.
constexpr Query all[count] = {
    {leafMillion, "leaf one million", "a leaf axis's parameter 75, answered with 1000000"},
    {leafZero, "leaf zero", "a leaf axis's parameter 77, answered with 0"},
    {tillerInsertionAngle, "tiller insertion angle",
     "the angle between a tiller and its carrying axis, from tillerAngle by age"},
    {tillerValue, "tiller value", "a tiller axis's parameter 79, from tillerValue by age"},
};

}  // namespace AxisQueries

#endif
