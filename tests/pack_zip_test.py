#!/usr/bin/env python3
"""packaging/pack_zip.py packs what unzip and the mod managers show as docs/maintainers/releases.md
says: the members in the order given, folders first, mode 0755 for programs and folders and 0644
for the rest, the stamp's time in UTC within what a zip holds, no extra fields, and the archive file
itself readable as any file the build writes. The same files give the same bytes, whatever their
own modes and times; a failed pack says why and leaves no archive behind.

    pack_zip_test.py PACK_ZIP WORK_FOLDER
"""
import os
import shutil
import stat
import subprocess
import sys
import unittest
import zipfile
from pathlib import Path

PACK_ZIP = None
WORK = None

# Member name | the mode unzip shows: programs by their ending in any case, folders as entries of
# their own.
MEMBERS = [
    ("HolvaneCheck.exe", 0o100755),
    ("SFSE/", 0o40755),
    ("SFSE/Plugins/", 0o40755),
    ("SFSE/Plugins/Holvane.dll", 0o100755),
    ("SFSE/Plugins/Holvane.ini", 0o100644),
    ("SFSE/Plugins/UPPER.DLL", 0o100755),
    ("Holvane.dll.debug", 0o100644),
    ("Holvane.dll.sha256", 0o100644),
]

# The stamp's seconds | the members' time: UTC, even seconds, clamped to 1980-01-01 and
# 2107-12-31 23:59:58, the range of a zip entry.
TIMES = [
    ("0", (1980, 1, 1, 0, 0, 0)),
    ("315532799", (1980, 1, 1, 0, 0, 0)),
    ("315532800", (1980, 1, 1, 0, 0, 0)),
    ("1700000001", (2023, 11, 14, 22, 13, 20)),
    ("4354819199", (2107, 12, 31, 23, 59, 58)),
    ("100000000000000000000", (2107, 12, 31, 23, 59, 58)),
]


def pack(folder, stamp_text, pairs, umask=0o022, env=None, cwd=None):
    """Runs pack_zip.py under the given umask; the stamp file holds stamp_text (None: there is
    none)."""
    stamp = folder / "source.txt"
    if stamp_text is None:
        stamp.unlink(missing_ok=True)
    else:
        stamp.write_bytes(stamp_text if isinstance(stamp_text, bytes) else stamp_text.encode())
    archive = folder / "out" / "packed.zip"
    archive.parent.mkdir(exist_ok=True)
    done = subprocess.run([sys.executable, PACK_ZIP, str(stamp), str(archive), *pairs],
                          capture_output=True, text=True, env=env, cwd=cwd,
                          preexec_fn=lambda: os.umask(umask))
    return done, archive


