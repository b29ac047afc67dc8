#include "settings_check/SettingsFile.h"

#include <algorithm>
#include <cstring>

#include "platform/IniReader.h"
#include "settings_check/DidYouMean.h"
#include "settings_check/Keys.h"
#include "settings_check/TextOrBinary.h"
#include "sim/files/Utf8Path.h"
#include "text/Utf8.h"

namespace settings_check {

namespace {

namespace fs = std::filesystem;
using sim::files::Utf8Text;

// name: a section's name as written, a NUL and what follows it included.
bool LooksLikeSettings(const FileModel& model, const std::string& name) {
    if (SameName(name, kSection)) {
        return false;
    }
    const Typed typed = model.TypedOf(name);
    std::size_t distance = 0;
    return SameName(TrimBlanks(Meant(typed)), kSection) ||
           (LooksMeantFor({Meant(typed), typed.ansi}, kSection, &distance) && distance <= 2);
}

// Whether a section's name as written is Settings, or looks meant for it.
bool NamesSettings(const FileModel& model, const std::string& name) {
    return SameName(TrimBlanks(name), kSection) || LooksLikeSettings(model, name);
}

// Where a line's text holds its first NUL, counted in characters from 1; 0 for none.
std::size_t NulAt(const FileModel& model, std::string_view text) {
    const Typed typed = model.TypedOf(text);
    std::size_t index = 0;
    for (std::size_t at = 0; at < text.size();) {
        ++index;
        if (NextCharacter(typed, &at) == 0) {
            return index;
        }
    }
    return 0;
}

int KeyNamed(std::string_view name) {
    for (std::size_t k = 0; k < kKeyCount; ++k) {
        if (SameName(name, kKeys[k].name)) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

std::string LineNumber(const ProfileLine& line) {
    return "line " + std::to_string(line.number);
}

std::string SectionName(const FileModel& model, const ProfileLine& section) {
    // Piece by piece: GCC 12 at -O3 warns falsely of "[" + a temporary.
    std::string name(1, '[');
    name += Shown(model.TypedOf(section.writtenName));
    return name + "] (" + LineNumber(section) + ")";
}

std::string Where(const FileModel& model, const KeyLine& key) {
    return key.section == nullptr ? "before any section" : "in " + SectionName(model, *key.section);
}

bool InSecondSettings(const KeyLine& key) {
    return !key.read && key.section != nullptr && SameName(key.section->name, kSection);
}

// The line, for a reason: "line 3 (fNonMeleeGunLowerTime 0.9)".
std::string LineWithText(const FileModel& model, const KeyLine& key) {
    return LineNumber(*key.line) + " (" + ShownLine(model, key.line->text) + ")";
}

// What to type instead of c, in a key.
std::string InsteadInAKey(char32_t c) {
    if (c == 0) {
        return "the plugin's reader ends the name there; type it anew";
    }
    const CharacterInfo info = InfoOf(c);
    switch (info.kind) {
        case Kind::kSpace:
            return "type an ordinary blank instead, or none";
        case Kind::kInvisible:
            return "it cannot be seen: type the key anew";
        case Kind::kLookAlike:
            return "type the Latin letter " + info.instead + " instead";
        case Kind::kFullWidth:
            return "type the plain " + info.instead + " instead";
        case Kind::kQuote:
        case Kind::kDash:
            return "type " + info.instead + " instead";
        default:
            return "type the key anew";
    }
}

// The characters of name a player cannot tell from others, where they are, and what to type.
std::string LookAlikes(const FileModel& model, std::string_view name) {
    const Typed typed = model.TypedOf(name);
    std::string said;
    std::size_t index = 0;
    for (std::size_t at = 0; at < name.size();) {
        const char32_t c = NextCharacter(typed, &at);
        ++index;
        if (c < 0x80 && c != 0) {
            continue;
        }
        said += (said.empty() ? "" : "; ") + Described(c, typed.ansi) + " at character " +
                std::to_string(index) + ": " + InsteadInAKey(CharacterOf(c, typed.ansi));
    }
    return said;
}

// Why the plugin reads nothing from a line whose name is one of its keys.
std::string OutOfPlace(const FileModel& model, const KeyLine& key) {
    const char* const name = kKeys[key.key].name;
    if (key.read) {
        const KeyLine* const read = ReadLine(model, name);
        return std::string(name) + " is written twice, and the plugin reads only the first, " +
               LineNumber(*read->line);
    }
    if (InSecondSettings(key)) {
        return "it is in a second [Settings] section (" + LineNumber(*key.section) +
               "), which the plugin does not read: move it into the first (" +
               LineNumber(*model.settings) + ")";
    }
    if (model.settings == nullptr && key.section != nullptr &&
        LooksLikeSettings(model, key.section->writtenName)) {
        return "it is in " + SectionName(model, *key.section) + ": did you mean [Settings]?";
    }
    return "it is " + Where(model, key) + ", and the plugin reads " + name +
           " only in the [Settings] section: move it there";
}

std::string AllKeys() {
    std::string keys;
    for (std::size_t k = 0; k < kKeyCount; ++k) {
        keys += (k == 0 ? "" : k + 1 == kKeyCount ? " and " : ", ") + std::string(kKeys[k].name);
    }
    return keys;
}

// A line that is a section heading once the characters that take no room or look like others are
// replaced (a second byte order mark before it, a NUL after it), which the reader takes for a key:
// its heading as meant, or empty.
std::string HiddenHeading(const FileModel& model, const KeyLine& key) {
    const std::string meant(TrimBlanks(Meant(model.TypedOf(key.line->text))));
    if (key.line->hasEquals || meant.size() < 2 || meant.front() != '[' || meant.back() != ']' ||
        meant == key.line->text) {
        return {};
    }
    return meant;
}

// What hides it: "a byte order mark (U+FEFF) at character 1".
std::string WhatHides(const FileModel& model, const KeyLine& key) {
    const Typed typed = model.TypedOf(key.line->text);
    std::string said;
    std::size_t index = 0;
    for (std::size_t at = 0; at < typed.text.size();) {
        const char32_t c = NextCharacter(typed, &at);
        ++index;
        if (c == 0 || c >= 0x80) {
            said += (said.empty() ? "" : ", ") + Described(c, typed.ansi) + " at character " +
                    std::to_string(index);
        }
    }
    return said;
}

// The first key line for which pick holds that no reason has spoken of yet.
template <class Pick>
const KeyLine* FirstUntold(const FileModel& model, const Told& told, Pick pick) {
    for (std::size_t i = 0; i < model.keys.size(); ++i) {
        if (!told[i] && !model.keys[i].comment && pick(model.keys[i])) {
            return &model.keys[i];
        }
    }
    return nullptr;
}

void Tell(const FileModel& model, const KeyLine* key, Told* told) {
    (*told)[static_cast<std::size_t>(key - model.keys.data())] = true;
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(static_cast<unsigned char>(x)) ==
                      AsciiLower(static_cast<unsigned char>(y));
           });
}

FileModel ModelOf(const std::string& contents) {
    FileModel model;
    model.lines = platform::ProfileLines(contents);
    model.utf8Mark = contents.starts_with("\xEF\xBB\xBF");
    model.utf16BigEndian = contents.starts_with("\xFE\xFF");
    bool bigEndian = false;
    model.utf32 = IsUtf32(contents, &bigEndian);
    model.utf16WithoutMark = !model.utf32 && IsUtf16WithoutMark(contents, &bigEndian);
    if (model.utf16WithoutMark) {
        model.writtenLines =
            platform::ProfileLines((bigEndian ? "\xFE\xFF" : "\xFF\xFE") + contents);
    }
    for (const ProfileLine& line : model.lines) {
        model.nuls +=
            static_cast<std::size_t>(std::count(line.text.begin(), line.text.end(), '\0'));
    }
    model.readAsAnsi =
        platform::DetectProfileEncoding(contents) == platform::ProfileEncoding::kAnsi;
    if (model.readAsAnsi) {
        // The reader took each byte for a character of the code page: as the player typed the
        // file, its bytes are UTF-8, or ANSI text where they are not.
        model.ansi = !text::IsUtf8(contents);
        for (ProfileLine& line : model.lines) {
            for (std::string* text :
                 {&line.name, &line.value, &line.text, &line.writtenName, &line.writtenValue}) {
                *text = platform::ProfileAnsiText(*text);
            }
        }
    }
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
            KeyLine key{&line, section, inSettings, false, false, -1, -1, {}};
            // A note still, after characters that take no room (a second byte order mark).
            const std::string meant = Meant(model.TypedOf(line.text));
            key.comment = meant.starts_with(';') || meant.starts_with('#');
            key.unclosed = line.text.starts_with('[');  // with a "]" it would be a section
            key.key = KeyNamed(line.name);
            if (key.key < 0 && !key.comment) {
                key.meant = KeyNamed(TrimBlanks(Meant(model.TypedOf(line.writtenName))));
                if (key.meant < 0) {
                    key.nearKeys = NearKeys(model.TypedOf(line.writtenName));
                }
            }
            model.keys.push_back(std::move(key));
        }
    }
    return model;
}

