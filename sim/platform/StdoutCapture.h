// Takes over the process's standard output, where the plugin copies its log lines, so a host can
// read them back; what the host itself prints goes to the original output through Out().
#pragma once

#include <cstdio>
#include <string>

namespace sim::platform {

class StdoutCapture {
  public:
    // Captures into file (created, emptied).
    explicit StdoutCapture(const std::string& file);
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Everything written to standard output since the capture began.
    std::string Text();
    // The original standard output.
    std::FILE* Out() const { return original_; }

  private:
    std::string file_;
    int savedFd_ = -1;
    std::FILE* original_ = nullptr;
};

}  // namespace sim::platform
