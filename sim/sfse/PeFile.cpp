/*
 * Finds an exported name in the bytes of a 64-bit Windows DLL and returns the bytes stored at its
 * address, without loading the DLL. ReadExport opens an Image, which checks the headers and
 * collects the sections, then goes through the export table by name. Addresses in those tables are
 * relative to the image base, so Image::Locate turns each into a file offset before anything is
 * read there. Open has to succeed before Locate gives meaningful answers. What goes wrong comes
 * back as a message and a Fault.
 */
#include "sim/sfse/PeFile.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace sim::pe {

namespace {

constexpr std::uint16_t kDosMagic = 0x5A4D;     // "MZ"
constexpr std::uint32_t kPeSignature = 0x4550;  // "PE\0\0"
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::uint64_t kDosSize = 0x40;
constexpr std::uint64_t kFileHeaderSize = 20;
constexpr std::uint64_t kSectionSize = 40;
constexpr std::uint64_t kExportDirectorySize = 40;
// PE32+ optional header: the fields read, and where the data directories begin.
constexpr std::uint64_t kSizeOfImageAt = 56;
constexpr std::uint64_t kSizeOfHeadersAt = 60;
constexpr std::uint64_t kDirectoryCountAt = 108;
constexpr std::uint64_t kDirectoriesAt = 112;

constexpr const char* kNotADll = "not a Windows DLL";
constexpr const char* kNot64Bit = "not a 64-bit (x64) Windows DLL";
constexpr const char* kDamagedHeaders = "damaged headers";
constexpr const char* kDamagedExports = "damaged export table";

// The little-endian value at offset, when the file holds all of it.
template <class T>
std::optional<T> ReadAt(std::span<const std::uint8_t> file, std::uint64_t offset) {
    // The offset is tested first, so that the subtraction cannot wrap. With 10 bytes and offset 8,
    // a 4-byte value does not fit in the 2 that are left.
    if (offset > file.size() || sizeof(T) > file.size() - offset) {
        return std::nullopt;
    }
    T value{};
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        // Each byte moves up by eight bits per place, whatever the byte order of the host: 4D 5A
        // becomes 0x5A4D.
        value = static_cast<T>(value | static_cast<T>(T{file[offset + i]} << (8 * i)));
    }
    return value;
}

// One stretch of the image that has data in the file. An address inside it maps to rawOffset plus
// its distance from the section's address.
struct Section {
    std::uint64_t address = 0;    // relative to the image base
    std::uint64_t extent = 0;     // of the file's data the loader maps from address on
    std::uint64_t rawOffset = 0;  // where that data begins in the file
};

// The headers and the section table, checked; then relative addresses located in the file.
class Image {
  public:
    // Keeps a view of the bytes, not a copy, so they have to outlive the Image.
    explicit Image(std::span<const std::uint8_t> file) : file_(file) {}

