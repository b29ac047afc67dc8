/*
 * Reads the file's modification time with stat and formats it in local time, giving an empty
 * string when either step fails.
 */
#include "settings_check/FileDate.h"

#include <sys/stat.h>

#include <ctime>

namespace settings_check {

std::string LastWritten(const std::filesystem::path& path) {
    struct stat status {};
    std::tm local{};
    if (stat(path.c_str(), &status) != 0 || localtime_r(&status.st_mtime, &local) == nullptr) {
        return {};
    }
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

}  // namespace settings_check
