#include "sim/sfse/ScriptExtender.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/Control.h"
#include "platform/FileText.h"
#include "sim/files/FullPath.h"
#include "sim/files/Utf8Path.h"
#include "sim/sfse/PeFile.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#include <elf.h>
#include <unistd.h>
#endif

namespace sim {

namespace {

constexpr const char* kVersionExport = "SFSEPlugin_Version";
constexpr const char* kLoadExport = "SFSEPlugin_Load";
constexpr sfse::PluginHandle kPluginHandle = 1;  // 0 is the extender itself

// The script extender's own words, where its scan and its load give up on a plugin (its
// PluginManager.cpp, release 0.2.16). A file it cannot map, or load, is one it "couldn't load",
// with Windows' error: 193, ERROR_BAD_EXE_FORMAT, for a file that is no Windows program; 126,
// ERROR_MOD_NOT_FOUND, for a DLL whose imports are missing. A DLL without the version export is
// "no version data", which it records as no error: no message box (this one has none to show).
constexpr const char* kCouldNotLoad = "couldn't load plugin";
constexpr const char* kThirtyTwoBit = "32-bit plugins can never work";
constexpr const char* kNoVersionData = "no version data";

// A refusal in the extender's words, then this one's in brackets.
std::string Reason(const char* words, const std::string& detail) {
    return std::string(words) + " (" + detail + ")";
}

// The record as the scan keeps it: the last byte of the name and of the author set to zero, so
// that each ends in its field whatever the file holds.
sfse::PluginVersionData AsTheScanKeepsIt(sfse::PluginVersionData record) {
    record.name[sizeof record.name - 1] = '\0';
    record.author[sizeof record.author - 1] = '\0';
    return record;
}

#if defined(_WIN32)
// Reads the DLL as data, so that none of its code runs, and finds the export through its export
// table, every address checked against the file.
VersionRecordRead ReadFromImage(const std::string& path) {
    // Far more than any plugin; a larger file is not read into memory.
    constexpr std::uintmax_t kLargest = 256u << 20;
    std::error_code error;
    const std::filesystem::path file = files::Utf8Path(path);
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (!error && size > kLargest) {
        return {std::nullopt, "too large for a plugin (" + std::to_string(size) + " bytes)"};
    }
    const std::optional<std::string> bytes = platform::ReadWholeFile(file);
    if (error || !bytes) {
        return {std::nullopt, "cannot read " + path};
    }
    return VersionRecordInPe({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
}
#else
// Finds the export in the ELF file's dynamic symbol table and copies its bytes out of the file.
VersionRecordRead ReadFromImage(const std::string& path) {
    const std::optional<std::string> read = platform::ReadWholeFile(path);
    if (!read) {
        return {std::nullopt, "cannot open " + path};
    }
    const std::string& bytes = *read;
    const auto at = [&](std::size_t offset, std::size_t size) {
        return offset <= bytes.size() && size <= bytes.size() - offset ? bytes.data() + offset
                                                                       : nullptr;
    };
    Elf64_Ehdr header;
    if (at(0, sizeof header) == nullptr || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) {
        return {std::nullopt, Reason(kCouldNotLoad, "not a plugin library")};
    }
    std::memcpy(&header, bytes.data(), sizeof header);
    if (header.e_ident[EI_CLASS] == ELFCLASS32) {
        return {std::nullopt, Reason(kThirtyTwoBit, "a 32-bit library")};
    }
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_machine != EM_X86_64) {
        return {std::nullopt, "not an x86-64 plugin library"};
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const char* const entry = at(header.e_shoff + i * sizeof(Elf64_Shdr), sizeof(Elf64_Shdr));
        if (entry == nullptr) {
            return {std::nullopt, "damaged section table"};
        }
        std::memcpy(&sections[i], entry, sizeof(Elf64_Shdr));
    }
    for (const Elf64_Shdr& table : sections) {
        if (table.sh_type != SHT_DYNSYM || table.sh_link >= sections.size()) {
            continue;
        }
        const Elf64_Shdr& strings = sections[table.sh_link];
        for (std::size_t offset = 0; offset + sizeof(Elf64_Sym) <= table.sh_size;
             offset += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            const char* const entry = at(table.sh_offset + offset, sizeof symbol);
            if (entry == nullptr) {
                break;
            }
            std::memcpy(&symbol, entry, sizeof symbol);
            const char* const name = at(strings.sh_offset + symbol.st_name, 1);
            if (name == nullptr || std::strcmp(name, kVersionExport) != 0 ||
                symbol.st_shndx == SHN_UNDEF || symbol.st_shndx >= sections.size()) {
                continue;
            }
            const Elf64_Shdr& holder = sections[symbol.st_shndx];
            if (holder.sh_type == SHT_NOBITS) {
                return {std::nullopt, std::string(kVersionExport) + " is not in the file's data"};
            }
            sfse::PluginVersionData record;
            const char* const data =
                at(holder.sh_offset + (symbol.st_value - holder.sh_addr), sizeof record);
            if (data == nullptr || symbol.st_size < sizeof record) {
                return {std::nullopt, std::string(kVersionExport) + " is too short"};
            }
            std::memcpy(&record, data, sizeof record);
            return {AsTheScanKeepsIt(record), {}};
        }
    }
    return {std::nullopt, Reason(kNoVersionData, std::string("no export ") + kVersionExport)};
}
#endif

void* OpenLibrary(const std::string& path, std::string* error) {
#if defined(_WIN32)
    // By its full path as Windows makes it (a share stays a share), and what it imports from
    // System32 only: never a DLL of a system library's name from the program's folder, the current
    // one or the plugin's.
    HMODULE const module = LoadLibraryExW(files::FullPath(files::Utf8Path(path)).c_str(), nullptr,
                                          LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
        *error = Reason(kCouldNotLoad, "LoadLibrary: error " + std::to_string(GetLastError()));
    }
    return module;
#else
    void* const module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        *error = Reason(kCouldNotLoad, dlerror());
    }
    return module;
#endif
}

void* FindExport(void* module, const char* name) {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
#else
    return dlsym(module, name);
#endif
}

void CloseLibrary(void* module) {
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(module));
#else
    dlclose(module);
#endif
}

}  // namespace

