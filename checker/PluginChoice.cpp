/*
 * Reads the import tables of 64-bit Windows binaries from their raw bytes and uses them to pick
 * the plugin binary for a check. ChoosePlugin examines the carried copy first, because its imports
 * are the measure for the rest, then tries the installed candidates in order until Unusable
 * returns an empty reason. Unusable looks at the version record before the imports. ReadImports
 * loads a file into an Image, whose ReadHeaders must succeed before the table readers run, since
 * addresses resolve through the sections it collects. Reasons for refusal travel as text and end
 * up in the choice.
 */
#include "PluginChoice.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "PluginInfo.h"
#include "ScriptExtender.h"
#include "Utf8Path.h"

namespace checker {

namespace {

// ---- The import tables of a PE32+ file, read from its bytes -----------------------------------

constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::size_t kImportDirectory = 1;
constexpr std::size_t kDelayImportDirectory = 13;
constexpr std::size_t kMostEntries = 100000;  // a bound for damaged tables

// Holds the whole file in memory and turns addresses into file offsets. Until ReadHeaders has
// succeeded the directories are zero and the section list is empty, so the import tables would
// look absent rather than unreadable.
class Image {
  public:
    explicit Image(std::vector<char> bytes) : bytes_(std::move(bytes)) {}

    // The little-endian value at a file offset; false when it lies outside the file.
    template <class T>
    bool Read(std::size_t offset, T* value) const {
        // Testing the offset first keeps the subtraction from wrapping. In a 10-byte file a 4-byte
        // read at 6 passes, because 10 - 6 is 4, and one at 7 fails.
        if (offset > bytes_.size() || sizeof(T) > bytes_.size() - offset) {
            return false;
        }
        // Fields may lie at unaligned offsets, so the value is copied rather than read through a
        // cast pointer.
        std::memcpy(value, bytes_.data() + offset, sizeof(T));
        return true;
    }

    bool ReadHeaders(std::string* why) {
        std::uint16_t mz = 0;
        std::uint32_t peOffset = 0;
        std::uint32_t signature = 0;
        if (!Read(0, &mz) || mz != 0x5A4D || !Read(0x3C, &peOffset) ||
            !Read(peOffset, &signature) || signature != 0x00004550) {
            *why = "not a Windows binary";
            return false;
        }
        const std::size_t fileHeader = peOffset + 4;
        std::uint16_t machine = 0;
        std::uint16_t sections = 0;
        std::uint16_t optionalSize = 0;
        std::uint16_t magic = 0;
        const std::size_t optional = fileHeader + 20;
        // The machine and magic tests must come before the fixed offsets below, which fit the
        // PE32+ optional header; the 32-bit form lays these fields out differently.
        if (!Read(fileHeader, &machine) || !Read(fileHeader + 2, &sections) ||
            !Read(fileHeader + 16, &optionalSize) || !Read(optional, &magic) ||
            machine != kMachineAmd64 || magic != kMagicPe32Plus) {
            *why = "not a 64-bit Windows binary";
            return false;
        }
        std::uint32_t directories = 0;
        if (!Read(optional + 24, &imageBase_) || !Read(optional + 108, &directories)) {
            *why = "damaged headers";
            return false;
        }
        // Directories the file does not declare stay zero, which the table readers take as absent.
        // The cap keeps a larger declared count inside the array.
        for (std::size_t i = 0; i < std::min<std::size_t>(directories, 16); ++i) {
            if (!Read(optional + 112 + i * 8, &directories_[i])) {
                *why = "damaged headers";
                return false;
            }
        }
        // The section table follows the optional header, whose size is taken from the file. Each
        // entry is 40 bytes long.
        const std::size_t table = optional + optionalSize;
        for (std::size_t i = 0; i < sections; ++i) {
            Section section;
            const std::size_t at = table + i * 40;
            if (!Read(at + 12, &section.address) || !Read(at + 16, &section.rawSize) ||
                !Read(at + 20, &section.rawOffset)) {
                *why = "damaged section table";
                return false;
            }
            sections_.push_back(section);
        }
        return true;
    }

