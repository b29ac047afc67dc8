#!/usr/bin/env python3
"""HolvaneCheck.exe as a player uses it, under Wine.

The settings-check archive is unpacked into a folder whose path holds blanks and a non-ASCII
letter, and into a game folder laid out as the game's, where the mod archive is installed too;
mod managers keep their copies in folders of their own. After every run the player's things must
be as they were: the log of an earlier game in the prefix's Documents folder byte for byte, every
file and folder below the test's folder (the game folder, the mod managers' folders, the folders
of the files checked, the program's own), and no scratch folder left in %TEMP%.

The only plugin it may run is the copy it carries, with this build's bytes. Installed DLLs of
every kind, and DLLs planted beside the program under the names of system libraries, are built
to write a marker file (into the folder %HOLVANE_MARKERS% names) from any code of theirs that
runs: no marker may ever appear.

The game folders hold a stand-in Starfield.exe with a version resource (--game: the game runtime
the plugin is built for; --updated-game: the one after a game update) and the script extender's
two files; the prefix's Documents holds the logs of an earlier game.

  holvane_check_test.py --check-archive ZIP --mod-archive ZIP --foreign-plugin DLL
                        --old-runtime-plugin DLL --planted-library DLL --with-temp EXE
                        --game EXE --updated-game EXE --wine WINE-RUN --folder DIR
"""

import argparse
import contextlib
import fcntl
import getpass
import hashlib
import json
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest
import zipfile
from pathlib import Path

ARGS = None
LOG_NAME = "Holvane - SFSE Plugin by Dorvesk.log"
EARLIER_GAME_LOG = (
    "[2024-05-01 13:45:07.00042] [SFSE] [info] [Main:113] [SFSEPlugin_Load] "
    "Holvane - SFSE Plugin by Dorvesk v2.5\r\n"
    "[2024-05-01 13:51:12.00503] [SFSE] [error] [LoweredState:41] [ReevaluateLoweredState] "
    "UI is nullptr\r\n").encode()

GOOD_LINES = [
    "bLogging=1",
    "fNonMeleeGunLowerTime=0.75",
    "fFirstPersonMeleeGunLowerTime=2.5",
    "fThirdPersonMeleeGunLowerTime=4",
]
KEYS = ["bLogging", "fNonMeleeGunLowerTime", "fFirstPersonMeleeGunLowerTime",
        "fThirdPersonMeleeGunLowerTime"]

# One mistake a file: its name, the line that replaces the key's good line (None: the line is
# left out), the key, the value the plugin uses instead, and a part of the explanation.
MISTAKES = [
    ("comma", "fNonMeleeGunLowerTime=0,75", 1, "0.5 seconds", '"," at character 2'),
    ("sign", "fNonMeleeGunLowerTime=-1", 1, "0.5 seconds", '"-" at character 1'),
    ("unit", "fThirdPersonMeleeGunLowerTime=4s", 3, "2 seconds", '"s" at character 2'),
    ("comment after the value", "fFirstPersonMeleeGunLowerTime=2.5 ; slower", 2, "2 seconds",
     "put comments on lines of their own"),
    ("below the minimum", "fFirstPersonMeleeGunLowerTime=1.5", 2, "2 seconds",
     "below the minimum"),
    ("no digits", "fNonMeleeGunLowerTime=.", 1, "0.5 seconds", "no digits"),
    ("too large", "fNonMeleeGunLowerTime=" + "9" * 40, 1, "0.5 seconds", "out of range"),
    ("second dot", "fThirdPersonMeleeGunLowerTime=1.2.3", 3, "1.2 seconds", "second dot"),
    ("empty", "fNonMeleeGunLowerTime=", 1, "0.5 seconds", "empty"),
    ("logging yes", "bLogging=yes", 0, "0 (logging off)", "only the text 1"),
    ("third person left out", None, 3, "2 seconds", "no fThirdPersonMeleeGunLowerTime"),
    ("section misspelt", "[Setings]", 0, "0 (logging off)", "no [Settings] section"),
    # Pasted from a web page, saved by Notepad as UTF-8: named as the player typed it.
    ("a no-break space before the equals", "fFirstPersonMeleeGunLowerTime\u00a0= 2.5", 2,
     "2 seconds", "(fFirstPersonMeleeGunLowerTime<U+00A0>= 2.5) is meant for "
     "fFirstPersonMeleeGunLowerTime, but its key holds a no-break space (U+00A0) at character 30"),
    ("curly quotes around a value", "fNonMeleeGunLowerTime=\u201c0.75\u201d", 1, "0.5 seconds",
     "\u201c (left double quotation mark, U+201C) at character 1 is not allowed"),
]


def defined_version(name):
    """A version of SFSEPlugin/PluginInfo.h, the one definition of each (RUNTIME: the game runtime
    the plugin is built for; SFSE: the script extender built for it), as [major, minor, build]."""
    text = (Path(__file__).resolve().parent.parent / "SFSEPlugin" / "PluginInfo.h").read_text()
    return [int(re.search(rf"^#define HOLVANE_{name}_{part} (\d+)$", text, re.M).group(1))
            for part in ("MAJOR", "MINOR", "BUILD")]


def version_text(parts):
    """A version as the check writes it: major.minor.build, the build only where it is not 0."""
    return ".".join(str(p) for p in (parts if parts[2] != 0 else parts[:2]))


def plugin_runtime():
    return version_text(defined_version("RUNTIME"))


def extender_dll(runtime=None):
    """The script extender's DLL for a game runtime, named after it: sfse_1_14_74.dll."""
    return "sfse_" + "_".join(str(p) for p in (runtime or defined_version("RUNTIME"))) + ".dll"


def install_game(folder, game=None, loader=True, dll=True):
    """A game folder as the game and the script extender install it: a Starfield.exe with its
    version resource (game: the stand-in to copy, ARGS.game by default), sfse_loader.exe and the
    script extender's DLL for the plugin's runtime."""
    folder.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(game or ARGS.game, folder / "Starfield.exe")
    if loader:
        (folder / "sfse_loader.exe").write_bytes(b"MZ a stand-in for the loader")
    if dll:
        (folder / extender_dll()).write_bytes(b"MZ a stand-in for the script extender")


# The script extender the check plays, and the build after it, which no record may require.
EXTENDER = defined_version("SFSE")
NEXT_EXTENDER = EXTENDER[:2] + [EXTENDER[2] + 1]


# An installed Holvane.dll of each kind: its name, where it is installed (the game folder's
# Data\SFSE\Plugins, or beside a settings file dropped onto the check), what the file is, and what
# the report says of it: the version its record holds (None: it has none), part of what it is,
# and part of what that means (None: nothing, since it is this release's build).
INSTALLED = [
    ("this release's build", "game folder", "genuine", "2.5", "this release's build", None),
    ("another build, in the game folder", "game folder", "foreign", "2.5",
     "not this release's build", "the game runs this file, not the copy that judges"),
    ("another build, beside a dropped file", "dropped", "foreign", "2.5",
     "not this release's build", "the game runs this file, not the copy that judges"),
    # Kept after a game update: judged against the game's runtime, not its own.
    ("a build for another game runtime", "game folder", "old runtime", "2.5",
     "Holvane 2.5, which the script extender would not load (disabled, incompatible with current "
     f"version of the game (runtime {plugin_runtime()} is not among the plugin's runtimes))",
     "runs no Holvane from it"),
    ("a build that requires a newer script extender", "dropped", "newer extender", "2.5",
     "Holvane 2.5, which the script extender would not load (disabled, requires newer script "
     f"extender (it requires {version_text(NEXT_EXTENDER)} or later, not {version_text(EXTENDER)}))",
     "runs no Holvane from it"),
    # A record that names another plugin: the script extender would load it, but it is no Holvane.
    ("another plugin's record", "dropped", "other plugin", "2.5",
     'Not Holvane but the plugin "Another Plugin"', "runs no Holvane from it"),
    ("a damaged export table", "dropped", "damaged", None,
     "damaged export table (its list of names lies outside", "runs no Holvane from it"),
    ("a truncated file", "dropped", "truncated", None, "the file is cut short",
     "runs no Holvane from it"),
    ("a file that is no PE", "dropped", "text", None,
     "Not a plugin the script extender can load; couldn't load plugin (error 193: not a "
     "Windows DLL)",
     "runs no Holvane from it"),
    ("a folder named Holvane.dll", "dropped", "folder", None, "A folder, not a file",
     "runs no Holvane from it"),
    # Neither read nor hashed: its size says enough.
    ("a file larger than any plugin", "dropped", "huge", None,
     "larger than any plugin (over 64 MB; it was not read)", "runs no Holvane from it"),
]
# Larger than any plugin: a file the check does not read, and so names without a SHA-256.
LARGEST_PLUGIN = 64 << 20
WHERE = {"game folder": "in the game folder's Data\\SFSE\\Plugins",
         "dropped": "beside the settings file"}

# The copy HolvaneCheck carries, spoilt: its name, what is in its place (None: nothing), part of
# what the check says, and how it tells the two files apart: by their SHA-256, or by their sizes,
# before it copies anything.
SPOILT_COPIES = [
    ("one byte changed", "changed", "is not the one this check was built with", "sha256"),
    ("another build in its place", "foreign", "is not the one this check was built with", "size"),
    ("one byte more", "longer", "is not the one this check was built with", "size"),
    ("one byte less", "shorter", "is not the one this check was built with", "size"),
    ("missing", None, "is missing.", None),
]

# Planted in the game folder, where the archive puts the program's own folder and where it is
# started from a console: the libraries the program imports (KERNEL32, msvcrt), what Wine's and
# Windows' ADVAPI32 (which the carried plugin imports) import and forward to, those the program
# and the plugin load later, and other mods' proxy DLLs. shcore.dll: under Wine, SHELL32 loads it
# by name as it starts; a HolvaneCheck that imported SHELL32 ran a shcore.dll from beside itself
# before its main.
PLANTED = ["shcore.dll", "advapi32.dll", "sechost.dll", "cryptsp.dll", "kernelbase.dll",
           "kernel32.dll", "ntdll.dll", "ucrtbase.dll", "msvcrt.dll", "bcrypt.dll", "shell32.dll",
           "user32.dll", "shlwapi.dll", "version.dll", "dxgi.dll", "winmm.dll", "rsaenh.dll",
           "crypt32.dll"]
# The libraries a program imports are bound before any code of it runs, from its own folder first
# when Wine is told to take a native DLL before its own (WINEDLLOVERRIDES, or the prefix's
# registry, as a player sets for a mod's proxy DLL): a HolvaneCheck.exe in the game folder ran a
# planted msvcrt.dll or advapi32.dll so. (Windows takes these known DLLs from System32 whatever
# lies beside the program.) rsaenh, bcrypt, crypt32 and user32: the carried plugin's stack
# protector seeds through them as it loads.
NATIVE_FIRST = "msvcrt,advapi32,sechost,cryptsp,ucrtbase,rsaenh,bcrypt,crypt32,user32,shcore=n,b"
# Beside the program, in its own folder: the libraries it and the plugin load once it runs, which
# come from System32 alone, and a manifest that would send those it names to the program's
# folder (the carried plugin's SHELL32 loads shcore.dll by name). What it imports, planted there,
# would run before it does: its folder holds only what the archive put there.
LOADED_LATER = ["shcore.dll", "bcrypt.dll", "crypt32.dll", "rsaenh.dll"]
PLANTED_MANIFEST = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <file name="shcore.dll"/>
  <file name="bcrypt.dll"/>
  <file name="crypt32.dll"/>
  <file name="rsaenh.dll"/>
</assembly>
"""


def damaged_export_table(dll):
    """The DLL with its export table's list of names far outside the image."""
    data = bytearray(dll)
    number = lambda at, size=4: int.from_bytes(data[at:at + size], "little")
    pe = number(0x3C)
    optional = pe + 24
    sections = optional + number(pe + 20, 2)
    exports = number(optional + 112)
    for i in range(number(pe + 6, 2)):
        at = sections + 40 * i
        address, raw_size, raw = number(at + 12), number(at + 16), number(at + 20)
        if address <= exports < address + raw_size:
            names = raw + exports - address + 32
            data[names:names + 4] = (0x7FFF0000).to_bytes(4, "little")
            return bytes(data)
    raise AssertionError("no section holds the export table")


