/*
 * Builds a model of an INI file's lines and says in words what the reader passes over. ModelOf
 * marks the first [Settings] section and sorts the key lines by exact name, by the name meant and
 * by nearness to a known key. WhyAbsent and IgnoredLines answer for one key and mark in told the
 * lines they have spoken of. OtherLines reports on what is left untold, so it has to run after
 * them. NotesAbout looks at the file's name and its neighbours instead of its contents.
 */
#include "check/SettingsFile.h"

#include <algorithm>
#include <cstring>

#include "check/Keys.h"
#include "sim/platform/Utf8Path.h"

namespace check {

namespace {

namespace fs = std::filesystem;
using sim::platform::Utf8Text;

// Changes ASCII capitals alone, whatever the locale: 'A' (0x41) gives 'a' (0x61), while an
// accented capital stays as it is.
char32_t Lower(char32_t c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

std::u32string Characters(Typed text) {
    std::u32string characters;
    // NextCharacter moves at past the bytes of one character, so the loop needs no step of its
    // own.
    for (std::size_t at = 0; at < text.text.size();) {
        characters.push_back(Lower(NextCharacter(text, &at)));
    }
    return characters;
}

// Edits (a character added, dropped, changed, or two swapped) between two names, counted on
// characters and without regard to the case of ASCII letters. Three rows: memory in proportion to
// the shorter name.
std::size_t Distance(const std::u32string& a, const std::u32string& b) {
    // When row i is being filled, previous is row i - 1 and before is row i - 2. Cell j of row i
    // holds the edits between the first i characters of a and the first j of b.
    std::vector<std::size_t> before(b.size() + 1);
    std::vector<std::size_t> previous(b.size() + 1);
    std::vector<std::size_t> current(b.size() + 1);
    // Row 0: from nothing to j characters takes j additions. If a is empty, the main loop does not
    // run and this row gives the answer, b.size().
    for (std::size_t j = 0; j <= b.size(); ++j) {
        previous[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + change});
            // A swap of two neighbours costs one edit on top of row i - 2. For "ab" and "ba" at i
            // = j = 2 this gives before[0] + 1 = 1, where changing both letters would give 2. The
            // test i > 1 also keeps before from being read until it holds a real row.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                current[j] = std::min(current[j], before[j - 2] + 1);
            }
        }
        // Turns the rows: previous becomes before, current becomes previous, and the oldest row is
        // free to be overwritten. The last row filled is therefore in previous after the loop, not
        // in current.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

bool Contains(const std::u32string& text, const std::u32string& part) {
    return text.find(part) != std::u32string::npos;
}

// Whether written looks meant for name, and how far the two are. A name two edits away, or within
// a third of its length, or one a part of the other, looks meant for it.
bool LooksMeantFor(const std::u32string& written, const std::u32string& name,
                   std::size_t* distance) {
    // The smaller size is taken from the larger, since unsigned sizes would wrap round below zero.
    const std::size_t gap =
        written.size() > name.size() ? written.size() - name.size() : name.size() - written.size();
    // The limit of four keeps a very short text, such as a single letter, from counting as part of
    // a name.
    const bool part = written.size() >= 4 && (Contains(name, written) || Contains(written, name));
    // Beyond a gap of a third and two, only a part can look meant; a long line costs no time.
    if (!part && gap > 2 && gap * 3 > name.size()) {
        // The gap in length is the least number of edits possible, so neither limit below could be
        // met. The distance is left unset here: a caller may use it only after true.
        return false;
    }
    *distance = Distance(written, name);
    // By the rule of a third, 4 edits pass for a name of 12 characters (4 * 3 <= 12) but not for
    // one of 11. A written text under four characters has no other rule to pass by.
    return (*distance <= 2 && written.size() >= 4) || *distance * 3 <= name.size() || part;
}

// The plugin's keys name looks meant for, the nearest first (several when tied).
std::vector<int> NearKeys(Typed name) {
    const std::u32string written = Characters({Meant(name), name.ansi});
    std::vector<int> nearest;
    std::size_t best = 0;
    for (std::size_t k = 0; k < kKeyCount; ++k) {
        std::size_t distance = 0;
        if (!LooksMeantFor(written, Characters({kKeys[k].name, false}), &distance)) {
            continue;
        }
        // A smaller distance starts the list anew and an equal one joins it: distances 3, 2, 2
        // leave the second and third key. The value of best means nothing until the list has an
        // entry, so empty() is tested first.
        if (nearest.empty() || distance < best) {
            nearest = {static_cast<int>(k)};
            best = distance;
        } else if (distance == best) {
            nearest.push_back(static_cast<int>(k));
        }
    }
    return nearest;
}

bool LooksLikeSettings(const FileModel& model, const std::string& name) {
    // The exact name is no near miss, so the answer for it is false; callers test for it by other
    // means.
    if (SameName(name, kSection)) {
        return false;
    }
    const Typed typed = model.TypedOf(name);
    std::size_t distance = 0;
    // Stricter than for keys: unless the names match once put right, the distance must be at most
    // 2, and being part of one another is not enough. Against "Settings", "Setings" passes at 1
    // and "Settings2024" fails at 4.
    return SameName(TrimBlanks(Meant(typed)), kSection) ||
           (LooksMeantFor(Characters({Meant(typed), typed.ansi}), Characters({kSection, false}),
                          &distance) &&
            distance <= 2);
}

// Gives an index into kKeys, or -1 for a name that is not there. ModelOf stores the result as key
// or meant, and later code takes 0 or more as leave to index the table.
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
    name += Shown(model.TypedOf(section.name));
    return name + "] (" + LineNumber(section) + ")";
}

std::string Where(const FileModel& model, const KeyLine& key) {
    return key.section == nullptr ? "before any section" : "in " + SectionName(model, *key.section);
}

// ModelOf sets read for the keys of the first [Settings] section, so an unread key under a section
// of that name must stand in a later one.
bool InSecondSettings(const KeyLine& key) {
    return !key.read && key.section != nullptr && SameName(key.section->name, kSection);
}

// The line, for a reason: "line 3 (fNonMeleeGunLowerTime 0.9)".
std::string LineWithText(const FileModel& model, const KeyLine& key) {
    return LineNumber(*key.line) + " (" + ShownLine(model, key.line->text) + ")";
}

// What to type instead of c, in a key.
std::string InsteadInAKey(char32_t c) {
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
    // Here at counts bytes, while index counts characters from 1, the ASCII ones included, so that
    // a player can count along the name: an odd character after two Latin letters is said to be at
    // character 3. A name in plain ASCII gives an empty string.
    for (std::size_t at = 0; at < name.size();) {
        const char32_t c = NextCharacter(typed, &at);
        ++index;
        if (c < 0x80) {
            continue;
        }
        said += (said.empty() ? "" : "; ") + Described(c) + " at character " +
                std::to_string(index) + ": " + InsteadInAKey(c);
    }
    return said;
}

// Why the plugin reads nothing from a line whose name is one of its keys.
std::string OutOfPlace(const FileModel& model, const KeyLine& key) {
    // The key must be a known one, as it indexes the table; OtherLines makes sure of that before
    // it calls.
    const char* const name = kKeys[key.key].name;
    if (key.read) {
        // This cannot be null: key is itself a read line of this name, so the search finds it if
        // no earlier one.
        const KeyLine* const read = ReadLine(model, name);
        return std::string(name) + " is written twice, and the plugin reads only the first, " +
               LineNumber(*read->line);
    }
    // The first section is known in this branch, because ModelOf sets model.settings at the first
    // section of that name, before another can count as second.
    if (InSecondSettings(key)) {
        return "it is in a second [Settings] section (" + LineNumber(*key.section) +
               "), which the plugin does not read: move it into the first (" +
               LineNumber(*model.settings) + ")";
    }
    if (model.settings == nullptr && key.section != nullptr &&
        LooksLikeSettings(model, key.section->name)) {
        return "it is in " + SectionName(model, *key.section) + ": did you mean [Settings]?";
    }
    return "it is " + Where(model, key) + ", and the plugin reads " + name +
           " only in the [Settings] section: move it there";
}

std::string DidYouMean(const std::vector<int>& nearest) {
    std::string keys;
    for (std::size_t i = 0; i < nearest.size(); ++i) {
        // The first name takes no separator and the last is joined with "or": three names give "A,
        // B or C", a single one just "A". An empty list would leave a question without a name, so
        // the caller tests for that.
        keys += (i == 0                    ? ""
                 : i + 1 == nearest.size() ? " or "
                                           : ", ") +
                std::string(kKeys[nearest[i]].name);
    }
    return "did you mean " + keys + "?";
}

std::string AllKeys() {
    std::string keys;
    for (std::size_t k = 0; k < kKeyCount; ++k) {
        keys += (k == 0 ? "" : k + 1 == kKeyCount ? " and " : ", ") + std::string(kKeys[k].name);
    }
    return keys;
}

// The first key line for which pick holds that no reason has spoken of yet.
template <class Pick>
const KeyLine* FirstUntold(const FileModel& model, const Told& told, Pick pick) {
    // The flags in told run parallel to model.keys, index for index, so told must be at least as
    // long.
    for (std::size_t i = 0; i < model.keys.size(); ++i) {
        if (!told[i] && !model.keys[i].comment && pick(model.keys[i])) {
            return &model.keys[i];
        }
    }
    return nullptr;
}

// The index comes from pointer arithmetic, so key must point into model.keys itself; a pointer to
// a copied KeyLine will not do.
void Tell(const FileModel& model, const KeyLine* key, Told* told) {
    (*told)[static_cast<std::size_t>(key - model.keys.data())] = true;
}

}  // namespace

