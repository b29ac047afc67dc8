#!/usr/bin/env python3
"""scripts/release.sh as a maintainer meets it, with scripts/build.sh, on a small stand-in project
of its own (a git repository whose `release` preset "builds" two archives in a moment), so that
every way the script ends is shown without building the real release:

- a release prints SHA256SUMS, and only that, on standard output, the same as dist/SHA256SUMS and
  the archives' checksums; it warns of uncommitted changes when there are some, and only then;
- a build that fails ends the release with its error: no SHA256SUMS of last release's archives;
- a SOURCE_DATE_EPOCH that is no number, an argument, or a checkout in a folder CMake and ninja
  cannot build in is refused with exit 2 before anything is built, and the message names what is
  wrong; a folder name a shell would read as a command (`&`, `$(...)`, quotes) builds as any other.

    release_script_test.py SOURCE WORK_FOLDER
"""
import hashlib
import os
import shutil
import subprocess
import sys
import unittest
from pathlib import Path

SOURCE = None
WORK = None

# The stand-in: CMakePresets.json's `release` preset configures it, `mod-archive` writes the
# archives that packaging/archives.txt names into dist/, or fails when the file 'broken' exists.
# scripts/setup.sh installs nothing; it leaves a mark that it ran.
STAND_IN = {
    "CMakePresets.json": """{
  "version": 6,
  "configurePresets": [
    {"name": "release", "generator": "Ninja", "binaryDir": "${sourceDir}/build/release"}
  ]
}
""",
    "CMakeLists.txt": """cmake_minimum_required(VERSION 3.25)
project(StandIn NONE)
file(CONFIGURE OUTPUT packaging/archives.txt CONTENT "Stand-In.zip\\nStand-In-symbols.zip\\n")
add_custom_target(mod-archive
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/pack.cmake VERBATIM)
""",
    "pack.cmake": """if(EXISTS ${SOURCE}/broken)
  message(FATAL_ERROR "the stand-in's build fails")
endif()
file(READ ${SOURCE}/contents.txt contents)
file(WRITE ${SOURCE}/dist/Stand-In.zip "archive: ${contents}")
file(WRITE ${SOURCE}/dist/Stand-In-symbols.zip "symbols: ${contents}")
""",
    "contents.txt": "first\n",
    ".gitignore": "build/\ndist/\n",
    "scripts/setup.sh": "#!/usr/bin/env bash\ntouch \"$(dirname \"$0\")/../setup-ran\"\n",
}

# Folder names CMake or ninja cannot build in | how release.sh names the character.
REFUSED_FOLDERS = [
    ("a#b", "'#'"),
    ("a;b", "';'"),
    ('a"b', "'\"'"),
    ("a\\b", "'\\'"),
    ("a<b", "'<'"),
    ("a>b", "'>'"),
    ("a|b", "'|'"),
    ("a\nb", "a line break"),
    ("a\rb", "a carriage return"),
    ("a${b}", "'${'"),
    ("a$ENV{b}", "'$ENV{'"),
]

# SOURCE_DATE_EPOCH values that are no number of seconds.
BAD_EPOCHS = ["yesterday", "", "1.5", "-1", "1700000000 ", "0x10", "١٢٣"]


def git(folder, *arguments):
    # Whatever the user's git configuration holds: a name, signing, hooks.
    subprocess.run(["git", "-C", str(folder), "-c", "user.name=Holvane test",
                    "-c", "user.email=test@holvane.invalid", "-c", "commit.gpgsign=false",
                    "-c", "core.hooksPath=", *arguments],
                   check=True, capture_output=True, env=environment())


def environment(**changes):
    """This process's environment without SOURCE_DATE_EPOCH and git's repository variables (a
    caller's must not count), and with the changes."""
    env = {name: value for name, value in os.environ.items()
           if name not in ("SOURCE_DATE_EPOCH", "GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE")}
    env.update(changes)
    return env