    // Empty when the headers hold, otherwise what is wrong, and in fault which kind of wrong.
    std::string Open(Fault* fault) {
        *fault = Fault::kNotAnImage;
        // Up to the signature check the fault stays that of a file that is no image. It becomes
        // kOther once the signature matches, and kNone only after the last check.
        const auto dosMagic = ReadAt<std::uint16_t>(file_, 0);
        const auto peAt = ReadAt<std::uint32_t>(file_, 0x3C);
        // A value that could not be read compares unequal to the expected one, so a short file
        // fails here without a test of its own.
        if (file_.size() < kDosSize || dosMagic != kDosMagic || !peAt) {
            return kNotADll;
        }
        if (ReadAt<std::uint32_t>(file_, *peAt) != kPeSignature) {
            return kNotADll;
        }
        // The four signature bytes are skipped. The sum is made in 64 bits, as a header offset
        // near the top of 32 bits would wrap.
        const std::uint64_t fileHeader = std::uint64_t{*peAt} + 4;
        const auto machine = ReadAt<std::uint16_t>(file_, fileHeader);
        const auto sectionCount = ReadAt<std::uint16_t>(file_, fileHeader + 2);
        const auto optionalSize = ReadAt<std::uint16_t>(file_, fileHeader + 16);
        const std::uint64_t optional = fileHeader + kFileHeaderSize;
        const auto magic = ReadAt<std::uint16_t>(file_, optional);
        *fault = Fault::kOther;
        if (!machine || !sectionCount || !optionalSize || !magic) {
            return "the file is cut short";
        }
        if (*machine != kMachineAmd64 || *magic != kMagicPe32Plus) {
            // The headers of a 32-bit image; any other pair is of no program this loader runs.
            *fault = *magic == kMagicPe32 ? Fault::kThirtyTwoBit : Fault::kOther;
            return kNot64Bit;
        }
        // Once this holds, the fixed fields below lie inside the file, and their value_or(0) has
        // nothing to replace.
        if (*optionalSize < kDirectoriesAt || optional + *optionalSize > file_.size()) {
            return std::string(kDamagedHeaders) + " (the optional header)";
        }
        imageSize_ = ReadAt<std::uint32_t>(file_, optional + kSizeOfImageAt).value_or(0);
        headersSize_ = ReadAt<std::uint32_t>(file_, optional + kSizeOfHeadersAt).value_or(0);
        // The count in the header is capped by the room there is, at 8 bytes a directory. An
        // optional header of 240 bytes leaves (240 - 112) / 8 = 16, whatever larger count it
        // states.
        const std::uint64_t directories = std::min<std::uint64_t>(
            ReadAt<std::uint32_t>(file_, optional + kDirectoryCountAt).value_or(0),
            (*optionalSize - kDirectoriesAt) / 8);
        // The export table is the first directory. Without it both fields stay 0, which ReadExport
        // takes for no export.
        if (directories > 0) {
            exportAddress_ = ReadAt<std::uint32_t>(file_, optional + kDirectoriesAt).value_or(0);
            exportSize_ = ReadAt<std::uint32_t>(file_, optional + kDirectoriesAt + 4).value_or(0);
        }

        const std::uint64_t table = optional + *optionalSize;
        // Checked for the whole table at once, so the reads in the loop below stay inside the
        // file.
        if (table + *sectionCount * kSectionSize > file_.size()) {
            return std::string(kDamagedHeaders) + " (the section table lies outside the file)";
        }
        std::uint64_t dataEnd = 0;
        for (std::uint64_t i = 0; i < *sectionCount; ++i) {
            const std::uint64_t at = table + i * kSectionSize;
            const std::uint32_t virtualSize = ReadAt<std::uint32_t>(file_, at + 8).value_or(0);
            const std::uint32_t rawSize = ReadAt<std::uint32_t>(file_, at + 16).value_or(0);
            Section section;
            section.address = ReadAt<std::uint32_t>(file_, at + 12).value_or(0);
            section.rawOffset = ReadAt<std::uint32_t>(file_, at + 20).value_or(0);
            // What lies beyond the file's data up to the virtual size is zeros, not the file's.
            section.extent = virtualSize == 0 ? rawSize : std::min(virtualSize, rawSize);
            // Both parts are 64 bits wide, so two large 32-bit values cannot wrap round to a small
            // sum.
            if (section.address + section.extent > imageSize_) {
                return std::string(kDamagedHeaders) + " (a section lies outside the image)";
            }
            // A section without data in the file, such as one for zeroed variables, has no end
            // there to check.
            if (rawSize != 0) {
                dataEnd = std::max(dataEnd, section.rawOffset + rawSize);
            }
            sections_.push_back(section);
        }
        // A section of 512 bytes at offset 1024 needs a file of at least 1536. This check also
        // lets Locate hand out offsets in a section without looking at the file's size again.
        if (dataEnd > file_.size()) {
            return "the file is cut short: its sections end at byte " + std::to_string(dataEnd) +
                   ", the file at byte " + std::to_string(file_.size());
        }
        *fault = Fault::kNone;
        return {};
    }

    // The file offset of size bytes at address, when all of them lie in the file's data of the
    // headers or of one section, and inside the image.
    std::optional<std::uint64_t> Locate(std::uint64_t address, std::uint64_t size) const {
        // The size is tested first to keep the subtraction from wrapping: in an image of 4096
        // bytes, 8 bytes may start at 4088 at the latest.
        if (size > imageSize_ || address > imageSize_ - size) {
            return std::nullopt;
        }
        // The headers are mapped from the start of the file, so there address and offset are the
        // same.
        if (address + size <= std::min<std::uint64_t>(headersSize_, file_.size())) {
            return address;
        }
        for (const Section& section : sections_) {
            // Take a section at 4096 with extent 512 and rawOffset 1024: 8 bytes at 4100 are 4 in,
            // fit in the 508 left, and give offset 1028. A range that runs over the end of one
            // section is not joined with the next.
            if (address >= section.address && address - section.address <= section.extent &&
                size <= section.extent - (address - section.address)) {
                return section.rawOffset + (address - section.address);
            }
        }
        return std::nullopt;
    }

    template <class T>
    std::optional<T> Read(std::uint64_t address) const {
        const auto offset = Locate(address, sizeof(T));
        return offset ? ReadAt<T>(file_, *offset) : std::nullopt;
    }

    // Whether the text at address, up to its NUL, is text. Null when address lies outside the
    // file's data. Only as many bytes are looked at as text has, whatever the file holds there.
    std::optional<bool> TextIs(std::uint64_t address, std::string_view text) const {
        // One byte decides between null and false: an address with no data at all is damage, any
        // other is at worst a different name.
        if (!Locate(address, 1)) {
            return std::nullopt;
        }
        // Room for the text and its NUL. When the data ends sooner the name is too short to match,
        // which is false and not null. The NUL test keeps a longer name that merely begins with
        // text from matching.
        const auto offset = Locate(address, text.size() + 1);
        return offset && file_[*offset + text.size()] == 0 &&
               std::memcmp(file_.data() + *offset, text.data(), text.size()) == 0;
    }

