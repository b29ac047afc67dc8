#!/usr/bin/env python3
"""holvane-run in a folder for temporary files that several users share, as /tmp is.

Another user makes a folder there of a scratch folder's name, stale to look at (no lock, last
changed long ago, open to everyone), and while holvane-run removes such folders swaps a folder
deep in it for a link to the runner's own files, again and again. holvane-run, and its check,
must leave that folder alone, and every file of the runner's must stay. Root plays both users
with setpriv; run as anyone else the test is skipped (exit status 77). Where other users cannot
enter WORK (a folder above it is closed), it plays in a folder of its own below /tmp.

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


# The other user's side: lays out its folder, then swaps shared/<name>/a/d for a link to target
# and back until stop exists, putting back what the runner removed.
SWAPPER = r"""
import os, sys, time
folder, target, stop = sys.argv[1:4]
names = sys.argv[4:]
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
        failures = play(runner, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    if failures:
        sys.exit(1)
    print(f"{RUNS} runs beside another user's folder: it stays, and so does every file of the "
          "runner's")


def play(runner, work):
    """The runs in work, and what went wrong in them."""
    # The runner, its plugin and its platform library, where both users can reach them.
    # (Modes set whatever the umask, which may be 077.)
    bin_folder = work / "bin"
    bin_folder.mkdir()
    bin_folder.chmod(0o755)
    for path in [runner, *runner.parent.glob("Holvane.so"), *runner.parent.glob("lib*.so")]:
        shutil.copyfile(path, bin_folder / path.name)
        (bin_folder / path.name).chmod(0o755)
    runner = bin_folder / runner.name

    shared = work / "tmp"
    shared.mkdir()
    shared.chmod(0o1777)
    own = work / "runner's home"
    (own / ".ssh" / "id_ed25519").mkdir(parents=True)
    for name in NAMES[2:] + ["important.txt"]:
        (own / name).write_text("the runner's\n")
    settings = own / "Holvane.ini"
    settings.write_text("[Settings]\nbLogging=1\n")
    for path in [own, *own.rglob("*")]:
        os.lchown(path, RUNNER_UID, RUNNER_UID)
    before = sorted(str(p.relative_to(own)) for p in own.rglob("*"))

    # One for the session's clean-up, one for the check's.
    theirs = [shared / (prefix + "-" + "ab" * 16) for prefix in ("holvane-run", "holvane-check")]
    stop = work / "stop"
    swappers = [subprocess.Popen(
        setpriv(OTHER_UID, [sys.executable, "-c", SWAPPER, str(folder), str(own), str(stop),
                            *NAMES]),
        stdout=subprocess.PIPE, text=True) for folder in theirs]
    failures = []
    try:
        for swapper in swappers:
            if swapper.stdout.readline().strip() != "ready":
                failures.append("the other user's folder could not be laid out")
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TMPDIR": str(shared),
                       "HOME": str(own), "LD_LIBRARY_PATH": str(bin_folder)}
        for run in range(RUNS):
            # The session and the check: each removes stale folders before it makes its own.
            command = [str(runner)] if run % 2 == 0 else [str(runner), "check", str(settings)]
            done = as_user(RUNNER_UID, ["env", "-i", *[f"{k}={v}" for k, v in
                                                       environment.items()], *command],
                           capture_output=True, text=True, timeout=60, cwd=own)
            if done.returncode not in (0, 1):
                failures.append(f"{' '.join(command[1:]) or 'the session'} exited with "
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
        if not (folder / "a").is_dir():
            failures.append(f"the other user's folder {folder} was emptied")
    left = [p.name for p in shared.iterdir() if p not in theirs]
    if left:
        failures.append(f"scratch folders left in the shared folder: {left}")
    return failures


if __name__ == "__main__":
    main()
