// A piece of outside input as a message quotes it: short, printable, the cut marked.
#ifndef PEMLO_SUPPORT_QUOTED_INPUT_H
#define PEMLO_SUPPORT_QUOTED_INPUT_H

#include <cstddef>
#include <string>

namespace support {

constexpr std::size_t longestQuote = 80;

// `text` in quotes (single unless told), at most `longest` characters of it: control bytes
// (a NUL, a newline, an escape) shown as \xNN and the C1 controls U+0080 to U+009F
// as \u00NN, so that no message can move the terminal, and a longer text cut with "..." and its full length in bytes.
std::string quotedInput(const std::string& text, std::size_t longest = longestQuote, char quote = '\'');

// The same without quotes, for a message that holds input somewhere inside it
// (an option parser's): at most `longest` characters, the cut marked.
std::string cutText(const std::string& text, std::size_t longest = longestQuote);

}  // namespace support

#endif
