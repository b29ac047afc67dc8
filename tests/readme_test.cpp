// The documents held to the plugin. The players' page on the log shows a line of it: the banner as
// the plugin writes it, with the same level, source file, function and message; not its line
// number, which moves with any edit above the call and means nothing to a player. And every text
// file of the project, the README and the pages under docs/ among them, names the game runtime and
// the script extender version of SFSEPlugin/PluginInfo.h, so that a game update, which changes
// them there, shows each place left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "SFSEPlugin/PluginInfo.h"
#include "tests/support/Session.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kLogPage = HOLVANE_SOURCE_DIR "/docs/players/log.md";

TEST(Readme, ExampleLogLineIsTheBannerAsThePluginWritesIt) {
    std::string example;
    for (const std::string& line : test::SplitLines(test::ReadFile(kLogPage))) {
        if (line.starts_with("[") && line.find("] [SFSEPlugin_Load] ") != std::string::npos) {
            example = line;
        }
    }
    const auto shown = test::ParseLogLine(example);
    ASSERT_TRUE(shown) << "no example log line of SFSEPlugin_Load in " << kLogPage;

    test::Session session;
    ASSERT_TRUE(session.Load());
    const test::Lines lines = session.LogLines();
    ASSERT_FALSE(lines.empty());
    const auto written = test::ParseLogLine(lines.front());
    ASSERT_TRUE(written) << lines.front();

    EXPECT_EQ(shown->level, written->level) << lines.front();
    EXPECT_EQ(shown->file, written->file) << lines.front();
    EXPECT_EQ(shown->function, written->function) << lines.front();
    EXPECT_EQ(shown->message, written->message) << lines.front();
}

// ---- The runtime and the script extender version, named everywhere alike ------------------

const std::string kVersion = sim::VersionText(sfse::PackVersion(
    HOLVANE_VERSION_MAJOR, HOLVANE_VERSION_MINOR, HOLVANE_VERSION_BUILD, HOLVANE_VERSION_SUB));
const std::string kRuntime = sim::VersionText(sim::kGameRuntime);
const std::string kExtender = sim::VersionText(sim::kExtenderVersion);
constexpr const char* kDefinition = "SFSEPlugin/PluginInfo.h";

struct Release {
    std::string version, runtime, extender;
    unsigned line;
};

// The README's release table: one row per release, its game runtime and script extender.
std::vector<Release> ReleaseTable(const test::Lines& readme) {
    static const std::regex row(R"(^\| *([^ |]+) *\| *([^ |]+) *\| *([^ |]+) *\|$)");
    std::vector<Release> releases;
    bool inTable = false;
    for (std::size_t i = 0; i < readme.size(); ++i) {
        std::smatch match;
        if (readme[i] == "| Holvane | game runtime | SFSE |") {
            inTable = true;
        } else if (inTable && readme[i].starts_with("|---")) {
            continue;
        } else if (inTable && std::regex_match(readme[i], match, row)) {
            releases.push_back({match[1], match[2], match[3], static_cast<unsigned>(i + 1)});
        } else {
            inTable = false;
        }
    }
    return releases;
}

// The versions a line names: each run of digits and dots of three or four numbers, as its first
// three (a product version such as "2.5.0.0" names 2.5.0).
std::vector<std::string> VersionsIn(const std::string& line) {
    // By hand, not by std::regex, whose matching recurses once a character: the fuzz seeds hold
    // lines of thousands of digits.
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::vector<std::string> versions;
    std::size_t i = 0;
    while (i < line.size()) {
        const bool starts =
            isDigit(line[i]) &&
            (i == 0 || (std::isalnum(static_cast<unsigned char>(line[i - 1])) == 0 &&
                        line[i - 1] != '.' && line[i - 1] != '_'));
        if (!starts) {
            ++i;
            continue;
        }
        std::vector<std::string> parts(1);
        for (; i < line.size() && (isDigit(line[i]) || line[i] == '.'); ++i) {
            if (line[i] == '.') {
                parts.emplace_back();
            } else {
                parts.back() += line[i];
            }
        }
        while (parts.size() > 1 && parts.back().empty()) {
            parts.pop_back();  // a dot that ends a sentence
        }
        if ((parts.size() == 3 || parts.size() == 4) &&
            std::none_of(parts.begin(), parts.end(), [](const auto& p) { return p.empty(); })) {
            versions.push_back(parts[0] + "." + parts[1] + "." + parts[2]);
        }
    }
    return versions;
}

struct TextFile {
    fs::path path;
    std::string text;
};

