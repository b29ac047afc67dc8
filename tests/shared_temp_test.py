#!/usr/bin/env python3
"""holvane-run in a folder for temporary files that several users share, as /tmp is.

Another user makes a folder there of a scratch folder's name, stale to look at (no lock, last
changed long ago, open to everyone), and while holvane-run removes such folders swaps a folder
deep in it for a link to the runner's own files, again and again. holvane-run, and its check,
must leave that folder alone (a file of the other user's there that nothing puts back stays),
and every file of the runner's must stay.

A shared folder without the sticky bit (made with mkdir -m 777, or one a group may write in), a
folder of the runner's in one, and a folder of the other user's: there the other user could
rename the runner's scratch folder and put one of theirs, holding links, in its place, or rename
an old folder of the runner's to a scratch folder's name for the next run to remove. holvane-run
and its check refuse to make a scratch folder there, say why, and touch nothing there.

Root plays both users with setpriv; run as anyone else the test is skipped (exit status 77).
Where other users cannot enter WORK (a folder above it is closed), it plays in a folder of its
own below /tmp.

  shared_temp_test.py RUNNER WORK
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SKIPPED = 77
RUNNER_UID, OTHER_UID = 4301, 4302
RUNS = 20
# What the runner keeps in its own folder, and what the other user's folder lists by those names.
NAMES = ["important.txt", ".ssh"] + [f"notes {i:03}.txt" for i in range(100)]


def skip(why):
    print(f"SKIP: {why}")
    sys.exit(SKIPPED)


def setpriv(uid, command):
    """command, to be run as the user uid, of the group uid alone."""
    return ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups", *command]


def as_user(uid, command, **kwargs):
    return subprocess.run(setpriv(uid, command), **kwargs)


# A file of the other user's in its folder that the swapper never puts back.
UNREFILLED = "kept by its owner.txt"

# The other user's side: lays out its folder, then swaps shared/<name>/a/d for a link to target
# and back until stop exists, putting back what the runner removed (but UNREFILLED).
SWAPPER = r"""
import os, sys, time
folder, target, stop, unrefilled = sys.argv[1:5]
names = sys.argv[5:]
inner = os.path.join(folder, "a")
d, aside = os.path.join(inner, "d"), os.path.join(inner, "d.aside")
def fill():
    for name in names:
        path = os.path.join(d, name)
        if name == ".ssh":
            os.makedirs(os.path.join(path, "id_ed25519"), exist_ok=True)
        elif not os.path.exists(path):
            open(path, "w").close()
os.umask(0)
os.makedirs(d, 0o777)
for path in (folder, inner, d):
    os.chmod(path, 0o777)
fill()
with open(os.path.join(inner, unrefilled), "w") as file:
    file.write("theirs\n")
long_ago = time.time() - 7200
os.utime(folder, (long_ago, long_ago))
print("ready", flush=True)
while not os.path.exists(stop):
    try:
        os.rename(d, aside)
        os.symlink(target, d)
        os.unlink(d)
        os.rename(aside, d)
        fill()
    except OSError:
        pass
"""


def reachable(folder):
    """Whether both users can enter folder."""
    return all(as_user(uid, ["test", "-x", str(folder)]).returncode == 0
               for uid in (RUNNER_UID, OTHER_UID))


def main():
    runner, work = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    if os.geteuid() != 0:
        skip("only root can play two users (setpriv)")
    if shutil.which("setpriv") is None:
        skip("setpriv (util-linux) is missing")
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    work.chmod(0o755)
    if not reachable(work):
        # A folder above the build is closed to other users: play on the machine's own /tmp,
        # which every user shares, and leave no WORK behind.
        work.rmdir()
        work = Path(tempfile.mkdtemp(prefix="holvane-shared-temp-", dir="/tmp"))
        work.chmod(0o755)
        if not reachable(work):
            shutil.rmtree(work, ignore_errors=True)
            skip(f"neither {sys.argv[2]} nor {work} can be entered by other users")
    try:
        runner = install(runner, work)
        failures = play(runner, work) + refusals(runner, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    if failures:
        sys.exit(1)
    print(f"{RUNS} runs beside another user's folder: it stays, and so does every file of the "
          "runner's; no run in a folder another user can rename what it holds in")


def install(runner, work):
    """The runner, its plugin and its platform library in work/bin, where both users can reach
    them (modes set whatever the umask, which may be 077): the runner's path there."""
    bin_folder = work / "bin"
    bin_folder.mkdir()
    bin_folder.chmod(0o755)
    for path in [runner, *runner.parent.glob("Holvane.so"), *runner.parent.glob("lib*.so")]:
        shutil.copyfile(path, bin_folder / path.name)
        (bin_folder / path.name).chmod(0o755)
    return bin_folder / runner.name


def runner_home(work, name):
    """A folder of the runner's own with its files and a settings file: the folder, and the
    names below it."""
    own = work / name
    (own / ".ssh" / "id_ed25519").mkdir(parents=True)
    for name in NAMES[2:] + ["important.txt"]:
        (own / name).write_text("the runner's\n")
    (own / "Holvane.ini").write_text("[Settings]\nbLogging=1\n")
    for path in [own, *own.rglob("*")]:
        os.lchown(path, RUNNER_UID, RUNNER_UID)
    return own, sorted(str(p.relative_to(own)) for p in own.rglob("*"))


def run_as_runner(runner, own, temporary, command):
    """holvane-run with the arguments command as the runner, in own, TMPDIR temporary."""
    environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TMPDIR": str(temporary),
                   "HOME": str(own), "LD_LIBRARY_PATH": str(runner.parent)}
    return as_user(RUNNER_UID, ["env", "-i", *[f"{k}={v}" for k, v in environment.items()],
                                str(runner), *command],
                   capture_output=True, text=True, timeout=60, cwd=own)


