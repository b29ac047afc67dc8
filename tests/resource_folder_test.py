#!/usr/bin/env python3
"""A Windows resource script builds, with the project's toolchain and resource rule (cmake/, copied
there as a checkout would hold it), in folders whose names a shell would read as commands or
split: the header it includes (from an include folder and the folder beside it), a define given
by CMake and a file beside the script all reach the compiled resource, and no command in a
folder's name runs. In a folder ninja can read the
dependency list of, a change to the header builds the resource again, and nothing else does.

    resource_folder_test.py SOURCE WORK_FOLDER
"""
import os
import shutil
import subprocess
import sys
import unittest
from pathlib import Path

SOURCE = None
WORK = None
SHELL_MARK = "ran-by-a-shell"

# Folder names: each holds what a shell would act on.
FOLDERS = [
    "a & b",
    f"$(touch {SHELL_MARK})",
    f"`touch {SHELL_MARK}`",
    "it's 'quoted'",
    "$HOME $PATH $$ {x}",
    "* ? ^ ! ~ = % [x] {y} (z) @ + , :",
    "tab\there and é",
]

PROJECT = """cmake_minimum_required(VERSION 3.25)
project(ResourceFolder LANGUAGES RC)
include(${HOLVANE_SOURCE}/cmake/windres.cmake)
add_library(probe OBJECT probe.rc)
target_include_directories(probe PRIVATE include)
target_compile_definitions(probe PRIVATE "PROBE_DEFINE=\\"text of a define\\"")
"""
SCRIPT = """#include "probe.h"
#include "beside.h"
STRINGTABLE
BEGIN
    1, PROBE_HEADER
    2, PROBE_DEFINE
    3, PROBE_BESIDE
END
4 RCDATA "data.bin"
"""
FILES = {
    "CMakeLists.txt": PROJECT,
    "probe.rc": SCRIPT,
    "include/probe.h": '#define PROBE_HEADER "text of an included header"\n',
    "beside.h": '#define PROBE_BESIDE "text of a header beside the script"\n',
    "data.bin": "bytes of a file beside the script",
}
# What the compiled resource holds: the strings in UTF-16, the file as it is.
EXPECTED = ["text of an included header".encode("utf-16-le"),
            "text of a define".encode("utf-16-le"),
            "text of a header beside the script".encode("utf-16-le"),
            b"bytes of a file beside the script"]


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, **options)


class ResourceFolder(unittest.TestCase):
    def build(self, folder):
        """Writes the probe project and a copy of cmake/ into folder, and builds the project;
        returns (build folder, resource)."""
        checkout = folder / "checkout"
        shutil.copytree(Path(SOURCE) / "cmake", checkout / "cmake")
        folder = folder / "probe"
        for name, text in FILES.items():
            (folder / name).parent.mkdir(parents=True, exist_ok=True)
            (folder / name).write_text(text, encoding="utf-8")
        build = folder / "build"
        done = run(["cmake", "-G", "Ninja", "-S", str(folder), "-B", str(build),
                    f"-DCMAKE_TOOLCHAIN_FILE={checkout}/cmake/mingw-w64-x86_64.cmake",
                    f"-DHOLVANE_SOURCE={checkout}"])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        done = run(["cmake", "--build", str(build)])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        resources = list(build.rglob("probe.rc.res"))
        self.assertEqual(len(resources), 1, f"compiled resources: {resources}")
        return build, resources[0]

    def test_builds_in_folders_a_shell_would_act_on(self):
        for name in FOLDERS:
            with self.subTest(folder=name):
                top = Path(WORK) / "names" / str(FOLDERS.index(name))
                shutil.rmtree(top, ignore_errors=True)
                folder = top / name
                folder.mkdir(parents=True)
                _, resource = self.build(folder)
                data = resource.read_bytes()
                for expected in EXPECTED:
                    self.assertIn(expected, data, f"{expected!r} is not in the resource")
                ran = [str(path) for path in top.rglob(SHELL_MARK)]
                self.assertEqual(ran, [], "a shell ran a command from the folder's name")

    def test_a_changed_header_builds_the_resource_again(self):
        folder = Path(WORK) / "plain"
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        build, resource = self.build(folder)
        # header | whether the resource is built again
        for header, again in [(None, False), ("include/probe.h", True), ("beside.h", True)]:
            with self.subTest(changed=header):
                if header is not None:
                    later = resource.stat().st_mtime + 10
                    os.utime(folder / "probe" / header, (later, later))
                done = run(["ninja", "-C", str(build), "-n"])
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual("probe.rc.res" in done.stdout, again, done.stdout)
                run(["ninja", "-C", str(build)])


if __name__ == "__main__":
    SOURCE, WORK = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    unittest.main(argv=[sys.argv[0]], verbosity=2)