std::string ShownLine(const FileModel& model, std::string_view text) {
    constexpr std::size_t kLongest = 80;
    const Typed typed = model.TypedOf(text);
    if (CharacterCount(typed) <= kLongest) {
        return Shown(typed);
    }
    std::size_t at = 0;
    for (std::size_t i = 0; i < kLongest; ++i) {
        NextCharacter(typed, &at);
    }
    return Shown({text.substr(0, at), typed.ansi}) + "...";
}

const KeyLine* ReadLine(const FileModel& model, const char* key) {
    for (const KeyLine& line : model.keys) {
        if (line.read && SameName(line.line->name, key)) {
            return &line;
        }
    }
    return nullptr;
}

Absence WhyAbsent(const FileModel& model, int index, Told* told) {
    const char* const key = kKeys[index].name;
    if (model.utf32) {
        return {"the plugin reads no entry from this file, UTF-32 text (see below)", true};
    }
    if (model.utf16WithoutMark) {
        // The reader's lines are no lines of the player's: say what the player wrote.
        const ProfileLine* written = nullptr;
        bool inSettings = false;
        for (const ProfileLine& line : model.writtenLines) {
            if (line.kind == ProfileLine::Kind::kSection) {
                inSettings = SameName(line.name, kSection) && written == nullptr;
            } else if (inSettings && written == nullptr && line.hasEquals &&
                       SameName(line.name, key)) {
                written = &line;
            }
        }
        return {std::string("the plugin reads no entry from this file, UTF-16 text without a byte "
                            "order mark (see below)") +
                    (written == nullptr ? ""
                                        : "; line " + std::to_string(written->number) + " holds " +
                                              ShownLine({}, written->text)),
                written != nullptr};
    }
    std::string noLine =
        model.settings != nullptr
            ? "the [Settings] section (" + LineNumber(*model.settings) + ") has no " + key + " line"
            : std::string("the file has no [Settings] section");
    if (model.settings == nullptr) {
        for (const KeyLine& line : model.keys) {
            if (line.unclosed && NamesSettings(model, line.line->writtenName.substr(1))) {
                Tell(model, &line, told);
                noLine += ": " + LineWithText(model, line) +
                          " lacks its \"]\", so it opens no section; write [Settings]";
                break;
            }
            if (const std::string heading = HiddenHeading(model, line);
                !heading.empty() && SameName(heading.substr(1, heading.size() - 2), kSection)) {
                Tell(model, &line, told);
                noLine += ": " + LineWithText(model, line) + " would open it, but it holds " +
                          WhatHides(model, line) +
                          ", so the reader takes the line for a key; --mend deletes what hides "
                          "the heading";
                // The key's line below it is in no section for the reader: said so, once.
                for (const KeyLine& under : model.keys) {
                    if (under.section == nullptr && under.key == index && !under.comment &&
                        under.line->number > line.line->number) {
                        Tell(model, &under, told);
                        return {noLine + "; " + LineWithText(model, under) + " is below it", true};
                    }
                }
                break;
            }
        }
    }
    if (const KeyLine* read = ReadLine(model, key); read != nullptr) {
        Tell(model, read, told);
        if (read->line->hasEquals) {
            // The check's own reading finds the entry, and the plugin read none.
            return {"the plugin read nothing from " + LineWithText(model, *read) +
                        (model.whyUnread.empty() ? ", and the check cannot tell why"
                                                 : ": " + model.whyUnread),
                    true};
        }
        return {LineWithText(model, *read) + " has no \"=\", so the plugin sees no entry; write " +
                    key + " = and its value",
                true};
    }
    const std::size_t length = std::strlen(key);
    const KeyLine* const withoutEquals = FirstUntold(model, *told, [&](const KeyLine& line) {
        const std::string& text = line.line->text;
        return !line.line->hasEquals && text.size() > length &&
               SameName(std::string_view(text).substr(0, length), key) &&
               (text[length] == ' ' || text[length] == '\t' || text[length] == ':');
    });
    if (withoutEquals != nullptr) {
        Tell(model, withoutEquals, told);
        std::string_view value = std::string_view(withoutEquals->line->text).substr(length);
        value.remove_prefix(std::min(value.find_first_not_of(" \t:"), value.size()));
        return {LineWithText(model, *withoutEquals) +
                    " has no \"=\", so the plugin sees no entry: write " + key + " = " +
                    ShownLine(model, value),
                true};
    }
    if (const KeyLine* elsewhere =
            FirstUntold(model, *told, [&](const KeyLine& line) { return line.key == index; });
        elsewhere != nullptr) {
        Tell(model, elsewhere, told);
        if (model.settings == nullptr && elsewhere->section != nullptr &&
            LooksLikeSettings(model, elsewhere->section->writtenName)) {
            const std::string lookAlikes = LookAlikes(model, elsewhere->section->writtenName);
            return {noLine + "; " + LineNumber(*elsewhere->section) + " opens [" +
                        Shown(model.TypedOf(elsewhere->section->writtenName)) +
                        "]: did you mean [Settings]?" +
                        (lookAlikes.empty() ? "" : " It holds " + lookAlikes),
                    true};
        }
        const KeyLine* const moved = elsewhere->line->hasEquals ? elsewhere : nullptr;
        if (InSecondSettings(*elsewhere)) {
            return {noLine + "; " + LineWithText(model, *elsewhere) +
                        " is in a second [Settings] section (" + LineNumber(*elsewhere->section) +
                        "), which the plugin does not read: move it into the first",
                    true, moved};
        }
        return {noLine + "; " + LineWithText(model, *elsewhere) + " is " +
                    Where(model, *elsewhere) + ": the plugin reads only the [Settings] section",
                true, moved};
    }
    if (const KeyLine* meant =
            FirstUntold(model, *told, [&](const KeyLine& line) { return line.meant == index; });
        meant != nullptr) {
        Tell(model, meant, told);
        return {noLine + "; " + LineWithText(model, *meant) + " is meant for " + key +
                    ", but its key holds " + LookAlikes(model, meant->line->writtenName) +
                    (meant->read ? ""
                                 : ". It is " + Where(model, *meant) +
                                       ", and the plugin reads only the [Settings] section"),
                true};
    }
    if (const KeyLine* nearest = FirstUntold(model, *told,
                                             [&](const KeyLine& line) {
                                                 return std::find(line.nearKeys.begin(),
                                                                  line.nearKeys.end(),
                                                                  index) != line.nearKeys.end();
                                             });
        nearest != nullptr) {
        Tell(model, nearest, told);
        return {noLine + "; " + LineNumber(*nearest->line) + " has " +
                    ShownLine(model, nearest->line->name) +
                    (nearest->read ? "" : " " + Where(model, *nearest)) + ": did you mean " + key +
                    "?",
                true};
    }
    // Only to say so: a key that is nowhere is left out, whatever the section is called.
    if (model.settings == nullptr) {
        for (const ProfileLine* section : model.sections) {
            if (LooksLikeSettings(model, section->writtenName)) {
                return {noLine + "; " + LineNumber(*section) + " opens [" +
                            Shown(model.TypedOf(section->writtenName)) +
                            "]: did you mean [Settings]?",
                        false};
            }
        }
    }
    return {noLine, false};
}

