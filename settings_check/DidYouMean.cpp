/*
 * Finds which of the plugin's keys a mistyped name is nearest to, and words the question that
 * offers them. Names become characters with ASCII letters in lower case; a look at lengths and
 * containment then spares clearly different pairs the edit count. NearKeys hands on indexes into
 * kKeys, which DidYouMean turns back into names.
 */
#include "settings_check/DidYouMean.h"

#include <algorithm>

#include "settings_check/Keys.h"

namespace settings_check {

namespace {

std::u32string Characters(Typed text) {
    std::u32string characters;
    for (std::size_t at = 0; at < text.text.size();) {
        characters.push_back(AsciiLower(NextCharacter(text, &at)));
    }
    return characters;
}

// Edits (a character added, dropped, changed, or two swapped) between two names, counted on
// characters and without regard to the case of ASCII letters. Three rows: memory in proportion to
// the shorter name.
std::size_t Distance(const std::u32string& a, const std::u32string& b) {
    std::vector<std::size_t> before(b.size() + 1);
    std::vector<std::size_t> previous(b.size() + 1);
    std::vector<std::size_t> current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        previous[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + change});
            // Two neighbours swapped cost one edit, counted from the row two back: "bolgging" is 1
            // from "blogging", not 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                current[j] = std::min(current[j], before[j - 2] + 1);
            }
        }
        // The two swaps keep the last two rows and leave the oldest in current to be overwritten,
        // so the newest row is in previous when the loop ends.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

bool Contains(const std::u32string& text, const std::u32string& part) {
    return text.find(part) != std::u32string::npos;
}

bool LooksMeantFor(const std::u32string& written, const std::u32string& name,
                   std::size_t* distance) {
    const std::size_t gap =
        written.size() > name.size() ? written.size() - name.size() : name.size() - written.size();
    const bool part = written.size() >= 4 && (Contains(name, written) || Contains(written, name));
    // Beyond a gap of a third and two, only a part can look meant; a long line costs no time.
    if (!part && gap > 2 && gap * 3 > name.size()) {
        // The distance is at least the gap, so both distance tests below would fail too. *distance
        // is not set here.
        return false;
    }
    *distance = Distance(written, name);
    // The third allows 2 edits for a name of 8 characters and 7 for one of 21.
    return (*distance <= 2 && written.size() >= 4) || *distance * 3 <= name.size() || part;
}

}  // namespace

bool LooksMeantFor(Typed written, std::string_view name, std::size_t* distance) {
    return LooksMeantFor(Characters(written), Characters({name, false}), distance);
}

std::vector<int> NearKeys(Typed name) {
    const std::u32string written = Characters({Meant(name), name.ansi});
    std::vector<int> nearest;
    std::size_t best = 0;
    for (std::size_t k = 0; k < kKeyCount; ++k) {
        std::size_t distance = 0;
        if (!LooksMeantFor(written, Characters({kKeys[k].name, false}), &distance)) {
            continue;
        }
        // best means nothing until a first match is in. A strictly nearer key drops those
        // gathered: distances 3, 1, 1 leave the second and third.
        if (nearest.empty() || distance < best) {
            nearest = {static_cast<int>(k)};
            best = distance;
        } else if (distance == best) {
            nearest.push_back(static_cast<int>(k));
        }
    }
    return nearest;
}

// Needs at least one index; an empty list would give "did you mean ?".
std::string DidYouMean(const std::vector<int>& nearest) {
    std::string keys;
    for (std::size_t i = 0; i < nearest.size(); ++i) {
        keys += (i == 0                    ? ""
                 : i + 1 == nearest.size() ? " or "
                                           : ", ") +
                std::string(kKeys[nearest[i]].name);
    }
    return "did you mean " + keys + "?";
}

}  // namespace settings_check
