#!/usr/bin/env python3
"""A release rebuilt elsewhere is the same, byte for byte: scripts/release.sh, run in a copy of the
checkout in a folder whose name has blanks, parentheses, letters outside ASCII and what a shell
would run as a command, under another time zone, umask and locale, prints the SHA256SUMS of this
build's archives, and no command in the folder's name runs. On a difference it names the archive
and the member, and what differs in it. No member holds the folder it was built in. Both builds'
members have the modes players are promised; the members carry the commit's time, or
SOURCE_DATE_EPOCH's within what a zip holds.

    release_test.py --source DIR --folder WORK ARCHIVE...

ARCHIVE: this build's packed archives (the release's, by name).
"""
import argparse
import hashlib
import os
import shutil
import stat
import subprocess
import sys
import time
import zipfile

failures = []

# What a shell would run, in the copy's folder name: it must stay a name. (With '&', quotes or
# backquotes in it the release builds too, but ninja cannot read the compiler's dependency lists
# there and builds everything again at each repacking below.)
SHELL_MARK = "ran-by-a-shell"
COPY_NAME = f"Holvane (zweite Kopie) für Prüfung $(touch {SHELL_MARK}) $HOME"

# Every member of the archives and the mode unzip shows: 0755 for programs and folders, 0644 for
# the rest.
MODES = {
    "SFSE/": 0o40755,
    "SFSE/Plugins/": 0o40755,
    "SFSE/Plugins/Holvane.dll": 0o100755,
    "SFSE/Plugins/Holvane.ini": 0o100644,
    "HolvaneCheck/": 0o40755,
    "HolvaneCheck/HolvaneCheck.exe": 0o100755,
    "HolvaneCheck/HolvaneCheck.txt": 0o100644,
    "HolvaneCheck/Holvane.dll": 0o100755,
    "Holvane.dll.debug": 0o100644,
    "Holvane.dll.sha256": 0o100644,
    "build.txt": 0o100644,
}


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    failures.append(message)


def run(command, what, **options):
    """Runs a command; stops the test with its output when it fails."""
    done = subprocess.run(command, capture_output=True, text=True, **options)
    if done.returncode != 0:
        sys.exit(f"FAIL: {what} exited with {done.returncode}:\n{done.stdout}{done.stderr}")
    return done.stdout


def git(source, *arguments):
    return subprocess.run(["git", "-C", source, *arguments], capture_output=True, text=True)


def copy_checkout(source, copy):
    """The checkout as it is (uncommitted changes too) in another folder: a clone of its commit
    with the working files of the tracked paths over it, so that git tells the same commit and
    the same 'uncommitted changes'. Outside git, the files but build/ and dist/."""
    if git(source, "rev-parse", "HEAD").returncode != 0:
        shutil.copytree(source, copy, symlinks=True,
                        ignore=lambda folder, names: [n for n in names if folder == source
                                                      and n in ("build", "dist", ".git")])
        return
    run(["git", "clone", "--quiet", "--no-checkout", source, copy], "git clone")
    head = git(source, "rev-parse", "HEAD").stdout.strip()
    run(["git", "-C", copy, "checkout", "--quiet", "--detach", head], "git checkout")
    tracked = git(source, "ls-files", "-z").stdout.split("\0")
    for path in filter(None, tracked):
        mine, theirs = os.path.join(source, path), os.path.join(copy, path)
        if os.path.lexists(mine):
            os.makedirs(os.path.dirname(theirs), exist_ok=True)
            shutil.copy(mine, theirs)
        elif os.path.lexists(theirs):
            os.remove(theirs)


def other_environment():
    """Another time zone, locale and umask than this process has."""
    env = dict(os.environ)
    env["TZ"] = "XYZ-13:45" if os.environ.get("TZ") != "XYZ-13:45" else "UTC0"
    locale = os.environ.get("LC_ALL") or os.environ.get("LANG") or "POSIX"
    env["LC_ALL"] = "POSIX" if locale.lower().replace("-", "") == "c.utf8" else "C.UTF-8"
    umask = os.umask(0)
    os.umask(umask)
    return env, (0o027 if umask != 0o027 else 0o077)


