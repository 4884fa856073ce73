// How the command-line tools end: one exit status per kind of outcome and one form of a usage error.
#ifndef PEMLO_SUPPORT_COMMAND_LINE_H
#define PEMLO_SUPPORT_COMMAND_LINE_H

#include <optional>
#include <string>

namespace support {

// The exit statuses of every tool.
constexpr int exitSuccess = 0;  // the work was done (pemlo-check: the file has no errors)
constexpr int exitFailed = 1;   // the work failed (pemlo-check: the file has errors)
constexpr int exitUsage = 2;    // the command line, or a file it names, cannot be used

// What a step of a tool's main gives: the exit status of a run that ends there, or nothing when it goes on.
using Stop = std::optional<int>;

// Prints "PROGRAM: MESSAGE" and the one hint, "Run 'PROGRAM --help' to see the options.", to
// standard error and gives exitUsage.
int usageError(const std::string& program, const std::string& message);

// The same for an option parser's message, which repeats the value given at any length: cut to a
// few lines' worth.
int parseError(const std::string& program, const std::string& parserMessage);

// The "Exit status:" paragraph of a tool's --help, ending in a line end: `done` and `failed` say
// what 0 and 1 mean for this tool, `usage` what besides bad usage gives 2 (may be empty).
std::string exitStatusHelp(const std::string& done, const std::string& failed, const std::string& usage = "");

}  // namespace support

#endif
