// Numbers as the tools write them: the shortest text that reads back to the same value.
#include "support/NumberText.h"

#include <charconv>
#include <cstdlib>  // std::strtod

namespace support {

namespace {

template <class Number>
std::string shortestText(Number value)
{
    char buffer[64];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

}  // namespace

std::string floatText(float value)
{
    return shortestText(value);
}

std::string doubleText(double value)
{
    return shortestText(value);
}

double floatAsShortDouble(float value)
{
    const std::string text = floatText(value);
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace support