    // The file offset of a relative virtual address, or false.
    bool Offset(std::uint64_t rva, std::size_t* offset) const {
        for (const Section& section : sections_) {
            // Only bytes the section has in the file count, so an address in its zero-filled tail
            // does not match. With address 0x1000, rawSize 0x200 and rawOffset 0x400, 0x1010 gives
            // offset 0x410, while 0x1200 lies outside.
            if (rva >= section.address && rva - section.address < section.rawSize) {
                *offset = static_cast<std::size_t>(rva - section.address + section.rawOffset);
                return *offset < bytes_.size();
            }
        }
        return false;
    }

    // The NUL-terminated text at a relative virtual address, or false.
    bool Text(std::uint64_t rva, std::string* text) const {
        std::size_t offset = 0;
        if (!Offset(rva, &offset)) {
            return false;
        }
        const auto start = bytes_.begin() + static_cast<std::ptrdiff_t>(offset);
        // Text that runs to the end of the file without a NUL is refused, not cut short.
        const auto end = std::find(start, bytes_.end(), '\0');
        if (end == bytes_.end()) {
            return false;
        }
        text->assign(start, end);
        return true;
    }

    struct Directory {
        std::uint32_t address = 0;
        std::uint32_t size = 0;
    };
    // There is no range check here: index must be below 16.
    const Directory& DirectoryAt(std::size_t index) const { return directories_[index]; }
    std::uint64_t ImageBase() const { return imageBase_; }

