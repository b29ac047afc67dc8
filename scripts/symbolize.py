#!/usr/bin/env python3
"""Names the function and source line of each Holvane.dll frame of a crash log, from the symbols
archive of the build that crashed. scripts/symbolize.py --help tells how.

Text from outside (file names, crash logs, the archive's build.txt, the debug file's names) is
kept as the bytes it was: read as UTF-8 with the undecodable bytes carried through, and written
back the same way.
"""
import bisect
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ME = "scripts/symbolize.py"
USAGE = f"""\
usage: {ME} [--symbols PATH] (--dll FILE | --sha256 HASH | --unchecked) [FRAME | FILE]...

Prints, for each frame of Holvane.dll, the function (with the offset inside it) and the source
file and line, inlined functions first. Frames come from the arguments, from the crash logs they
name, or, without any, from standard input: paste a crash log, or part of it, and end with Ctrl-D.

A frame is Holvane.dll+OFFSET anywhere in a line (Holvane.dll+0x20a9, Holvane.dll+20A9,
Holvane.dll+0x20a9 (...)), any number per line; frames of other modules are left out. A line or
argument of nothing but hexadecimal numbers (20a9 0x20b4) is a list of bare offsets. An offset
that is not a hexadecimal number (Holvane.dll+0xZZZ) is shown as written and named malformed.

An argument that names a file is a crash log to read (UTF-8 or UTF-16, as Notepad saves it; a
name starting with - goes after --), unless it is a list of bare offsets: 20a9 is the offset even
where a file has that name (it says so); ./20a9 is the file. Any other argument is frame text;
one that holds no frame of any module (NAME.dll+ or NAME.exe+) is taken for a crash log that is
not there (exit status 2).

  --symbols PATH  a symbols archive (Holvane-2.5-symbols.zip), an unpacked one, or a folder
                  holding archives of several builds: the one of the player's build is taken,
                  found by what it holds (Holvane.dll.sha256), whatever its name, in the
                  folder and below. Default: {ROOT}/dist
  --dll FILE      the player's Holvane.dll: the symbols must be those of this very file
  --sha256 HASH   the same, by the DLL's SHA-256 (PowerShell: Get-FileHash Holvane.dll)
  --unchecked     use the one archive given without knowing the player's build; the lines are
                  right only if the player has the DLL of that archive
  -h, --help      this text

Exit status: 0 every frame named; 1 a frame could not be named (malformed, or not code of
Holvane.dll), or none was found; 2 a wrong command line or a file that cannot be read (it names
the file); 3 refused: the symbols belong to another build.

Names from the archive and the crash log are shown with their control characters as "?", so that
none of them can send escape sequences to the terminal.
"""

TOOLS = ["x86_64-w64-mingw32-addr2line", "x86_64-w64-mingw32-nm", "x86_64-w64-mingw32-objdump",
         "unzip"]
SPACE = " \t\n\v\f\r"
HEX = "0123456789abcdefABCDEF"
ANY_FRAME = re.compile(r"\.(?:dll|exe)\+", re.I | re.A)
# A frame: Holvane.dll+ after the start of the line or a character that cannot end a module's
# name, and its offset as written, up to a blank or a bracket.
FRAME = re.compile(r"(?:^|[^a-z0-9_.-])holvane\.dll\+([^\]\[" + SPACE + "(){}<>,;:|\"']*)",
                   re.I | re.A)
OFFSET = re.compile(r"(?:0[xX])?[0-9a-fA-F]+")
SHA256 = re.compile(r"[0-9a-f]{64}")
CONTROLS = re.compile("[\x01-\x1f\x7f\x80-\x9f]")
CONTROLS_BUT_LINE_ENDS = re.compile("[\x01-\x09\x0b-\x1f\x7f\x80-\x9f]")


class Failure(Exception):
    def __init__(self, status, message):
        super().__init__(message)
        self.status = status


def text(data):
    """Bytes from outside as text: UTF-8, with any other byte kept for writing back."""
    return data.decode("utf-8", "surrogateescape")


