// ReadRegularFile on Linux: what a path names looked at, then once more through the descriptor
// read from, which opens without blocking.
#include "sim/files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "sim/files/ReadAll.h"

namespace sim::files {

using reading::ReadAll;
using reading::SystemError;
using reading::TooLarge;

namespace {

// Empty for a regular file. Both callers pass a status that has followed links, so a link is
// judged by what it leads to.
std::string WhyNotAFile(const struct stat& status) {
    if (S_ISDIR(status.st_mode)) {
        return "it is a folder";
    }
    if (S_ISFIFO(status.st_mode)) {
        return "it is a named pipe (FIFO), not a file";
    }
    if (S_ISSOCK(status.st_mode)) {
        return "it is a socket, not a file";
    }
    // Whatever is left, character or block device, is called a device.
    if (!S_ISREG(status.st_mode)) {
        return "it is a device, not a file";
    }
    return {};
}

}  // namespace

// The first look, by path, refuses without opening, since opening a device can itself have
// effects. The second, by descriptor, is about the very file that is read, whatever the path names
// by then.
FileBytes ReadRegularFile(const std::filesystem::path& path, std::uintmax_t limit) {
    struct stat status {};
    // ENOTDIR is a path that goes through a file as if it were a folder, such as a.txt/b: nothing
    // is there either.
    if (stat(path.c_str(), &status) != 0) {
        const int error = errno;
        return {std::nullopt, error == ENOENT || error == ENOTDIR
                                  ? "there is no such file"
                                  : "it cannot be read (" + SystemError(error) + ")"};
    }
    if (std::string why = WhyNotAFile(status); !why.empty()) {
        return {std::nullopt, why};
    }
    if (static_cast<std::uintmax_t>(status.st_size) > limit) {
        return {std::nullopt, TooLarge(static_cast<std::uintmax_t>(status.st_size), limit)};
    }
    // Without blocking: what was swapped in since is looked at before it is read.
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // stat has already found the file, so EACCES or EPERM here sets denied; a refusal by stat
    // itself does not.
    if (file < 0) {
        const int error = errno;
        return {std::nullopt, "it cannot be opened for reading (" + SystemError(error) + ")", false,
                error == EACCES || error == EPERM};
    }
    FileBytes result;
    // The branch with the empty body is a refusal too: its condition has already stored the reason
    // in why.
    if (fstat(file, &status) != 0) {
        result.why = "it cannot be read (" + SystemError(errno) + ")";
    } else if (result.why = WhyNotAFile(status); !result.why.empty()) {
    } else if (static_cast<std::uintmax_t>(status.st_size) > limit) {
        result.why = TooLarge(static_cast<std::uintmax_t>(status.st_size), limit);
    } else {
        // The size is only a first guess for the buffer, which gets one byte more: a 10-byte file
        // fills 10 of 11, and the next read returns 0 without the buffer growing.
        result = ReadAll(static_cast<std::uintmax_t>(status.st_size), limit,
                         [&](char* into, std::size_t room) -> long long {
                             for (;;) {
                                 const ssize_t read = ::read(file, into, room);
                                 if (read >= 0 || errno != EINTR) {
                                     return read;
                                 }
                             }
                         });
    }
    close(file);
    return result;
}

}  // namespace sim::files