std::string VersionText(std::uint32_t packed) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) of "." + a temporary.
    std::string text = std::to_string(sfse::VersionMajor(packed));
    text += '.';
    text += std::to_string(sfse::VersionMinor(packed));
    const std::uint32_t build = packed >> 4 & 0xFFF;
    const std::uint32_t sub = packed & 0xF;
    if (build != 0 || sub != 0) {
        text += '.';
        text += std::to_string(build);
    }
    if (sub != 0) {
        text += '.';
        text += std::to_string(sub);
    }
    return text;
}

VersionRecordRead ReadVersionRecord(const std::string& path) {
    return ReadFromImage(path);
}

VersionRecordRead VersionRecordInPe(std::span<const std::uint8_t> file) {
    const pe::ExportRead read =
        pe::ReadExport(file, kVersionExport, sizeof(sfse::PluginVersionData));
    switch (read.fault) {
        case pe::Fault::kNone:
            break;
        case pe::Fault::kNotAnImage:
            // What Windows answers when asked to map such a file as an image resource.
            return {std::nullopt, Reason(kCouldNotLoad, "error 193: " + read.error)};
        case pe::Fault::kThirtyTwoBit:
            return {std::nullopt, Reason(kThirtyTwoBit, read.error)};
        case pe::Fault::kNoExport:
            return {std::nullopt, Reason(kNoVersionData, read.error)};
        case pe::Fault::kOther:
            // What the extender makes of damaged headers or exports is not established (under
            // Wine, mapping a file cut short fails with 193): the reader's words alone.
            return {std::nullopt, read.error};
    }
    sfse::PluginVersionData record;
    std::memcpy(&record, read.bytes.data(), sizeof record);
    return {AsTheScanKeepsIt(record), {}};
}

std::string PluginBesideProgram() {
#if defined(_WIN32)
    std::wstring program(32768, L'\0');
    program.resize(GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size())));
    return files::Utf8Text(std::filesystem::path(program).parent_path() / "Holvane.dll");
#else
    char program[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    std::string path(program, length > 0 ? static_cast<std::size_t>(length) : 0);
    return path.substr(0, path.find_last_of('/') + 1) + "Holvane.so";
#endif
}

std::string AddressLibraryName(std::uint32_t runtime) {
    // The runtime's major, minor and build numbers, then 0, as the script extender names it.
    return "versionlib-" + std::to_string(sfse::VersionMajor(runtime)) + "-" +
           std::to_string(sfse::VersionMinor(runtime)) + "-" +
           std::to_string(runtime >> 4 & 0xFFF) + "-0.bin";
}

