/*
 * Points the process's standard output descriptor at a file while the object lives, keeps a
 * duplicate of the old one to put back, and reads the file on request.
 */
#include "sim/files/StdoutCapture.h"

#include <fcntl.h>

#include "platform/FileText.h"
#include "sim/files/Utf8Path.h"

#if defined(_WIN32)
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define fileno _fileno
#define close _close
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace sim::files {

StdoutCapture::StdoutCapture(const std::string& file) : file_(file) {
    // Text still buffered belongs to the old output and must leave before the descriptor changes.
    std::fflush(stdout);
    savedFd_ = dup(fileno(stdout));
#if defined(_WIN32)
    const int fd = _wopen(Utf8Path(file).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
#else
    // Its user's alone, whatever the umask, as everything in a scratch folder.
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        fchmod(fd, 0600);
    }
#endif
    if (fd >= 0) {
        dup2(fd, fileno(stdout));
        close(fd);
    }
}

StdoutCapture::~StdoutCapture() {
    // Flushed before the swap, or the last captured text would reach the restored output.
    std::fflush(stdout);
    if (savedFd_ >= 0) {
        dup2(savedFd_, fileno(stdout));
        close(savedFd_);
    }
}

std::string StdoutCapture::Text() {
    std::fflush(stdout);
    return platform::ReadWholeFile(Utf8Path(file_)).value_or("");
}

}  // namespace sim::files
