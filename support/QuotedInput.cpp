// Quoting outside input in messages.
#include "support/QuotedInput.h"

#include <algorithm>
#include <cstdio>

namespace support {

namespace {

// The length of the UTF-8 character at `at`, 0 when the bytes there are none
// (a stray continuation byte, an overlong form, a surrogate, a cut sequence).
std::size_t characterLength(const std::string& text, std::size_t at)
{
    const auto byte = [&](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const unsigned c = byte(at);
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xbf;  // the second byte's range
    if (c < 0x80) return 1;
    if (c >= 0xc2 && c <= 0xdf)
        length = 2;
    else if (c >= 0xe0 && c <= 0xef) {
        length = 3;
        if (c == 0xe0) low = 0xa0;
        if (c == 0xed) high = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        length = 4;
        if (c == 0xf0) low = 0x90;
        if (c == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) return 0;
    }
    return length;
}

// At most `longest` bytes of `text`, never half a character: control bytes and
// bytes that are no UTF-8 shown as \xNN, the C1 controls as \u00NN (a terminal
// takes U+009B as it takes ESC [; a terminal that is not UTF-8 takes the byte
// 0x9B so), so that a message is text and moves no terminal; `cut` says
// whether any was left out.
std::string shownPart(const std::string& text, std::size_t longest, bool& cut)
{
    std::string shown;
    std::size_t used = 0;
    while (used < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[used]);
        const std::size_t length = characterLength(text, used);
        if (used + std::max<std::size_t>(length, 1) > longest) break;
        char escaped[8];
        if (length == 0 || (length == 1 && (c < 0x20 || c == 0x7f))) {
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
            used += 1;
        } else if (length == 2 && c == 0xc2 && static_cast<unsigned char>(text[used + 1]) <= 0x9f) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(text[used + 1]));
            shown += escaped;
            used += 2;
        } else {
            shown.append(text, used, length);
            used += length;
        }
    }
    cut = used < text.size();
    return shown;
}

std::string cutMark(const std::string& text)
{
    return "... (cut, " + std::to_string(text.size()) + " bytes in all)";
}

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