bool AddressLibraryOpens(const std::filesystem::path& gameFolder, std::uint32_t runtime) {
    const std::filesystem::path file =
        gameFolder / "Data" / "SFSE" / "Plugins" / AddressLibraryName(runtime);
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) {
        return false;  // Linux opens a folder for reading; Windows opens none as a file
    }
    return std::ifstream(file, std::ios::binary).is_open();
}

namespace {

// checkPluginCompatibility of the script extender's PluginManager.cpp, release 0.2.16, rule by
// rule in its order; the bits are those of its PluginAPI.h (SFSEPlugin/host/SFSEInterface.h).
// Each rule gives the extender's words and, in brackets, this one's, or nothing.
struct Judged {
    const sfse::PluginVersionData& record;
    std::uint32_t runtime;
    std::uint32_t extender;
    const std::function<bool()>& addressLibraryOpens;
};
using Record = sfse::PluginVersionData;

// 1. Format: 0 is bad version data. Any other is read with this layout, as the extender reads it.
std::string FormatRule(const Judged& j) {
    return j.record.format == 0 ? Reason("disabled, bad version data", "its format is 0") : "";
}

// 2. The record names its plugin. The scan has ended the name in its field.
std::string NameRule(const Judged& j) {
    return j.record.name[0] == '\0' ? Reason("disabled, no name specified", "its name is empty")
                                    : "";
}

// 3. The extender's list of other plugins' names, each with the lowest version of it that works,
// is not modelled: it names no Holvane, so it refuses no record this plugin's name can be in.

// 4. Independent of the runtime: the game's code found by signatures or through the address
// library, and no game structure used or only those of the 1.14.70 layout; a reservedBreaking
// that is not zero takes that back. reservedNonBreaking is looked at nowhere.
bool Independent(const Record& record) {
    return (record.addressIndependence & (Record::kAddressSignatures | Record::kAddressLibrary)) !=
               0 &&
           (record.structureIndependence &
            (Record::kStructureNoStructures | Record::kStructure1_14_70Layout)) != 0 &&
           record.reservedBreaking == 0;
}

// 5. A record that uses the address library, independent or not, needs its file for the running
// runtime in the game's working folder (whether it opens, the extender finds out once a run).
std::string AddressLibraryRule(const Judged& j) {
    if ((j.record.addressIndependence & Record::kAddressLibrary) == 0 || j.addressLibraryOpens()) {
        return {};
    }
    return Reason("disabled, address library needs to be updated",
                  "Data\\SFSE\\Plugins\\" + AddressLibraryName(j.runtime) +
                      " does not open in the game folder");
}

// 6. A record that is not independent lists the running runtime before its first zero, among its
// 16.
std::string RuntimeRule(const Judged& j) {
    if (Independent(j.record)) {
        return {};
    }
    for (const std::uint32_t compatible : j.record.compatibleRuntimes) {
        if (compatible == 0) {
            break;
        }
        if (compatible == j.runtime) {
            return {};
        }
    }
    return Reason("disabled, incompatible with current version of the game",
                  "runtime " + VersionText(j.runtime) + " is not among the plugin's runtimes");
}

// 7. It requires no newer script extender than the one running.
std::string ExtenderRule(const Judged& j) {
    if (j.record.seVersionRequired <= j.extender) {
        return {};
    }
    return Reason("disabled, requires newer script extender",
                  "it requires " + VersionText(j.record.seVersionRequired) + " or later, not " +
                      VersionText(j.extender));
}

constexpr std::string (*kRules[])(const Judged&) = {&FormatRule, &NameRule, &AddressLibraryRule,
                                                    &RuntimeRule, &ExtenderRule};

}  // namespace

std::string RefusalOf(const sfse::PluginVersionData& record, std::uint32_t runtime,
                      std::uint32_t extender, const std::function<bool()>& addressLibraryOpens) {
    const Judged judged{record, runtime, extender, addressLibraryOpens};
    for (const auto rule : kRules) {
        if (std::string refusal = rule(judged); !refusal.empty()) {
            return refusal;
        }
    }
    return {};
}

ScriptExtender* ScriptExtender::current_ = nullptr;

