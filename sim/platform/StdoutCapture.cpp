#include "StdoutCapture.h"

#include <fcntl.h>

#include <fstream>
#include <sstream>

#if defined(_WIN32)
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define fdopen _fdopen
#define fileno _fileno
#define close _close
#define open _open
#else
#include <unistd.h>
#endif

namespace sim::platform {

StdoutCapture::StdoutCapture(const std::string& file) : file_(file) {
    std::fflush(stdout);
    savedFd_ = dup(fileno(stdout));
    original_ = fdopen(dup(savedFd_), "w");
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        dup2(fd, fileno(stdout));
        close(fd);
    }
}

StdoutCapture::~StdoutCapture() {
    std::fflush(stdout);
    if (savedFd_ >= 0) {
        dup2(savedFd_, fileno(stdout));
        close(savedFd_);
    }
    if (original_ != nullptr) {
        std::fclose(original_);
    }
}

std::string StdoutCapture::Text() {
    std::fflush(stdout);
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace sim::platform
