// Quoting outside input in messages.
#include "support/QuotedInput.h"

#include <cstdio>

namespace support {

namespace {

// At most `longest` bytes of `text`, control bytes shown as \xNN; `cut` says whether any was left out.
std::string shownPart(const std::string& text, std::size_t longest, bool& cut)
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
    cut = used < text.size();
    // A cut inside a UTF-8 character would leave half of it: back off to its start.
    if (cut) {
        while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xc0) == 0x80) shown.pop_back();
        if (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xc0) == 0xc0) shown.pop_back();
    }
    return shown;
}

std::string cutMark(const std::string& text) { return "... (cut, " + std::to_string(text.size()) + " bytes in all)"; }

}  // namespace

std::string quotedInput(const std::string& text, std::size_t longest, char quote)
{
    bool cut = false;
    const std::string shown = shownPart(text, longest, cut);
    return quote + shown + quote + (cut ? cutMark(text) : std::string());
}

std::string cutText(const std::string& text, std::size_t longest)
{
    bool cut = false;
    const std::string shown = shownPart(text, longest, cut);
    return shown + (cut ? cutMark(text) : std::string());
}

}  // namespace support