std::string IgnoredLines(const FileModel& model, int index, const KeyLine& read, Told* told) {
    std::string ignored;
    for (const KeyLine& line : model.keys) {
        if (&line == &read || line.key != index || !line.line->hasEquals ||
            !(line.read || InSecondSettings(line))) {
            continue;
        }
        Tell(model, &line, told);
        ignored += (ignored.empty() ? "" : "; ") + LineWithText(model, line) + " is ignored" +
                   (line.read ? ": the key is written twice"
                              : ": it is in a second [Settings] section (" +
                                    LineNumber(*line.section) + ")");
    }
    return ignored.empty() ? "" : "the plugin reads " + LineNumber(*read.line) + "; " + ignored;
}

OtherLineList OtherLines(const FileModel& model, const Told& told,
                         std::vector<std::string>* notes) {
    OtherLineList reports;
    if (model.utf16WithoutMark || model.utf32) {
        return reports;  // the reader's lines are none of the player's: FileProblems says why
    }
    // Lines passed over in sections not the plugin's, by section.
    std::vector<std::pair<const ProfileLine*, int>> passedOver;
    for (std::size_t i = 0; i < model.keys.size(); ++i) {
        const KeyLine& key = model.keys[i];
        if (told[i] || key.comment) {
            continue;
        }
        if (key.key >= 0 && key.read && key.line->hasEquals &&
            ReadLine(model, kKeys[key.key].name) == &key) {
            continue;  // the entry's own line
        }
        const bool foreign =
            key.section != nullptr && !SameName(key.section->name, kSection) &&
            !(model.settings == nullptr && LooksLikeSettings(model, key.section->writtenName));
        const std::string name = Shown(model.TypedOf(key.line->name));
        std::string why;
        if (key.key >= 0) {
            why = OutOfPlace(model, key);
        } else if (key.meant >= 0) {
            why = "it is meant for " + std::string(kKeys[key.meant].name) + ", but its key holds " +
                  LookAlikes(model, key.line->writtenName);
        } else if (!key.nearKeys.empty()) {
            why = (key.line->hasEquals ? "the plugin reads no key " + name + ": "
                                       : "it has no \"=\", so the plugin reads nothing from it: ") +
                  DidYouMean(key.nearKeys);
        } else if (const std::string heading = HiddenHeading(model, key); !heading.empty()) {
            why = "it would be the section heading " + heading + ", but it holds " +
                  WhatHides(model, key) +
                  ", so the plugin's reader takes the line for a key and no section begins "
                  "here; --mend deletes what hides the heading";
        } else if (key.unclosed) {
            why =
                "the section heading lacks its \"]\": the plugin's reader takes the line for a "
                "key, so no section begins here; write " +
                Shown(model.TypedOf(key.line->text)) + "]";
        } else if (key.line->writtenName != key.line->name) {
            const std::string_view written = key.line->writtenName;
            if (written.find_first_not_of('\0') == std::string_view::npos) {
                why =
                    "it holds nothing but NUL characters (U+0000), which the plugin reads as "
                    "nothing: delete them";
            } else {
                why = "a NUL character (U+0000) at character " +
                      std::to_string(NulAt(model, key.line->text)) +
                      " ends its key for the plugin's reader" +
                      (key.line->name.empty()
                           ? ", so the plugin reads nothing from the line; type it anew"
                           : ": to it the key is " + name + ", which it does not read");
            }
        } else if (foreign) {
            if (passedOver.empty() || passedOver.back().first != key.section) {
                passedOver.push_back({key.section, 0});
            }
            ++passedOver.back().second;
            continue;
        } else if (!key.line->hasEquals) {
            why =
                "it has no \"=\": it is no entry, and the plugin reads nothing from it; a note "
                "begins with ;";
        } else if (key.line->name.empty()) {
            why = "it has no key before \"=\"";
        } else {
            why = "the plugin reads no key " + name + "; it reads only " + AllKeys() +
                  ". A note begins with ;";
        }
        if (key.key < 0 && !key.nearKeys.empty() && key.section != nullptr && !key.read) {
            why += "; it is " + Where(model, key) +
                   ", and the plugin reads only the [Settings] "
                   "section";
        }
        if (++reports.count <= OtherLineList::kListed) {
            reports.listed.push_back(
                {key.line->number, key.line->text, ShownLine(model, key.line->text), why});
        }
    }
    for (const auto& [section, count] : passedOver) {
        notes->push_back(SectionName(model, *section) +
                         " is not the plugin's: it reads only [Settings], and passes over the " +
                         (count == 1 ? std::string("line") : std::to_string(count) + " lines") +
                         " in it");
    }
    return reports;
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

namespace {

// Whether the byte order mark stands right before the [Settings] the plugin reads.
bool MarkBeforeSettings(const FileModel& model) {
    return model.utf8Mark && model.settings != nullptr && model.settings->number == 1;
}

}  // namespace

fs::path GameFolderOfSettings(const fs::path& file) {
    fs::path folder = file.parent_path();
    for (const char* const name : {"Plugins", "SFSE", "Data"}) {
        if (!SameName(Utf8Text(folder.filename()), name)) {
            return {};
        }
        folder = folder.parent_path();
    }
    return folder;
}

std::string WhyUnreadInTheFile(const FileModel& model) {
    if (MarkBeforeSettings(model)) {
        return "the file begins with a UTF-8 byte order mark right before [Settings] on line 1, "
               "which Windows' reader takes for part of that line (see below)";
    }
    return model.utf16BigEndian ? "the file is UTF-16 big endian, which Windows' reader does not "
                                  "take for Unicode (see below)"
                                : "";
}

std::vector<std::string> WindowsOnlyProblems(const FileModel& model, const std::string& contents) {
    std::vector<std::string> problems;
    if (MarkBeforeSettings(model)) {
        std::string second;
        for (const ProfileLine* section : model.sections) {
            if (section != model.settings && SameName(section->name, kSection)) {
                second = " (it reads the second one, " + LineNumber(*section) + ", instead)";
                break;
            }
        }
        // By public reports only (programs that read INI files through the profile API, Windows
        // 7 to 10): no Windows here. Wine 8 skips the mark (measured).
        problems.push_back(
            "The file begins with a UTF-8 byte order mark (the bytes EF BB BF, which Notepad "
            "writes when it saves as \"UTF-8 with BOM\", as Windows PowerShell 5.1 and "
            "Notepad++ do), right before [Settings] on line 1. On Windows the plugin's reader "
            "takes the mark for part of that line, so [Settings] is no section there, and the "
            "plugin reads nothing from it" +
            second + ": every entry in it gets its fallback (" + kFallbacks +
            "). Under Proton or Wine the reader skips the mark and reads the section. For "
            "Windows, mend it (--mend deletes the mark), save the file as UTF-8 without the "
            "mark (Notepad: Save as, Encoding: UTF-8), or put a comment line first, such "
            "as:\n  ; Holvane settings");
    }
    if (contents.starts_with("\xFE\xFF")) {
        // The Tera Term developers' notes on Windows 10 and 11: only FF FE makes an INI file
        // Unicode, any other is read in the ANSI code page; a public test on Windows 10 21H1
        // could not confirm big-endian support. Wine 8 reads it (measured).
        problems.push_back(
            "The file is UTF-16 big endian (it begins with the byte order mark FE FF). Windows' "
            "reader takes only the little-endian mark (FF FE, Notepad's \"Unicode\") for "
            "Unicode and reads any other file as ANSI text: there the zero byte before each "
            "character ends every name and value, the plugin reads nothing from the file, and "
            "every key gets its fallback (" +
            std::string(kFallbacks) +
            "). Under Proton or Wine the reader reads it. Mend it (--mend writes it as UTF-8), "
            "or save it again in Notepad as UTF-8.");
    }
    return problems;
}

std::vector<std::string> FileProblems(const FileModel& model, const fs::path& path) {
    std::vector<std::string> problems;
    if (model.utf32) {
        // Read as UTF-16 (after FF FE 00 00) or as ANSI, a zero byte or three in every character:
        // nothing of it is read, said once.
        problems.push_back(
            "The file is UTF-32 text (four bytes a character), which neither Windows' INI reader "
            "nor Wine's reads: the plugin reads no entry from it, and every key gets its fallback "
            "(" +
            std::string(kFallbacks) +
            "). Mend it (--mend writes it as UTF-8), or save it again in Notepad as UTF-8.");
    } else if (model.utf16WithoutMark) {
        problems.push_back(
            "The file is UTF-16 text without a byte order mark (a zero byte in every other "
            "place). The plugin's reader takes it for ANSI text, one byte a character, and the "
            "zero byte after each character ends every section name, key and value in it: the "
            "plugin reads no entry from it, and every key gets its fallback (" +
            std::string(kFallbacks) +
            "). Save it again in Notepad, as UTF-8 or as \"Unicode\" (which writes the mark).");
    } else if (model.nuls != 0) {
        const ProfileLine* first = nullptr;
        for (const ProfileLine& line : model.lines) {
            if (first == nullptr && line.text.find('\0') != std::string::npos) {
                first = &line;
            }
        }
        problems.push_back(
            "The file holds " +
            (model.nuls == 1 ? std::string("a NUL character")
                             : std::to_string(model.nuls) + " NUL characters") +
            " (U+0000, zero bytes), the first on " + LineNumber(*first) +
            ", which an editor shows as a blank, a box or nothing. The plugin's reader ends the "
            "section name, key or value a NUL stands in, reads the rest of that line as nothing, "
            "and goes on with the next line; above, each line says what it loses. Type those "
            "lines anew, or save the file again from an editor that shows them (Notepad++ "
            "shows NUL).");
    }
    const std::size_t length = platform::WindowsPathLength(Utf8Text(path));
    if (const fs::path game = GameFolderOfSettings(path);
        !game.empty() && length > platform::kLongestProfilePath) {
        const std::size_t below = platform::WindowsPathLength(Utf8Text(game));
        problems.push_back(
            "The full path of this file is " + std::to_string(length) +
            " characters long, more than the " + std::to_string(platform::kLongestProfilePath) +
            " characters Windows' INI reader takes (under Wine too). There the plugin finds the "
            "file, but reads nothing from "
            "it: every key gets its fallback (" +
            kFallbacks +
            "), and its log has no \"couldn't be found\" line. Move the game to a folder of at "
            "most " +
            std::to_string(platform::kLongestProfilePath - (length - below)) +
            " characters (this one has " + std::to_string(below) + ").");
    }
    return problems;
}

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

}  // namespace settings_check
