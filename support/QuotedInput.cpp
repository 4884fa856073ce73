// Quoting outside input in messages.
#include "support/QuotedInput.h"

#include <cstdio>

namespace support {

std::string quotedInput(const std::string& text, std::size_t longest, char quote)
{
    std::string shown;
    std::size_t used = 0;
    for (; used < text.size() && used < longest; ++used) {
        const unsigned char c = static_cast<unsigned char>(text[used]);
        if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        } else {
            shown += static_cast<char>(c);
        }
    }
    // A cut inside a UTF-8 character would leave half of it: back off to its start.
    if (used < text.size()) {
        while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xc0) == 0x80) shown.pop_back();
        if (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xc0) == 0xc0) shown.pop_back();
        return quote + shown + quote + "... (cut, " + std::to_string(text.size()) + " bytes in all)";
    }
    return quote + shown + quote;
}

}  // namespace support