def sha256(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def read_sums(path):
    sums = {}
    with open(path, encoding="utf-8") as file:
        for line in file.read().splitlines():
            digest, _, name = line.partition("  ")
            sums[name] = digest
    return sums


def pe_field(data, at):
    """The name of the PE header field at byte offset 'at', if it is one that changes by itself."""
    if data[:2] != b"MZ" or len(data) < 0x40:
        return ""
    pe = int.from_bytes(data[0x3C:0x40], "little")
    for name, start, size in (("COFF header's time stamp", pe + 8, 4),
                              ("optional header's checksum", pe + 88, 4)):
        if start <= at < start + size:
            return f" (the {name})"
    return ""


def text_near(data, at):
    """The printable text around a byte, for a message."""
    start, end = at, at
    while start > 0 and at - start < 60 and 32 <= data[start - 1] < 127:
        start -= 1
    while end < len(data) and end - at < 60 and 32 <= data[end] < 127:
        end += 1
    return data[start:end].decode("ascii") or data[at:at + 8].hex()


def explain(name, mine, theirs):
    """Says which members of two archives of one name differ, and how."""
    with zipfile.ZipFile(mine) as a, zipfile.ZipFile(theirs) as b:
        names_a, names_b = a.namelist(), b.namelist()
        if names_a != names_b:
            fail(f"{name}: the members are {names_a} here, {names_b} in the copy")
        said = False
        for member in (m for m in names_a if m in names_b):
            x, y = a.getinfo(member), b.getinfo(member)
            for field in ("date_time", "external_attr", "create_system", "compress_type",
                          "flag_bits", "extra"):
                if getattr(x, field) != getattr(y, field):
                    shown = (lambda info: f"{getattr(info, field) >> 16:o}"
                             if field == "external_attr" else repr(getattr(info, field)))
                    fail(f"{name}: {member}: {field} {shown(x)} here, {shown(y)} in the copy")
                    said = True
            data_a, data_b = a.read(member), b.read(member)
            if data_a != data_b:
                at = [i for i in range(min(len(data_a), len(data_b))) if data_a[i] != data_b[i]]
                where = (f"first at byte 0x{at[0]:x}{pe_field(data_a, at[0])}, {len(at)} bytes"
                         if at else "one is a prefix of the other")
                fail(f"{name}: {member} differs ({len(data_a)} bytes here, {len(data_b)} in the "
                     f"copy; {where})")
                # The text around the first difference that is no header field: a path or a date
                # shows there.
                inner = next((i for i in at if not pe_field(data_a, i)), None)
                if inner is not None:
                    print(f"  around byte 0x{inner:x}: {text_near(data_a, inner)!r} here, "
                          f"{text_near(data_b, inner)!r} in the copy", file=sys.stderr)
                said = True
        if not said:
            fail(f"{name}: the members are the same, the archives' own headers differ")


def check_no_paths(name, archive, folders):
    """No member holds a folder the release was built in (one long enough not to turn up by
    chance in a binary)."""
    folders = [folder for folder in folders if len(folder) >= 8]
    with zipfile.ZipFile(archive) as packed:
        for member in packed.namelist():
            data = packed.read(member)
            for folder in folders:
                for spelling in {folder.encode(), folder.encode("utf-16-le")}:
                    if spelling in data:
                        fail(f"{name} ({archive}): {member} holds the build's folder {folder}")


def check_modes(name, archive):
    """Each member's mode as players are promised it, marked as a Unix one so that it counts."""
    with zipfile.ZipFile(archive) as packed:
        for info in packed.infolist():
            if info.filename not in MODES:
                fail(f"{name} ({archive}): {info.filename} is no member this test knows a mode for")
                continue
            mode = MODES[info.filename]
            folder_flag = 0x10 if info.filename.endswith("/") else 0
            if info.create_system != 3 or info.external_attr != (mode << 16 | folder_flag):
                fail(f"{name} ({archive}): {info.filename} has mode "
                     f"{stat.filemode(info.external_attr >> 16)} (system {info.create_system}, "
                     f"attributes 0x{info.external_attr:x}), not {stat.filemode(mode)}")


def member_times(archive):
    with zipfile.ZipFile(archive) as packed:
        return {info.date_time for info in packed.infolist()}


def zip_time(seconds):
    """A time as a zip member holds it: UTC, to the even second below, from 1980 to 2107."""
    utc = time.gmtime(min(max(int(seconds), 315532800), 4354819198))
    return utc[:5] + (utc[5] // 2 * 2,)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("archives", nargs="+")
    args = parser.parse_args()
    source = os.path.realpath(args.source)
    mine = {os.path.basename(path): path for path in args.archives}

    work = os.path.realpath(args.folder)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    copy = os.path.join(work, COPY_NAME)
    copy_checkout(source, copy)

    env, umask = other_environment()
    print(f"building the release in {copy} (TZ={env['TZ']}, LC_ALL={env['LC_ALL']}, "
          f"umask {umask:03o})...", flush=True)
    previous = os.umask(umask)
    try:
        output = run([os.path.join(copy, "scripts", "release.sh")], "scripts/release.sh in the copy",
                     env=env, cwd=work)
    finally:
        os.umask(previous)
    print(output, end="")
    ran = [os.path.join(folder, SHELL_MARK) for folder, _, names in os.walk(work)
           if SHELL_MARK in names]
    if ran:
        fail(f"a shell ran a command from the folder's name: {ran}")

    dist = os.path.join(copy, "dist")
    run(["sha256sum", "--strict", "-c", "SHA256SUMS"], "sha256sum -c SHA256SUMS in the copy's dist/",
        cwd=dist)
    with open(os.path.join(dist, "SHA256SUMS"), encoding="utf-8") as file:
        if output != file.read():
            fail(f"scripts/release.sh printed {output!r} on standard output, not its SHA256SUMS")
    theirs = read_sums(os.path.join(dist, "SHA256SUMS"))
    if sorted(theirs) != sorted(mine):
        fail(f"SHA256SUMS lists {sorted(theirs)}, not the archives {sorted(mine)}")
    for name in sorted(mine):
        if name in theirs and sha256(mine[name]) != theirs[name]:
            fail(f"{name} differs between this build ({mine[name]}) and the copy's")
            explain(name, mine[name], os.path.join(dist, name))
    for name, path in sorted(mine.items()):
        check_no_paths(name, path, [source])
        check_no_paths(name, os.path.join(dist, name), [copy])
        check_modes(name, path)
        check_modes(name, os.path.join(dist, name))
        # As any file the build writes under the copy's umask.
        found = stat.S_IMODE(os.stat(os.path.join(dist, name)).st_mode)
        if found != 0o666 & ~umask:
            fail(f"the copy's dist/{name} has mode {found:03o}, not {0o666 & ~umask:03o} under "
                 f"umask {umask:03o}")

    # The time every member carries: SOURCE_DATE_EPOCH's, else the commit's, in UTC and within
    # what a zip holds. Set anew, the copy's archives are packed again with it (nothing is rebuilt).
    commit_time = git(copy, "log", "-1", "--format=%ct", "HEAD").stdout.strip() or "315532800"
    times = [  # SOURCE_DATE_EPOCH for packing again (None: as built above) | the members' time
        (None, zip_time(os.environ.get("SOURCE_DATE_EPOCH", commit_time))),
        ("1700000001", (2023, 11, 14, 22, 13, 20)),
        ("0", (1980, 1, 1, 0, 0, 0)),
        ("99999999999999999999", (2107, 12, 31, 23, 59, 58)),
    ]
    for epoch, expected in times:
        what = "as built" if epoch is None else f"SOURCE_DATE_EPOCH={epoch}"
        if epoch is not None:
            env["SOURCE_DATE_EPOCH"] = epoch
            run(["cmake", "--build", os.path.join(copy, "build", "release"), "--target",
                 "mod-archive"], f"packing again with {what}", env=env)
        for name in sorted(mine):
            found = member_times(os.path.join(dist, name))
            if found != {expected}:
                fail(f"{what}: the members of {name} carry {sorted(found)}, not {expected}")

    if failures:
        sys.exit(1)
    print("the release rebuilt in another folder, time zone, umask and locale is the same")


if __name__ == "__main__":
    main()
