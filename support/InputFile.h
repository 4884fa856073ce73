// An input file (a parameter file, a plant file, a table) read whole, within a size cap, with one open.
#ifndef PEMLO_SUPPORT_INPUT_FILE_H
#define PEMLO_SUPPORT_INPUT_FILE_H

#include <cstddef>
#include <stdexcept>
#include <string>

namespace support {

// Every input the project reads is a small text: a few dozen lines, or a table of measured points.
constexpr std::size_t largestInputFile = std::size_t(64) << 20;  // 64 MiB

// The step at which an input was refused, for a reader that reports each its own way.
enum class InputRefusal { badName, cannotOpen, notAFile, cannotRead, tooLarge };

// Why an input could not be read. The message names the file and says why;
// `systemError` is the errno of a failed call (0 for a file refused as it stands).
class InputError : public std::runtime_error {
public:
    InputError(const std::string& message, int systemError_, InputRefusal refusal_)
        : std::runtime_error(message), systemError(systemError_), refusal(refusal_)
    {
    }
    int systemError;
    InputRefusal refusal;
};

// "-", the name that stands for standard input to a reader and for standard
// output to a writer (see OutputSet::openStandardOutput).
inline bool namesStandardStream(const std::string& path)
{
    return path == "-";
}

// The bytes of `path`, of standard input for "-" (read to its end, within the
// same cap, whatever it is: a pipe, a file, a terminal). Refuses a folder, a device or a socket (a device
// such as /dev/zero never ends), and stops one byte past `largest`; a pipe is read as it comes. `what` names
// the file in messages: "the plant file", "the table".
std::string readInputFile(const std::string& path, const std::string& what,
                          std::size_t largest = largestInputFile);

// The same refusals without reading, for a file another reader opens by its
// name (the plug-in reads its parameter file itself): throws InputError for a
// missing file, a folder, a device, a socket or a file larger than `largest`.
// Nothing is checked for "-".
void checkInputFile(const std::string& path, const std::string& what, std::size_t largest = largestInputFile);

}  // namespace support

#endif