// The project's text files, each read once: everything below the source folder but the build and
// release folders, hidden folders and files that are no text.
std::vector<TextFile> TextFiles(const fs::path& root) {
    std::vector<TextFile> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() &&
            (name.starts_with(".") ||
             (it.depth() == 0 && (name == "dist" || name.starts_with("build"))))) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || it->file_size() > (1 << 20)) {
            continue;
        }
        std::string text = test::ReadFile(it->path());
        if (text.find('\0') == std::string::npos) {
            files.push_back({it->path(), std::move(text)});
        }
    }
    std::sort(files.begin(), files.end(),
              [](const TextFile& a, const TextFile& b) { return a.path < b.path; });
    return files;
}

// The text of path: the copy in files, or, for a file that is not one of them, read.
std::string TextOf(const std::vector<TextFile>& files, const fs::path& path) {
    const auto found = std::find_if(files.begin(), files.end(),
                                    [&](const TextFile& file) { return file.path == path; });
    return found != files.end() ? found->text : test::ReadFile(path);
}

// Every place that names a game runtime or a script extender version of the release table names
// the plugin's; only the table's rows of other releases and the CHANGELOG's sections of other
// releases, which are history, name others.
TEST(Readme, EveryPlaceNamesTheRuntimeAndScriptExtenderOfPluginInfo) {
    const fs::path root = HOLVANE_SOURCE_DIR;
    const std::vector<TextFile> files = TextFiles(root);
    const test::Lines readme = test::SplitLines(TextOf(files, root / "README.md"));
    const std::vector<Release> releases = ReleaseTable(readme);
    ASSERT_FALSE(releases.empty()) << "README.md has no release table "
                                   << "(| Holvane | game runtime | SFSE |)";
    std::vector<std::string> problems;
    const std::string built = "the plugin is built for runtime " + kRuntime + " and SFSE " +
                              kExtender + " (" + kDefinition + ")";

    std::set<std::string> runtimes = {kRuntime};
    std::set<std::string> extenders = {kExtender};
    std::set<unsigned> history;  // README lines of other releases' rows
    bool current = false;
    for (const Release& release : releases) {
        runtimes.insert(release.runtime);
        extenders.insert(release.extender);
        if (release.version != kVersion) {
            history.insert(release.line);
            continue;
        }
        current = true;
        if (release.runtime != kRuntime || release.extender != kExtender) {
            problems.push_back("README.md:" + std::to_string(release.line) +
                               ": the release table's row of " + kVersion + " names runtime " +
                               release.runtime + " and SFSE " + release.extender + "; " + built);
        }
    }
    if (!current) {
        problems.push_back("README.md: the release table has no row of Holvane " + kVersion +
                           " (runtime " + kRuntime + ", SFSE " + kExtender + ")");
    }

    // The CHANGELOG's section of this release names both.
    const test::Lines changelog = test::SplitLines(TextOf(files, root / "CHANGELOG.md"));
    std::set<unsigned> otherSections;  // CHANGELOG lines of other releases
    enum { kIntroduction, kThisRelease, kOtherRelease } part = kIntroduction;
    bool sectionFound = false;
    std::string section;
    for (std::size_t i = 0; i < changelog.size(); ++i) {
        if (changelog[i].starts_with("## ")) {
            part = changelog[i] == "## " + kVersion ? kThisRelease : kOtherRelease;
            sectionFound = sectionFound || part == kThisRelease;
        }
        if (part == kOtherRelease) {
            otherSections.insert(static_cast<unsigned>(i + 1));
        } else if (part == kThisRelease) {
            section += changelog[i] + "\n";
        }
    }
    if (!sectionFound) {
        problems.push_back("CHANGELOG.md: no section \"## " + kVersion + "\"");
    } else if (section.find("runtime " + kRuntime) == std::string::npos ||
               section.find("SFSE " + kExtender) == std::string::npos) {
        problems.push_back("CHANGELOG.md: the section of " + kVersion + " does not say \"runtime " +
                           kRuntime + "\" and \"SFSE " + kExtender + "\"; " + built);
    }

    for (const TextFile& file : files) {
        const std::string name = file.path.lexically_relative(root).generic_string();
        const test::Lines lines = test::SplitLines(file.text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto number = static_cast<unsigned>(i + 1);
            if ((name == "README.md" && history.count(number) != 0) ||
                (name == "CHANGELOG.md" && otherSections.count(number) != 0)) {
                continue;
            }
            for (const std::string& version : VersionsIn(lines[i])) {
                if (version != kRuntime && runtimes.count(version) != 0) {
                    problems.push_back(name + ":" + std::to_string(number) + ": names runtime " +
                                       version + "; " + built);
                } else if (version != kExtender && extenders.count(version) != 0) {
                    problems.push_back(name + ":" + std::to_string(number) + ": names SFSE " +
                                       version + "; " + built);
                }
            }
        }
    }
    std::string report;
    for (const std::string& problem : problems) {
        report += "\n  " + problem;
    }
    EXPECT_TRUE(problems.empty()) << "places left behind:" << report;
}

}  // namespace