// The sizes must be compared first, because std::equal reads as many bytes of b as a has. Bytes
// outside the ASCII letters have to match exactly.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Lower(static_cast<unsigned char>(x)) == Lower(static_cast<unsigned char>(y));
           });
}

// Sections and keys hold addresses of elements of model.lines, so that vector must not grow or be
// reordered once they are taken. Returning the model is fine, as moving a vector leaves its
// elements in place; a copy of the model would still point into the lines of the one it was copied
// from.
FileModel ModelOf(const std::string& contents) {
    FileModel model;
    model.lines = sim::platform::ProfileLines(contents);
    model.readAsAnsi =
        sim::platform::DetectProfileEncoding(contents) == sim::platform::ProfileEncoding::kAnsi;
    if (model.readAsAnsi) {
        // The reader took each byte for a character of the code page: as the player typed the
        // file, its bytes are UTF-8, or ANSI text where they are not.
        model.ansi = !IsUtf8(std::string_view(contents).substr(0, contents.find('\0')));
        // This has to come before the lines are sorted below, since the name tests there compare
        // these strings.
        for (ProfileLine& line : model.lines) {
            for (std::string* text : {&line.name, &line.value, &line.text}) {
                *text = sim::platform::ProfileAnsiText(*text);
            }
        }
    }
    const ProfileLine* section = nullptr;
    bool inSettings = false;
    for (const ProfileLine& line : model.lines) {
        if (line.kind == ProfileLine::Kind::kSection) {
            section = &line;
            model.sections.push_back(&line);
            // Once model.settings is set, a later [Settings] leaves inSettings false, and its keys
            // are marked as not read.
            inSettings = model.settings == nullptr && SameName(line.name, kSection);
            if (inSettings) {
                model.settings = &line;
            }
        } else if (line.kind == ProfileLine::Kind::kKey) {
            KeyLine key{&line, section, inSettings, false, -1, -1, {}};
            key.comment = line.text.starts_with(';') || line.text.starts_with('#');
            key.key = KeyNamed(line.name);
            // The tests go from surest to loosest, and a later one is tried when those before it
            // failed, so at most one of key, meant and nearKeys is filled. A comment line is not
            // searched for near misses, or a setting that was commented out on purpose would be
            // taken for a slip.
            if (key.key < 0 && !key.comment) {
                key.meant = KeyNamed(TrimBlanks(Meant(model.TypedOf(line.name))));
                if (key.meant < 0) {
                    key.nearKeys = NearKeys(model.TypedOf(line.name));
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
    // Walks over 80 characters to find the byte where the next begins, so the cut does not split a
    // character of several bytes.
    std::size_t at = 0;
    for (std::size_t i = 0; i < kLongest; ++i) {
        NextCharacter(typed, &at);
    }
    return Shown({text.substr(0, at), typed.ansi}) + "...";
}

const KeyLine* ReadLine(const FileModel& model, const char* key) {
    // The first match wins, so a key written twice is answered from its earlier line. A line
    // without "=" can be returned as well, which is why Evaluate looks at hasEquals before it uses
    // the number.
    for (const KeyLine& line : model.keys) {
        if (line.read && SameName(line.line->name, key)) {
            return &line;
        }
    }
    return nullptr;
}

// Tries the causes from surest to loosest and returns at the first that fits. The line it blames
// is marked in told, so that neither another key nor OtherLines speaks of it again. Where a line
// is blamed, attempted is true, and Evaluate then does not let the entry pass as merely left out.
Absence WhyAbsent(const FileModel& model, int index, Told* told) {
    const char* const key = kKeys[index].name;
    const std::string noLine =
        model.settings != nullptr
            ? "the [Settings] section (" + LineNumber(*model.settings) + ") has no " + key + " line"
            : std::string("the file has no [Settings] section");
    // The wording rests on the caller asking about a key that has no entry: a line of that name in
    // the section that is read must then lack its "=".
    if (const KeyLine* read = ReadLine(model, key); read != nullptr) {
        Tell(model, read, told);
        return {LineWithText(model, *read) + " has no \"=\", so the plugin sees no entry; write " +
                    key + " = and its value",
                true};
    }
    const std::size_t length = std::strlen(key);
    // Looks for lines that begin with the key and go on with a value. The size test makes
    // text[length] a valid index, and the separator wanted there keeps out a longer name that
    // begins alike.
    const KeyLine* const withoutEquals = FirstUntold(model, *told, [&](const KeyLine& line) {
        const std::string& text = line.line->text;
        return !line.line->hasEquals && text.size() > length &&
               SameName(std::string_view(text).substr(0, length), key) &&
               (text[length] == ' ' || text[length] == '\t' || text[length] == ':');
    });
    if (withoutEquals != nullptr) {
        Tell(model, withoutEquals, told);
        std::string_view value = std::string_view(withoutEquals->line->text).substr(length);
        // Drops the separators: " : 0.9" has its first other character at 3 and leaves "0.9". If
        // nothing but separators follows, npos is brought down to the size, and the value ends up
        // empty instead of the view running past its end.
        value.remove_prefix(std::min(value.find_first_not_of(" \t:"), value.size()));
        return {LineWithText(model, *withoutEquals) +
                    " has no \"=\", so the plugin sees no entry: write " + key + " = " +
                    ShownLine(model, value),
                true};
    }
    // ReadLine found nothing, so a line with this very key stands outside the section that is
    // read. The answers below differ by place: a misspelt section, a second [Settings], or
    // anywhere else.
    if (const KeyLine* elsewhere =
            FirstUntold(model, *told, [&](const KeyLine& line) { return line.key == index; });
        elsewhere != nullptr) {
        Tell(model, elsewhere, told);
        if (model.settings == nullptr && elsewhere->section != nullptr &&
            LooksLikeSettings(model, elsewhere->section->name)) {
            // Empty for a plain misspelling in ASCII, and the extra sentence is then left out.
            const std::string lookAlikes = LookAlikes(model, elsewhere->section->name);
            return {noLine + "; " + LineNumber(*elsewhere->section) + " opens [" +
                        Shown(model.TypedOf(elsewhere->section->name)) +
                        "]: did you mean [Settings]?" +
                        (lookAlikes.empty() ? "" : " It holds " + lookAlikes),
                    true};
        }
        if (InSecondSettings(*elsewhere)) {
            return {noLine + "; " + LineWithText(model, *elsewhere) +
                        " is in a second [Settings] section (" + LineNumber(*elsewhere->section) +
                        "), which the plugin does not read: move it into the first",
                    true};
        }
        return {noLine + "; " + LineWithText(model, *elsewhere) + " is " +
                    Where(model, *elsewhere) + ": the plugin reads only the [Settings] section",
                true};
    }
    // The name equals the key once Meant and TrimBlanks have been applied, so the answer points at
    // the odd characters. Such a line may stand in the right section, and its place is told only
    // when it does not.
    if (const KeyLine* meant =
            FirstUntold(model, *told, [&](const KeyLine& line) { return line.meant == index; });
        meant != nullptr) {
        Tell(model, meant, told);
        return {noLine + "; " + LineWithText(model, *meant) + " is meant for " + key +
                    ", but its key holds " + LookAlikes(model, meant->line->name) +
                    (meant->read ? ""
                                 : ". It is " + Where(model, *meant) +
                                       ", and the plugin reads only the [Settings] section"),
                true};
    }
    // A line equally near to two keys goes to whichever is asked about first, since Tell then
    // hides it from the other.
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
            if (LooksLikeSettings(model, section->name)) {
                return {noLine + "; " + LineNumber(*section) + " opens [" +
                            Shown(model.TypedOf(section->name)) + "]: did you mean [Settings]?",
                        false};
            }
        }
    }
    // No untold line fits and no section looks misspelt, so the key counts as left out rather than
    // attempted.
    return {noLine, false};
}

std::string IgnoredLines(const FileModel& model, int index, const KeyLine& read, Told* told) {
    std::string ignored;
    for (const KeyLine& line : model.keys) {
        // The line that is read is told from its repeats by address, so read must be an element of
        // model.keys. Repeats without "=" or in a foreign section stay untold here, which leaves
        // them to OtherLines.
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
        // A key before any section is not foreign, nor is one under a misspelt [Settings] when the
        // file has no real one; these are reported line by line.
        const bool foreign =
            key.section != nullptr && !SameName(key.section->name, kSection) &&
            !(model.settings == nullptr && LooksLikeSettings(model, key.section->name));
        const std::string name = Shown(model.TypedOf(key.line->name));
        std::string why;
        // The order of these tests counts: a known, meant or near key is reported even from a
        // foreign section, and just the other lines there are summed up in a note.
        if (key.key >= 0) {
            why = OutOfPlace(model, key);
        } else if (key.meant >= 0) {
            why = "it is meant for " + std::string(kKeys[key.meant].name) + ", but its key holds " +
                  LookAlikes(model, key.line->name);
        } else if (!key.nearKeys.empty()) {
            why = (key.line->hasEquals ? "the plugin reads no key " + name + ": "
                                       : "it has no \"=\", so the plugin reads nothing from it: ") +
                  DidYouMean(key.nearKeys);
        } else if (foreign) {
            // Keys are in file order, so those of one section stand together and comparing with
            // the last pair is enough. Two sections of the same name have different addresses and
            // get a note each.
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
        // OutOfPlace already gives the place of a known key; for a near one it is added here, so
        // that correcting the spelling alone is not taken to be enough.
        if (key.key < 0 && !key.nearKeys.empty() && key.section != nullptr && !key.read) {
            why += "; it is " + Where(model, key) +
                   ", and the plugin reads only the [Settings] "
                   "section";
        }
        // The count goes on past kListed, so it gives the full number of lines while listed keeps
        // the first of them.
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
        // Appends to the whole name and does not replace the extension: Holvane.ini becomes
        // Holvane.ini.txt on the first turn and Holvane.ini.ini on the second.
        other += extension;
        std::error_code error;
        // This overload reports a failure through error and does not throw; a look that fails
        // counts as no such file.
        if (fs::is_regular_file(other, error)) {
            return Utf8Text(other.filename());
        }
    }
    return {};
}

const char* const kHiddenExtension =
    "Windows hides known extensions, so Explorer shows it as Holvane.ini, but the plugin reads "
    "only a file of exactly that name";

std::vector<std::string> NotesAbout(const fs::path& file) {
    std::vector<std::string> notes;
    const std::string name = Utf8Text(file.filename());
    // "Holvane.ini." has 12 characters and the name must be longer, so something has to follow the
    // last dot, as in Holvane.ini.txt.
    if (name.size() > std::strlen("Holvane.ini.") && SameName(name.substr(0, 12), "Holvane.ini.")) {
        notes.push_back("this file is named " + name + ": " + kHiddenExtension +
                        ": rename it to Holvane.ini");
    } else if (SameName(name, "Holvane.ini")) {
        // The neighbours are looked for when the file itself has the right name; a file with some
        // unrelated name gets no note.
        if (const std::string other = LookAlike(file); !other.empty()) {
            notes.push_back(other + " is beside it: " + kHiddenExtension +
                            " (this one); the other is not read");
        }
    }
    return notes;
}

}  // namespace check
