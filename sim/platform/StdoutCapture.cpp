/*
 * Sends the process's stdout to a file while a StdoutCapture lives and reads that file back on
 * request. The constructor keeps a duplicate of the old descriptor and the destructor restores it,
 * so nested captures must end in reverse order.
 */
#include "StdoutCapture.h"

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// windows.h first
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define fileno _fileno
#define close _close
#else
#include <unistd.h>
#endif

namespace sim::platform {

StdoutCapture::StdoutCapture(const std::string& file) : file_(file) {
    // Text buffered earlier must reach the old target before the switch.
    std::fflush(stdout);
    savedFd_ = dup(fileno(stdout));
#if defined(_WIN32)
    // The name is UTF-8.
    std::wstring wide(file.size() + 1, L'\0');
    wide.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CP_UTF8, 0, file.data(), static_cast<int>(file.size()), wide.data(),
                            static_cast<int>(wide.size()))));
    const int fd = _wopen(wide.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
#else
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
#endif
    // If the file cannot be opened, stdout stays where it was.
    if (fd >= 0) {
        dup2(fd, fileno(stdout));
        close(fd);
    }
}

StdoutCapture::~StdoutCapture() {
    // Flushed before the restore, so the last captured text still lands in the file.
    std::fflush(stdout);
    if (savedFd_ >= 0) {
        dup2(savedFd_, fileno(stdout));
        close(savedFd_);
    }
}

std::string StdoutCapture::Text() {
    std::fflush(stdout);
    std::ifstream in(std::filesystem::path(std::u8string(file_.begin(), file_.end())),
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace sim::platform
