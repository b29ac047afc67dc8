// SHA-256 by Windows' own cryptography (bcrypt.dll, from System32), in lower-case hex as
// sha256sum prints it (PowerShell's Get-FileHash prints the same digits in upper case).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace holvane_check {

class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Add(std::span<const std::uint8_t> bytes);
    // 64 hex digits of everything added; empty when Windows could not hash, with Error() why.
    // Once only.
    std::string Hex();
    const std::string& Error() const { return error_; }

  private:
    void Fail(const char* call, long status);

    void* algorithm_ = nullptr;
    void* hash_ = nullptr;
    std::string error_;
};

}  // namespace holvane_check
