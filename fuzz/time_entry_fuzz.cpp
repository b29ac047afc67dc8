// The time-entry rule on its own: any text, any bytes. The verdict must be the rule's, a converted
// value must be strtof's, and the output is written only for a converted entry.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SFSEPlugin/settings/Settings.h"
#include "fuzz/TimeRule.h"

namespace {

constexpr float kUntouched = -12.5f;  // no entry can produce a negative time

const char* Name(settings::TimeEntry entry) {
    switch (entry) {
        case settings::TimeEntry::kEmpty:
            return "empty";
        case settings::TimeEntry::kRejected:
            return "rejected";
        case settings::TimeEntry::kConverted:
            return "converted";
        case settings::TimeEntry::kConversionFailed:
            return "conversion failed";
    }
    // Reached only by a value outside the four enumerators, so a failure report still has
    // something to print.
    return "?";
}

// Maps the rule's verdict onto the parser's enum, so the two can be compared without relying on
// their numeric values.
settings::TimeEntry Verdict(fuzz::ExpectedEntry::Kind kind) {
    switch (kind) {
        case fuzz::ExpectedEntry::kEmpty:
            return settings::TimeEntry::kEmpty;
        case fuzz::ExpectedEntry::kRejected:
            return settings::TimeEntry::kRejected;
        case fuzz::ExpectedEntry::kConverted:
            return settings::TimeEntry::kConverted;
        case fuzz::ExpectedEntry::kConversionFailed:
            // Leaves the switch for the shared return below, which gives the function a result on
            // every path.
            break;
    }
    return settings::TimeEntry::kConversionFailed;
}

[[noreturn]] void Fail(const std::string& text, const char* what, settings::TimeEntry got,
                       float seconds) {
    // Nine significant digits tell any two floats apart, so a value wrong in its last bit shows.
    std::fprintf(stderr, "time entry of %zu bytes: %s (got %s, %.9g)\n", text.size(), what,
                 Name(got), static_cast<double>(seconds));
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built with the size, so null bytes stay in the text; the rule rejects them before strtof
    // could stop at one.
    const std::string text(reinterpret_cast<const char*>(data), size);
    float seconds = kUntouched;
    const settings::TimeEntry got = settings::ParseTimeEntry(text, &seconds);
    // For example, "1.5" is converted to 1.5, "-1" is rejected for its sign, and "." fails
    // conversion because strtof reads no number from it.
    const fuzz::ExpectedEntry expected = fuzz::ExpectEntry(text);

    if (got != Verdict(expected.kind)) {
        Fail(text, "wrong verdict", got, seconds);
    }
    if (expected.kind == fuzz::ExpectedEntry::kConverted) {
        // Compares bits because == would take 0.0 and -0.0 for the same value.
        if (std::bit_cast<std::uint32_t>(seconds) !=
            std::bit_cast<std::uint32_t>(expected.seconds)) {
            Fail(text, "wrong value", got, seconds);
        }
    } else if (std::bit_cast<std::uint32_t>(seconds) != std::bit_cast<std::uint32_t>(kUntouched)) {
        // The sentinel was overwritten although the verdict promises no value.
        Fail(text, "wrote a value for an entry it did not convert", got, seconds);
    }
    return 0;
}
