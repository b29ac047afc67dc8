// When a file was last written, as the system shows it to its user: in the local time of the
// system's time zone. On Windows that is the time zone Windows is set to (as Explorer shows file
// times), not the C runtime's, which takes a TZ variable in its own form (under Wine the Unix one
// comes through, and it misreads "Asia/Kolkata" by an hour or more).
#pragma once

#include <filesystem>
#include <string>

namespace settings_check {

// "2024-05-01 13:45"; empty when the system cannot say.
std::string LastWritten(const std::filesystem::path& path);

}  // namespace settings_check
