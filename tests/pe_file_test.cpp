// A Windows DLL read as data: the bytes of an export out of a small crafted PE32+ file, and a
// clear message, never a read outside the bytes, for each way a file can be damaged. The Linux
// build runs it too (and under AddressSanitizer).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "sim/sfse/PeFile.h"
#include "tests/support/Rows.h"

namespace {

using testing::HasSubstr;

constexpr const char* kExport = "SFSEPlugin_Version";
const std::vector<std::uint8_t> kRecord = {'h', 'o', 'l', 'v', 'a', 'n', 'e', ' ',
                                           'r', 'e', 'c', 'o', 'r', 'd', '!', '\0'};

// A file as the MinGW linker lays one out, in miniature: the headers in the first 0x200 bytes,
// then one section at 0x1000 holding the export directory, its three lists, the name and the
// record. Each field has a name, so that a case can damage it.
struct Dll {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(0x400, 0);

    static constexpr std::size_t kPe = 0x40;
    static constexpr std::size_t kFileHeader = kPe + 4;
    static constexpr std::size_t kOptional = kFileHeader + 20;
    static constexpr std::size_t kSection = kOptional + 0xF0;
    static constexpr std::size_t kData = 0x200;     // the section's data in the file
    static constexpr std::uint32_t kBase = 0x1000;  // and in the image
    // Where things lie in the image.
    static constexpr std::uint32_t kDirectory = kBase;
    static constexpr std::uint32_t kFunctions = kBase + 0x28;
    static constexpr std::uint32_t kNames = kBase + 0x2C;
    static constexpr std::uint32_t kOrdinals = kBase + 0x30;
    static constexpr std::uint32_t kName = kBase + 0x34;
    static constexpr std::uint32_t kRecordAt = kBase + 0x50;

    Dll() {
        Put16(0, 0x5A4D);
        Put32(0x3C, kPe);
        Put32(kPe, 0x4550);
        Put16(kFileHeader, 0x8664);     // machine
        Put16(kFileHeader + 2, 1);      // sections
        Put16(kFileHeader + 16, 0xF0);  // optional header size
        Put16(kOptional, 0x20B);
        Put32(kOptional + 56, 0x2000);  // image size
        Put32(kOptional + 60, 0x200);   // headers size
        Put32(kOptional + 108, 16);     // data directories
        Put32(kOptional + 112, kDirectory);
        Put32(kOptional + 116, 0x50);
        Put32(kSection + 8, 0x100);   // virtual size
        Put32(kSection + 12, kBase);  // virtual address
        Put32(kSection + 16, 0x200);  // size of the data in the file
        Put32(kSection + 20, kData);  // its place in the file
        PutAt(kDirectory + 20, 1);    // functions
        PutAt(kDirectory + 24, 1);    // names
        PutAt(kDirectory + 28, kFunctions);
        PutAt(kDirectory + 32, kNames);
        PutAt(kDirectory + 36, kOrdinals);
        PutAt(kFunctions, kRecordAt);
        PutAt(kNames, kName);
        PutAt(kOrdinals, 0);  // a 16-bit ordinal; the name follows it
        const std::string name = kExport;
        std::copy(name.begin(), name.end(), bytes.begin() + At(kName));
        std::copy(kRecord.begin(), kRecord.end(), bytes.begin() + At(kRecordAt));
    }

