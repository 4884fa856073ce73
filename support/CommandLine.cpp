// How the command-line tools end: one exit status per kind of outcome and one form of a usage error.
#include "support/CommandLine.h"

#include <iostream>

#include "support/QuotedInput.h"

namespace support {

int usageError(const std::string& program, const std::string& message)
{
    std::cerr << program << ": " << message << "\nRun '" << program << " --help' to see the options.\n";
    return exitUsage;
}

int parseError(const std::string& program, const std::string& parserMessage)
{
    return usageError(program, cutText(parserMessage, 300));
}

std::string exitStatusHelp(const std::string& done, const std::string& failed, const std::string& usage)
{
    return "Exit status: " + std::to_string(exitSuccess) + " " + done + ", " + std::to_string(exitFailed) +
           " " + failed + ", " + std::to_string(exitUsage) + " for bad usage" +
           (usage.empty() ? std::string() : " (" + usage + ")") + ".\n";
}

}  // namespace support
