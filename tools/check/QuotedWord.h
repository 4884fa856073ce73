// A word of the parameter file quoted for one line of a report.
#ifndef PEMLO_CHECK_QUOTED_WORD_H
#define PEMLO_CHECK_QUOTED_WORD_H

#include <string>

// 'word' with bytes outside printable ASCII, backslash and quote written as \xHH,
// cut after 40 characters (then followed by ...), as the plug-in's own diagnostic does.
std::string quotedWord(const std::string& word);

#endif
