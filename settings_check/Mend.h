// The mend: a settings file written again with only what has one certain meaning changed, and
// every other byte kept. What it mends, line by line:
// - characters a player cannot see or tell apart, in the plugin's keys, in their values and in the
//   [Settings] heading: zero-width characters, a byte order mark (U+FEFF), NUL characters deleted;
//   other blanks (a no-break space) made blanks; curly quotes, dashes, full-width digits and
//   letters of other alphabets that look Latin made the ASCII they look like; a letter O for a
//   zero in a time; a U+FEFF at the start of any line, and NUL characters anywhere, deleted;
// - a decimal comma in a time (0,75), unless it may group thousands (1,500);
// - a note after a value, which the reader takes for part of it: moved onto a line of its own
//   above the entry, so that no word of it is lost;
// - a misspelt key whose nearest key is one of the plugin's, the only one, not in the file yet;
// - [Settings without its "]";
// - one of the plugin's keys outside the first [Settings] section (before any section, in
//   another section, in a second [Settings]), when [Settings] lacks it: moved to that section's
//   end (a [Settings] section is added at the file's end when there is none);
// - the file's encoding, where the plugin reads it differently on Windows and under Wine, or not
//   at all: a UTF-8 byte order mark right before [Settings] on line 1 is deleted; UTF-16 without a
//   mark, UTF-16 big endian and UTF-32 are written again as UTF-8 without a mark. Of that, any
//   file without a mark, Windows reads in its ANSI code page (by the Tera Term developers' notes
//   on Windows 10 and 11) and Wine too (measured here, Wine 8): the plugin's keys, sections and
//   times are ASCII, which every ANSI code page reads alike.
// Never guessed, and left byte for byte as written, each said with why: a value with no single
// reading (fast, 1.2.3, -1), a key near none of the plugin's, two entries for one key with
// different values, a line a mend would have changed into one of those. Every other line (notes,
// the player's own keys and sections, blank lines) and every line end stays as it was.
#pragma once

#include <string>
#include <vector>

namespace settings_check {

struct MendedLine {
    int line = 0;        // in the file as it was; 0: the whole file
    std::string what;    // "a decimal comma", in words
    std::string before;  // as ShownLine shows a line: what does not show marked
    std::string after;
    std::string noteAbove;  // a note taken from after the value, now on a line of its own above
};

struct LeftLine {
    int line = 0;
    std::string shown;  // the line, as ShownLine shows it
    std::string why;    // why the check may not mend it
};

// What the plugin should make of an entry once the file is mended.
struct ExpectedEntry {
    int key = 0;         // index into kKeys
    int line = 0;        // its line in the mended file
    float value = 0.0f;  // a time's seconds (its minimum applied), or bLogging's 0 or 1
    bool mended = false;
};

struct MendPlan {
    std::string bytes;  // the mended file; the same as what was read when nothing is mended
    std::vector<MendedLine> mends;
    std::vector<LeftLine> left;
    std::vector<ExpectedEntry> expected;
    // How the file is written: its own encoding kept, or the one named.
    std::string encoding;
    bool Changes() const { return !mends.empty(); }
};

// The mend of a settings file's bytes.
MendPlan PlanMend(const std::string& contents);

}  // namespace settings_check