def requiring_extender(dll, major, minor, build):
    """The DLL with its version record requiring script extender major.minor.build."""
    data = bytearray(dll)
    record = data.find(b"\x01\0\0\0\0\0\x05\x02Holvane - SFSE Plugin")
    if record < 0:
        raise AssertionError("no version record in the DLL")
    # seVersionRequired, packed as the script extender packs versions.
    data[record + 0x250:record + 0x254] = (major << 24 | minor << 16 | build << 4).to_bytes(
        4, "little")
    return bytes(data)


def another_plugins_record(dll):
    """The DLL with the name in its version record replaced by another plugin's."""
    name = b"Holvane - SFSE Plugin by Dorvesk" + b"\0" * 8
    assert dll.count(name) == 1, "the record's name is not in the DLL once"
    return dll.replace(name, b"Another Plugin".ljust(len(name), b"\0"))


# ---- What it looks at around the file ----------------------------------------------------------

def runtime_text(parts):
    return ".".join(str(p) for p in parts)


RUNTIME = runtime_text(defined_version("RUNTIME"))
# The game runtime a game update brings, as the updated stand-in's resource holds it.
UPDATED = runtime_text([defined_version("RUNTIME")[0], defined_version("RUNTIME")[1] + 1,
                        defined_version("RUNTIME")[2]])

# Starfield.exe of each kind: its name, the stand-in (the name of ARGS' option; None: a file with
# no version resource), the exit status, and parts of what the check says of the game folder.
VERSIONS = [
    ("the runtime it is built for", "game", 0,
     [f"Starfield.exe is version {RUNTIME}.0, game runtime {RUNTIME}, the one this Holvane is built "
      "for."]),
    ("after a game update", "updated_game", 1,
     [f"Starfield.exe is version {UPDATED}.0, game runtime {UPDATED}, but this Holvane is built for "
      f"game runtime {RUNTIME}: the script extender does not load it into this game",
      f"look for the one for game runtime {UPDATED} in the table \"Which release fits which "
      "game\" of Holvane's README",
      f"These settings take no effect: the game is runtime {UPDATED}, not the {RUNTIME} this "
      "Holvane is built for (above)."]),
    # One note, and the status as it was.
    ("no version resource", None, 0,
     ["Starfield.exe has no version the check can read (error ",
      "so it cannot tell the game's runtime"]),
]

# The script extender's files in the game folder: the row's name, whether its loader and its DLL
# for the runtime are there, other files, the exit status, what the check says, and the files it
# names there.
EXTENDERS = [
    ("no loader", False, True, [], 1, "The script extender's loader is not in the game folder:",
     ["sfse_loader.exe"]),
    ("no DLL for the runtime", True, False, [], 1,
     f"The script extender's DLL for game runtime {RUNTIME} is not in the game folder:",
     [extender_dll()]),
    ("neither", False, False, [], 1,
     "The script extender is not in the game folder: neither its loader nor its DLL for game "
     f"runtime {RUNTIME} is there:", ["sfse_loader.exe", extender_dll()]),
    ("another runtime's DLL beside", True, True, ["sfse_1_13_61.dll"], 0,
     "A script extender DLL for another game runtime is in the game folder:",
     ["sfse_1_13_61.dll"]),
]

# The mod archive unpacked in the wrong place: the row's name, the folder it is unpacked into
# below the game folder, where its Holvane.dll is moved (None: it stays), the exit status, the
# settings file checked (None: none, status 2), what the check says and of which folder, and part
# of why.
PLACEMENTS = [
    ("unpacked into the game folder", ".", None, 1, "SFSE/Plugins/Holvane.ini",
     "Holvane.dll and Holvane.ini are not where the game looks for them, but in:", "SFSE/Plugins",
     "The archive was unpacked into the game folder itself, not into its Data folder. Move them "
     "into the game folder's Data\\SFSE\\Plugins"),
    ("one Data folder too deep", "Data/Data", None, 1, "Data/Data/SFSE/Plugins/Holvane.ini",
     "Holvane.dll and Holvane.ini are not where the game looks for them, but in:",
     "Data/Data/SFSE/Plugins", "The archive was unpacked one Data folder too deep"),
    ("Extract All inside Data", "Data/Holvane-2.5", None, 1,
     "Data/Holvane-2.5/SFSE/Plugins/Holvane.ini",
     "Holvane.dll and Holvane.ini are not where the game looks for them, but in:",
     "Data/Holvane-2.5/SFSE/Plugins",
     "a folder of its own inside Data, as Explorer's Extract All makes one named like the archive"),
    ("only Holvane.dll elsewhere", "Data", "SFSE/Plugins", 1, "Data/SFSE/Plugins/Holvane.ini",
     "Holvane.dll is not where the game looks for it, but in:", "SFSE/Plugins",
     "These settings take no effect: Holvane.dll is not in the game folder's Data\\SFSE\\Plugins"),
    # The whole Plugins folder renamed so: neither file is read.
    ("a folder name ending in a blank", "Data", "Data/SFSE/Plugins ", 2, None,
     "Holvane.dll and Holvane.ini are not where the game looks for them, but in:",
     "Data/SFSE/Plugins ",
     'The name "Plugins " ends in a blank or a dot, which Windows drops from a name it looks for'),
]

# The check unpacked elsewhere in a game folder: the row's name, its folder below the game folder
# (or below a %TEMP% of its own), the exit status, and part of what it says.
OWN_PLACES = [
    ("one folder too deep", "Holvane-2.5-settings-check", 0, "Every entry is used as written."),
    ("two folders too deep", "Downloads/Holvane-2.5-settings-check", 0,
     "Every entry is used as written."),
    ("three folders too deep", "Downloads/Holvane/Holvane-2.5-settings-check", 2,
     "no settings file to check"),
    ("inside its archive", "%TEMP%/Temp1_Holvane-2.5-settings-check.zip", 2,
     "it runs from a folder for temporary files"),
]

PLUGIN = "Holvane - SFSE Plugin by Dorvesk"


def plugin_log_line(time, level, function, message):
    return f"[2024-05-01 {time}.00042] [SFSE] [{level}] [File:1] [{function}] {message}\r\n"


def plugin_log(report=None, logging=1, not_found=False, errors=()):
    """A log of the plugin's: its start, its installation, a settings report (the three times as
    the log writes them) and errors (function, message)."""
    text = (plugin_log_line("13:45:07", "info", "SFSEPlugin_Load", f"{PLUGIN} v2.5") +
            plugin_log_line("13:46:00", "info", "SFSEPlugin_HandleOnPostDataLoad",
                            "installation complete"))
    if not_found:
        text += plugin_log_line("13:47:00", "info", "ReloadSettings",
                                "Holvane.ini couldn't be found, will use the default settings")
    if report is not None:
        lines = ["current settings --------> "] + [
            f"{key} = {value}" for key, value in zip(KEYS[1:], report)] + [
            f"bLogging = {logging}", "<-------- current settings"]
        text += "".join(plugin_log_line("13:47:00", "info", "ReloadSettings", l) for l in lines)
    for function, message in errors:
        text += plugin_log_line("13:48:00", "error", function, message)
    return text.encode()


def extender_line(outcome):
    return f"plugin Holvane.dll (00000001 {PLUGIN} 02050000) {outcome}\r\n"


OTHER_PLUGIN_LINE = "plugin Other.dll (00000001 Another Plugin 00010000) loaded correctly (handle 2)\r\n"

# The two logs of the last game: the row's name, sfse.txt and the plugin's log (bytes; "folder":
# a folder in its place; None: none), the exit status of a check of the game folder's good file,
# and what the report says (words normalized).
LOGS = [
    ("the script extender loaded it", (OTHER_PLUGIN_LINE + extender_line(
        "loaded correctly (handle 1)")).encode(), None, 0,
     ["The script extender's log, last written {date}, says it loaded Holvane.dll when the game "
      "last started:"]),
    ("the script extender refused it", extender_line(
        "disabled, incompatible with current version of the game 2 (handle 0)").encode(), None, 1,
     ["The script extender's log, last written {date}:",
      "The script extender did not load Holvane.dll when the game last started: disabled, "
      "incompatible with current version of the game.",
      "These settings take no effect: the script extender did not load Holvane.dll when the game "
      "last started (above)."]),
    ("the script extender's log has no line for it", OTHER_PLUGIN_LINE.encode(), None, 0,
     ["The script extender's log, last written {date}, has no line for Holvane.dll:",
      "the script extender did not find the plugin in its folder"]),
    ("a folder in place of the script extender's log", "folder", None, 0,
     ["The script extender's log cannot be read:", "it is a folder"]),
    # The file checked is the one the mod archive ships: 0.5, 2 and 3 seconds, logging off.
    ("the settings in play are the file's", None,
     plugin_log(["0.500000", "2.000000", "3.000000"], logging=0),
     0, ["Holvane's log, last written {date}:",
         f'The script extender loaded "{PLUGIN} v2.5" at 2024-05-01 13:45:07. "installation '
         'complete" at 2024-05-01 13:46:00. Its last settings report, at 2024-05-01 13:47:00, gives '
         "fNonMeleeGunLowerTime = 0.500000, fFirstPersonMeleeGunLowerTime = 2.000000, "
         "fThirdPersonMeleeGunLowerTime = 3.000000, bLogging = 0.",
         "These are the settings the plugin takes from the file now."]),
    ("no save loaded since the file changed", None,
     plugin_log(["0.750000", "2.000000", "3.000000"]), 0,
     ["The plugin takes other settings from the file now (fNonMeleeGunLowerTime 0.750000 there, "
      "0.500000 now, bLogging 1 there, 0 now): the game has not loaded a save since the file "
      "changed."]),
    # Logging off after the last report: a later load left none.
    ("logging off after that load", None,
     plugin_log(["0.750000", "2.000000", "3.000000"], logging=0), 0,
     ["(fNonMeleeGunLowerTime 0.750000 there, 0.500000 now): logging was off after that load "
      "(bLogging = 0), so a later one wrote no report, and the log cannot tell whether the game "
      "has loaded a save since the file changed"]),
    ("no settings file at the last load", None,
     plugin_log(["0.500000", "2.000000", "3.000000"], logging=0, not_found=True), 0,
     ["the plugin found no Holvane.ini (\"Holvane.ini couldn't be found, will use the default "
      "settings\")"]),
    ("errors", None, plugin_log(errors=[
        ("SFSEPlugin_HandleOnPostDataLoad", "mandatory keyword couldn't be found, shutting down"),
        ("ReevaluateLoweredState", "UI is nullptr"), ("ReevaluateLoweredState", "UI is nullptr")]),
     0, ["It has no settings report: the game had loaded no save when it was last written.",
         "Its errors: \"mandatory keyword couldn't be found, shutting down\" "
         "(SFSEPlugin_HandleOnPostDataLoad, once); \"UI is nullptr\" (ReevaluateLoweredState, 2 "
         "times)."]),
    ("no log of the plugin's", None, None, 0,
     ["There is no log of Holvane's:", "There is no log of the script extender's:"]),
    ("a folder in place of the plugin's log", None, "folder", 0,
     ["Holvane's log cannot be read:", "it is a folder"]),
]


def sha256(path):
    return hashlib.sha256(Path(path).read_bytes()).hexdigest()


def hashed(dll):
    """Whether the check names the SHA-256 of the installed dll."""
    return dll.is_file() and dll.stat().st_size <= LARGEST_PLUGIN


def good_file(replace=None, line=None):
    """The good settings file with CRLF line ends; replace: the index of a key line, -1 for the
    section line."""
    lines = ["[Settings]"] + GOOD_LINES
    if replace is not None:
        lines[replace + 1] = line
    return "".join(l + "\r\n" for l in lines if l is not None)