ScriptExtender::ScriptExtender() {
    current_ = this;
    interface_.extenderVersion = kExtenderVersion;
    interface_.runtimeVersion = kGameRuntime;
    interface_.QueryInterface = &ScriptExtender::QueryInterface;
    interface_.GetPluginHandle = &ScriptExtender::GetPluginHandle;
    messaging_.interfaceVersion = 1;
    messaging_.RegisterListener = &ScriptExtender::RegisterListener;
}

ScriptExtender::~ScriptExtender() {
    // The plugin stays loaded until the process ends, as in the game.
    if (current_ == this) {
        current_ = nullptr;
    }
}

bool ScriptExtender::Open(const std::string& path) {
    path_ = path;
    std::ifstream probe(files::Utf8Path(path), std::ios::binary);
    if (!probe) {
        error_ = "plugin not found: " + path;
        log_.push_back(error_);
        return false;
    }
    const VersionRecordRead read = ReadVersionRecord(path);
    if (!read.record) {
        error_ = path + ": " + read.error;
        log_.push_back(error_);
        return false;
    }
    record_ = *read.record;
    const auto addressLibrary = [this] {
        if (!addressLibrary_) {
            addressLibrary_ = AddressLibraryOpens({}, kGameRuntime);
        }
        return *addressLibrary_;
    };
    if (const std::string refusal =
            RefusalOf(record_, kGameRuntime, kExtenderVersion, addressLibrary);
        !refusal.empty()) {
        error_ = path + ": " + refusal;
        log_.push_back(error_);
        return false;
    }
    module_ = OpenLibrary(path, &error_);
    if (module_ == nullptr) {
        error_ = path + ": " + error_;
        log_.push_back(error_);
        return false;
    }
    platform::AttachToPlugin(module_);
    log_.push_back("loaded " + path + " as plugin 1");
    return true;
}

bool ScriptExtender::CallLoadEntry() {
    using LoadEntry = bool (*)(const sfse::Interface*);
    const auto load = reinterpret_cast<LoadEntry>(FindExport(module_, kLoadExport));
    if (load == nullptr) {
        error_ = path_ + ": no export " + kLoadExport;
        log_.push_back(error_);
        return false;
    }
    if (!load(&interface_)) {
        error_ = path_ + ": reported as incompatible during load";
        log_.push_back(error_);
        // Listeners of an unloaded plugin would point nowhere.
        std::erase_if(listeners_, [](const Listener& l) { return l.handle == kPluginHandle; });
        CloseLibrary(module_);
        module_ = nullptr;
        return false;
    }
    return true;
}

void* ScriptExtender::Export(const char* name) const {
    return module_ == nullptr ? nullptr : FindExport(module_, name);
}

void ScriptExtender::Send(std::uint32_t type) {
    log_.push_back("message " + std::to_string(type));
    for (const Listener& listener : std::vector<Listener>(listeners_)) {
        if (listener.sender == "SFSE") {
            sfse::Message message{"SFSE", type, 0, nullptr};
            listener.listener(&message);
        }
    }
}

void ScriptExtender::SendPostLoad() {
    Send(sfse::kPostLoad);
    Send(sfse::kPostPostLoad);
}

void ScriptExtender::SendDataLoaded() {
    Send(sfse::kPostDataLoad);
    Send(sfse::kPostPostDataLoad);
}

void* ScriptExtender::QueryInterface(std::uint32_t id) {
    if (current_ == nullptr) {
        return nullptr;
    }
    current_->log_.push_back("QueryInterface(" + std::to_string(id) + ")");
    if (id != sfse::kInterfaceMessaging || current_->withholdMessaging_) {
        return nullptr;
    }
    return &current_->messaging_;
}

sfse::PluginHandle ScriptExtender::GetPluginHandle() {
    if (current_ != nullptr) {
        current_->log_.push_back("GetPluginHandle() -> " + std::to_string(kPluginHandle));
    }
    return kPluginHandle;
}

bool ScriptExtender::RegisterListener(sfse::PluginHandle handle, const char* sender,
                                      sfse::MessageListener listener) {
    if (current_ == nullptr || sender == nullptr || listener == nullptr) {
        return false;
    }
    current_->listeners_.push_back({handle, sender, listener});
    current_->log_.push_back("plugin " + std::to_string(handle) + " listens to " + sender);
    return true;
}

}  // namespace sim