  private:
    struct Section {
        std::uint32_t address = 0;
        std::uint32_t rawSize = 0;
        std::uint32_t rawOffset = 0;
    };
    std::vector<char> bytes_;
    std::uint64_t imageBase_ = 0;
    Directory directories_[16] = {};
    std::vector<Section> sections_;
};

// Windows matches library names without regard to case, so KERNEL32.dll and kernel32.dll must
// become one spelling before sets are compared. The unsigned char parameter keeps tolower defined
// for bytes above 0x7F.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The functions named by one table of 8-byte thunks: by name, or by ordinal as "#12".
bool ReadThunks(const Image& image, std::uint64_t tableRva, const std::string& library,
                std::set<std::string>* imports) {
    // Each slot is resolved on its own, so a table that runs out of its section's data fails. Only
    // a zero thunk ends the walk with success; reaching kMostEntries counts as damage.
    for (std::size_t i = 0; i < kMostEntries; ++i) {
        std::size_t offset = 0;
        std::uint64_t thunk = 0;
        if (!image.Offset(tableRva + i * 8, &offset) || !image.Read(offset, &thunk)) {
            return false;
        }
        if (thunk == 0) {
            return true;
        }
        std::string name;
        // The top bit marks an import by ordinal, with the number in the low 16 bits:
        // 0x800000000000000C becomes "#12". Otherwise the low 31 bits give the address of a 2-byte
        // hint followed by the name, hence the + 2.
        if ((thunk >> 63) != 0) {
            name = "#" + std::to_string(thunk & 0xFFFF);
        } else if (!image.Text((thunk & 0x7FFFFFFF) + 2, &name)) {
            return false;
        }
        imports->insert(library + "!" + name);
    }
    return false;
}

// Walks the 20-byte descriptors, one per library, up to the terminating one. A zero directory
// address means there is no such table, which is a success that adds nothing.
bool ReadImportTable(const Image& image, std::set<std::string>* imports) {
    const Image::Directory& directory = image.DirectoryAt(kImportDirectory);
    if (directory.address == 0) {
        return true;
    }
    for (std::size_t i = 0; i < kMostEntries; ++i) {
        std::size_t at = 0;
        std::uint32_t names = 0;
        std::uint32_t library = 0;
        std::uint32_t slots = 0;
        if (!image.Offset(directory.address + i * 20ull, &at) || !image.Read(at, &names) ||
            !image.Read(at + 12, &library) || !image.Read(at + 16, &slots)) {
            return false;
        }
        if (library == 0 && slots == 0) {
            return true;
        }
        std::string name;
        // Some linkers leave the name table's address zero. The slots hold the same thunks in the
        // file until the loader overwrites them in memory, so they serve instead.
        if (!image.Text(library, &name) ||
            !ReadThunks(image, names != 0 ? names : slots, Lower(name), imports)) {
            return false;
        }
    }
    return false;
}

// Works like ReadImportTable, but over 32-byte descriptors. The suffix on the library keeps a
// delay-loaded function distinct from the same one imported at load time, so a binary that
// delay-loads what the carried copy imports normally is refused.
bool ReadDelayImportTable(const Image& image, std::set<std::string>* imports) {
    const Image::Directory& directory = image.DirectoryAt(kDelayImportDirectory);
    if (directory.address == 0) {
        return true;
    }
    for (std::size_t i = 0; i < kMostEntries; ++i) {
        std::size_t at = 0;
        std::uint32_t attributes = 0;
        std::uint32_t library = 0;
        std::uint32_t names = 0;
        if (!image.Offset(directory.address + i * 32ull, &at) || !image.Read(at, &attributes) ||
            !image.Read(at + 4, &library) || !image.Read(at + 16, &names)) {
            return false;
        }
        if (library == 0) {
            return true;
        }
        // Old tables hold addresses, not relative ones.
        const std::uint64_t base = (attributes & 1) != 0 ? 0 : image.ImageBase();
        std::string name;
        // With the low attribute bit set, base is 0 and the fields are used as they are. Without
        // it, an image base of 0x400000 turns the address 0x402000 into the relative 0x2000.
        if (!image.Text(library - base, &name) ||
            !ReadThunks(image, names - base, Lower(name) + " (delay-loaded)", imports)) {
            return false;
        }
    }
    return false;
}

// ---- The choice ------------------------------------------------------------------------------

std::string VersionText(std::uint32_t packed) {
    std::string text =
        std::to_string(packed >> 24 & 0xFF) + "." + std::to_string(packed >> 16 & 0xFF);
    const std::uint32_t build = packed >> 4 & 0xFFF;
    const std::uint32_t sub = packed & 0xF;
    if (build != 0 || sub != 0) {
        text += "." + std::to_string(build);
    }
    if (sub != 0) {
        text += "." + std::to_string(sub);
    }
    return text;
}

// Why the binary cannot judge the file, or empty; its version when it can. known: the carried
// copy's imports, or null while that copy itself is looked at.
std::string Unusable(const fs::path& binary, const std::set<std::string>* known,
                     std::string* version) {
    const sim::VersionRecordRead read = sim::ReadVersionRecord(sim::platform::Utf8Text(binary));
    if (!read.record) {
        return "it is not a plugin the script extender can load (" + read.error + ")";
    }
    const sfse::PluginVersionData& record = *read.record;
    if (const std::string refusal = sim::RefusalOf(record, sim::kGameRuntime); !refusal.empty()) {
        return "the script extender would not load it (" + refusal + ")";
    }
    // strnlen bounds the read, since a name that fills the array has no NUL.
    const std::string name(record.name, strnlen(record.name, sizeof record.name));
    if (name != HOLVANE_DISPLAY_NAME) {
        return "it is not Holvane but \"" + name + "\"";
    }
    *version = VersionText(record.pluginVersion);
    // The version is already set here and stays set if the import test below refuses the file, so
    // callers must look at the returned reason first.
    if (known == nullptr) {
        return {};
    }
    std::set<std::string> imports;
    std::string why;
    if (!ReadImports(binary, &imports, &why)) {
        return "its import table cannot be read (" + why + ")";
    }
    std::vector<std::string> unknown;
    // Both inputs are std::set and therefore sorted, as set_difference requires. The test goes one
    // way: a function that only the carried copy imports is no obstacle.
    std::set_difference(imports.begin(), imports.end(), known->begin(), known->end(),
                        std::back_inserter(unknown));
    if (!unknown.empty()) {
        constexpr std::size_t kShown = 4;
        std::string calls;
        // With six unknown functions, four are named and " and 2 more" follows.
        for (std::size_t i = 0; i < std::min(unknown.size(), kShown); ++i) {
            calls += (i == 0 ? "" : ", ") + unknown[i];
        }
        if (unknown.size() > kShown) {
            calls += " and " + std::to_string(unknown.size() - kShown) + " more";
        }
        return "it asks Windows for " + calls +
               ", which the copy this check carries does not, so the check cannot keep it away "
               "from your files";
    }
    return {};
}

// equivalent sees through links and different spellings, but it fails when neither file exists;
// the normalized paths then decide.
bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error) || a.lexically_normal() == b.lexically_normal();
}

}  // namespace

