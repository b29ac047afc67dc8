// RemoveTree on either target: the path checked and made absolute, and the errors of a removal;
// each target removes in its own half (RemoveTree_linux.cpp, RemoveTree_windows.cpp).
#include "sim/files/RemoveTree.h"

#include <string>

#include "sim/files/FullPath.h"
#include "sim/files/Removal.h"

namespace sim::files {

namespace fs = std::filesystem;

namespace {

class RemovalCategory : public std::error_category {
  public:
    const char* name() const noexcept override { return "remove-tree"; }
    std::string message(int code) const override {
        if (code == kReplaced) {
            return "a folder was put in the place of one being removed; it is left as it is";
        }
        if (code == kOtherFileSystem) {
            return "a folder on another file system (a mount point) is left as it is, with what it "
                   "holds";
        }
        return "a link that the Windows calls can remove only by removing what it points to (a "
               "Unix symbolic link seen through Wine) is left in place, with the folders that "
               "hold it";
    }
    static constexpr int kLinkLeft = 1;
    static constexpr int kReplaced = 2;
    static constexpr int kOtherFileSystem = 3;
};

const RemovalCategory& Category() {
    static const RemovalCategory category;
    return category;
}

}  // namespace

namespace removal {

std::error_code ReplacedError() {
    return {RemovalCategory::kReplaced, Category()};
}

std::error_code OtherFileSystemError() {
    return {RemovalCategory::kOtherFileSystem, Category()};
}

}  // namespace removal

std::error_code LinkLeftError() {
    return {RemovalCategory::kLinkLeft, Category()};
}

bool RemoveTree(const fs::path& folder, std::error_code& error) {
    removal::Removal removal;
    if (folder.empty()) {
        error = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    // Without a trailing separator or dot: "link/" names what the link points to.
    fs::path path = FullPath(folder);
    if (!path.has_filename()) {
        path = path.parent_path();
    }
    removal::RemoveTop(path, removal);
    error = removal.first;
    return !error;
}

}  // namespace sim::files