    static std::size_t At(std::uint32_t address) { return address - kBase + kData; }
    void Put16(std::size_t offset, std::uint16_t value) {
        bytes[offset] = static_cast<std::uint8_t>(value);
        bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    void Put32(std::size_t offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }
    // A 32-bit value at an address in the image.
    void PutAt(std::uint32_t address, std::uint32_t value) { Put32(At(address), value); }
};

struct Damage {
    const char* name;
    std::function<void(Dll&)> apply;
    const char* error;  // part of the message; empty: the record is read
};

void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.name;
}

class PeFile : public testing::TestWithParam<Damage> {};

TEST_P(PeFile, ReadsTheExportOrSaysWhatIsWrong) {
    Dll dll;
    GetParam().apply(dll);
    // The file's own buffer, no larger than the file: a read beyond it is a fault the sanitizer
    // sees, not a byte of some neighbour.
    const std::vector<std::uint8_t> file(dll.bytes);
    // The same file followed in memory by what a whole one holds there: a read beyond its end
    // would find what it looks for, and answer otherwise.
    std::vector<std::uint8_t> followed(dll.bytes);
    const std::vector<std::uint8_t> whole = Dll().bytes;
    followed.insert(followed.end(), whole.begin() + std::min(file.size(), whole.size()),
                    whole.end());
    followed.resize(std::max(followed.size(), file.size() + 0x100), 0);
    const std::span<const std::uint8_t> beforeMore(followed.data(), file.size());

    for (const auto& [where, bytes] :
         {std::pair{"in a buffer of its own", std::span<const std::uint8_t>(file)},
          std::pair{"followed by the rest of a whole file", beforeMore}}) {
        SCOPED_TRACE(where);
        const sim::pe::ExportRead read = sim::pe::ReadExport(bytes, kExport, kRecord.size());
        if (std::string(GetParam().error).empty()) {
            EXPECT_EQ(read.error, "");
            EXPECT_EQ(read.bytes, kRecord);
        } else {
            EXPECT_THAT(read.error, HasSubstr(GetParam().error));
            EXPECT_TRUE(read.bytes.empty());
        }
    }
}

// The file cut to its first size bytes.
std::function<void(Dll&)> CutTo(std::size_t size) {
    return [size](Dll& d) { d.bytes.resize(size); };
}

// The record placed at address, where the export's address points, as far as the file holds it.
std::function<void(Dll&)> RecordAt(std::uint32_t address, std::size_t fileOffset) {
    return [address, fileOffset](Dll& d) {
        d.PutAt(Dll::kFunctions, address);
        std::copy_n(kRecord.begin(), std::min(kRecord.size(), d.bytes.size() - fileOffset),
                    d.bytes.begin() + fileOffset);
    };
}

// The export's name replaced by name (with its NUL).
std::function<void(Dll&)> NameIs(std::string name) {
    return [name](Dll& d) {
        std::fill_n(d.bytes.begin() + Dll::At(Dll::kName), Dll::kRecordAt - Dll::kName, 0);
        std::copy(name.begin(), name.end(), d.bytes.begin() + Dll::At(Dll::kName));
    };
}

constexpr std::uint32_t kRecordSize = 16;  // kRecord's

// Headers larger than the image, in a file larger than both, with the record at address: only
// the image's end bounds a read there. The headers map the file as it is, so the file holds the
// section's data at the section's address too.
std::function<void(Dll&)> HeadersBeyondTheImage(std::uint32_t address) {
    return [address](Dll& d) {
        d.Put32(Dll::kOptional + 56, Dll::kBase + 0x100);  // image size: the section's end
        d.Put32(Dll::kOptional + 60, 0x2000);              // headers size
        d.bytes.resize(0x1200);
        d.PutAt(Dll::kFunctions, address);
        std::copy_n(d.bytes.begin() + Dll::kData, 0x100, d.bytes.begin() + Dll::kBase);
        std::copy(kRecord.begin(), kRecord.end(), d.bytes.begin() + address);
    };
}

const Damage kDamages[] = {
    {"WellFormed", [](Dll&) {}, ""},
    {"AnotherExportFirst",
     [](Dll& d) {
         // Two names: "Other" first, then the record's; the ordinals follow suit.
         d.PutAt(Dll::kDirectory + 20, 2);
         d.PutAt(Dll::kDirectory + 24, 2);
         d.PutAt(Dll::kDirectory + 28, Dll::kBase + 0x80);
         d.PutAt(Dll::kDirectory + 32, Dll::kBase + 0x88);
         d.PutAt(Dll::kDirectory + 36, Dll::kBase + 0x90);
         d.PutAt(Dll::kBase + 0x80, Dll::kBase + 0x60);
         d.PutAt(Dll::kBase + 0x84, Dll::kRecordAt);
         d.PutAt(Dll::kBase + 0x88, Dll::kBase + 0x98);
         d.PutAt(Dll::kBase + 0x8C, Dll::kName);
         d.Put16(Dll::At(Dll::kBase + 0x90), 0);
         d.Put16(Dll::At(Dll::kBase + 0x92), 1);
         const std::string other = "Other";
         std::copy(other.begin(), other.end(), d.bytes.begin() + Dll::At(Dll::kBase + 0x98));
     },
     ""},
    {"Empty", [](Dll& d) { d.bytes.clear(); }, "not a Windows DLL"},
    {"TextFile",
     [](Dll& d) {
         const std::string text = "a text file named Holvane.dll\r\n";
         d.bytes.assign(text.begin(), text.end());
     },
     "not a Windows DLL"},
    {"PeHeaderBeyondTheEnd", [](Dll& d) { d.Put32(0x3C, 0xFFFFFFF0); }, "not a Windows DLL"},
    {"CutShortInTheHeaders", [](Dll& d) { d.bytes.resize(Dll::kFileHeader + 10); }, "cut short"},
    // Cut inside a field: its first bytes are the file's last.
    {"CutInThePeSignature", CutTo(Dll::kPe + 3), "not a Windows DLL"},
    {"CutInTheMachine", CutTo(Dll::kFileHeader + 1), "cut short"},
    {"CutInTheSectionCount", CutTo(Dll::kFileHeader + 3), "cut short"},
    {"CutInTheOptionalHeaderSize", CutTo(Dll::kFileHeader + 17), "cut short"},
    {"CutRightAfterTheFileHeader", CutTo(Dll::kOptional), "cut short"},
    {"CutInTheOptionalHeaderMagic", CutTo(Dll::kOptional + 1), "cut short"},
    {"CutInTheOptionalHeader", CutTo(Dll::kOptional + 0xEF), "damaged headers (the optional"},
    {"CutInTheSectionTable", CutTo(Dll::kSection + 39), "the section table lies outside"},
    {"CutShortInTheSection", [](Dll& d) { d.bytes.resize(0x300); },
     "cut short: its sections end at byte 1024, the file at byte 768"},
    {"ThirtyTwoBitMachine", [](Dll& d) { d.Put16(Dll::kFileHeader, 0x14C); }, "not a 64-bit"},
    {"ThirtyTwoBitHeader", [](Dll& d) { d.Put16(Dll::kOptional, 0x10B); }, "not a 64-bit"},
    {"OptionalHeaderTooSmall", [](Dll& d) { d.Put16(Dll::kFileHeader + 16, 0x20); },
     "damaged headers"},
    {"OptionalHeaderBeyondTheEnd", [](Dll& d) { d.Put16(Dll::kFileHeader + 16, 0xFFF0); },
     "damaged headers"},
    {"SectionTableBeyondTheEnd", [](Dll& d) { d.Put16(Dll::kFileHeader + 2, 0xFFFF); },
     "the section table lies outside the file"},
    {"SectionOutsideTheImage", [](Dll& d) { d.Put32(Dll::kOptional + 56, 0x1080); },
     "a section lies outside the image"},
    {"NoDataDirectories", [](Dll& d) { d.Put32(Dll::kOptional + 108, 0); },
     "no export SFSEPlugin_Version"},
    {"NoExportTable", [](Dll& d) { d.Put32(Dll::kOptional + 112, 0); },
     "no export SFSEPlugin_Version"},
    {"ExportTableOutsideTheImage", [](Dll& d) { d.Put32(Dll::kOptional + 112, 0x7FFF0000); },
     "damaged export table (it lies outside"},
    {"ExportTableAcrossTheSectionEnd", [](Dll& d) { d.Put32(Dll::kOptional + 112, 0x10F0); },
     "damaged export table (it lies outside"},
    {"NamesFarOutside", [](Dll& d) { d.PutAt(Dll::kDirectory + 32, 0x7FFF0000); },
     "damaged export table (its list of names"},
    {"NameCountHuge", [](Dll& d) { d.PutAt(Dll::kDirectory + 24, 0xFFFFFFFF); },
     "damaged export table (its list of names"},
    {"OrdinalsFarOutside", [](Dll& d) { d.PutAt(Dll::kDirectory + 36, 0xFFFFFFFF); },
     "damaged export table (its list of names"},
    {"AddressesFarOutside", [](Dll& d) { d.PutAt(Dll::kDirectory + 28, 0x80000000); },
     "damaged export table (its list of addresses"},
    {"NameOutside", [](Dll& d) { d.PutAt(Dll::kNames, 0xFFFFFFFF); },
     "damaged export table (a name lies outside"},
    {"NameRunsToTheSectionEnd",
     [](Dll& d) {
         // A name of "SFSEPlugin_Version" without its NUL, the last bytes of the section's data.
         const std::string name = kExport;
         const std::uint32_t at = Dll::kBase + 0x100 - static_cast<std::uint32_t>(name.size());
         std::copy(name.begin(), name.end(), d.bytes.begin() + Dll::At(at));
         d.PutAt(Dll::kNames, at);
     },
     "no export SFSEPlugin_Version"},
    {"OrdinalBeyondTheAddresses", [](Dll& d) { d.Put16(Dll::At(Dll::kOrdinals), 7); },
     "damaged export table (SFSEPlugin_Version has no address)"},
    {"OrdinalJustBeyondTheAddresses", [](Dll& d) { d.Put16(Dll::At(Dll::kOrdinals), 1); },
     "damaged export table (SFSEPlugin_Version has no address)"},
    {"RecordFarOutside", [](Dll& d) { d.PutAt(Dll::kFunctions, 0xFFFFFF00); },
     "SFSEPlugin_Version lies outside the file's data"},
    {"RecordAcrossTheSectionEnd", [](Dll& d) { d.PutAt(Dll::kFunctions, Dll::kBase + 0xF8); },
     "SFSEPlugin_Version lies outside the file's data"},
    // The record's last byte at the end of what a part of the image maps from the file, and one
    // byte beyond it: the section's data (its virtual size, 0x100, is less than its file data),
    // the headers, and the file itself.
    {"RecordEndsWithTheSection",
     RecordAt(Dll::kBase + 0x100 - kRecordSize, Dll::At(Dll::kBase + 0x100 - kRecordSize)), ""},
    {"RecordOneBytePastTheSection",
     RecordAt(Dll::kBase + 0x100 - kRecordSize + 1, Dll::At(Dll::kBase + 0x100 - kRecordSize + 1)),
     "SFSEPlugin_Version lies outside the file's data"},
    {"RecordJustBeyondTheSection", RecordAt(Dll::kBase + 0x101, Dll::At(Dll::kBase + 0x101)),
     "SFSEPlugin_Version lies outside the file's data"},
    {"RecordEndsWithTheHeaders", RecordAt(Dll::kData - kRecordSize, Dll::kData - kRecordSize), ""},
    {"RecordOneBytePastTheHeaders",
     RecordAt(Dll::kData - kRecordSize + 1, Dll::kData - kRecordSize + 1),
     "SFSEPlugin_Version lies outside the file's data"},
    {"RecordEndsWithTheFile",
     [](Dll& d) {
         d.Put32(Dll::kSection + 16, Dll::kRecordAt - Dll::kBase + kRecordSize);
         d.bytes.resize(Dll::At(Dll::kRecordAt) + kRecordSize);
     },
     ""},
    {"RecordOneBytePastTheFile",
     [](Dll& d) {
         d.Put32(Dll::kSection + 16, Dll::kRecordAt - Dll::kBase + kRecordSize - 1);
         d.bytes.resize(Dll::At(Dll::kRecordAt) + kRecordSize - 1);
     },
     "SFSEPlugin_Version lies outside the file's data"},
    {"RecordEndsWithTheImage", HeadersBeyondTheImage(0x1100 - kRecordSize), ""},
    {"RecordOneBytePastTheImage", HeadersBeyondTheImage(0x1100 - kRecordSize + 1),
     "SFSEPlugin_Version lies outside the file's data"},
    {"AddressesEndWithTheFile",
     [](Dll& d) {
         // The list of addresses moved behind the record: its one entry is the file's last bytes.
         const std::uint32_t list = Dll::kRecordAt + kRecordSize;
         d.PutAt(Dll::kDirectory + 28, list);
         d.PutAt(list, Dll::kRecordAt);
         d.Put32(Dll::kSection + 16, list + 4 - Dll::kBase);
         d.bytes.resize(Dll::At(list) + 4);
     },
     ""},
    {"RecordPastTheFileInHeadersLargerThanIt",
     [](Dll& d) {
         d.Put32(Dll::kOptional + 60, 0x1000);  // headers size, beyond the file's 0x400 bytes
         RecordAt(0x400 - kRecordSize + 1, 0x400 - kRecordSize + 1)(d);
     },
     "SFSEPlugin_Version lies outside the file's data"},
    {"RecordInTheZeroFilledRest",
     [](Dll& d) {
         // The file holds the section's first 0x50 bytes, up to the record.
         d.Put32(Dll::kSection + 16, 0x50);
         d.bytes.resize(Dll::kData + 0x50);
     },
     "SFSEPlugin_Version lies outside the file's data"},
    {"RecordForwarded", [](Dll& d) { d.PutAt(Dll::kFunctions, Dll::kName); },
     "SFSEPlugin_Version is forwarded to another DLL"},
    {"OtherName", [](Dll& d) { d.bytes[Dll::At(Dll::kName) + 17] = 'X'; },
     "no export SFSEPlugin_Version"},
    {"NameOneLetterLonger", NameIs("SFSEPlugin_VersionX"), "no export SFSEPlugin_Version"},
    {"NameOneLetterShorter", NameIs("SFSEPlugin_Versio"), "no export SFSEPlugin_Version"},
    {"NameEndsWithTheFile",
     [](Dll& d) {
         // "SFSEPlugin_Version" the file's last bytes: its NUL would be one beyond them.
         const std::uint32_t end = Dll::kName - Dll::kBase + 18;
         d.Put32(Dll::kSection + 16, end);
         d.bytes.resize(Dll::kData + end);
     },
     "no export SFSEPlugin_Version"},
};

INSTANTIATE_TEST_SUITE_P(Files, PeFile, testing::ValuesIn(kDamages), test::RowName());

// The kind of each failure, by which the script extender's scan words its reason: a file that no
// image can be mapped from, a 32-bit image, a DLL without the export, anything else.
struct FaultCase {
    const char* name;
    std::function<void(Dll&)> apply;
    sim::pe::Fault fault;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

class PeFileFault : public testing::TestWithParam<FaultCase> {};

TEST_P(PeFileFault, TellsTheKindOfFailure) {
    Dll dll;
    GetParam().apply(dll);
    EXPECT_EQ(sim::pe::ReadExport(dll.bytes, kExport, kRecord.size()).fault, GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PeFileFault,
    testing::Values(
        FaultCase{"Whole", [](Dll&) {}, sim::pe::Fault::kNone},
        FaultCase{"Empty", [](Dll& d) { d.bytes.clear(); }, sim::pe::Fault::kNotAnImage},
        FaultCase{"NoPeSignature", [](Dll& d) { d.Put32(Dll::kPe, 0); },
                  sim::pe::Fault::kNotAnImage},
        FaultCase{"CutInTheMachine", CutTo(Dll::kFileHeader + 1), sim::pe::Fault::kOther},
        FaultCase{"ThirtyTwoBitHeader", [](Dll& d) { d.Put16(Dll::kOptional, 0x10B); },
                  sim::pe::Fault::kThirtyTwoBit},
        // A 32-bit machine in 64-bit headers: no image of either kind.
        FaultCase{"ThirtyTwoBitMachine", [](Dll& d) { d.Put16(Dll::kFileHeader, 0x14C); },
                  sim::pe::Fault::kOther},
        FaultCase{"CutShortInTheSection", [](Dll& d) { d.bytes.resize(0x300); },
                  sim::pe::Fault::kOther},
        FaultCase{"NoExportTable", [](Dll& d) { d.Put32(Dll::kOptional + 112, 0); },
                  sim::pe::Fault::kNoExport},
        FaultCase{"OtherName", [](Dll& d) { d.bytes[Dll::At(Dll::kName) + 17] = 'X'; },
                  sim::pe::Fault::kNoExport},
        FaultCase{"NamesFarOutside", [](Dll& d) { d.PutAt(Dll::kDirectory + 32, 0x7FFF0000); },
                  sim::pe::Fault::kOther}),
    test::RowName());

}  // namespace