def shown(value, lines=False):
    """value with each control character (an escape sequence's start, a carriage return, a C1
    control in UTF-8) as "?"; with lines, line breaks stay. A file name, an archive's build.txt
    and the names in its debug file come from outside and must not drive the terminal."""
    return (CONTROLS_BUT_LINE_ENDS if lines else CONTROLS).sub("?", value)


def write(stream, line):
    stream.buffer.write((line + "\n").encode("utf-8", "surrogateescape"))
    stream.flush()


def say(*words):
    """A line on standard error."""
    write(sys.stderr, f"{ME}: " + shown(" ".join(words), lines=True).rstrip("\n"))


def fail(status, *words):
    raise Failure(status, " ".join(words))


def run(*command):
    """The command's status and its output, standard error with it."""
    try:
        done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT)
    except OSError as error:
        return 127, f"{command[0]}: {error.strerror}"
    return done.returncode, text(done.stdout).rstrip("\n")


def bare_offsets(value):
    """Whether value holds hexadecimal numbers (0x optional) alone, between blanks and commas, or
    side by side. Read in one pass, every reading kept: a '0' may be a digit or begin a "0x"."""
    # start: no number yet; digits: in a number; zero: a '0' that may begin the next number's
    # "0x"; prefix: after "0x"; between: blanks or commas after a number.
    states = {"start"}
    for char in value:
        after = set()
        if char in SPACE or char == ",":
            after |= {"start"} & states
            if states & {"digits", "between"}:
                after.add("between")
        elif char in HEX:
            if states & {"start", "digits", "between", "prefix"}:
                after.add("digits")
            if char == "0" and states & {"start", "digits", "between"}:
                after.add("zero")
        elif char in "xX" and "zero" in states:
            after.add("prefix")
        states = after
        if not states:
            return False
    return bool(states & {"digits", "between"})


