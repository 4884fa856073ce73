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
        // U+0080 to U+009F: a terminal takes U+009B as the start of a control sequence, as it takes ESC [.
        const unsigned char next = used + 1 < text.size() ? static_cast<unsigned char>(text[used + 1]) : 0;
        if (c == 0xc2 && next >= 0x80 && next <= 0x9f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", next);
            shown += escaped;
            ++used;
        } else if (c < 0x20 || c == 0x7f) {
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
