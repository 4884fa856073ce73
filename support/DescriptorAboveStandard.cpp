// Moving a new file's descriptor off 0, 1 and 2.
#include "support/DescriptorAboveStandard.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace support {

int descriptorAboveStandard(int fd)
{
    if (fd < 0 || fd > 2) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int error = errno;
    close(fd);
    errno = error;
    return moved;
}

}  // namespace support