class PackZip(unittest.TestCase):
    def setUp(self):
        self.folder = Path(WORK) / self.id().rsplit(".", 1)[-1]
        shutil.rmtree(self.folder, ignore_errors=True)
        self.folder.mkdir(parents=True)
        # A folder name with '=' in it: a pair is split at its last '='.
        self.files = self.folder / "files=1"
        self.files.mkdir()

    def source(self, name, data):
        path = self.files / name
        path.write_bytes(data)
        return path

    def pairs_for_members(self):
        pairs = []
        for number, (member, _) in enumerate(MEMBERS):
            if not member.endswith("/"):
                source = self.source(f"file{number}", f"bytes of {member}\n".encode())
                pairs.append(f"{source}={member}")
        return pairs

    def test_members_modes_order_and_bytes(self):
        done, archive = pack(self.folder, "commit abc\ntime 1700000000\n", self.pairs_for_members())
        self.assertEqual(done.returncode, 0, done.stderr)
        with zipfile.ZipFile(archive) as packed:
            infos = packed.infolist()
            self.assertEqual([info.filename for info in infos], [m for m, _ in MEMBERS])
            for info, (member, mode) in zip(infos, MEMBERS):
                with self.subTest(member=member):
                    self.assertEqual(info.create_system, 3, "not marked as Unix: no mode counts")
                    shown = stat.filemode(info.external_attr >> 16)
                    self.assertEqual(info.external_attr >> 16, mode,
                                     f"unzip shows {shown}, not {stat.filemode(mode)}")
                    self.assertEqual(info.external_attr & 0x10, 0x10 if member.endswith("/") else 0,
                                     "the MS-DOS folder flag")
                    self.assertEqual(info.extra, b"", "an extra field (owner, access time...)")
                    if not member.endswith("/"):
                        self.assertEqual(info.compress_type, zipfile.ZIP_DEFLATED)
                        self.assertEqual(packed.read(info), f"bytes of {member}\n".encode())
                    else:
                        self.assertEqual(info.file_size, 0)

    def test_member_times_are_the_stamps_in_utc_within_what_a_zip_holds(self):
        source = self.source("a.txt", b"a")
        # A far time zone: a zip time has none, the stamp's is UTC.
        env = dict(os.environ, TZ="XYZ-13:45")
        for seconds, expected in TIMES:
            with self.subTest(seconds=seconds):
                done, archive = pack(self.folder, f"commit abc\ntime {seconds}\n",
                                     [f"{source}=d/a.txt"], env=env)
                self.assertEqual(done.returncode, 0, done.stderr)
                with zipfile.ZipFile(archive) as packed:
                    self.assertEqual({info.date_time for info in packed.infolist()}, {expected})

    def test_the_archive_is_readable_as_any_file_the_build_writes(self):
        source = self.source("a.txt", b"a")
        for umask in (0o022, 0o027, 0o077):
            with self.subTest(umask=f"{umask:03o}"):
                done, archive = pack(self.folder, "time 0\n", [f"{source}=a.txt"], umask=umask)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(stat.S_IMODE(archive.stat().st_mode), 0o666 & ~umask)

    def test_the_same_files_give_the_same_bytes_whatever_their_modes_and_times(self):
        pairs = self.pairs_for_members()
        first, archive = pack(self.folder, "time 1700000000\n", pairs)
        self.assertEqual(first.returncode, 0, first.stderr)
        before = archive.read_bytes()
        for number, path in enumerate(sorted(self.files.iterdir())):
            path.chmod(0o600 if number % 2 else 0o755)
            os.utime(path, (1000000000 + number, 1000000000 + number))
        again, archive = pack(self.folder, "time 1700000000\n", pairs, umask=0o077)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual(archive.read_bytes(), before)

    def test_a_failed_pack_says_why_and_leaves_the_earlier_archive(self):
        good = self.source("good.txt", b"good")
        missing = self.files / "missing.txt"
        # What is wrong | the stamp | the pairs | a part of the message
        cases = [
            ("a missing file", "time 0\n", [f"{good}=a.txt", f"{missing}=b.txt"],
             f"cannot read {missing}"),
            ("no '='", "time 0\n", ["good.txt"], "is not SOURCE=MEMBER"),
            ("no member name", "time 0\n", [f"{good}="], "is not SOURCE=MEMBER"),
            ("one member twice", "time 0\n", [f"{good}=a.txt", f"{good}=a.txt"],
             "more than one file for a.txt"),
            ("no time", "commit abc\n", [f"{good}=a.txt"], "has no line 'time SECONDS'"),
            ("a time that is no number", "time yesterday\n", [f"{good}=a.txt"],
             "has no line 'time SECONDS'"),
            ("two times", "time 1\ntime 2\n", [f"{good}=a.txt"], "has no line 'time SECONDS'"),
            ("no stamp", None, [f"{good}=a.txt"], f"cannot read {self.folder / 'source.txt'}"),
            ("a stamp that is no UTF-8", b"time 1\n\xff\n", [f"{good}=a.txt"], "is not UTF-8 text"),
        ]
        earlier = b"the archive packed before"
        for what, stamp, pairs, message in cases:
            with self.subTest(what):
                archive = self.folder / "out" / "packed.zip"
                archive.parent.mkdir(exist_ok=True)
                archive.write_bytes(earlier)
                done, archive = pack(self.folder, stamp, pairs, cwd=self.files)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn(message, done.stderr)
                self.assertNotIn("Traceback", done.stderr)
                self.assertEqual(archive.read_bytes(), earlier)
                self.assertEqual(sorted(p.name for p in archive.parent.iterdir()), ["packed.zip"],
                                 "a half-written archive was left")
        with self.subTest("no folder for the archive"):
            stamp = self.folder / "source.txt"
            stamp.write_text("time 0\n")
            nowhere = self.folder / "no-such-folder" / "packed.zip"
            done = subprocess.run([sys.executable, PACK_ZIP, str(stamp), str(nowhere),
                                   f"{good}=a.txt"], capture_output=True, text=True)
            self.assertEqual(done.returncode, 1, done.stderr)
            self.assertIn(f"cannot write into {nowhere.parent}", done.stderr)
            self.assertNotIn("Traceback", done.stderr)


if __name__ == "__main__":
    PACK_ZIP, WORK = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
