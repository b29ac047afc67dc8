#!/usr/bin/env python3
"""Compiles a Windows resource script with windres, passing no path through a shell.

windres runs its preprocessor through popen, a shell, with the include folders and the script's
path in the command line: a folder named `a&b` breaks the build, and one named `$(...)` runs a
command. Here the C preprocessor runs without a shell, and windres reads its output on standard
input, with `cat` as its preprocessor: its command line holds no path. It runs in the script's
folder, where the files a script names (an icon, a manifest) are found, as with Microsoft's rc.

    windres.py WINDRES --depfile DEPFILE [-DNAME[=VALUE]|-UNAME|-I DIR|OPTION...] SCRIPT OBJECT

The options are windres's: -D, -U and -I go to the preprocessor, the others to windres. DEPFILE
gets the headers the script includes, for ninja. The preprocessor is the GCC beside WINDRES
(x86_64-w64-mingw32-windres: x86_64-w64-mingw32-gcc), the one windres would run.
"""
import os
import shutil
import subprocess
import sys

PREPROCESSOR_OPTIONS = ("-D", "-U", "-I")


def fail(message):
    print(f"windres.py: {message}", file=sys.stderr)
    sys.exit(1)


def split_options(options):
    """The preprocessor's options and windres's, each kept with its value."""
    preprocessor, windres = [], []
    at = 0
    while at < len(options):
        option = options[at]
        takes = preprocessor if option[:2] in PREPROCESSOR_OPTIONS else windres
        takes.append(option)
        if option in PREPROCESSOR_OPTIONS:
            if at + 1 == len(options):
                fail(f"{option} without a value")
            takes.append(options[at + 1])
            at += 1
        at += 1
    return preprocessor, windres


def main(argv):
    if len(argv) < 6 or argv[2] != "--depfile":
        fail("usage: windres.py WINDRES --depfile DEPFILE [OPTION...] SCRIPT OBJECT")
    windres, depfile, options, script, output = argv[1], argv[3], argv[4:-2], argv[-2], argv[-1]
    head, name = os.path.split(windres)
    if not name.endswith("windres"):
        fail(f"{windres} is not named like windres: which preprocessor goes with it is unknown")
    compiler = os.path.join(head, name[: -len("windres")] + "gcc")
    if shutil.which(compiler) is None:
        fail(f"cannot find {compiler}, the preprocessor of {windres}")
    preprocessor_options, windres_options = split_options(options)

    # windres's own preprocessor command, without the shell.
    preprocess = [compiler, "-E", "-xc", "-DRC_INVOKED", *preprocessor_options,
                  "-MD", "-MF", depfile, "-MT", output, script]
    try:
        preprocessed = subprocess.run(preprocess, stdout=subprocess.PIPE, check=False)
    except OSError as error:
        fail(f"cannot run {compiler}: {error.strerror}")
    if preprocessed.returncode != 0:
        sys.exit(preprocessed.returncode)

    compile_ = [windres, "--preprocessor=cat", "--input-format=rc", *windres_options,
                "-o", os.path.abspath(output)]
    try:
        done = subprocess.run(compile_, input=preprocessed.stdout,
                              cwd=os.path.dirname(os.path.abspath(script)), check=False)
    except OSError as error:
        fail(f"cannot run {windres}: {error.strerror}")
    sys.exit(done.returncode)


if __name__ == "__main__":
    main(sys.argv)