    // Takes a file offset, not an address, and checks nothing; the range has to come from Locate.
    std::span<const std::uint8_t> Bytes(std::uint64_t offset, std::uint64_t size) const {
        return file_.subspan(offset, size);
    }

    std::uint64_t ExportAddress() const { return exportAddress_; }
    std::uint64_t ExportSize() const { return exportSize_; }

  private:
    std::span<const std::uint8_t> file_;
    std::uint64_t imageSize_ = 0;
    std::uint64_t headersSize_ = 0;
    std::uint64_t exportAddress_ = 0;
    std::uint64_t exportSize_ = 0;
    std::vector<Section> sections_;
};

// The fault is kOther unless the caller names one, which leaves kNoExport to the cases where the
// name is simply not there.
ExportRead Failure(std::string error, Fault fault = Fault::kOther) {
    return {{}, std::move(error), fault};
}

}  // namespace

ExportRead ReadExport(std::span<const std::uint8_t> file, std::string_view name, std::size_t size) {
    Image image(file);
    Fault fault = Fault::kNone;
    if (std::string error = image.Open(&fault); !error.empty()) {
        return Failure(std::move(error), fault);
    }
    const std::string none = "no export " + std::string(name);
    if (image.ExportAddress() == 0 || image.ExportSize() == 0) {
        return Failure(none, Fault::kNoExport);
    }
    const std::uint64_t directory = image.ExportAddress();
    if (!image.Locate(directory, kExportDirectorySize)) {
        return Failure(std::string(kDamagedExports) + " (it lies outside the file's data)");
    }
    // Located above, as the lists are below, before their parts are read.
    const auto u32 = [&](std::uint64_t address) {
        return image.Read<std::uint32_t>(address).value_or(0);
    };
    const std::uint32_t functionCount = u32(directory + 20);
    const std::uint32_t nameCount = u32(directory + 24);
    const std::uint32_t functions = u32(directory + 28);
    const std::uint32_t names = u32(directory + 32);
    const std::uint32_t ordinals = u32(directory + 36);
    // Asked before the lists are located, since a table without names need not have valid
    // addresses for them.
    if (nameCount == 0) {
        return Failure(none, Fault::kNoExport);
    }
    // The two lists run in parallel, 4 bytes for each name's address and 2 for its ordinal. The
    // products are 64-bit, so a huge count fails to fit instead of wrapping.
    if (!image.Locate(names, std::uint64_t{nameCount} * 4) ||
        !image.Locate(ordinals, std::uint64_t{nameCount} * 2)) {
        return Failure(std::string(kDamagedExports) +
                       " (its list of names lies outside the file's data)");
    }
    if (!image.Locate(functions, std::uint64_t{functionCount} * 4)) {
        return Failure(std::string(kDamagedExports) +
                       " (its list of addresses lies outside the file's data)");
    }
    // Goes through the names in order and stops at the first match. A name that cannot be located
    // ends the search, even if the wanted one comes later.
    for (std::uint64_t i = 0; i < nameCount; ++i) {
        const auto matches = image.TextIs(u32(names + i * 4), name);
        if (!matches) {
            return Failure(std::string(kDamagedExports) + " (a name lies outside the file's data)");
        }
        if (!*matches) {
            continue;
        }
        // The entry is an index into the list of addresses, without the table's ordinal base. For
        // the name at i = 2 it is read at ordinals + 4; if it holds 5, the address is at functions
        // + 20.
        const std::uint16_t ordinal = image.Read<std::uint16_t>(ordinals + i * 2).value_or(0);
        if (ordinal >= functionCount) {
            return Failure(std::string(kDamagedExports) + " (" + std::string(name) +
                           " has no address)");
        }
        const std::uint64_t address = u32(functions + ordinal * 4ull);
        // An address inside the export table itself leads to the text of a forwarder, not to data.
        // With the table at 0x3000 and 0x100 long, 0x3040 is such a forwarder.
        if (address >= directory && address - directory < image.ExportSize()) {
            return Failure(std::string(name) + " is forwarded to another DLL");
        }
        // All the bytes asked for have to be in the file; a variable that the loader would fill
        // with zeros has none there and is refused.
        const auto offset = image.Locate(address, size);
        if (!offset) {
            return Failure(std::string(name) + " lies outside the file's data");
        }
        const auto bytes = image.Bytes(*offset, size);
        return {{bytes.begin(), bytes.end()}, {}, Fault::kNone};
    }
    return Failure(none, Fault::kNoExport);
}

}  // namespace sim::pe
