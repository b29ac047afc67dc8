#include "Check.h"

#include <exception>
#include <filesystem>
#include <vector>

#include "FileText.h"
#include "GameFolder.h"
#include "Keys.h"
#include "Output.h"
#include "PluginRun.h"
#include "Report.h"
#include "SettingsFile.h"
#include "TextOrBinary.h"
#include "Utf8Path.h"
#include "WhyNotUsed.h"

namespace check {

namespace {

namespace fs = std::filesystem;
using sim::host::Errors;
using sim::host::MakeScratchFolder;
using sim::host::MissingPlugin;
using sim::host::RemoveScratchFolder;
using sim::platform::Utf8Path;
using sim::platform::Utf8Text;

bool ReadFile(const fs::path& path, bool isDefault, std::string* contents, const Errors& errors) {
    std::error_code error;
    if (std::optional<std::string> text = sim::platform::ReadWholeFile(path);
        text && !fs::is_directory(path, error)) {
        *contents = std::move(*text);
        return true;
    }
    std::string why = !fs::exists(path, error)        ? "there is no such file"
                      : fs::is_directory(path, error) ? "it is a folder"
                                                      : "it cannot be opened for reading";
    if (const std::string other = LookAlike(path); !other.empty() && !fs::exists(path, error)) {
        why += "; but " + other + " is there: " + kHiddenExtension + ": rename it to " +
               Utf8Text(path.filename());
    }
    errors.Say("cannot read " + Utf8Text(path) + ": " + why);
    if (isDefault && !errors.json) {
        std::fprintf(errors.err,
                     "Run the check in the game folder (the one holding Starfield.exe), or name "
                     "the file: holvane-run check FILE\n");
    }
    return false;
}

int Check(const CheckOptions& options, std::FILE* out, std::FILE* err) {
    const Errors errors{out, err, options.json, options.program};
    const bool isDefault = options.iniFile.empty();
    std::error_code error;
    const fs::path file = isDefault
                              ? fs::current_path() / "Data" / "SFSE" / "Plugins" / "Holvane.ini"
                              : fs::absolute(Utf8Path(options.iniFile));
    std::string contents;
    if (!ReadFile(file, isDefault, &contents, errors)) {
        return 2;
    }
    if (const std::string why = WhyNotText(contents); !why.empty()) {
        errors.Say("cannot check " + Utf8Text(file) + ": " + why);
        return 2;
    }
    if (const std::string missing = MissingPlugin(options.pluginPath); !missing.empty()) {
        errors.Say(missing);
        return 2;
    }

    // A caller's own scratch folder is the caller's to remove.
    const bool ownScratch = options.scratchFolder.empty();
    fs::path scratch = ownScratch ? fs::path() : Utf8Path(options.scratchFolder);
    if (const std::string problem = ownScratch ? MakeScratchFolder("holvane-check", &scratch) : "";
        !problem.empty()) {
        errors.Say(problem);
        return 2;
    }
    PluginRun run;
    std::string why;
    std::vector<Entry> entries;
    const bool ran = RunPlugin(options.pluginPath, contents, scratch, &run, &why);
    if (ran) {
        const FileModel model = ModelOf(contents);
        for (std::size_t i = 0; i < std::size(kKeys); ++i) {
            entries.push_back(Evaluate(i, run, model));
        }
    }
    if (const std::string problem = ownScratch ? RemoveScratchFolder(scratch, errors.command) : "";
        !problem.empty()) {
        errors.Say(problem);
    }
    if (!ran) {
        errors.Say(why);
        return 2;
    }

    Report report;
    report.file = Utf8Text(file);
    report.plugin = options.pluginShown.empty() ? options.pluginPath : options.pluginShown;
    report.pluginNote = options.pluginNote;
    report.notes = NotesAbout(file);
    report.entries = std::move(entries);
    if (options.json) {
        PrintJson(out, report);
    } else {
        PrintText(out, report, options.width);
    }
    std::fflush(out);
    return NotAsWritten(report) == 0 ? 0 : 1;
}

}  // namespace

int CheckSettings(const CheckOptions& options, std::FILE* out, std::FILE* err) {
    try {
        return Check(options, out, err);
    } catch (const std::exception& exception) {
        Errors{out, err, options.json, options.program}.Say(exception.what());
        return 2;
    }
}

}  // namespace check
