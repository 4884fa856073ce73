// Keeping a file a program writes off the numbers of the standard streams.
#ifndef PEMLO_SUPPORT_DESCRIPTOR_ABOVE_STANDARD_H
#define PEMLO_SUPPORT_DESCRIPTOR_ABOVE_STANDARD_H

namespace support {

// A program started with standard output or error closed (`>&-`, `2>&-`) gets
// the next file it opens as descriptor 1 or 2, and every message it prints then
// lands inside that file. Gives `fd` itself when it is above 2, else a copy
// above 2 (close-on-exec) with `fd` closed; -1, with `fd` closed, on failure.
int descriptorAboveStandard(int fd);

}  // namespace support

#endif