def _utf16(text, big=False, mark=True):
    return ((b"\xfe\xff" if big else b"\xff\xfe") if mark else b"") + text.encode(
        "utf-16-be" if big else "utf-16-le")


# One spoilt file a row for --mend: its name, its bytes, the bytes once mended (None: left as it
# was, and no copy made), and the exit status.
MENDS = [
    ("a byte order mark before [Settings]", b"\xef\xbb\xbf" + good_file().encode(),
     good_file().encode(), 0),
    ("UTF-16 without a mark", good_file().encode("utf-16-le"), good_file().encode(), 0),
    ("UTF-16 big endian", _utf16(good_file(), big=True), good_file().encode(), 0),
    ("UTF-32", good_file().encode("utf-32"), good_file().encode(), 0),
    ("Notepad Unicode with a comma", _utf16(good_file(1, "fNonMeleeGunLowerTime=0,75")),
     _utf16(good_file()), 0),
    ("zero bytes", good_file(0, "bLog\0ging=1").encode() + b"\0\0", good_file().encode(), 0),
    ("a decimal comma", good_file(1, "fNonMeleeGunLowerTime=0,75").encode(), good_file().encode(), 0),
    ("curly quotes", good_file(1, "fNonMeleeGunLowerTime=\u201c0.75\u201d").encode(),
     good_file(1, 'fNonMeleeGunLowerTime="0.75"').encode(), 0),
    ("a no-break space in a key", good_file(2, "fFirstPersonMeleeGunLowerTime\u00a0=2.5").encode(),
     good_file(2, "fFirstPersonMeleeGunLowerTime =2.5").encode(), 0),
    ("a letter O for a zero", good_file(1, "fNonMeleeGunLowerTime=O.75").encode(),
     good_file().encode(), 0),
    ("a Cyrillic letter in a key", good_file(0, "bL\u043egging=1").encode(), good_file().encode(), 0),
    ("full-width digits", good_file(3, "fThirdPersonMeleeGunLowerTime=\uff14").encode(),
     good_file().encode(), 0),
    ("a misspelt key", good_file(1, "fNonMeleGunLowerTme=0.75").encode(), good_file().encode(), 0),
    ("[Settings without its ]", good_file(-1, "[Settings").encode(), good_file().encode(), 0),
    ("a key in another section", good_file(3, "[Other]\r\nfThirdPersonMeleeGunLowerTime=4").encode(),
     good_file(3, "fThirdPersonMeleeGunLowerTime=4\r\n[Other]").encode(), 0),
    ("a note after a value", good_file(2, "fFirstPersonMeleeGunLowerTime=2.5 ; slower").encode(),
     good_file(2, "; slower\r\nfFirstPersonMeleeGunLowerTime=2.5").encode(), 0),
    ("a mark at a line's start", good_file(1, "\ufefffNonMeleeGunLowerTime=0.75").encode(),
     good_file().encode(), 0),
    ("UTF-16 big endian without a mark", _utf16(good_file(), big=True, mark=False),
     good_file().encode(), 0),
    ("UTF-32 big endian", good_file().encode("utf-32-be"), good_file().encode(), 0),
    ("a zero-width space in a key", good_file(1, "fNonMelee\u200bGunLowerTime=0.75").encode(),
     good_file().encode(), 0),
    ("a Greek letter for a zero", good_file(1, "fNonMeleeGunLowerTime=\u039f.75").encode(),
     good_file().encode(), 0),
    ("a key before any section", ("bLogging=1\r\n" + good_file(0, "; above")).encode(),
     (good_file(0, "; above") + "bLogging=1\r\n").encode(), 0),
    ("a key in a second [Settings]",
     good_file(3, "[Other]\r\n[Settings]\r\nfThirdPersonMeleeGunLowerTime=4").encode(),
     good_file(3, "fThirdPersonMeleeGunLowerTime=4\r\n[Other]\r\n[Settings]").encode(), 0),
    ("a note after a value, with #", good_file(0, "bLogging=1#on").encode(),
     good_file(0, "#on\r\nbLogging=1").encode(), 0),
    # Never guessed: left as written, exit 1.
    ("a comma that may group thousands", good_file(1, "fNonMeleeGunLowerTime=1,500").encode(),
     None, 1),
    ("a dash for a minus", good_file(1, "fNonMeleeGunLowerTime=\u20131").encode(), None, 1),
    ("two dots", good_file(1, "fNonMeleeGunLowerTime=1.2.3").encode(), None, 1),
    ("a misspelt key whose key is there",
     good_file(1, "fNonMeleeGunLowerTime=0.75\r\nfNonMeleGunLowerTme=1").encode(), None, 1),
    ("a value with no single reading", good_file(1, "fNonMeleeGunLowerTime=fast").encode(), None, 1),
    ("a key near none", good_file(1, "fNonMeleeGunLowerTime=0.75\r\nsomething=1").encode(), None, 1),
    ("two entries, two values",
     good_file(1, "fNonMeleeGunLowerTime=0,75\r\nfNonMeleeGunLowerTime=1").encode(), None, 1),
    ("nothing to mend", good_file().encode(), None, 0),
]

# Folder names a terminal would act on, and how the check shows them: a C1 control (U+009B, CSI,
# which begins an escape sequence as ESC [ does) and a right-to-left override.
ESCAPED_NAMES = [("a C1 control \u009b31m", "a C1 control \\u009B31m"),
                 ("a right-to-left \u202e override", "a right-to-left \\u202E override")]

# The Wine prefix the programs run in, as scripts/wine-run.sh takes it.
PREFIX = Path(os.environ.get("WINEPREFIX",
                             Path(__file__).resolve().parent.parent / "build/wineprefix"))


def windows(path):
    """The path as the programs see it: below the prefix's drive_c on C:, anything else on Z:."""
    path = Path(path)
    drive_c = PREFIX / "drive_c"
    if path.is_relative_to(drive_c):
        return "C:\\" + str(path.relative_to(drive_c)).replace("/", "\\")
    return "Z:" + str(path).replace("/", "\\")


def path_of_length(parent, length, rest):
    """A folder below parent whose Windows path, followed by rest, is length characters: folders of
    at most 100 characters, as every file system takes them."""
    folder = parent
    fill = length - len(windows(parent)) - len(rest)
    while fill > 0:
        name = 99 if fill == 102 else min(fill - 1, 100)
        folder = folder / ("d" * name)
        fill -= name + 1
    assert len(windows(folder)) + len(rest) == length, windows(folder)
    return folder


def normalized(text):
    return " ".join(text.split())


def tree(folder, scratch_roots=()):
    """Every file and folder below folder: its kind, size, modification time and contents (of a
    file larger than any plugin, only its size and time). The modification time of a folder that
    is some %TEMP%, or the markers' folder, does not count."""
    entries = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = Path(root) / name
            status = path.lstat()
            digest = ("folder" if name not in files else "large" if status.st_size > LARGEST_PLUGIN
                      else hashlib.sha256(path.read_bytes()).hexdigest())
            time = 0 if path in scratch_roots else status.st_mtime_ns
            entries[str(path.relative_to(folder))] = (status.st_size if name in files else 0,
                                                      time, digest)
    return entries


class Run:
    def __init__(self, status, raw_out, raw_err):
        self.status = status
        self.raw_out = raw_out
        self.out = raw_out.decode("utf-8").replace("\r\n", "\n")
        self.err = raw_err.decode("utf-8").replace("\r\n", "\n")

    def __str__(self):
        return f"exit {self.status}\n--- out\n{self.out}--- err\n{self.err}"

    def entry(self, key):
        """The paragraph of the report about key."""
        for paragraph in self.out.split("\n\n"):
            if paragraph.split("\n")[0] == key:
                return paragraph
        raise AssertionError(f"no paragraph about {key} in\n{self}")