def play(runner, work):
    """The runs in work, and what went wrong in them."""
    shared = work / "tmp"
    shared.mkdir()
    shared.chmod(0o1777)
    own, before = runner_home(work, "runner's home")
    settings = own / "Holvane.ini"

    # One for the session's clean-up, one for the check's.
    theirs = [shared / (prefix + "-" + "ab" * 16) for prefix in ("holvane-run", "holvane-check")]
    stop = work / "stop"
    swappers = [subprocess.Popen(
        setpriv(OTHER_UID, [sys.executable, "-c", SWAPPER, str(folder), str(own), str(stop),
                            UNREFILLED, *NAMES]),
        stdout=subprocess.PIPE, text=True) for folder in theirs]
    failures = []
    try:
        for swapper in swappers:
            if swapper.stdout.readline().strip() != "ready":
                failures.append("the other user's folder could not be laid out")
        for run in range(RUNS):
            # The session and the check: each removes stale folders before it makes its own.
            command = [] if run % 2 == 0 else ["check", str(settings)]
            done = run_as_runner(runner, own, shared, command)
            if done.returncode not in (0, 1):
                failures.append(f"{' '.join(command) or 'the session'} exited with "
                                f"{done.returncode}: {done.stderr}")
            time.sleep(0.02)
    finally:
        stop.touch()
        for swapper in swappers:
            swapper.wait(timeout=30)

    after = sorted(str(p.relative_to(own)) for p in own.rglob("*"))
    gone = sorted(set(before) - set(after))
    if gone:
        failures.append(f"the runner's own files were removed through the other user's folder: "
                        f"{gone[:5]}{' ...' if len(gone) > 5 else ''} ({len(gone)} of "
                        f"{len(before)})")
    for folder in theirs:
        kept = folder / "a" / UNREFILLED
        if not kept.is_file() or kept.read_text() != "theirs\n":
            failures.append(f"the other user's folder {folder} was emptied: {kept} is gone")
    left = [p.name for p in shared.iterdir() if p not in theirs]
    if left:
        failures.append(f"scratch folders left in the shared folder: {left}")
    return failures


def refusals(runner, work):
    """Runs where someone else can rename what a folder on TMPDIR's path holds, and what went
    wrong in them."""
    own, before = runner_home(work, "the runner's own")
    # An old folder of the runner's, renamed by the other user to a scratch folder's name: what a
    # run there could take for a stale folder of its own.
    old_name = "holvane-run-" + "cd" * 16

    def lay(name, mode, owner=0, group=0):
        folder = work / name
        folder.mkdir(parents=True)
        os.lchown(folder, owner, group)
        folder.chmod(mode)
        return folder

    layouts = []
    # (what, TMPDIR, the folder the refusal names, its mode or owner as said)
    team = lay("team", 0o777)
    layouts.append(("a folder made with mkdir -m 777", team, team, "(mode 0777)"))
    group = lay("group", 0o770, RUNNER_UID, OTHER_UID)
    layouts.append(("a folder the other user's group may write in", group, group, "(mode 0770)"))
    inside = lay("team/the runner's", 0o700, RUNNER_UID, RUNNER_UID)
    layouts.append(("a folder of the runner's in one made with mkdir -m 777", inside, team,
                    "(mode 0777)"))
    theirs = lay("theirs", 0o755, OTHER_UID, OTHER_UID)
    layouts.append(("a folder of the other user's", theirs, theirs, f"(user {OTHER_UID})"))

    failures = []
    for what, temporary, named, said in layouts:
        # The runner's old folder, stale to look at, renamed into the place by the other user.
        old = temporary / old_name
        old.mkdir()
        (old / "notes.txt").write_text("the runner's\n")
        (old / "lock").write_text("")
        for path in (old, old / "notes.txt", old / "lock"):
            os.lchown(path, RUNNER_UID, RUNNER_UID)
        old.chmod(0o700)
        os.utime(old, (time.time() - 7200, time.time() - 7200))
        entries = sorted(p.name for p in temporary.iterdir())
        for command in ([], ["check", str(own / "Holvane.ini")]):
            done = run_as_runner(runner, own, temporary, command)
            run = f"{' '.join(command) or 'the session'} in {what}"
            expected = (f"holvane-run{' check' if command else ''}: will not make the scratch "
                        f"folder in {temporary}: ")
            if done.returncode != 2 or not done.stderr.startswith(expected):
                failures.append(f"{run} was not refused: exit status {done.returncode}, "
                                f"{done.stderr}")
            elif f"{named} {said}" not in done.stderr and f"{named} is another" not in \
                    done.stderr:
                failures.append(f"{run}: the refusal does not name {named} {said}: "
                                f"{done.stderr}")
            if "Set TMPDIR to a folder of your own" not in done.stderr:
                failures.append(f"{run}: no advice: {done.stderr}")
            now = sorted(p.name for p in temporary.iterdir())
            if now != entries:
                failures.append(f"{run} changed {temporary}: {entries} before, {now} after")
            if not (old / "notes.txt").is_file():
                failures.append(f"{run} removed the runner's folder renamed to {old_name}")
        shutil.rmtree(old)
    after = sorted(str(p.relative_to(own)) for p in own.rglob("*"))
    if after != before:
        failures.append(f"the runner's own files changed: {sorted(set(before) ^ set(after))}")
    return failures


if __name__ == "__main__":
    main()
