// A word of the parameter file quoted for one line of a report.
#include "tools/check/QuotedWord.h"

#include <algorithm>
#include <cstdio>  // std::snprintf

namespace {

// The reader keeps one character more than this of a word it quotes, to tell it was cut.
constexpr std::size_t longestQuotedWord = 40;

}  // namespace

std::string quotedWord(const std::string& word)
{
    std::string out = "'";
    const std::size_t shown = std::min(word.size(), longestQuotedWord);
    for (std::size_t i = 0; i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '\'') {
            out += word[i];
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    out += "'";
    if (word.size() > longestQuotedWord) out += "...";
    return out;
}