class HolvaneCheckAsPlayersUseIt(unittest.TestCase):
    # The Logs folder as a test's own logs left it (player_logs); None: the earlier game's log.
    logs_before = None
    @classmethod
    def setUpClass(cls):
        # On the prefix's drive C:, as a player's folders are: their Windows paths are as short as
        # a player's, wherever the checkout is (a path of a clone deep in a home folder would pass
        # the reader's 259 characters). Named after the build's folder, one build's alone.
        tag = hashlib.sha256(str(Path(ARGS.folder).resolve()).encode()).hexdigest()[:8]
        root = PREFIX / "drive_c" / f"holvane-check-{tag}"
        shutil.rmtree(root, ignore_errors=True)
        cls.root = root
        cls.unpacked = root / "Téléchargements" / "Holvane settings check"
        cls.game = root / "Steam Library" / "steamapps" / "common" / "Starfield"
        cls.plugins = cls.game / "Data" / "SFSE" / "Plugins"
        cls.mo2 = root / "Mod Organizer 2 José" / "mods" / "Holvane" / "SFSE" / "Plugins"
        cls.vortex = (root / "AppData Roaming" / "Vortex" / "starfield" / "mods" / "Holvane-2.5" /
                      "SFSE" / "Plugins")
        cls.drops = root / "Dropped files"
        cls.bare_game = root / "Game without the plugin"
        # %TEMP% of users whose names the ANSI code page spells, and does not.
        cls.user_temps = [root / "Users" / "Zoë" / "Temp", root / "Users" / "Łukasz" / "Temp"]
        # The %TEMP% Windows unpacks a program started from inside a zip archive into.
        cls.zip_temp = root / "Users" / "Zip" / "Temp"
        # A %TEMP% too deep for the check's copy of a file, which is 81 characters longer.
        cls.deep_temp = path_of_length(root / "Users" / "Deep", 179 + 1, "\\")
        # A game folder too deep for the reader: Data\SFSE\Plugins\Holvane.ini at 260 characters.
        cls.deep_game = path_of_length(root / "Deep game", 260, "\\Data\\SFSE\\Plugins\\Holvane.ini")

        # Files the mend writes, outside the folder whose every byte must stay as it was.
        cls.mend_root = PREFIX / "drive_c" / f"holvane-mend-{tag}"
        shutil.rmtree(cls.mend_root, ignore_errors=True)
        cls.mend_root.mkdir(parents=True)

        cls.games = root / "Games"
        cls.spoilt = root / "Spoilt checks"
        cls.modded_game = root / "Game with other mods"
        # Where any code of the DLLs built to be refused would leave its marker.
        cls.markers = root / "Markers"
        cls.markers.mkdir(parents=True)
        os.environ["HOLVANE_MARKERS"] = windows(cls.markers)

        def unpack_check(folder):
            with zipfile.ZipFile(ARGS.check_archive) as archive:
                archive.extractall(folder)

        def install_mod(game):
            with zipfile.ZipFile(ARGS.mod_archive) as archive:
                archive.extractall(game / "Data")
            install_game(game)

        with zipfile.ZipFile(ARGS.check_archive) as archive:
            cls.check_entries = sorted(n for n in archive.namelist() if not n.endswith("/"))
        unpack_check(cls.unpacked)
        unpack_check(cls.game)
        cls.program = cls.unpacked / "HolvaneCheck" / "HolvaneCheck.exe"
        cls.carried = cls.unpacked / "HolvaneCheck" / "Holvane.dll"
        install_mod(cls.game)
        for folder in [cls.mo2.parent.parent, cls.vortex.parent.parent]:
            with zipfile.ZipFile(ARGS.mod_archive) as archive:
                archive.extractall(folder)
        cls.bare_game.mkdir(parents=True)
        for folder in cls.user_temps + [cls.deep_temp]:
            folder.mkdir(parents=True)
        (cls.deep_game / "Data" / "SFSE" / "Plugins").mkdir(parents=True)
        (cls.deep_game / "Data" / "SFSE" / "Plugins" / "Holvane.ini").write_bytes(
            good_file().encode())
        (cls.bare_game / "Starfield.exe").write_bytes(b"MZ")
        for folder in [cls.mo2, cls.vortex]:
            (folder / "Holvane.ini").write_bytes(good_file().encode())

        def drop(name, contents):
            folder = cls.drops / name
            folder.mkdir(parents=True)
            (folder / "Holvane.ini").write_bytes(contents)

        drop("good", good_file().encode())
        drop("Notepad Unicode", b"\xff\xfe" + good_file().encode("utf-16-le"))
        drop("Notepad UTF-8", b"\xef\xbb\xbf" + good_file().encode())
        accented = good_file(1, "fNonMeleeGunLowerTime=0.75\u00e9")
        drop("Notepad Unicode, a letter outside ASCII", b"\xff\xfe" + accented.encode("utf-16-le"))
        drop("Notepad UTF-8, a letter outside ASCII", b"\xef\xbb\xbf" + accented.encode())
        drop("Notepad UTF-8, a note first", b"\xef\xbb\xbf; my settings\r\n" + good_file().encode())
        drop("a NUL in a value", good_file(1, "fNonMeleeGunLowerTime=0.75\0junk").encode())
        drop("UTF-16 without a mark", good_file().encode("utf-16-le"))
        drop("bytes that are no UTF-8",
             good_file(1, "fNonMeleeGunLowerTime=1").encode().replace(
                 b"=1\r\nfFirst", b"=1\xed\xa0\x80\xe0\x80\x80\xf4\x90\x80\x80\r\nfFirst"))
        for name, line, key, _, _ in MISTAKES:
            drop(name, good_file(-1 if line == "[Setings]" else key, line).encode())
        # Misspelt by a letter too many: at 80 columns a line of its reason fills the console's
        # width, unless the check wraps one column short of it.
        drop("a key of 22 letters", good_file(1, "fNonMeleeGunLowerTimeX=0.75").encode())
        for name, _ in ESCAPED_NAMES:
            drop(name, good_file().encode())

        genuine = (cls.plugins / "Holvane.dll").read_bytes()
        kinds = {"genuine": genuine, "foreign": Path(ARGS.foreign_plugin).read_bytes(),
                 "old runtime": Path(ARGS.old_runtime_plugin).read_bytes(),
                 "newer extender": requiring_extender(genuine, *NEXT_EXTENDER),
                 "damaged": damaged_export_table(genuine), "truncated": genuine[:len(genuine) // 2],
                 "other plugin": another_plugins_record(genuine),
                 "text": b"a text file named Holvane.dll\r\n", "folder": None, "huge": None}
        for name, where, kind, _, _, _ in INSTALLED:
            folder = cls.installed_folder(name, where)
            folder.mkdir(parents=True)
            (folder / "Holvane.ini").write_bytes(good_file().encode())
            if kind == "folder":
                (folder / "Holvane.dll").mkdir()
            elif kind == "huge":
                # Sparse where the file system can: a plugin's first bytes, then nothing written.
                with open(folder / "Holvane.dll", "wb") as dll:
                    dll.write(genuine)
                    dll.truncate(LARGEST_PLUGIN + 1)
            else:
                (folder / "Holvane.dll").write_bytes(kinds[kind])
            if where == "game folder":
                install_game(folder.parents[2])

        for name, ini in [("settings without the plugin", "Holvane.ini"),
                          ("settings misnamed", "Holvane.ini.txt")]:
            plugins = cls.games / name / "Data" / "SFSE" / "Plugins"
            plugins.mkdir(parents=True)
            (plugins / ini).write_bytes(good_file().encode())
            install_game(cls.games / name)

        changed = bytearray(genuine)
        changed[len(changed) // 2] ^= 0x01
        kinds["changed"] = bytes(changed)
        kinds["longer"] = genuine + b"\0"
        kinds["shorter"] = genuine[:-1]
        for name, kind, _, _ in SPOILT_COPIES:
            unpack_check(cls.spoilt / name)
            copy = cls.spoilt / name / "HolvaneCheck" / "Holvane.dll"
            if kind is None:
                copy.unlink()
            else:
                copy.write_bytes(kinds[kind])

        install_mod(cls.modded_game)
        unpack_check(cls.modded_game)
        for name in PLANTED:
            shutil.copyfile(ARGS.planted_library, cls.modded_game / name)
        for name in LOADED_LATER:
            shutil.copyfile(ARGS.planted_library, cls.modded_game / "HolvaneCheck" / name)
        (cls.modded_game / "HolvaneCheck" / "HolvaneCheck.exe.manifest").write_text(
            PLANTED_MANIFEST)

        user = PREFIX / "drive_c" / "users" / (os.environ.get("USER") or getpass.getuser())
        documents = user / "Documents"
        if documents.is_symlink():
            raise RuntimeError(f"{documents} links to {os.readlink(documents)}: the prefix "
                                    "needs a Documents folder of its own (scripts/test.sh)")
        cls.log = documents / "My Games" / "Starfield" / "SFSE" / "Logs" / LOG_NAME
        cls.log.parent.mkdir(parents=True, exist_ok=True)
        cls.log.write_bytes(EARLIER_GAME_LOG)
        os.utime(cls.log, ns=(1714564000 * 10**9, 1714564000 * 10**9))
        cls.temp_folders = [user / "Temp", user / "AppData" / "Local" / "Temp"]
        cls.local_app_data = user / "AppData" / "Local"
        cls.make_installs(install_mod, unpack_check)
        cls.scratch_before = cls.scratch_folders()
        cls.before = tree(root, cls.user_temps + [cls.deep_temp, cls.markers])

    @classmethod
    def make_installs(cls, install_mod, unpack_check):
        """The game folders of the rows about what is around the file: the game's version, the
        script extender's files, the plugin's files in the wrong places, the check unpacked too
        deep or run from inside its archive, several game folders at once, Mod Organizer 2."""
        installs = cls.root / "Installs"
        cls.installs = installs
        for name, game, _, _ in VERSIONS:
            folder = installs / "Version" / name
            install_mod(folder)
            install_game(folder, game=getattr(ARGS, game) if game else None)
            if game is None:
                (folder / "Starfield.exe").write_bytes(b"MZ")
        for name, loader, dll, others, _, _, _ in EXTENDERS:
            folder = installs / "Extender" / name
            with zipfile.ZipFile(ARGS.mod_archive) as archive:
                archive.extractall(folder / "Data")
            install_game(folder, loader=loader, dll=dll)
            for other in others:
                (folder / other).write_bytes(b"MZ another runtime's")
        for name, into, plugin_into, _, _, _, _, _ in PLACEMENTS:
            folder = installs / "Placement" / name
            install_game(folder)
            with zipfile.ZipFile(ARGS.mod_archive) as archive:
                archive.extractall(folder / into)
            if plugin_into is not None and plugin_into.endswith(" "):
                (folder / into / "SFSE" / "Plugins").rename(folder / plugin_into)
            elif plugin_into is not None:
                (folder / plugin_into).mkdir(parents=True)
                shutil.move(folder / into / "SFSE" / "Plugins" / "Holvane.dll",
                            folder / plugin_into / "Holvane.dll")
        for name, below, _, _ in OWN_PLACES:
            game = installs / "Deep" / name
            if below.startswith("%TEMP%"):
                unpack_check(cls.zip_temp / below.removeprefix("%TEMP%/"))
                continue
            install_mod(game)
            unpack_check(game / below)
        for name in "ABC":
            install_mod(installs / "Order" / name)
        unpack_check(installs / "Order" / "C")
        with zipfile.ZipFile(ARGS.mod_archive) as archive:
            archive.extractall(installs / "Order" / "D" / "Data")
        # A game folder with nothing of the plugin's, and nothing beside it.
        cls.lonely_game = installs / "Lonely" / "Starfield"
        install_game(cls.lonely_game)
        cls.mo2_game = installs / "Mod Organizer 2" / "Starfield"
        install_game(cls.mo2_game)
        for mod in ["Holvane", "Holvane settings"]:
            plugins = installs / "Mod Organizer 2" / "MO2 portable" / "mods" / mod / "SFSE" / "Plugins"
            plugins.mkdir(parents=True)
            (plugins / "Holvane.ini").write_bytes(good_file().encode())

    @classmethod
    def installed_folder(cls, name, where):
        """The folder of INSTALLED's row name, which holds its Holvane.dll and a settings file."""
        if where == "game folder":
            return cls.games / name / "Data" / "SFSE" / "Plugins"
        return cls.drops / name

    @classmethod
    def scratch_folders(cls):
        return {p for folder in cls.temp_folders if folder.is_dir() for p in folder.iterdir()
                if p.name.startswith("HolvaneCheck")}

    # ---- Running it -----------------------------------------------------------------------

    def run_check(self, *args, cwd=None, program=None, temp=None, stdin=subprocess.DEVNULL,
                  env=None):
        """env: variables to set for this run."""
        command = [ARGS.wine, windows(program or self.program), *args]
        if temp is not None:
            command[1:1] = [windows(ARGS.with_temp), windows(temp)]
        environment = {k: v for k, v in os.environ.items() if k != "WINEDLLOVERRIDES"}
        environment.update(env or {})
        process = subprocess.run(command, env=environment,
                                 cwd=cwd or self.root, stdin=stdin, capture_output=True,
                                 timeout=60)
        run = Run(process.returncode, process.stdout, process.stderr)
        self.assert_nothing_of_the_players_changed(run)
        self.assert_reads_well(run)
        return run

    def assert_nothing_of_the_players_changed(self, run):
        if self.logs_before is None:
            self.assertEqual(self.log.read_bytes(), EARLIER_GAME_LOG,
                             f"the earlier game's log changed\n{run}")
            self.assertEqual(self.log.stat().st_mtime_ns, 1714564000 * 10**9)
        else:
            self.assertEqual(tree(self.log.parent), self.logs_before,
                             f"the logs of the game changed\n{run}")
        ran = sorted(p.name for p in self.markers.iterdir())
        for name in ran:
            (self.markers / name).unlink()
        self.assertEqual(ran, [], f"code of a DLL it must not run ran\n{run}")
        after = tree(self.root, self.user_temps + [self.deep_temp, self.markers])
        changed = sorted(set(self.before.items()) ^ set(after.items()))
        self.assertEqual(changed, [], f"below {self.root}\n{run}")
        left = self.scratch_folders() - self.scratch_before
        self.assertEqual(left, set(), f"scratch folders left in %TEMP%\n{run}")

    def assert_reads_well(self, run):
        # Its input is no console: it does not wait.
        self.assertNotIn("Press Enter", run.out + run.err)
        # Windows line ends; no line wider than an 80-column console but a path of its own.
        self.assertNotRegex(run.raw_out, rb"(?<!\r)\n")
        if not run.out.startswith("{"):
            for line in (run.out + run.err).split("\n"):
                if len(line) > 79 and not re.match(r"[CZ]:\\|\\\\", line.strip()):
                    self.fail(f"a line wider than 79 columns: {line}\n{run}")

    def assert_judged_by(self, run, program_folder):
        """The copy carried beside the program judged the file, and the report names it."""
        plugin = program_folder / "HolvaneCheck" / "Holvane.dll"
        self.assertIn(f"\nas the plugin reads it at a save load:\n  {windows(plugin)}\n"
                      "  Holvane 2.5, this release's build: the copy this check carries. "
                      f"SHA-256:\n  {sha256(plugin)}\n", run.out)

    def assert_installed(self, run, where, dll, *about):
        """The report's lines about the installed dll: where, its path, its SHA-256, parts of
        what it is."""
        start = run.out.index(f"\nThe Holvane.dll {where}:\n  {windows(dll)}\n")
        lines = run.out[start:run.out.index("\n\n", start + 1)]
        if hashed(dll):
            self.assertIn(f"\n  {sha256(dll)}\n", lines + "\n", run)
        for part in about:
            self.assertIn(part, normalized(lines), run)

    # ---- The archive ----------------------------------------------------------------------

    def test_archive_holds_the_program_its_text_and_the_plugins_copy(self):
        # One folder, which holds nothing but what the archive put there.
        self.assertEqual(self.check_entries, ["HolvaneCheck/Holvane.dll",
                                              "HolvaneCheck/HolvaneCheck.exe",
                                              "HolvaneCheck/HolvaneCheck.txt"])
        text = (self.unpacked / "HolvaneCheck" / "HolvaneCheck.txt").read_bytes()
        self.assertNotRegex(text, rb"(?<!\r)\n", "HolvaneCheck.txt has Windows line ends")
        self.assertEqual(self.carried.read_bytes(), (self.plugins / "Holvane.dll").read_bytes(),
                         "the carried copy is the plugin of the mod archive")
        run = self.run_check("--help")
        self.assertEqual(run.status, 0, run)
        self.assertEqual(run.out, text.decode().replace("\r\n", "\n"))

    # ---- The three ways -------------------------------------------------------------------

    def test_double_clicked_in_the_game_folder(self):
        program = self.game / "HolvaneCheck" / "HolvaneCheck.exe"
        for cwd, why in [(program.parent, "the folder Explorer starts it in"),
                         (self.drops, "a shortcut that starts it elsewhere")]:
            with self.subTest(why):
                run = self.run_check(cwd=cwd, program=program)
                self.assertEqual(run.status, 0, run)
                self.assertIn(f"Settings check of\n  {windows(self.plugins)}\\Holvane.ini\n",
                              run.out)
                self.assert_judged_by(run, self.game)
                self.assert_installed(run, WHERE["game folder"], self.plugins / "Holvane.dll",
                                      "Holvane 2.5, this release's build")
                self.assertIn("Every entry is used as written.", run.out)

    def test_run_from_a_console_in_the_game_folder(self):
        run = self.run_check(cwd=self.game)
        self.assertEqual(run.status, 0, run)
        self.assert_judged_by(run, self.unpacked)
        self.assert_installed(run, WHERE["game folder"], self.plugins / "Holvane.dll",
                              "this release's build")

    def test_a_file_dropped_onto_it(self):
        for folder in [self.mo2, self.vortex]:
            with self.subTest(str(folder.relative_to(self.root))):
                run = self.run_check(windows(folder / "Holvane.ini"))
                self.assertEqual(run.status, 0, run)
                self.assertIn(f"Settings check of\n  {windows(folder)}\\Holvane.ini\n", run.out)
                self.assert_judged_by(run, self.unpacked)
                self.assert_installed(run, WHERE["dropped"], folder / "Holvane.dll",
                                      "this release's build")

    def test_a_game_folders_file_dropped_onto_it_elsewhere(self):
        # Unpacked in the downloads, started from anywhere: the game folder is the dropped file's.
        run = self.run_check(windows(self.plugins / "Holvane.ini"), cwd=self.root)
        self.assertEqual(run.status, 0, run)
        self.assert_judged_by(run, self.unpacked)
        self.assert_installed(run, WHERE["game folder"], self.plugins / "Holvane.dll",
                              "this release's build")
        self.assertNotIn(WHERE["dropped"], run.out)

    def test_a_path_in_each_form_windows_reads(self):
        # Made absolute as Windows makes it: \\?\ stays as written, a relative path is the
        # current folder's.
        good = self.drops / "good"
        for form, arg, cwd, shown in [
                ("\\\\?\\", "\\\\?\\" + windows(good / "Holvane.ini"), self.root,
                 "\\\\?\\" + windows(good / "Holvane.ini")),
                ("relative", "Holvane.ini", good, windows(good / "Holvane.ini")),
                ("forward slashes", windows(good / "Holvane.ini").replace("\\", "/"), self.root,
                 windows(good / "Holvane.ini"))]:
            with self.subTest(form):
                run = self.run_check(arg, cwd=cwd)
                self.assertEqual(run.status, 0, run)
                self.assertIn(f"Settings check of\n  {shown}\n", run.out)
                self.assertIn("Every entry is used as written.", run.out)

    def test_a_user_name_with_letters_of_any_script(self):
        for temp in self.user_temps:
            with self.subTest(temp.parent.name):
                run = self.run_check(windows(self.mo2 / "Holvane.ini"), temp=temp)
                self.assertEqual(run.status, 0, run)
                self.assertIn("Every entry is used as written.", run.out)

    def test_files_as_notepad_saves_them(self):
        for name in ["good", "Notepad Unicode", "Notepad UTF-8", "Notepad UTF-8, a note first"]:
            with self.subTest(name):
                run = self.run_check(windows(self.drops / name / "Holvane.ini"))
                # Under Wine the plugin reads past the mark, so the answer here is that every entry
                # is used; by public reports Windows does not, where it stands right before
                # [Settings]: one note below says so.
                marked = name == "Notepad UTF-8"
                self.assertEqual(run.status, 0, run)
                self.assertIn("Every entry is used as written.", run.out)
                self.assert_judged_by(run, self.unpacked)
                self.assertIn("\nNo Holvane.dll is installed beside the settings file.\n",
                              run.out)
                said = ["The file begins with a UTF-8 byte order mark",
                        "On Windows the plugin's reader takes the mark for part of that line",
                        "Under Proton or Wine the reader skips the mark and reads the section",
                        "save the file as UTF-8 without the mark", "or put a comment line first"]
                for part in said:
                    (self.assertIn if marked else self.assertNotIn)(part, normalized(run.out), run)
                if marked:
                    verdict = normalized(run.out).index("Every entry is used as written.")
                    self.assertIn("note: The file begins with a UTF-8 byte order mark",
                                  normalized(run.out)[verdict:], run)

    def test_files_the_reader_reads_otherwise_than_they_were_written(self):
        cases = [
            ("a NUL in a value", "fNonMeleeGunLowerTime",
             'the plugin\'s reader ends the value there, and the rest, "junk", is lost',
             "The file holds a NUL character (U+0000, zero bytes), the first on line 3"),
            ("UTF-16 without a mark", "bLogging",
             "the plugin reads no entry from this file, UTF-16 text without a byte order mark",
             "The file is UTF-16 text without a byte order mark"),
        ]
        for name, key, why, problem in cases:
            with self.subTest(name):
                run = self.run_check(windows(self.drops / name / "Holvane.ini"))
                self.assertEqual(run.status, 1, run)
                self.assertIn(why, normalized(run.entry(key)), run)
                self.assertIn(problem, normalized(run.out), run)

    def test_names_reach_the_terminal_escaped(self):
        for name, shown in ESCAPED_NAMES:
            with self.subTest(name):
                file = self.drops / name / "Holvane.ini"
                shown_file = windows(self.drops / shown / "Holvane.ini")
                run = self.run_check(windows(file))
                self.assertEqual(run.status, 0, run)
                self.assertIn(f"Settings check of\n  {shown_file}\n", run.out)
                self.assertNotIn(name, run.out + run.err)
                missing = self.run_check(windows(file) + ".txt")
                self.assertEqual(missing.status, 2, missing)
                self.assertIn(f"\n  {shown_file}.txt\n", missing.err)
                self.assertNotIn(name, missing.out + missing.err)
                json_run = self.run_check(windows(file), "--json")
                summary = [json.loads(line) for line in json_run.out.splitlines()][-1]
                self.assertEqual(summary["file"], windows(file), json_run)
                self.assertNotIn(name, json_run.out)
        # Its own words too: an argument it does not know, as typed.
        run = self.run_check("--bad\u009b31m")
        self.assertEqual(run.status, 2, run)
        self.assertIn("HolvaneCheck: unknown option --bad\\u009B31m\n", run.err)
        self.assertNotIn("\u009b", run.out + run.err)

    def test_json_holds_only_utf8(self):
        # An encoded surrogate, an overlong form, a code point past U+10FFFF: Run decodes the
        # output as strict UTF-8, and each line must be JSON.
        run = self.run_check(windows(self.drops / "bytes that are no UTF-8" / "Holvane.ini"),
                             "--json")
        self.assertEqual(run.status, 1, run)
        lines = [json.loads(line) for line in run.out.splitlines()]
        entry = next(line for line in lines if line.get("key") == "fNonMeleeGunLowerTime")
        self.assertEqual(entry["found"], "1\u00ed\u00a0\u0080\u00e0\u0080\u0080\u00f4\u0090\u0080"
                                         "\u0080")

    def test_a_path_too_long_for_the_reader(self):
        ini = self.deep_game / "Data" / "SFSE" / "Plugins" / "Holvane.ini"
        self.assertEqual(len(windows(ini)), 260)
        run = self.run_check(windows(ini))
        self.assertEqual(run.status, 1, run)
        self.assertIn("The full path of this file is 260 characters long, more than the 259 "
                      "characters Windows' INI reader takes (under Wine too). There the plugin "
                      "finds the file, but reads nothing from it", normalized(run.out), run)
        # Every key its fallback, under Wine as on Windows: never "as written".
        for key, used in zip(KEYS, ["0 (logging off)", "0.5 seconds", "2 seconds", "2 seconds"]):
            entry = run.entry(key)
            self.assertIn(f"\n  used:  {used}\n", entry + "\n", run)
            self.assertNotIn("as written", entry, run)

    def test_letters_outside_ascii_read_in_the_systems_code_page(self):
        # The plugin gets the text in the system's ANSI code page, as in the game: one byte for an
        # "é". Wine takes the code page from the locale (ja_JP gives 932): C.UTF-8 gives 1252.
        for name in ["Notepad Unicode, a letter outside ASCII",
                     "Notepad UTF-8, a letter outside ASCII"]:
            with self.subTest(name):
                run = self.run_check(windows(self.drops / name / "Holvane.ini"),
                                     env={"LC_ALL": "C.UTF-8"})
                self.assertEqual(run.status, 1, run)
                entry = run.entry("fNonMeleeGunLowerTime")
                # In a UTF-8 code page the reader would answer two bytes, shown as such.
                self.assertIn('found: "0.75\u00e9"', entry, run)
                self.assertIn("the character \u00e9 (U+00E9) at character 5", normalized(entry),
                              run)

    def test_each_kind_of_mistake_is_explained(self):
        for name, _, key, used, why in MISTAKES:
            with self.subTest(name):
                run = self.run_check(windows(self.drops / name / "Holvane.ini"))
                self.assertEqual(run.status, 1, run)
                entry = run.entry(KEYS[key])
                self.assertRegex(entry, rf"\n  used:  {re.escape(used)}\n", run)
                self.assertIn(why, normalized(entry), run)
                self.assertRegex(normalized(run.out),
                                 r"\b(1 of 4 entries is|[234] of 4 entries are) not used as written")

    def test_json_lines_for_scripts(self):
        run = self.run_check(windows(self.drops / "comma" / "Holvane.ini"), "--json")
        self.assertEqual(run.status, 1, run)
        lines = [json.loads(line) for line in run.out.splitlines()]
        self.assertEqual(lines[0], {"type": "plugin", "path": windows(self.carried),
                                    "version": "2.5", "sha256": sha256(self.carried)})
        self.assertEqual([line["key"] for line in lines[1:5]], KEYS)
        self.assertEqual(lines[2]["used"], 0.5)
        # What it found around the file (here the logs), then the summary.
        self.assertEqual({line["type"] for line in lines[5:-1]}, {"finding"})
        self.assertEqual(lines[-1]["type"], "summary")
        self.assertEqual(lines[-1]["notAsWritten"], 1)

    # ---- The mend -------------------------------------------------------------------------

    def spoilt_file(self, name, contents):
        """A settings file of the player's, spoilt, in a folder of its own for the mend."""
        folder = self.mend_root / name
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        (folder / "Holvane.ini").write_bytes(contents)
        return folder / "Holvane.ini"

    def copies(self, ini):
        return sorted(ini.parent.glob(ini.name + ".before-mend-*"))

    def test_mends_what_has_one_meaning_and_keeps_the_players_bytes(self):
        good = good_file().encode()
        for name, before, after, status in MENDS:
            with self.subTest(name):
                ini = self.spoilt_file(name, before)
                run = self.run_check(windows(ini), "--mend")
                self.assertEqual(run.status, status, run)
                self.assertEqual(ini.read_bytes(), after if after is not None else before, run)
                copies = self.copies(ini)
                if after is None:
                    self.assertEqual(copies, [], run)
                    continue
                # The player's own bytes, kept whole: their SHA-256 is the spoilt file's.
                self.assertEqual(len(copies), 1, run)
                self.assertEqual(sha256(copies[0]), hashlib.sha256(before).hexdigest(), run)
                self.assertIn(f"\nYour file as it was, byte for byte:\n  {windows(copies[0])}\n",
                              run.out)
                if after == good:
                    self.assertTrue(normalized(run.out).endswith(
                        "Every entry is now used as written. Changes take effect at the next save "
                        "load."), run)

    def test_a_vortex_hard_link_stays_one_file(self):
        staging = self.spoilt_file("Vortex staging", good_file(1, "fNonMeleeGunLowerTime=0,75").encode())
        deployed = self.mend_root / "Vortex game" / "Data" / "SFSE" / "Plugins" / "Holvane.ini"
        deployed.parent.mkdir(parents=True, exist_ok=True)
        deployed.unlink(missing_ok=True)
        os.link(staging, deployed)
        run = self.run_check(windows(deployed), "--mend", "--json")
        self.assertEqual(run.status, 0, run)
        self.assertEqual(staging.read_bytes(), good_file().encode())
        self.assertTrue(os.path.samefile(staging, deployed))
        mended = [json.loads(l) for l in run.out.splitlines() if '"mended"' in l][0]
        self.assertEqual(mended["names"], 2, run)

    def test_a_symbolic_links_target_is_mended(self):
        target = self.spoilt_file("link target", good_file(1, "fNonMeleeGunLowerTime=0,75").encode())
        link = self.mend_root / "link" / "Holvane.ini"
        link.parent.mkdir(parents=True, exist_ok=True)
        link.unlink(missing_ok=True)
        link.symlink_to(target)
        run = self.run_check(windows(link), "--mend")
        self.assertEqual(run.status, 0, run)
        self.assertTrue(link.is_symlink())
        self.assertEqual(target.read_bytes(), good_file().encode())
        self.assertIn(f"\nWritten:\n  {windows(target)}\n", run.out)
        self.assertIn("is a symbolic link: the file it leads to, above, is the one mended",
                      normalized(run.out))

    def test_a_read_only_file_is_not_written(self):
        before = good_file(1, "fNonMeleeGunLowerTime=0,75").encode()
        ini = self.spoilt_file("read-only", before)
        ini.chmod(0o444)
        try:
            run = self.run_check(windows(ini), "--mend")
            self.assertEqual(run.status, 2, run)
            self.assertEqual(ini.read_bytes(), before)
            self.assertEqual(self.copies(ini), [])
            self.assertIn("because it is read-only", normalized(run.out), run)
        finally:
            ini.chmod(0o644)

    def test_two_mends_in_a_row_keep_both_copies(self):
        first = good_file(1, "fNonMeleeGunLowerTime=0,75").encode()
        ini = self.spoilt_file("twice", first)
        self.assertEqual(self.run_check(windows(ini), "--mend").status, 0)
        second = good_file(3, "fThirdPersonMeleeGunLowerTime=4 ; slower").encode()
        ini.write_bytes(second)
        run = self.run_check(windows(ini), "--mend")
        self.assertEqual(run.status, 0, run)
        self.assertEqual(sorted(sha256(c) for c in self.copies(ini)),
                         sorted(hashlib.sha256(b).hexdigest() for b in (first, second)), run)

    def answer_the_question(self, ini, answer, before_answering=None):
        """Runs it on ini in a console of its own, answers its question, presses Enter at the end:
        its exit status and what the console showed."""
        pid, terminal = pty.fork()
        if pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 200, 0, 0))
            os.execv(ARGS.wine, [ARGS.wine, windows(self.program), windows(ini)])
        seen = b""
        try:
            for wanted, reply in [(b"[y/N]", answer), (b"Press Enter to close this window.", b"\r")]:
                deadline = time.monotonic() + 60
                while wanted not in seen:
                    self.assertLess(time.monotonic(), deadline, seen)
                    if select.select([terminal], [], [], 0.5)[0]:
                        seen += os.read(terminal, 65536)
                if before_answering is not None and reply is answer:
                    before_answering()
                time.sleep(0.5)
                os.write(terminal, reply)
            deadline = time.monotonic() + 30
            ended = (0, 0)
            while ended == (0, 0):
                self.assertLess(time.monotonic(), deadline, "it did not end")
                if select.select([terminal], [], [], 0.2)[0]:
                    try:
                        seen += os.read(terminal, 65536)
                    except OSError:
                        pass
                ended = os.waitpid(pid, os.WNOHANG)
            pid = 0
        finally:
            if pid != 0:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            os.close(terminal)
        text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", seen).decode("utf-8", "replace")
        return os.waitstatus_to_exitcode(ended[1]), normalized(text)

    def test_a_window_of_its_own_asks_once_whether_to_mend(self):
        before = good_file(1, "fNonMeleeGunLowerTime=0,75").encode()
        changed = good_file(1, "fNonMeleeGunLowerTime=0.5").encode()
        for name, answer, status, after in [("yes", b"y\r", 0, good_file().encode()),
                                            ("no", b"\r", 1, before),
                                            ("changed meanwhile", b"y\r", 2, changed)]:
            with self.subTest(name):
                ini = self.spoilt_file("asked " + name, before)
                change = (lambda: ini.write_bytes(changed)) if name == "changed meanwhile" else None
                code, text = self.answer_the_question(ini, answer, change)
                self.assertEqual(code, status, text)
                self.assertEqual(ini.read_bytes(), after, text)
                self.assertEqual(len(self.copies(ini)), 1 if name == "yes" else 0, text)
                self.assertIn("What the mend changes: line 3: a decimal comma made a dot", text)
                self.assertIn("Mend 1 line of Holvane.ini as above? Your file as it is now stays "
                              "beside it as Holvane.ini.before-mend-<date and time>. [y/N]", text)
                self.assertEqual(text.count("[y/N]"), 1, text)

    # ---- Which plugin judges --------------------------------------------------------------

    def test_what_it_says_of_each_installed_dll(self):
        for name, where, kind, version, about, advice in INSTALLED:
            folder = self.installed_folder(name, where)
            dll = folder / "Holvane.dll"
            # Double-clicked in the game folder, or the file dropped onto it.
            args, cwd = ([], self.games / name) if where == "game folder" else (
                [windows(folder / "Holvane.ini")], self.root)
            # A file the game runs no Holvane from: the settings take no effect, and the last
            # line says so.
            runs_none = advice is not None and "runs no Holvane" in advice
            with self.subTest(name):
                run = self.run_check(*args, cwd=cwd)
                self.assertEqual(run.status, 1 if runs_none else 0, run)
                self.assert_judged_by(run, self.unpacked)
                self.assertIn("Every entry is used as written.", run.out)
                self.assert_installed(run, WHERE[where], dll, about, *[advice] if advice else [])
                if advice is None:
                    self.assertNotIn("Reinstall", run.out)
                text = normalized(run.out)
                if runs_none:
                    verdict = text.rindex("Every entry is used as written.")
                    self.assertRegex(text[verdict:], r"^Every entry is used as written\. These "
                                     r"settings take no effect: the game runs no Holvane from the "
                                     r"(game folder|folder of this file), whose Holvane\.dll it "
                                     r"cannot load\. Reinstall Holvane-2\.5\.zip\.$", run)
                else:
                    self.assertTrue(text.endswith("Changes take effect at the next save load."),
                                    run)

                lines = [json.loads(line) for line in self.run_check(*args, "--json",
                                                                     cwd=cwd).out.splitlines()]
                self.assertEqual(lines[0]["sha256"], sha256(self.carried))
                installed = lines[1]
                self.assertEqual((installed["type"], installed["where"], installed["path"]),
                                 ("installed", WHERE[where], windows(dll)))
                self.assertEqual(installed["version"], version)
                self.assertEqual(installed["sha256"], sha256(dll) if hashed(dll) else None)
                self.assertEqual(installed["thisRelease"], advice is None)
                self.assertIn(about, installed["about"])
                if advice is None:
                    self.assertIsNone(installed["advice"])
                else:
                    self.assertIn(advice, installed["advice"])
                self.assertEqual(lines[-1]["ok"], not runs_none)
                self.assertEqual(lines[-1]["noEffect"] is not None, runs_none)

    def test_a_file_dropped_onto_it_in_the_game_folder(self):
        # Both places are named: the game folder's this release's build, the other one beside the
        # file.
        folder = self.installed_folder("another build, beside a dropped file", "dropped")
        run = self.run_check(windows(folder / "Holvane.ini"), cwd=self.game,
                             program=self.game / "HolvaneCheck" / "HolvaneCheck.exe")
        self.assertEqual(run.status, 0, run)
        self.assert_judged_by(run, self.game)
        self.assert_installed(run, WHERE["game folder"], self.plugins / "Holvane.dll",
                              "this release's build")
        self.assert_installed(run, WHERE["dropped"], folder / "Holvane.dll",
                              "not this release's build", "Reinstall Holvane-2.5.zip")

    def test_a_spoilt_copy_of_its_own_is_not_run(self):
        for name, kind, message, told_by in SPOILT_COPIES:
            copy = self.spoilt / name / "HolvaneCheck" / "Holvane.dll"
            with self.subTest(name):
                run = self.run_check(windows(self.drops / "good" / "Holvane.ini"),
                                     program=self.spoilt / name / "HolvaneCheck" /
                                     "HolvaneCheck.exe")
                self.assertEqual(run.status, 2, run)
                self.assertEqual(run.out, "")
                self.assertIn(f"HolvaneCheck: the copy of the plugin this check carries,\n"
                              f"  {windows(copy)}\n", run.err)
                self.assertIn(message, run.err)
                self.assertIn("Unpack the whole settings check archive "
                              "(Holvane-2.5-settings-check.zip) again", normalized(run.err))
                if told_by == "sha256":
                    self.assertIn(f"\n  {sha256(copy)}\n", run.err)
                    self.assertIn(f"\n  {sha256(self.carried)}\n", run.err)
                elif told_by == "size":
                    self.assertIn(f"it is {copy.stat().st_size} bytes long, where this check's is "
                                  f"{self.carried.stat().st_size} bytes.", normalized(run.err))

    def test_dlls_planted_in_the_game_folder_never_run(self):
        # In the game folder: DLLs under the names of system libraries; beside it, those it loads
        # once it runs, and a manifest naming some of them.
        program = self.modded_game / "HolvaneCheck" / "HolvaneCheck.exe"
        dropped = windows(self.drops / "good" / "Holvane.ini")
        for way, args, cwd in [("double-clicked", [], program.parent),
                               ("from a console in the game folder", [], self.modded_game),
                               ("a dropped file", [dropped], program.parent),
                               ("--json", ["--json"], self.modded_game)]:
            for order, env in [("Wine's load order", {}),
                               ("native first", {"WINEDLLOVERRIDES": NATIVE_FIRST})]:
                with self.subTest(way=way, order=order):
                    run = self.run_check(*args, cwd=cwd, program=program, env=env)
                    self.assertEqual(run.status, 0, run)
                    if args == ["--json"]:
                        plugin = json.loads(run.out.splitlines()[0])
                        self.assertEqual(plugin["path"],
                                         windows(self.modded_game / "HolvaneCheck" / "Holvane.dll"))
                    else:
                        self.assert_judged_by(run, self.modded_game)

    def test_its_own_folder_is_what_it_cannot_guard(self):
        # What it cannot protect against, shown: with a native-first override of the name, Wine
        # takes a library the program imports (msvcrt) and one that KERNEL32 loads (kernelbase)
        # from the program's own folder, and runs its entry point before any code of the check.
        # (Windows takes these known DLLs from System32 whatever lies beside the program.)
        Path(ARGS.folder).mkdir(parents=True, exist_ok=True)  # outside the player's folders
        for name in ["msvcrt.dll", "kernelbase.dll"]:
            with self.subTest(name), tempfile.TemporaryDirectory(dir=ARGS.folder) as folder:
                with zipfile.ZipFile(ARGS.check_archive) as archive:
                    archive.extractall(folder)
                program = Path(folder) / "HolvaneCheck" / "HolvaneCheck.exe"
                shutil.copyfile(ARGS.planted_library, program.parent / name)
                markers = Path(folder) / "markers"
                markers.mkdir()
                environment = {k: v for k, v in os.environ.items() if k != "WINEDLLOVERRIDES"}
                environment.update(WINEDLLOVERRIDES=f"{name[:-4]}=n,b", WINEDEBUG="+loaddll,+relay",
                                   HOLVANE_MARKERS=windows(markers))
                done = subprocess.run([ARGS.wine, windows(program),
                                       windows(self.drops / "good" / "Holvane.ini")],
                                      env=environment, cwd=folder, capture_output=True,
                                      stdin=subprocess.DEVNULL, timeout=120)
                log = done.stderr.decode("utf-8", "replace")
                planted = windows(program.parent / name).replace("\\", "\\\\")
                self.assertRegex(log, re.escape(f'Loaded L"{planted}" at ') + r"[0-9A-F]+: native",
                                 "not taken from its folder")
                self.assertRegex(log, r'Call PE DLL \(proc=[0-9A-F]+,module=[0-9A-F]+ L"' +
                                 re.escape(name) + r'",reason=PROCESS_ATTACH', "its entry did not run")
                # It stops at its first call into the planted library. Under Wine the crash
                # handler that reports this now and then exits with status 0 (1 run in 12 here),
                # so the stop is read from what Wine and the check say, not from the status.
                out = done.stdout.decode("utf-8", "replace")
                self.assertIn(f"unimplemented function {name}.", log + out,
                              "it did not stop at the planted library")
                self.assertNotIn("Settings check of", out, "the check ran on")
                if name == "msvcrt.dll":
                    self.assertEqual(sorted(p.name for p in markers.iterdir()),
                                     ["msvcrt.dll DllMain"])

    def test_a_killed_checks_folder_goes_at_the_next_run(self):
        # What a killed check leaves in %TEMP%: its lock, let go, and a copy of a settings file.
        temp = self.temp_folders[0]
        killed = temp / ("HolvaneCheck-" + "5e" * 16)
        (killed / "game" / "Game").mkdir(parents=True)
        (killed / "lock").write_bytes(b"")
        (killed / "game" / "Game" / "Holvane.ini").write_bytes(good_file().encode())
        try:
            run = self.run_check(windows(self.drops / "good" / "Holvane.ini"))
            self.assertEqual(run.status, 0, run)
            self.assertFalse(killed.exists(), run)
        finally:
            shutil.rmtree(killed, ignore_errors=True)

    # ---- What it looks at around the file ------------------------------------------------

    def test_the_games_version(self):
        for name, _, status, says in VERSIONS:
            game = self.installs / "Version" / name
            with self.subTest(name):
                run = self.run_check(cwd=game)
                self.assertEqual(run.status, status, run)
                self.assertIn(f"\nThe game folder:\n  {windows(game)}\n", run.out)
                for part in says:
                    self.assertIn(part, normalized(run.out), run)
                if status == 0:
                    self.assertNotIn("These settings take no effect", run.out)
                lines = [json.loads(line) for line in
                         self.run_check("--json", cwd=game).out.splitlines()]
                found = [l for l in lines if l.get("kind") == "game"]
                self.assertEqual([l["paths"] for l in found], [[windows(game)]])
                self.assertEqual(found[0]["effect"] is not None, status == 1)

    def test_the_script_extenders_files(self):
        for name, _, _, _, status, about, named in EXTENDERS:
            game = self.installs / "Extender" / name
            with self.subTest(name):
                run = self.run_check(cwd=game)
                self.assertEqual(run.status, status, run)
                paths = "".join(f"  {windows(game / file)}\n" for file in named)
                self.assertIn(normalized(f"{about}\n{paths}"), normalized(run.out), run)
                if status == 1:
                    self.assertIn("start the game through its loader, sfse_loader.exe, or your "
                                  "mod manager's entry for it", normalized(run.out), run)
        # Both there: named, and nothing to do.
        run = self.run_check(cwd=self.game)
        self.assertIn(normalized(f"The script extender's loader and its DLL for game runtime "
                                 f"{RUNTIME} are in the game folder:\n  "
                                 f"{windows(self.game / 'sfse_loader.exe')}\n  "
                                 f"{windows(self.game / extender_dll())}\n"), normalized(run.out))

    def test_files_where_the_game_does_not_look(self):
        for name, _, _, status, checked, about, folder, why in PLACEMENTS:
            game = self.installs / "Placement" / name
            with self.subTest(name):
                run = self.run_check(cwd=game)
                self.assertEqual(run.status, status, run)
                report = run.out if status != 2 else run.err
                if checked is not None:
                    self.assertIn(f"Settings check of\n  {windows(game / checked)}\n", run.out)
                self.assertIn(f"\n{about}\n  {windows(game / folder)}\n", report)
                self.assertIn(why, normalized(report), run)
                # The files are there: neither Mod Organizer 2 nor a new install.
                self.assertNotIn("Mod Organizer 2", report)
                self.assertNotIn("Install Holvane-2.5.zip", report)

    def test_mod_organizer_2_when_the_files_are_nowhere(self):
        # A portable instance beside the game folder: the settings of each of its mods.
        mods = self.installs / "Mod Organizer 2" / "MO2 portable" / "mods"
        run = self.run_check(cwd=self.mo2_game)
        self.assertEqual(run.status, 2, run)
        for mod in ["Holvane", "Holvane settings"]:
            self.assertIn(f"\n  {windows(mods / mod / 'SFSE' / 'Plugins' / 'Holvane.ini')}\n",
                          run.err)
        self.assertIn("The game sees the one of the mod lowest in Mod Organizer 2's left pane, and "
                      "none of the others: drop it onto HolvaneCheck.exe.", normalized(run.err))
        # Its instance in %LOCALAPPDATA%, with the game folder holding nothing of the plugin.
        instance = self.local_app_data / "ModOrganizer" / "Starfield"
        plugins = instance / "mods" / "Holvane" / "SFSE" / "Plugins"
        self.assertFalse(instance.exists(), "the prefix has a Mod Organizer 2 instance of its own")
        plugins.mkdir(parents=True)
        try:
            (plugins / "Holvane.ini").write_bytes(good_file().encode())
            run = self.run_check(cwd=self.lonely_game)
            self.assertEqual(run.status, 2, run)
            self.assertIn(f"\n  {windows(plugins / 'Holvane.ini')}\n", run.err)
            self.assertIn("The game sees it while its mod is ticked in Mod Organizer 2's left pane: "
                          "drop it onto HolvaneCheck.exe.", normalized(run.err))
        finally:
            shutil.rmtree(self.local_app_data / "ModOrganizer")

    def test_its_own_place_in_the_game_folder(self):
        for name, below, status, says in OWN_PLACES:
            with self.subTest(name):
                if below.startswith("%TEMP%"):
                    folder = self.zip_temp / below.removeprefix("%TEMP%/") / "HolvaneCheck"
                    run = self.run_check(cwd=folder, program=folder / "HolvaneCheck.exe",
                                         temp=self.zip_temp)
                    self.assertIn("Extract the whole archive into the game folder first",
                                  normalized(run.err), run)
                else:
                    game = self.installs / "Deep" / name
                    folder = game / below / "HolvaneCheck"
                    run = self.run_check(cwd=folder, program=folder / "HolvaneCheck.exe")
                    if status == 0:
                        self.assertIn(f"Settings check of\n  {windows(game)}\\Data\\SFSE\\"
                                      "Plugins\\Holvane.ini\n", run.out)
                self.assertEqual(run.status, status, run)
                self.assertIn(says, normalized(run.out + run.err), run)

    def test_which_game_folder_comes_first(self):
        # Three game folders at once: the dropped file's, the current folder's and the program's.
        a, b, c, d = (self.installs / "Order" / name for name in "ABCD")
        program = c / "HolvaneCheck" / "HolvaneCheck.exe"
        ini = lambda folder: windows(folder / "Data" / "SFSE" / "Plugins" / "Holvane.ini")
        for name, args, cwd, runs, checked, game in [
                ("the dropped file's", [ini(a)], b, program, a, a),
                ("then the current folder", [], b, program, b, b),
                # A current folder with settings but not the game comes after the program's.
                ("then the program's, over a folder without the game", [], d, program, c, c),
                # Only where no folder holds the game: not called the game folder's.
                ("a folder without the game, when none holds it", [], d, self.program, d, None)]:
            with self.subTest(name):
                run = self.run_check(*args, cwd=cwd, program=runs)
                self.assertIn(f"Settings check of\n  {ini(checked)}\n", run.out, run)
                if game is None:
                    self.assertNotIn("The game folder:", run.out)
                    self.assertNotIn("in the game folder's", run.out)
                    self.assert_installed(run, WHERE["dropped"], d / "Data" / "SFSE" / "Plugins" /
                                          "Holvane.dll", "this release's build")
                else:
                    self.assertIn(f"\nThe game folder:\n  {windows(game)}\n", run.out)
                    self.assert_installed(run, WHERE["game folder"], game / "Data" / "SFSE" /
                                          "Plugins" / "Holvane.dll", "this release's build")

    @contextlib.contextmanager
    def player_logs(self, extender, plugin):
        """The logs of a last game for the time of the block, in the prefix's Documents: sfse.txt
        and the plugin's (bytes; "folder": a folder in its place; None: none), last written at one
        time; the earlier game's log comes back afterwards."""
        written = 1714570000
        logs = self.log.parent
        files = [(logs / "sfse.txt", extender), (self.log, plugin)]
        for path, contents in files:
            path.unlink(missing_ok=True)
            if contents == "folder":
                path.mkdir()
            elif contents is not None:
                path.write_bytes(contents)
                os.utime(path, ns=(written * 10**9, written * 10**9))
        type(self).logs_before = tree(logs)
        try:
            # In the local time of the zone the runs are given, UTC+5:30 all year.
            yield time.strftime("%Y-%m-%d %H:%M", time.gmtime(written + 5 * 3600 + 30 * 60))
        finally:
            type(self).logs_before = None
            for path, _ in files:
                if path.is_dir():
                    path.rmdir()
                path.unlink(missing_ok=True)
            self.log.write_bytes(EARLIER_GAME_LOG)
            os.utime(self.log, ns=(1714564000 * 10**9, 1714564000 * 10**9))

    def test_the_logs_of_the_last_game(self):
        logs = self.log.parent
        for name, extender, plugin, status, says in LOGS:
            with self.subTest(name), self.player_logs(extender, plugin) as date:
                run = self.run_check(cwd=self.game, env={"TZ": "Asia/Kolkata"})
                self.assertEqual(run.status, status, run)
                for part in says:
                    self.assertIn(part.format(date=date), normalized(run.out), run)
                # Each log named on a line of its own, whatever it holds.
                self.assertIn(f"\n  {windows(logs / 'sfse.txt')}\n", run.out)
                self.assertIn(f"\n  {windows(self.log)}\n", run.out)

    # ---- When there is nothing to check ---------------------------------------------------

    def test_no_holvane_where_the_game_reads_the_file(self):
        # The game folder's settings, and no Holvane.dll beside them: nothing of this is used.
        game = self.games / "settings without the plugin"
        for cwd, args in [(game, []), (self.root, [windows(game / "Data/SFSE/Plugins/Holvane.ini")])]:
            with self.subTest(args=args):
                run = self.run_check(*args, cwd=cwd)
                self.assertEqual(run.status, 1, run)
                self.assertIn("Every entry is used as written.", run.out)
                self.assertTrue(normalized(run.out).endswith(
                    "These settings take no effect: no Holvane.dll is installed beside this "
                    "file, so the game runs no Holvane from this folder. Install "
                    "Holvane-2.5.zip."), run)

    def test_what_it_says_when_it_cannot_check(self):
        missing = self.drops / "good" / "Holvane.ini.txt"
        misnamed = self.games / "settings misnamed"
        no_temp = self.root / "Users" / "Nobody" / "Temp"
        cases = [
            ("a dropped file that is not there", [windows(missing)], self.root,
             [f"HolvaneCheck: cannot read\n  {windows(missing)}\nthere is no such file"]),
            ("started outside a game folder", [], self.root,
             ["HolvaneCheck: no settings file to check", windows(self.root), windows(self.unpacked),
              "drop your Holvane.ini onto HolvaneCheck.exe"]),
            ("a game folder without the plugin's settings", [], self.bare_game,
             [f"cannot read {windows(self.bare_game)}\\Data\\SFSE\\Plugins\\Holvane.ini",
              "Mod Organizer 2 keeps them in its own folder"]),
            ("an unknown option", ["--jsno"], self.root,
             ["HolvaneCheck: unknown option --jsno", "usage: HolvaneCheck.exe [FILE] [--json]"]),
            ("two files", ["a.ini", "b.ini"], self.root,
             ["it checks one settings file at a time, not 2"]),
            ("started in its own folder, outside a game folder", [], self.program.parent,
             ["It looked for Data\\SFSE\\Plugins\\Holvane.ini in", windows(self.program.parent),
              windows(self.unpacked), "and none of these is the game folder"]),
            # Rename it: no word of Mod Organizer 2, which keeps its own copy elsewhere.
            ("a Holvane.ini.txt in the game folder", [], misnamed,
             ["there is no such file; but Holvane.ini.txt is there", "rename it to Holvane.ini"]),
            ("a device", ["NUL"], self.root, ["it is the name of a Windows device, not a file"]),
            # A Mod Organizer 2 instance on a network share: named as given, not on a drive.
            ("a file on a network share", ["\\\\server\\share\\Holvane.ini"], self.root,
             ["HolvaneCheck: cannot read\n  \\\\server\\share\\Holvane.ini\n"]),
            ("no folder for temporary files", [windows(self.mo2 / "Holvane.ini")], self.root,
             [f"there is no folder for temporary files, which the check needs:\n  "
              f"{windows(no_temp)}", "(as %TMP% names it)"]),
            # Its copy there would be 260 characters long, too long for the plugin's reader.
            ("a folder for temporary files too deep", [windows(self.mo2 / "Holvane.ini")],
             self.root,
             [f"the folder for temporary files is too deep for the check:\n  "
              f"{windows(self.deep_temp)}\nis 179 characters long, and its copy of the settings "
              "file there would be 260, more than the 259 the plugin's INI reader takes",
              "Set %TEMP% and %TMP% to a shorter folder"]),
        ]
        temps = {"no folder for temporary files": no_temp,
                 "a folder for temporary files too deep": self.deep_temp}
        for name, args, cwd, messages in cases:
            temp = temps.get(name)
            with self.subTest(name):
                run = self.run_check(*args, cwd=cwd, temp=temp)
                self.assertEqual(run.status, 2, run)
                self.assertEqual(run.out, "")
                for message in messages:
                    self.assertIn(normalized(message), normalized(run.err), run)
                if name.startswith("a Holvane.ini.txt"):
                    # The advice for Mod Organizer 2, not the words, which a folder may hold.
                    self.assertNotIn("keeps them in its own folder", normalized(run.err), run)
            # With --json, the same as a JSON line on standard output, and nothing else.
            with self.subTest(name, json=True):
                run = self.run_check(*args, "--json", cwd=cwd, temp=temp)
                self.assertEqual(run.status, 2, run)
                self.assertEqual(run.err, "", run)
                lines = [json.loads(line) for line in run.out.splitlines()]
                errors = [line for line in lines if line["type"] == "error"]
                self.assertTrue(errors, run)
                said = normalized(" ".join(e["message"] for e in errors))
                for message in messages:
                    if "usage:" not in message:
                        self.assertIn(normalized(message.removeprefix("HolvaneCheck: ")), said,
                                      run)

    # ---- The window -----------------------------------------------------------------------

    def test_input_not_a_console_never_waits(self):
        # /dev/null in every other run; here a pipe that stays open: a wait would never end.
        with tempfile.TemporaryFile() as out, subprocess.Popen(
                [ARGS.wine, windows(self.program), windows(self.mo2 / "Holvane.ini")],
                cwd=self.root, stdin=subprocess.PIPE, stdout=out, stderr=out) as process:
            try:
                status = process.wait(timeout=60)
            finally:
                process.kill()
            out.seek(0)
            text = out.read().decode()
        self.assertEqual(status, 0, text)
        self.assertNotIn("Press Enter", text)

    def on_a_console(self, columns, *args):
        """Runs it with args on a console of its own, columns wide, presses Enter once it has
        waited for it: its exit status and the rows the console showed."""
        # Wine gives a program on a terminal a console that only it is attached to, as Windows
        # does for a double-click, as wide as the terminal: set before Wine starts.
        pid, terminal = pty.fork()
        if pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 50, columns, 0, 0))
            os.execv(ARGS.wine, [ARGS.wine, windows(self.program), *args])
        try:
            seen = b""
            deadline = time.monotonic() + 60
            asked = False
            while b"Press Enter to close this window." not in seen:
                self.assertLess(time.monotonic(), deadline, seen)
                if select.select([terminal], [], [], 0.5)[0]:
                    seen += os.read(terminal, 65536)
                if not asked and b"[y/N]" in seen:
                    # Asked whether to mend: no, and the file stays as it is.
                    time.sleep(0.5)
                    os.write(terminal, b"n\r")
                    asked = True
            time.sleep(1)
            self.assertEqual(os.waitpid(pid, os.WNOHANG), (0, 0), "it did not wait for Enter")
            os.write(terminal, b"\r")
            deadline = time.monotonic() + 30
            ended = (0, 0)
            while ended == (0, 0):
                self.assertLess(time.monotonic(), deadline, "Enter did not end it")
                if select.select([terminal], [], [], 0.2)[0]:
                    try:
                        os.read(terminal, 65536)
                    except OSError:
                        pass
                ended = os.waitpid(pid, os.WNOHANG)
            pid = 0
        finally:
            if pid != 0:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            os.close(terminal)
        text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", seen).decode("utf-8", "replace")
        # Wine clears the rest of a row with blanks or with an escape sequence.
        return (os.waitstatus_to_exitcode(ended[1]),
                [row.rstrip(" ") for row in re.split(r"\r*\n", text)])

    def test_a_console_shared_with_its_caller_never_waits(self):
        # Started by another console program (with_temp.exe), on a terminal: the console is the
        # caller's too, and stays when the check ends, so it does not wait for Enter.
        pid, terminal = pty.fork()
        if pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 120, 0, 0))
            os.execv(ARGS.wine, [ARGS.wine, windows(ARGS.with_temp), windows(self.user_temps[0]),
                                 windows(self.program), windows(self.mo2 / "Holvane.ini")])
        seen = b""
        ended = (0, 0)
        try:
            deadline = time.monotonic() + 60
            while ended == (0, 0) and b"Press Enter" not in seen:
                self.assertLess(time.monotonic(), deadline, seen)
                if select.select([terminal], [], [], 0.2)[0]:
                    try:
                        seen += os.read(terminal, 65536)
                    except OSError:
                        pass
                ended = os.waitpid(pid, os.WNOHANG)
        finally:
            if ended == (0, 0):
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            os.close(terminal)
        text = seen.decode("utf-8", "replace")
        self.assertNotIn("Press Enter", text, "it waited for Enter on its caller's console")
        self.assertEqual(os.waitstatus_to_exitcode(ended[1]), 0, text)
        self.assertIn("Every entry is used as written.", normalized(text))

    def test_no_line_fills_an_80_column_console(self):
        # The lines of its reasons wrap one column short of the console's width: one that filled
        # the last column would be followed by an empty row, or run into the next.
        ini = windows(self.drops / "a key of 22 letters" / "Holvane.ini")
        status, rows = self.on_a_console(80, ini)
        text = "\n".join(rows)
        self.assertEqual(status, 1, text)
        self.assertIn("did you mean fNonMeleeGunLowerTime?", normalized(" ".join(rows)), text)
        # A row that fills the console goes on in the next: only a path, kept whole, may.
        lines = [""]
        for row in rows:
            lines[-1] += row
            if len(row) < 80:
                lines.append("")
        paths = re.compile(r"  [A-Z]:\\.*")
        long = {line for line in lines if len(line) >= 80 and not paths.fullmatch(line)}
        self.assertEqual(long, set(), text)

    def test_two_files_dropped_onto_it(self):
        # Explorer starts it with both paths; a player reads no console usage.
        status, rows = self.on_a_console(120, windows(self.mo2 / "Holvane.ini"),
                                         windows(self.vortex / "Holvane.ini"))
        text = normalized(" ".join(rows))
        self.assertEqual(status, 2, text)
        self.assertIn("HolvaneCheck: drop one Holvane.ini at a time onto HolvaneCheck.exe, not 2 "
                      "files", text)
        self.assertNotIn("usage:", text)

    def test_a_console_of_its_own_waits_for_enter(self):
        ini, installed = windows(self.mo2 / "Holvane.ini"), windows(self.mo2 / "Holvane.dll")
        # Wide enough that no line wraps, whatever the folders' lengths: each row is a line.
        paths = [ini, installed, windows(self.carried)]
        columns = max(120, 2 + max(len(path) for path in paths) + 1)
        status, lines = self.on_a_console(columns, ini)
        text = "\n".join(lines)
        self.assertEqual(status, 0, text)
        wrapped = [line for line in lines if len(line) >= columns]
        self.assertEqual(wrapped, [], f"rows as wide as the {columns}-column console: a line "
                                      f"wrapped, and the rows no longer are the lines\n{text}")
        self.assertIn("Every entry is used as written.", normalized(" ".join(lines)), text)
        # The console shows the path's letters, whatever its code page, in full.
        runs = [lines[i:i + 4] for i in range(len(lines))]
        self.assertIn(["Settings check of", f"  {ini}", "as the plugin reads it at a save load:",
                       f"  {windows(self.carried)}"], runs, text)
        self.assertIn(["The Holvane.dll beside the settings file:", f"  {installed}"],
                      [run[:2] for run in runs], text)

    def test_its_text_wraps_to_the_console(self):
        # Its text wraps at one column less than the console is wide, so that no line of it ends
        # in the last column; a path and a checksum, which a player copies, stay whole, and the
        # console breaks them over rows. A row that fills the console goes on in the next row: a
        # width is taken at which no such line fills its last row exactly, nor has a blank in a
        # row's last column (the console shows the rest of a row as blanks).
        ini = windows(self.mo2 / "Holvane.ini")
        # Each path on a line of its own (the logs' too), and the checksum.
        in_a_file = self.run_check(ini)
        whole = {line for line in in_a_file.out.split("\n") if re.match(r"  [CZ]:\\", line)}
        whole.add(f"  {sha256(self.carried)}")
        widths = [*range(64, 40, -1), *range(65, 100)]  # the check wraps at 40 to 100 columns
        columns = next((c for c in widths
                        if all(len(line) % c and " " not in line[c - 1::c] for line in whole)),
                       None)
        if columns is None:
            self.fail(f"at every console width from 41 to 99 columns a path fills its last row or "
                      f"has a blank in a row's last column: {sorted(whole)}")
        status, rows = self.on_a_console(columns, ini)
        self.assertEqual(status, 0, "\n".join(rows))
        lines = [""]
        for row in rows:
            lines[-1] += row
            if len(row) < columns:
                lines.append("")
        text = "\n".join(rows)
        long = {line for line in lines if len(line) >= columns}
        self.assertEqual(long - whole, set(), f"lines reach column {columns} of the "
                                              f"{columns}-column console:\n{text}")
        self.assertEqual(whole - set(lines), set(), f"not shown whole:\n{text}")
        # Nothing is lost: the words are those it writes into a file.
        self.assertEqual(normalized(" ".join(lines)),
                         normalized(in_a_file.out + " Press Enter to close this window."), text)

if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ["--check-archive", "--mod-archive", "--foreign-plugin", "--old-runtime-plugin",
                   "--planted-library", "--with-temp", "--game", "--updated-game", "--wine",
                   "--folder"]:
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