def unzip_file(archive, name):
    """One file of an archive, or of an unpacked one (a folder); None when it cannot be had."""
    if os.path.isdir(archive):
        try:
            with open(os.path.join(archive, name), "rb") as file:
                return file.read()
        except OSError:
            return None
    done = subprocess.run(["unzip", "-p", archive, name], stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return done.stdout if done.returncode == 0 else None


def archive_sha256(archive):
    """The SHA-256 an archive's Holvane.dll.sha256 names, or None."""
    data = unzip_file(archive, "Holvane.dll.sha256")
    if data is None:
        return None
    first = text(data).replace("\0", "").rstrip("\n").split(" ", 1)[0]
    return first if SHA256.fullmatch(first) else None


def zip_listing(archive):
    """unzip's status and listing of an archive (its error when it cannot read it)."""
    return run("unzip", "-Z1", archive)


def parse_command_line(argv):
    options = {"symbols": os.path.join(ROOT, "dist"), "dll": "", "sha256": "", "unchecked": False}
    args = []
    i = 0
    while i < len(argv):
        arg = argv[i]
        if arg in ("-h", "--help"):
            write(sys.stdout, USAGE.removesuffix("\n"))
            sys.exit(0)
        elif arg in ("--symbols", "--dll", "--sha256"):
            if i + 1 >= len(argv):
                fail(2, f"{arg} needs a value (see --help)")
            options[arg[2:]] = argv[i + 1]
            i += 2
        elif arg == "--unchecked":
            options["unchecked"] = True
            i += 1
        elif arg == "--":
            args += argv[i + 1:]
            break
        elif arg.startswith("-") and len(arg) > 1:
            fail(2, f"unknown option {arg} (see --help)")
        else:
            args.append(arg)
            i += 1
    # A name that starts with "-" would be an option to unzip or objdump.
    for name in ("symbols", "dll"):
        if options[name].startswith("-"):
            options[name] = "./" + options[name]
    return options, args


def argument_kinds(args):
    """What each argument is: frames, or a crash log to read. Checked before any work, so that a
    mistyped file name is said at once."""
    kinds = []
    for arg in args:
        if bare_offsets(arg):
            kinds.append("frames")
            if os.path.exists(arg):
                say(f"{arg} is read as an offset; for the file of that name give ./{arg}")
        elif os.path.isdir(arg):
            fail(2, f"{arg} is a folder, not a crash log")
        elif os.path.exists(arg):
            if not (os.path.isfile(arg) and os.access(arg, os.R_OK)):
                fail(2, f"cannot read the crash log {arg}")
            kinds.append("file")
        elif ANY_FRAME.search(arg):
            kinds.append("frames")
        else:
            fail(2, f"cannot read the crash log {arg}: there is no such file (nor is it a frame:",
                 "see --help for the forms)")
    return kinds


def players_build(options):
    """The SHA-256 of the build that crashed, as the command line gives it ("" unchecked)."""
    dll, sha256 = options["dll"], options["sha256"]
    if dll and sha256:
        fail(2, "give the player's DLL (--dll) or its SHA-256 (--sha256), not both")
    if dll:
        if not (os.path.isfile(dll) and os.access(dll, os.R_OK)):
            fail(2, f"cannot read the player's DLL {dll}")
        try:
            with open(dll, "rb") as file:
                data = file.read()
        except OSError:
            fail(2, f"cannot read {dll}")
        if data[:2] != b"MZ":
            fail(2, f"{dll} is not a Windows DLL")
        return hashlib.sha256(data).hexdigest()
    if sha256:
        # As PowerShell or certutil print it: either case, maybe with blanks between the bytes.
        sha256 = re.sub("[ \t\r\n]", "", sha256).translate(str.maketrans("ABCDEF", "abcdef"))
        if not SHA256.fullmatch(sha256):
            fail(2, f"--sha256 wants 64 hexadecimal digits, got '{sha256}'")
        return sha256
    if not options["unchecked"]:
        fail(2, "which build crashed? Give the player's Holvane.dll (--dll FILE) or its SHA-256",
             "(--sha256 HASH; the player gets it with PowerShell: Get-FileHash Holvane.dll).",
             "--unchecked uses the symbols without that check.")
    return ""


def symbols_archive(symbols, sha256, unchecked):
    """The archive of the player's build: the one given, or the one in a folder of them."""
    if not os.path.exists(symbols):
        fail(2, f"no symbols at {symbols}")
    if os.path.isfile(symbols) or os.path.isfile(os.path.join(symbols, "Holvane.dll.sha256")):
        archive = symbols
        if os.path.isfile(archive):
            status, listing = zip_listing(archive)
            if status != 0:
                fail(2, f"cannot read {archive}: {listing}")
        theirs = archive_sha256(archive)
        if theirs is None:
            fail(2, f"{archive} is not a symbols archive: it lacks Holvane.dll.sha256 (or cannot",
                 "be read)")
        if not unchecked and theirs != sha256:
            fail(3, f"""refused: {archive} holds the symbols of another build of Holvane.dll.
  these symbols belong to the DLL with SHA-256 {theirs}
  the player's DLL has SHA-256                 {sha256}
Take the symbols archive of the player's build (its Holvane.dll.sha256 names that checksum).""")
        return archive
    if not os.path.isdir(symbols):
        fail(2, f"cannot read the symbols at {symbols}")
    if unchecked:
        fail(2, f"--unchecked takes one symbols archive, not the folder {symbols}")
    # Archives are known by what they hold, not by their names: a browser saves a second download
    # as "Holvane-2.5-symbols (1).zip". Mod archives and the like beside them are passed over.
    candidates = []
    for folder, folders, files in os.walk(symbols, onerror=lambda error: say(
            f"cannot look into {error.filename}: {error.strerror}")):
        for name in files:
            path = os.path.join(folder, name)
            if (name.lower().endswith(".zip") or name == "Holvane.dll.sha256") and \
                    os.path.isfile(path) and not os.path.islink(path):
                candidates.append(path)
    searched = 0
    for candidate in sorted(candidates, key=lambda path: os.fsencode(path)):
        if candidate.endswith("/Holvane.dll.sha256"):
            candidate = candidate[:-len("/Holvane.dll.sha256")]  # an unpacked one
        else:
            status, listing = zip_listing(candidate)
            if status != 0:
                say(f"skipping {candidate}: unzip cannot read it: {listing.split(chr(10))[0]}")
                continue
            if "Holvane.dll.sha256" not in listing.split("\n"):
                continue
        searched += 1
        theirs = archive_sha256(candidate)
        if theirs is None:
            say(f"skipping {candidate}: its Holvane.dll.sha256 holds no SHA-256")
        elif theirs == sha256:
            return candidate
    fail(3, f"refused: none of the {searched} symbols archives in {symbols}",
         f"belongs to the player's build (SHA-256 {sha256}).")


def image_of(debug, archive):
    """The image's base, its size, and one row per section the shipped DLL has too (the debug
    information is not loaded): name, start and end offset, whether it holds code."""
    status, headers = run("x86_64-w64-mingw32-objdump", "-p", "--", debug)
    if status != 0:
        fail(2, f"cannot read Holvane.dll.debug of {archive}: {headers}")
    status, table = run("x86_64-w64-mingw32-objdump", "-h", "--", debug)
    if status != 0:
        fail(2, f"cannot read Holvane.dll.debug of {archive}: {table}")
    base = next((line.split()[1] for line in headers.split("\n")
                 if len(line.split()) > 1 and line.split()[0] == "ImageBase"), "")
    if not base:
        fail(2, f"Holvane.dll.debug of {archive} has no PE header")
    base = int(base, 16)
    # Each section's line (number, name, size, address, ...) is followed by its flags.
    sections, image_size, name = [], 0, ""
    for line in table.split("\n"):
        fields = line.split()
        if len(fields) == 7 and fields[0].isdigit() and fields[0].isascii():
            name, size, vma = fields[1], int(fields[2], 16), int(fields[3], 16)
            continue
        if name and not name.startswith(".debug"):
            start = vma - base
            sections.append((name, start, start + size, "code" if "CODE" in line else "data"))
            image_size = max(image_size, (start + size + 0xFFF) & ~0xFFF)
        name = ""
    if not sections:
        fail(2, f"Holvane.dll.debug of {archive} has no sections")
    return base, image_size, sections


def offsets_in(line):
    """The offset of each frame a line names, as written: the text after "Holvane.dll+" up to a
    blank or a bracket (a sentence's full stop left out), which may be empty."""
    line = line.replace("\r", "")
    found = [offset.rstrip(".") for offset in FRAME.findall(line)]
    if not found and bare_offsets(line):
        found = [word for word in re.split("[ \t,]+", line) if word]
    return found


class Frames:
    """Each frame's offset in hexadecimal, without 0x and leading zeros ("" for 0); malformed: the
    text of a frame whose offset is none, which is shown as written, never read as some offset."""

    def __init__(self):
        self.offsets = []
        self.malformed = []

    def collect(self, line):
        for offset in offsets_in(line):
            if OFFSET.fullmatch(offset):
                self.offsets.append(re.sub("^0[xX]", "", offset).lstrip("0"))
                self.malformed.append("")
            else:
                self.offsets.append("")
                self.malformed.append("Holvane.dll+" + offset)

    def collect_text(self, value):
        # A line each, as the shell reads them: the last one need not end in a line break, and
        # NUL bytes are dropped.
        value = value.replace("\0", "")
        lines = value.split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        for line in lines:
            self.collect(line)


def crash_log(path, name, work):
    """A crash log's text, as Notepad may have saved it (UTF-16 or UTF-8, with a byte order
    mark)."""
    try:
        with open(path, "rb") as file:
            data = file.read()
    except OSError as error:
        fail(2, f"cannot read the crash log {name}: {error.strerror}")
    if data[:2] in (b"\xff\xfe", b"\xfe\xff"):
        converted = os.path.join(work, "crash log")
        with open(converted, "wb") as out:
            done = subprocess.run(["iconv", "-f", "UTF-16", "-t", "UTF-8", "--", path],
                                  stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.PIPE)
        if done.returncode != 0:
            fail(2, f"cannot read the crash log {name}: {text(done.stderr).rstrip(chr(10))}")
        with open(converted, "rb") as file:
            data = file.read()
    elif data[:3] == b"\xef\xbb\xbf":
        data = data[3:]
    return text(data)


def where_frames_lie(frames, image_size, base, sections):
    """Each frame's address, or why it has none."""
    addresses, problems = [], []
    for offset, malformed in zip(frames.offsets, frames.malformed):
        offset = offset or "0"
        address = problem = None
        if malformed:
            if malformed == "Holvane.dll+":
                problem = "malformed: no offset follows Holvane.dll+"
            else:
                problem = (f'malformed: "{malformed[len("Holvane.dll+"):]}" is not a hexadecimal '
                           "offset")
        elif len(offset) > 8 or int(offset, 16) >= image_size:
            problem = f"outside Holvane.dll: its image is 0x{image_size:x} bytes"
        else:
            rva = int(offset, 16)
            section = next((row for row in sections if row[1] <= rva < row[2]), None)
            if section is None:
                problem = ("not code: the offset lies in no section of Holvane.dll (its headers, "
                           "or padding)")
            elif section[3] != "code":
                problem = f"not code: the offset lies in {section[0]}"
            else:
                address = base + rva
        addresses.append(address)
        problems.append(problem)
    return addresses, problems


def functions_at(code, debug, archive):
    """The symbol each address lies in (the outermost function, whose offset a frame shows), and
    the source lines, inlined functions first."""
    symbol_of, lines_of = {}, {}
    if not code:
        return symbol_of, lines_of
    done = subprocess.run(["x86_64-w64-mingw32-nm", "-n", "-C", "-t", "d", "--defined-only", "--",
                           debug], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
    if done.returncode != 0:
        fail(2, f"cannot read the symbols of {archive}: {text(done.stderr).rstrip(chr(10))}")
    # The functions, local ones (a file's own, an anonymous namespace's) as well as global ones,
    # in the order of their addresses: the last one at or below an address holds it.
    starts, names = [], []
    for line in text(done.stdout).split("\n"):
        fields = line.split(" ", 2)
        if len(fields) < 3 or fields[1] not in ("t", "T") or fields[2].startswith("."):
            continue
        starts.append(int(fields[0]) if fields[0].isdigit() and fields[0].isascii() else 0)
        names.append(fields[2])
    for address in code:
        at = bisect.bisect_right(starts, address) - 1
        if at >= 0:
            symbol_of[address] = (starts[at], names[at])
    _, output = run("x86_64-w64-mingw32-addr2line", "-a", "-f", "-C", "-i", "-e", debug,
                    *[f"0x{address:x}" for address in code])
    current = None
    for line in output.split("\n"):
        if re.fullmatch("0x[0-9a-f]+", line):
            current = int(line, 16)
        elif current is not None:
            lines_of.setdefault(current, []).append(line)
    return symbol_of, lines_of


def main(argv):
    options, args = parse_command_line(argv)
    kinds = argument_kinds(args)
    for tool in TOOLS:
        if shutil.which(tool) is None:
            fail(2, f"{tool} is missing: scripts/setup.sh test installs it")
    sha256 = players_build(options)
    try:
        folder = tempfile.TemporaryDirectory()
    except OSError:
        fail(2, "cannot make a temporary folder")
    with folder as work:
        return symbolize(options, args, kinds, sha256, work)


def symbolize(options, args, kinds, sha256, work):
    # ---- The symbols of that build ------------------------------------------------------------
    archive = symbols_archive(options["symbols"], sha256, options["unchecked"])
    debug = os.path.join(work, "Holvane.dll.debug")
    data = unzip_file(archive, "Holvane.dll.debug")
    if not data:
        fail(2, f"cannot take Holvane.dll.debug out of {archive}")
    with open(debug, "wb") as file:
        file.write(data)
    # build.txt's lines, one after the other.
    build = text(unzip_file(archive, "build.txt") or b"").replace("\r", "").replace("\0", "")
    build = ", ".join(build.removesuffix("\n").split("\n")) if build else ""
    if options["unchecked"]:
        say("not checked against the player's DLL: the lines are right only for the build of",
            archive)
    write(sys.stdout, f"symbols: {shown(archive)} ({shown(build or 'no build.txt')})")

    # ---- The image and the frames -------------------------------------------------------------
    base, image_size, sections = image_of(debug, archive)
    frames = Frames()
    if args:
        for arg, kind in zip(args, kinds):
            if kind == "file":
                frames.collect_text(crash_log(arg, arg, work))
            else:
                frames.collect_text(arg + "\n")
    else:
        if sys.stdin.isatty():
            write(sys.stderr, f"{ME}: paste the crash log (or its frames), then Ctrl-D")
        pasted = os.path.join(work, "input")
        try:
            with open(pasted, "wb") as file:
                shutil.copyfileobj(sys.stdin.buffer, file)
        except OSError:
            fail(2, "cannot read standard input")
        frames.collect_text(crash_log(pasted, "on standard input", work))
    if not frames.offsets:
        write(sys.stderr, f"{ME}: no frame of Holvane.dll in the input (see --help for the forms)")
        return 1

    addresses, problems = where_frames_lie(frames, image_size, base, sections)
    code = list(dict.fromkeys(address for address in addresses if address is not None))
    symbol_of, lines_of = functions_at(code, debug, archive)

    # ---- What they were -----------------------------------------------------------------------
    status = 0
    for offset, malformed, address, problem in zip(frames.offsets, frames.malformed, addresses,
                                                   problems):
        write(sys.stdout, shown(malformed) if malformed else f"Holvane.dll+0x{offset.lower() or 0}")
        if problem:
            write(sys.stdout, f"  {shown(problem)}")
            status = 1
            continue
        if address not in symbol_of:
            write(sys.stdout, "  no function of Holvane.dll holds this offset")
            status = 1
            continue
        start, symbol = symbol_of[address]
        # addr2line gives pairs of lines, function and file:line, the innermost function first.
        pairs = lines_of.get(address, [])
        for j in range(0, len(pairs) - 1, 2):
            name, place = pairs[j], pairs[j + 1].split(" (discriminator", 1)[0]
            if place.endswith(":?") or place.endswith(":0") or place.startswith("??"):
                place = "(no source line)"
            else:
                place = f"at {place}"
            if j + 2 < len(pairs):
                write(sys.stdout, f"  {shown(name)} (inlined) {shown(place)}")
            else:
                write(sys.stdout, f"  {shown(symbol)}+0x{address - start:x} {shown(place)}")
        if len(pairs) < 2:
            write(sys.stdout, f"  {shown(symbol)}+0x{address - start:x} (no source line)")
    return status


if __name__ == "__main__":
    # Names and text are bytes, whatever the locale: file names, arguments and output as UTF-8,
    # any other byte kept as it is.
    if not sys.flags.utf8_mode and sys.getfilesystemencoding().lower() != "utf-8":
        os.execv(sys.executable, [sys.executable, "-X", "utf8", *sys.argv])
    try:
        sys.exit(main(sys.argv[1:]))
    except Failure as failure:
        say(str(failure))
        sys.exit(failure.status)
    except OSError as error:
        say(f"{error.filename or 'a file'}: {error.strerror}")
        sys.exit(2)
    except KeyboardInterrupt:
        sys.exit(130)
    except BrokenPipeError:
        # The reader went away (| head): nothing more to say.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        sys.exit(1)
