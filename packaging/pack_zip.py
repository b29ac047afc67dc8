#!/usr/bin/env python3
"""Packs files into a zip archive that is the same, byte for byte, wherever and whenever it is
packed: the members in the order given (each folder as an entry of its own before its first
file), each with the time of the source (see source_stamp.cmake), mode 0755 for programs and
folders and 0644 for the rest, and no owner, access time or other extra field.

    pack_zip.py SOURCE_STAMP ARCHIVE SOURCE=MEMBER...

SOURCE is the path of a file to pack, MEMBER its name in the archive, with forward slashes. The
pair is split at its last '=': a path may hold one, a member's name does not.
"""
import calendar
import os
import sys
import tempfile
import time
import zipfile

# The earliest and latest times a zip entry can hold (MS-DOS dates, 1980 to 2107), in seconds
# since 1970, UTC: zip times have no time zone.
EARLIEST = calendar.timegm((1980, 1, 1, 0, 0, 0))
LATEST = calendar.timegm((2107, 12, 31, 23, 59, 58))
PROGRAMS = (".exe", ".dll")


def fail(message):
    print(f"pack_zip.py: {message}", file=sys.stderr)
    sys.exit(1)


def member_time(stamp_path):
    """The zip time of the stamp's 'time SECONDS' line, within what a zip entry holds."""
    try:
        with open(stamp_path, encoding="utf-8") as stamp:
            lines = stamp.read().splitlines()
    except OSError as error:
        fail(f"cannot read {stamp_path}: {error.strerror}")
    except UnicodeDecodeError:
        fail(f"{stamp_path} is not UTF-8 text")
    seconds = [line[len("time "):] for line in lines if line.startswith("time ")]
    if len(seconds) != 1 or not seconds[0].isascii() or not seconds[0].isdigit():
        fail(f"{stamp_path} has no line 'time SECONDS'")
    return time.gmtime(min(max(int(seconds[0]), EARLIEST), LATEST))[:6]


def entry(name, when, mode):
    info = zipfile.ZipInfo(name, when)
    info.create_system = 3  # Unix, so that the mode below counts
    info.external_attr = mode << 16
    if name.endswith("/"):
        info.external_attr |= 0x10  # the MS-DOS folder flag
    return info


def pairs(arguments):
    """(source, member) of each SOURCE=MEMBER argument."""
    found = []
    for argument in arguments:
        source, equals, member = argument.rpartition("=")
        if not equals or not source or not member:
            fail(f"'{argument}' is not SOURCE=MEMBER")
        found.append((source, member))
    members = [member for _, member in found]
    twice = sorted({member for member in members if members.count(member) > 1})
    if twice:
        fail(f"more than one file for {', '.join(twice)}")
    return found


def main(argv):
    if len(argv) < 4:
        fail("usage: pack_zip.py SOURCE_STAMP ARCHIVE SOURCE=MEMBER...")
    stamp, archive, files = argv[1], argv[2], pairs(argv[3:])
    when = member_time(stamp)
    # Written beside the archive and renamed, so that a failed pack leaves no half archive.
    out_dir = os.path.dirname(os.path.abspath(archive))
    try:
        handle, partial = tempfile.mkstemp(dir=out_dir, prefix=".pack-", suffix=".zip")
    except OSError as error:
        fail(f"cannot write into {out_dir}: {error.strerror}")
    os.close(handle)
    try:
        with zipfile.ZipFile(partial, "w") as packed:
            folders = set()
            for source, member in files:
                parts = member.split("/")
                for depth in range(1, len(parts)):
                    name = "/".join(parts[:depth]) + "/"
                    if name not in folders:
                        folders.add(name)
                        packed.writestr(entry(name, when, 0o40755), b"")
                try:
                    with open(source, "rb") as file:
                        data = file.read()
                except OSError as error:
                    fail(f"cannot read {source}: {error.strerror}")
                program = member.lower().endswith(PROGRAMS)
                info = entry(member, when, 0o100755 if program else 0o100644)
                packed.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(partial, 0o666 & ~umask)  # as any file the build writes, not mkstemp's 0600
        os.replace(partial, archive)
    except OSError as error:
        fail(f"cannot write {archive}: {error.strerror}")
    finally:
        if os.path.exists(partial):
            os.remove(partial)


if __name__ == "__main__":
    main(sys.argv)
