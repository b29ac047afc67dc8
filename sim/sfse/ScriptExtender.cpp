#include "sim/sfse/ScriptExtender.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/Control.h"
#include "platform/FileText.h"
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
        return {std::nullopt, "not a plugin library"};
    }
    std::memcpy(&header, bytes.data(), sizeof header);
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_machine != EM_X86_64) {
        return {std::nullopt, "not a 64-bit plugin"};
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
            return {record, {}};
        }
    }
    return {std::nullopt, std::string("no export ") + kVersionExport};
}
#endif

void* OpenLibrary(const std::string& path, std::string* error) {
#if defined(_WIN32)
    // By its full path, and what it imports from System32 only: never a DLL of a system
    // library's name from the program's folder, the current one or the plugin's.
    std::error_code ignored;
    HMODULE const module =
        LoadLibraryExW(std::filesystem::absolute(files::Utf8Path(path), ignored).c_str(), nullptr,
                       LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
        *error = "LoadLibrary failed (error " + std::to_string(GetLastError()) + ")";
    }
    return module;
#else
    void* const module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        *error = dlerror();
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
    if (!read.error.empty()) {
        return {std::nullopt, read.error};
    }
    sfse::PluginVersionData record;
    std::memcpy(&record, read.bytes.data(), sizeof record);
    return {record, {}};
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

// The rules of the real loader's compatibility check, in its order as far as it is known. Where
// this one still differs from it, or is not verified against it, the rule says so.
std::string RefusalOf(const sfse::PluginVersionData& record, std::uint32_t runtime,
                      std::uint32_t extender) {
    using Record = sfse::PluginVersionData;
    // Format: only 0 is refused. A record of any other format is read with this layout, as the
    // loader reads it. "bad version data" are its words; the "disabled, " before them follows its
    // other reasons and is not verified.
    if (record.format == 0) {
        return "disabled, bad version data (its format is 0)";
    }
    // Name: an empty one is refused. The wording is this loader's: the real one's is not known.
    if (record.name[0] == '\0') {
        return "disabled, the version record has no name";
    }
    // Independence: the real loader exempts a record from its list of runtimes only for certain
    // bits in both fields, and not a record that finds the game's code by signatures. Which bits
    // those are is not established here: this one takes the address-library bit with the
    // no-structures bit (their values in PluginVersionData are assumed). Not modelled either:
    // bits for plugins that use the game's structures, and whatever the real loader checks of the
    // address library itself (this one looks for no file of it).
    const bool independent = (record.addressIndependence & Record::kAddressLibrary) != 0 &&
                             (record.structureIndependence & Record::kStructureNoStructures) != 0;
    if (!independent) {
        bool listed = false;
        for (const std::uint32_t compatible : record.compatibleRuntimes) {
            if (compatible == 0) {
                break;
            }
            listed = listed || compatible == runtime;
        }
        if (!listed) {
            return "disabled, incompatible with current version of the game (runtime " +
                   VersionText(runtime) + " is not among the plugin's runtimes)";
        }
    }
    // Extender version: a plugin that requires a newer one is refused. That this comes after the
    // runtime is assumed; it decides only which reason a record that fails both gets.
    if (record.seVersionRequired > extender) {
        return "disabled, requires newer script extender (it requires " +
               VersionText(record.seVersionRequired) + " or later, not " + VersionText(extender) +
               ")";
    }
    // The two reserved fields: whether the real loader looks at them is not known; this one
    // does not.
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
    if (const std::string refusal = RefusalOf(record_, kGameRuntime, kExtenderVersion);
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
