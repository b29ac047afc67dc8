// WriteMendedFile on Linux: descriptors throughout, each write flushed with fsync, and the folder
// flushed after each new name in it.
#include "sim/files/MendedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sim/files/FreshName.h"
#include "sim/files/Utf8Path.h"

namespace sim::files {

namespace fs = std::filesystem;

namespace {

// The text of errno as it stands at the call, so it must be taken before a close or unlink can
// overwrite it.
std::string Errno() {
    return std::strerror(errno);
}

// write may take fewer bytes than it is offered: of 10 bytes it may take 4, and the next round
// offers the other 6. A call broken off by a signal is made again; no bytes at all count as
// written.
bool WriteAll(int file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(file, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The bytes of the file open as file, from its start.
bool ReadAll(int file, std::string* bytes) {
    bytes->clear();
    char buffer[65536];
    for (off_t at = 0;;) {
        // pread takes its own offset and leaves the descriptor's position alone, so the same
        // descriptor can be read from its start again later.
        const ssize_t got = pread(file, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        bytes->append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
}

// fsync on a file does not by itself put its name on the disk; the folder needs its own. A failure
// here is not reported, so no caller may count on it.
void SyncFolder(const fs::path& folder) {
    const int handle = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle >= 0) {
        fsync(handle);
        close(handle);
    }
}

// A new file of bytes at path, its mode mode, flushed; false, with why, when it cannot be made.
bool WriteNew(const fs::path& path, std::string_view bytes, mode_t mode, const struct stat& like,
              std::string* why) {
    // O_EXCL fails with EEXIST when the name is taken, even by a dangling link, so nothing is ever
    // overwritten. The callers compare why with that error's text to know that another name is
    // worth a try.
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (file < 0) {
        *why = Errno();
        return false;
    }
    // The umask cuts the mode given to open: 0664 under umask 022 would come out as 0644. fchmod
    // sets it whole.
    bool wrote = fchmod(file, mode) == 0;
    if (wrote && geteuid() == 0) {
        wrote = fchown(file, like.st_uid, like.st_gid) == 0;  // root mending a person's file
    }
    wrote = wrote && WriteAll(file, bytes) && fsync(file) == 0;
    if (!wrote) {
        *why = Errno();
    }
    // close can still report a failed write. It counts only if all went well so far, so that the
    // first reason is kept.
    if (close(file) != 0 && wrote) {
        *why = Errno();
        wrote = false;
    }
    // A half-written file goes again, so false leaves nothing of this call's at path.
    if (!wrote) {
        unlink(path.c_str());
    }
    return wrote;
}

}  // namespace

MendedFile WriteMendedFile(const fs::path& path, std::string_view old, std::string_view bytes,
                           const std::string& stamp) {
    MendedFile result;
    struct stat link {};
    // lstat looks at the entry itself, where stat would follow a link and hide that there is one.
    if (lstat(path.c_str(), &link) != 0) {
        result.why = "it cannot be found any more (" + Errno() + ")";
        return result;
    }
    result.file = path;
    if (S_ISLNK(link.st_mode)) {
        std::error_code error;
        // The whole chain of links is resolved, so that the copy and the new file lie beside the
        // target and the rename replaces the target, not the link.
        result.file = fs::canonical(path, error);
        if (error) {
            result.why = "it is a symbolic link that leads to no file (" + error.message() + ")";
            return result;
        }
        result.throughLink = true;
    }
    // Opened for writing even though a rename would need no such right: a file the user may not
    // write is refused before anything is created.
    const int file = open(result.file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    if (file < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        result.why = errno == EROFS ? "it is on a file system that is mounted read-only"
                                    : "you may not write it (" + Errno() + ")";
        return result;
    }
    if (file < 0 || fstat(file, &status) != 0) {
        result.why = "it cannot be opened (" + Errno() + ")";
        if (file >= 0) {
            close(file);
        }
        return result;
    }
    result.names = static_cast<std::uint32_t>(status.st_nlink);
    std::string now;
    // The kind is checked before ReadAll, which might never end on a device. Mode 0444 has none of
    // the three write bits and is refused, shown as 444; 0644 passes.
    if (!S_ISREG(status.st_mode)) {
        result.why = "it is not a regular file";
    } else if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        // Marked read-only by its owner: kept so, whoever runs the check.
        result.why = "it is read-only (its permissions, " +
                     std::to_string((status.st_mode >> 6) & 7) +
                     std::to_string((status.st_mode >> 3) & 7) +
                     std::to_string(status.st_mode & 7) + ", let no one write it)";
    } else if (!ReadAll(file, &now)) {
        result.why = "it cannot be read again (" + Errno() + ")";
    } else if (now != old) {
        // The new bytes were made from old, so putting them over anything else would lose another
        // program's change.
        result.why = "it changed while the check ran";
    }
    if (!result.why.empty()) {
        close(file);
        return result;
    }
    const fs::path folder = result.file.parent_path();
    std::string why;
    // An empty result.copy means no copy yet. Only a taken name leads to the next attempt; any
    // other error would meet every name alike and ends the loop.
    for (int attempt = 0; attempt < kCopyAttempts && result.copy.empty(); ++attempt) {
        const fs::path copy = CopyName(result.file, stamp, attempt);
        if (WriteNew(copy, old, status.st_mode & 0777, status, &why)) {
            result.copy = copy;
        } else if (why != std::strerror(EEXIST)) {
            break;
        }
    }
    if (result.copy.empty()) {
        result.why = "no new file can be made beside it for the copy of its bytes (" + why + ")";
        close(file);
        return result;
    }
    // The copy's name reaches the disk before the file itself is touched.
    SyncFolder(folder);
    // For failures before any new byte is in the file. Once writing in place has begun the copy
    // must stay, as it may be the only whole set of old bytes.
    const auto undo = [&](const std::string& reason) {
        unlink(result.copy.c_str());
        SyncFolder(folder);
        result.copy.clear();
        result.why = reason;
    };
    // A rename would give the new bytes to this name alone and leave the other names on the old
    // file.
    if (result.names > 1) {
        // One file under several names: written through its own descriptor, so that every name
        // sees the new bytes. Room first, so that a full disk stops it before the first byte.
        const off_t size = static_cast<off_t>(bytes.size());
        if (size > status.st_size && posix_fallocate(file, 0, size) != 0) {
            undo("there is no room for it on the disk");
        } else if (!ReadAll(file, &now) || now != old) {
            undo("it changed while the check ran");
        } else if (pwrite(file, bytes.data(), bytes.size(), 0) != size ||
                   ftruncate(file, size) != 0 || fsync(file) != 0) {
            // Taken before the restoring calls can change errno. There is no undo on this path:
            // result.copy stays set while written stays false.
            const std::string failure = Errno();
            // The old bytes back, as far as the disk lets; the copy holds them either way.
            const bool restored =
                pwrite(file, old.data(), old.size(), 0) == static_cast<ssize_t>(old.size()) &&
                ftruncate(file, static_cast<off_t>(old.size())) == 0;
            fsync(file);
            close(file);
            result.why =
                "writing it failed (" + failure + ")" +
                (restored ? "; its old bytes were put back" : "; its old bytes are in the copy");
            return result;
        }
        close(file);
        // Each refusal above went through undo, which sets why; an empty why means that the write,
        // the cut to size and the flush all succeeded.
        if (!result.why.empty()) {
            return result;
        }
        result.written = true;
        return result;
    }
    close(file);
    for (int attempt = 0; attempt < fresh::kAttempts; ++attempt) {
        const fs::path fresh = fresh::FreshName(result.file, attempt);
        // The rename puts a different file under the name, so the new one is given the old one's
        // mode and, under root, its owner.
        if (!WriteNew(fresh, bytes, status.st_mode & 0777, status, &why)) {
            if (why == std::strerror(EEXIST)) {
                continue;
            }
            undo("its folder takes no new file (" + why + ")");
            return result;
        }
        // The last look before it is replaced: a change in the microseconds after it is not seen.
        std::string last;
        // Opened by name once more: a descriptor from before would still show the old bytes if
        // another program had renamed its own file over this name.
        const int again = open(result.file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        const bool same = again >= 0 && ReadAll(again, &last) && last == old;
        if (again >= 0) {
            close(again);
        }
        if (!same) {
            unlink(fresh.c_str());
            undo("it changed while the check ran");
            return result;
        }
        // On failure both the new file and the copy are removed, and the name still leads to the
        // old bytes.
        if (rename(fresh.c_str(), result.file.c_str()) != 0) {
            const std::string failure = Errno();
            unlink(fresh.c_str());
            undo("it cannot be replaced (" + failure + ")");
            return result;
        }
        SyncFolder(folder);
        result.written = true;
        return result;
    }
    // Reached only when every attempt found its name taken.
    undo("its folder has no free name for the new file");
    return result;
}

}  // namespace sim::files