// The set is added to, not cleared, and may hold part of the tables when this returns false, so
// use it only after success.
bool ReadImports(const fs::path& binary, std::set<std::string>* imports, std::string* why) {
    std::ifstream file(binary, std::ios::binary);
    if (!file) {
        *why = "cannot open it";
        return false;
    }
    std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    Image image(std::move(bytes));
    if (!image.ReadHeaders(why)) {
        return false;
    }
    if (!ReadImportTable(image, imports) || !ReadDelayImportTable(image, imports)) {
        *why = "damaged import table";
        return false;
    }
    return true;
}

// The carried copy must pass even if an installed one would be chosen. When it fails, error is
// filled and path stays empty, whatever is installed.
PluginChoice ChoosePlugin(const fs::path& settingsFile, const fs::path& gameFolder,
                          const fs::path& carried) {
    PluginChoice choice;
    std::string carriedVersion;
    std::set<std::string> known;
    std::string why;
    std::error_code error;
    if (!fs::is_regular_file(carried, error)) {
        why = "is missing";
    } else if (why = Unusable(carried, nullptr, &carriedVersion); why.empty()) {
        if (!ReadImports(carried, &known, &why)) {
            why = "cannot be read (" + why + ")";
        }
    }
    if (!why.empty()) {
        choice.error = "the copy of the plugin this check carries, " +
                       sim::platform::Utf8Text(carried) + ", " + why +
                       ". Unpack the whole HolvaneCheck archive again: the HolvaneCheck folder "
                       "belongs beside HolvaneCheck.exe.";
        return choice;
    }

    struct Candidate {
        fs::path path;
        const char* where;
    };
    std::vector<Candidate> candidates = {
        {settingsFile.parent_path() / "Holvane.dll", "beside the settings file"}};
    if (!gameFolder.empty()) {
        const fs::path installed = gameFolder / "Data" / "SFSE" / "Plugins" / "Holvane.dll";
        // If the settings file lies in the plugins folder, both candidates are one file. Adding it
        // once keeps the same reason from appearing twice in the message.
        if (!SameFile(installed, candidates.front().path)) {
            candidates.push_back({installed, "in the game folder's Data\\SFSE\\Plugins"});
        }
    }
    std::vector<std::string> notUsed;
    for (const Candidate& candidate : candidates) {
        // A path that is not found leaves no entry in notUsed, which is how the fallback message
        // tells "none there" from "there but refused".
        if (!fs::exists(candidate.path, error)) {
            continue;
        }
        std::string version;
        const std::string unusable = Unusable(candidate.path, &known, &version);
        // The first usable candidate wins, and a reason noted for an earlier one is dropped.
        if (unusable.empty()) {
            choice.path = candidate.path;
            choice.version = version;
            choice.installed = true;
            choice.why = "Holvane " + version + ", the one installed " + candidate.where + ".";
            if (version != carriedVersion) {
                choice.why += " (This check carries Holvane " + carriedVersion + ".)";
            }
            return choice;
        }
        notUsed.push_back(std::string("the Holvane.dll ") + candidate.where +
                          " is not used: " + unusable);
    }
    choice.path = carried;
    choice.version = carriedVersion;
    choice.why = "Holvane " + carriedVersion + ", the copy this check carries: ";
    if (notUsed.empty()) {
        // The second place is named only if it was searched, that is, when the game folder is
        // known and differs from the first.
        choice.why += std::string("there is no Holvane.dll ") + candidates.front().where +
                      (candidates.size() > 1 ? std::string(" or ") + candidates.back().where : "") +
                      ".";
    } else {
        for (std::size_t i = 0; i < notUsed.size(); ++i) {
            choice.why += (i == 0 ? "" : "; ") + notUsed[i];
        }
        choice.why += ".";
    }
    return choice;
}

}  // namespace checker
