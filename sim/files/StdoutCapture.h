// Takes over the process's standard output, where the plugin copies its log lines, so a host can
// read them back. The original output comes back when the capture ends.
#pragma once

#include <cstdio>
#include <string>

namespace sim::files {

class StdoutCapture {
  public:
    // Captures into file (created, emptied), a UTF-8 path.
    explicit StdoutCapture(const std::string& file);
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Everything written to standard output since the capture began.
    std::string Text();

  private:
    std::string file_;
    int savedFd_ = -1;
};

}  // namespace sim::files