class ReleaseScript(unittest.TestCase):
    def stand_in(self, folder_name="stand-in"):
        """A fresh stand-in repository, committed, at WORK/<test>/<folder_name>."""
        folder = Path(WORK) / self.id().rsplit(".", 1)[-1] / folder_name
        shutil.rmtree(folder.parent, ignore_errors=True)
        (folder / "scripts").mkdir(parents=True)
        for script in ("release.sh", "build.sh"):
            shutil.copy(Path(SOURCE) / "scripts" / script, folder / "scripts" / script)
        for name, text in STAND_IN.items():
            (folder / name).write_text(text, encoding="utf-8")
        for script in ("release.sh", "build.sh", "setup.sh"):
            (folder / "scripts" / script).chmod(0o755)
        git(folder, "init", "-q")
        git(folder, "add", "-A")
        git(folder, "commit", "-q", "-m", "the stand-in")
        return folder

    def release(self, folder, *arguments, env=None):
        return subprocess.run([str(folder / "scripts" / "release.sh"), *arguments],
                              capture_output=True, text=True, env=env or environment(),
                              cwd=WORK)

    def assert_nothing_built(self, folder, done):
        self.assertFalse((folder / "setup-ran").exists(), "setup.sh ran")
        self.assertFalse((folder / "build").exists(), "a build folder was made")
        self.assertFalse((folder / "dist").exists(), "dist/ was made")
        self.assertEqual(done.stdout, "")

    def sums(self, folder):
        lines = []
        for name in ("Stand-In.zip", "Stand-In-symbols.zip"):
            digest = hashlib.sha256((folder / "dist" / name).read_bytes()).hexdigest()
            lines.append(f"{digest}  {name}\n")
        return "".join(lines)

    def test_a_release_prints_its_checksums_and_warns_of_uncommitted_changes(self):
        folder = self.stand_in()
        # What the checkout holds | whether release.sh warns
        for what, change, warns in [("committed", None, False),
                                    ("with a tracked file changed", "second\n", True)]:
            with self.subTest(what):
                if change is not None:
                    (folder / "contents.txt").write_text(change, encoding="utf-8")
                done = self.release(folder)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stdout, self.sums(folder), "standard output")
                self.assertEqual((folder / "dist" / "SHA256SUMS").read_text(), self.sums(folder))
                self.assertNotIn(self.sums(folder).splitlines()[0], done.stderr)
                self.assertEqual("uncommitted changes" in done.stderr, warns, done.stderr)
                self.assertIn("the release of commit ", done.stderr)

    def test_a_failed_build_ends_the_release(self):
        folder = self.stand_in()
        done = self.release(folder)
        self.assertEqual(done.returncode, 0, done.stderr)
        sums = folder / "dist" / "SHA256SUMS"
        sums.write_text("last release's\n")
        (folder / "broken").write_text("")
        done = self.release(folder)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("building the release archives failed", done.stderr)
        self.assertIn("the stand-in's build fails", done.stderr)
        self.assertEqual(done.stdout, "")
        self.assertEqual(sums.read_text(), "last release's\n")

    def test_a_source_date_epoch_that_is_no_number_is_refused(self):
        folder = self.stand_in()
        for epoch in BAD_EPOCHS:
            with self.subTest(epoch=epoch):
                done = self.release(folder, env=environment(SOURCE_DATE_EPOCH=epoch))
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(f"SOURCE_DATE_EPOCH is '{epoch}', not a number", done.stderr)
                self.assert_nothing_built(folder, done)
        done = self.release(folder, env=environment(SOURCE_DATE_EPOCH="1700000000"))
        self.assertEqual(done.returncode, 0, done.stderr)

    def test_arguments(self):
        folder = self.stand_in()
        # Arguments | exit status | a part of standard output | of standard error
        cases = [
            (["--help"], 0, "scripts/release.sh", ""),
            (["-h"], 0, "SHA256SUMS", ""),
            (["dist"], 2, "", "usage: scripts/release.sh"),
        ]
        for arguments, status, out, err in cases:
            with self.subTest(arguments=arguments):
                done = self.release(folder, *arguments)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertIn(out, done.stdout)
                self.assertIn(err, done.stderr)
                self.assertFalse((folder / "setup-ran").exists(), "setup.sh ran")
                self.assertFalse((folder / "build").exists(), "a build folder was made")

    def test_a_folder_cmake_cannot_build_in_is_refused_up_front(self):
        for name, shown in REFUSED_FOLDERS:
            with self.subTest(folder=name):
                folder = self.stand_in(f"release {name} folder")
                done = self.release(folder)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(f"the checkout's path holds {shown}, which CMake and ninja cannot",
                              done.stderr)
                self.assert_nothing_built(folder, done)

    def test_a_folder_a_shell_would_read_as_commands_builds(self):
        folder = self.stand_in("a & b $(touch ran) `touch ran` 'c' $HOME $x {y} * ? ! = é")
        done = self.release(folder)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, self.sums(folder))
        ran = [path for path in folder.parent.rglob("ran")]
        self.assertEqual(ran, [], "a shell ran a command from the folder's name")

    def test_cmake_names_the_character_it_cannot_build_in(self):
        """The project's own CMakeLists.txt, for builds without release.sh."""
        top = Path(WORK) / "cmake-folders"
        shutil.rmtree(top, ignore_errors=True)
        # The source folder's name, the build folder's | the folder named | the character
        cases = [("a#b", "build", "source", "'#'"),
                 ("a\nb", "build", "source", "a line break"),
                 ("source", "build;1", "binary", "';'"),
                 ("source", "build|1", "binary", "'|'"),
                 ("a$CACHE{b}", "build", "source", "'$CACHE{'")]
        for source_name, build_name, which, shown in cases:
            with self.subTest(source=source_name, build=build_name):
                source = top / source_name
                source.mkdir(parents=True, exist_ok=True)
                shutil.copy(Path(SOURCE) / "CMakeLists.txt", source / "CMakeLists.txt")
                done = subprocess.run(["cmake", "-S", str(source), "-B", str(source / build_name)],
                                      capture_output=True, text=True, env=environment())
                self.assertNotEqual(done.returncode, 0)
                self.assertIn(f"The {which} folder's path holds {shown}, which CMake and ninja",
                              " ".join(done.stderr.split()))


if __name__ == "__main__":
    SOURCE, WORK = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    unittest.main(argv=[sys.argv[0]], verbosity=2)
