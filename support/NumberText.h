// Numbers as the tools write them: the shortest text that reads back to the same value.
#ifndef PEMLO_SUPPORT_NUMBER_TEXT_H
#define PEMLO_SUPPORT_NUMBER_TEXT_H

#include <cstdio>
#include <string>

namespace support {

// The shortest decimal form that a float reading turns back into exactly `value`.
std::string floatText(float value);

// The same for a double, for plot coordinates and derived quantities.
std::string doubleText(double value);

// `value` as the double nearest its shortest float text, so that a JSON number
// reads 0.4 rather than 0.4000000059604645 and still turns back into the float.
double floatAsShortDouble(float value);

// Numbers in a printf `format` of the caller's own ("%.4f", "%7.2f %7.2f"), for
// reports laid out in columns; each is passed as a double; at most 63 characters.
template <class... Numbers>
std::string formattedNumbers(const char* format, Numbers... values)
{
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<double>(values)...);
    return text;
}

}  // namespace support

#endif
