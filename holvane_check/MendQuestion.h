// The one question HolvaneCheck asks, in a console window of its own (a double-click, a file
// dropped onto it), when the check can mend the file: the report so far first, then the question,
// which names the copy it will keep, and the wait for the answer. Anywhere else only --mend mends.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace holvane_check {

// A question for settings_check::CheckOptions::askToMend. report: the file the check writes its
// text into; what of it the console shows before the question, *shown counts, for the rest to
// follow once the check ends. True for y or yes.
std::function<bool(const std::string&)> MendQuestion(const std::filesystem::path& report,
                                                     std::size_t width, std::size_t* shown);

}  // namespace holvane_check
