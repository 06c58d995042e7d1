#!/usr/bin/env python3
"""Keystrokes to correct a letter (default letter.txt: 60 lines of UTF-8
with the 12 misspellings of common.pairs) with orthova FILE, `aspell check`
and hunspell, side by side in one run, each in a tmux pane of 80 by 25, as a
new user would: for each
misspelled word the key of the right suggestion when it is listed on screen,
otherwise the word typed in (aspell r WORD ENTER, hunspell r WORD ENTER,
orthova Del for each letter, the word, F4), and orthova's ENTER that saves
the file once its words are done. Every checker's file is then
compared with the expected corrected letter byte for byte.

usage: count_keys.py [--build DIR] [--disk DIR] [--letter FILE --pairs FILE]
  --build  the orthova build tree (default: build beside this folder's repo)
  --disk   the program disk for orthova (default: BUILD/program-disk)
  --letter, --pairs  the letter and its misspellings (MISSPELLING CORRECTION
           a line); letter-sample.txt and sample.pairs hold a dozen drawn from
           the codespell pairs (every 270th of bench/suggest/ranks-extended.tab
           that is all lower-case letters)
Needs tmux, aspell with aspell-en, hunspell with hunspell-en-us (a missing
checker is reported and left out).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CORRECTIONS = {}
LETTER = os.path.join(HERE, "letter.txt")
SOCKET = "orthova-keys-%d" % os.getpid()


def tmux(*args):
    return subprocess.run(["tmux", "-L", SOCKET, "-f", "/dev/null"] + list(args), capture_output=True,
                          text=True).stdout


def screen():
    return tmux("capture-pane", "-p", "-t", "keys").split("\n")


def settle(before, timeout=10.0):
    """Waits until the pane differs from before and then holds still."""
    end = time.time() + timeout
    last = screen()
    while time.time() < end and last == before:
        time.sleep(0.03)
        last = screen()
    still = time.time()
    while time.time() < end and time.time() - still < 0.25:
        time.sleep(0.05)
        now = screen()
        if now != last:
            last, still = now, time.time()
    return last


def ended(rows):
    return any(r.startswith("exit=") for r in rows)


# Each checker: its command, how to read the offered word's menu (digit key
# to suggestion), and the keys that type a replacement in.
def orthova_menu(rows):
    return dict(re.findall(r"(\d) (\S+)", rows[21])) if len(rows) > 21 else {}


def aspell_menu(rows):
    return dict(re.findall(r"(\d)\) (\S+)", "\n".join(rows)))


def hunspell_menu(rows):
    return dict(re.findall(r"^ ?(\d): (\S+)", "\n".join(rows), re.M))


# Whether the pane shows the checker offering wrong, its menu drawn whole.
def orthova_ready(rows, wrong):
    return len(rows) > 22 and rows[22].strip() == wrong and orthova_menu(rows) != {}


def aspell_ready(rows, wrong):
    return any("x) Exit" in r for r in rows) and any(wrong in r for r in rows)


def hunspell_ready(rows, wrong):
    return len(rows) > 0 and wrong in rows[0] and any("[SPACE]" in r for r in rows)


def wait_ready(ready, rows, wrong, timeout=10.0):
    end = time.time() + timeout
    while time.time() < end and not ended(rows) and not ready(rows, wrong):
        time.sleep(0.05)
        rows = screen()
    return rows


def orthova_typed(wrong, right):
    return [["Delete"]] * len(wrong) + [["-l", right], ["F4"]]


def aspell_typed(wrong, right):
    return [["r"], ["-l", right], ["Enter"]]


def hunspell_typed(wrong, right):
    return [["r"], ["-l", right], ["Enter"]]


def count(name, command, menu, typed, ready, workdir, env):
    shutil.copy(LETTER, os.path.join(workdir, "letter.txt"))
    tmux("kill-server")
    exports = " ".join("%s='%s'" % kv for kv in env.items())
    tmux("new-session", "-d", "-s", "keys", "-x", "80", "-y", "25",
         "cd '%s' && %s %s; echo exit=$?; sleep 600" % (workdir, exports, command))
    rows = settle([], 10.0)
    keys = 0
    words = list(CORRECTIONS.items())
    order = [w for w in re.findall(r"[A-Za-z]+", open(LETTER, encoding="utf-8").read()) if w in CORRECTIONS]
    for wrong in order:
        right = CORRECTIONS[wrong]
        rows = wait_ready(ready, rows, wrong)
        if ended(rows):
            break
        choices = menu(rows)
        pick = [k for k, w in choices.items() if w == right]
        sends = [[pick[0]]] if pick else typed(wrong, right)
        for s in sends:
            keys += 1 if s[0] != "-l" else len(s[1])
            before = rows
            tmux("send-keys", "-t", "keys", *s)
            rows = settle(before)
    if not ended(rows):
        rows = settle(rows, 3.0)
    # orthova waits once a changed file's words are done (so that F8 can
    # still take the last correction back): ENTER saves it.
    if not ended(rows) and name.startswith("orthova"):
        keys += 1
        before = rows
        tmux("send-keys", "-t", "keys", "Enter")
        rows = settle(before)
    result = open(os.path.join(workdir, "letter.txt"), encoding="utf-8").read()
    expected = open(LETTER, encoding="utf-8").read()
    for wrong, right in words:
        expected = re.sub(r"\b%s\b" % wrong, right, expected)
    tmux("kill-server")
    return keys, ended(rows), result == expected


def main():
    global LETTER
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "..", "build"))
    parser.add_argument("--disk")
    parser.add_argument("--letter", default=LETTER)
    parser.add_argument("--pairs", default=os.path.join(HERE, "common.pairs"))
    a = parser.parse_args()
    LETTER = os.path.abspath(a.letter)
    for line in open(a.pairs):
        wrong, right = line.split()
        CORRECTIONS[wrong] = right
    build = os.path.abspath(a.build)
    disk = os.path.abspath(a.disk or os.path.join(build, "program-disk"))
    checkers = [
        ("orthova FILE", "'%s/src/shell/orthova' letter.txt" % build, orthova_menu, orthova_typed, orthova_ready,
         {"ORTHOVA_DRIVE_A": disk}),
        ("aspell check", "aspell --lang=en_US check letter.txt", aspell_menu, aspell_typed, aspell_ready, {}),
        ("hunspell", "hunspell -d en_US letter.txt", hunspell_menu, hunspell_typed, hunspell_ready, {}),
    ]
    print("| checker | keystrokes | ended | bytes exact |")
    print("|---|---|---|---|")
    for name, command, menu, typed, ready, env in checkers:
        program = command.split()[0].strip("'")
        if shutil.which(program) is None:
            print("| %s | (not installed) | | |" % name)
            continue
        with tempfile.TemporaryDirectory() as workdir:
            if name.startswith("orthova"):
                user_disk = os.path.join(workdir, "disk")
                shutil.copytree(disk, user_disk)
                for f in os.listdir(user_disk):
                    if f.upper() == "USERDICT.TXT":
                        os.remove(os.path.join(user_disk, f))
                env = {"ORTHOVA_DRIVE_A": user_disk}
            keys, done, exact = count(name, command, menu, typed, ready, workdir, env)
        print("| %s | %d | %s | %s |" % (name, keys, "yes" if done else "no", "yes" if exact else "no"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
