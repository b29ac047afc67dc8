#include "SettingsFile.h"

#include <algorithm>
#include <cstring>

#include "Keys.h"
#include "Output.h"
#include "Utf8Path.h"

namespace check {

namespace {

namespace fs = std::filesystem;
using sim::host::Printable;
using sim::platform::Utf8Text;

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Edits (a letter added, dropped, changed, or two swapped) between two names, ignoring case;
// more than limit counts as limit + 1.
std::size_t Distance(std::string_view a, std::string_view b, std::size_t limit) {
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) {
        return limit + 1;
    }
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) &&
                Lower(a[i - 2]) == Lower(b[j - 1])) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return std::min(d[a.size()][b.size()], limit + 1);
}

bool LooksLike(std::string_view written, std::string_view name) {
    return !SameName(written, name) && written.size() >= 4 && Distance(written, name, 2) <= 2;
}

std::string LineNumber(const ProfileLine& line) {
    return "line " + std::to_string(line.number);
}

std::string Where(const KeyLine& key) {
    return key.section == nullptr
               ? "before any section"
               : "in [" + key.section->name + "] (" + LineNumber(*key.section) + ")";
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

FileModel ModelOf(const std::string& contents) {
    FileModel model;
    model.lines = sim::platform::ProfileLines(contents);
    const ProfileLine* section = nullptr;
    bool inSettings = false;
    for (const ProfileLine& line : model.lines) {
        if (line.kind == ProfileLine::Kind::kSection) {
            section = &line;
            model.sections.push_back(&line);
            inSettings = model.settings == nullptr && SameName(line.name, kSection);
            if (inSettings) {
                model.settings = &line;
            }
        } else if (line.kind == ProfileLine::Kind::kKey) {
            model.keys.push_back({&line, section, inSettings});
        }
    }
    return model;
}

// The line the reader answers key from, or null.
const KeyLine* ReadLine(const FileModel& model, const char* key) {
    for (const KeyLine& line : model.keys) {
        if (line.read && SameName(line.line->name, key)) {
            return &line;
        }
    }
    return nullptr;
}

Absence WhyAbsent(const FileModel& model, const char* key) {
    const std::string noLine =
        model.settings != nullptr
            ? "the [Settings] section (" + LineNumber(*model.settings) + ") has no " + key + " line"
            : std::string("the file has no [Settings] section");
    if (const KeyLine* read = ReadLine(model, key); read != nullptr) {
        return {LineNumber(*read->line) + " (" + Printable(read->line->text) +
                    ") has no \"=\", so the plugin sees no entry; write " + key +
                    " = and its value",
                true};
    }
    for (const KeyLine& line : model.keys) {
        const std::string& text = line.line->text;
        const std::size_t length = std::strlen(key);
        if (!line.line->hasEquals && text.size() > length &&
            SameName(text.substr(0, length), key) &&
            (text[length] == ' ' || text[length] == '\t' || text[length] == ':')) {
            std::string_view value = std::string_view(text).substr(length);
            value.remove_prefix(std::min(value.find_first_not_of(" \t:"), value.size()));
            return {LineNumber(*line.line) + " (" + Printable(text) +
                        ") has no \"=\", so the plugin sees no entry: write " + key + " = " +
                        Printable(value),
                    true};
        }
    }
    for (const KeyLine& line : model.keys) {
        if (!SameName(line.line->name, key)) {
            continue;
        }
        if (model.settings == nullptr && line.section != nullptr &&
            LooksLike(line.section->name, kSection)) {
            return {noLine + "; " + LineNumber(*line.section) + " opens [" +
                        Printable(line.section->name) + "]: did you mean [Settings]?",
                    true};
        }
        if (line.section != nullptr && SameName(line.section->name, kSection)) {
            return {noLine + "; " + LineNumber(*line.line) +
                        " has one, but in a second [Settings] "
                        "section (" +
                        LineNumber(*line.section) +
                        "), which the plugin does not read: move it into the first",
                    true};
        }
        return {noLine + "; " + LineNumber(*line.line) + " has one, but " + Where(line) +
                    ": the plugin reads only the [Settings] section",
                true};
    }
    for (const KeyLine& line : model.keys) {
        if (LooksLike(line.line->name, key)) {
            return {noLine + "; " + LineNumber(*line.line) + " has " + Printable(line.line->name) +
                        (line.read ? "" : " " + Where(line)) + ": did you mean " + key + "?",
                    true};
        }
    }
    // Only to say so: a key that is nowhere is left out, whatever the section is called.
    if (model.settings == nullptr) {
        for (const ProfileLine* section : model.sections) {
            if (LooksLike(section->name, kSection)) {
                return {noLine + "; " + LineNumber(*section) + " opens [" +
                            Printable(section->name) + "]: did you mean [Settings]?",
                        false};
            }
        }
    }
    return {noLine, false};
}

// The lines of key that the plugin ignores, said from the one it reads.
std::string IgnoredLines(const FileModel& model, const char* key, const KeyLine& read) {
    std::string ignored;
    for (const KeyLine& line : model.keys) {
        if (&line == &read || !SameName(line.line->name, key) || !line.line->hasEquals) {
            continue;
        }
        const bool settings = line.section != nullptr && SameName(line.section->name, kSection);
        if (!line.read && !settings) {
            continue;
        }
        ignored += (ignored.empty() ? "" : "; ") + LineNumber(*line.line) + " (" +
                   Printable(line.line->text) + ") is ignored" +
                   (line.read ? ": the key is written twice"
                              : ": it is in a second [Settings] section (" +
                                    LineNumber(*line.section) + ")");
    }
    return ignored.empty() ? "" : "the plugin reads " + LineNumber(*read.line) + "; " + ignored;
}

// A file beside path that Windows shows as a second Holvane.ini, since it hides known extensions.
std::string LookAlike(const fs::path& path) {
    for (const char* const extension : {".txt", ".ini"}) {
        fs::path other = path;
        other += extension;
        std::error_code error;
        if (fs::is_regular_file(other, error)) {
            return Utf8Text(other.filename());
        }
    }
    return {};
}

const char* const kHiddenExtension =
    "Windows hides known extensions, so Explorer shows it as Holvane.ini, but the plugin reads "
    "only a file of exactly that name";

// What the player should know about the file's name.
std::vector<std::string> NotesAbout(const fs::path& file) {
    std::vector<std::string> notes;
    const std::string name = Utf8Text(file.filename());
    if (name.size() > std::strlen("Holvane.ini.") && SameName(name.substr(0, 12), "Holvane.ini.")) {
        notes.push_back("this file is named " + name + ": " + kHiddenExtension +
                        ": rename it to Holvane.ini");
    } else if (SameName(name, "Holvane.ini")) {
        if (const std::string other = LookAlike(file); !other.empty()) {
            notes.push_back(other + " is beside it: " + kHiddenExtension +
                            " (this one); the other is not read");
        }
    }
    return notes;
}

}  // namespace check
