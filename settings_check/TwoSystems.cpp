/*
 * Recasts a file's bytes so that one system's reader can stand in for the other's, and builds the
 * line model Windows would see. The rewriting functions act on the first bytes alone, and
 * WindowsModelOf undoes the line shift that its rewriting causes.
 */
#include "settings_check/TwoSystems.h"

#include "text/Utf16.h"

namespace settings_check {

bool ReadOtherwiseByTheSystems(const std::string& contents) {
    return contents.starts_with("\xEF\xBB\xBF") || contents.starts_with("\xFE\xFF");
}

std::string AsWindowsReadsIt(const std::string& contents) {
    // A byte order mark counts only as a file's first bytes.
    return "\n" + contents;
}

std::string AsWineReadsIt(const std::string& contents) {
    std::u16string units;
    if (contents.starts_with("\xEF\xBB\xBF")) {
        units = text::Utf8ToUtf16(std::string_view(contents).substr(3));
    } else if (contents.starts_with("\xFE\xFF")) {
        units = text::Utf16Units(std::string_view(contents).substr(2), true);
    } else {
        return contents;
    }
    // The units go out low byte first to match this mark: 0x20AC becomes AC 20.
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : units) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

FileModel WindowsModelOf(const std::string& contents) {
    if (!contents.starts_with("\xEF\xBB\xBF")) {
        return ModelOf(contents);
    }
    FileModel model = ModelOf(AsWindowsReadsIt(contents));
    for (std::vector<ProfileLine>* lines : {&model.lines, &model.writtenLines}) {
        for (ProfileLine& line : *lines) {
            --line.number;  // the blank line before the file's own
        }
    }
    return model;
}

const char* OnThe(System system) {
    return system == System::kWine ? "under Proton or Wine" : "on Windows";
}

}  // namespace settings_check
