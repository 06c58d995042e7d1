#!/usr/bin/env python3
"""Keystrokes to correct a letter (default letter.txt: 60 lines of UTF-8
with the 12 misspellings of common.pairs) with orthova FILE, `aspell check`
and hunspell, side by side in one run, each in a tmux pane of 80 by 25, as a
new user would: for each misspelled word the key of the right suggestion
when it is listed on screen, otherwise the word typed in (aspell r WORD
ENTER, hunspell r WORD ENTER, orthova the word over the selected one, F4;
aspell and hunspell check the word typed in and offer it again when their
dictionary lacks it, which costs their key that accepts it);
for each word a checker flags that is not a misspelling (a false alarm),
its one key that accepts it as it stands (orthova F4, aspell i, hunspell
SPACE); a screen that waits for a key answering no word (a stop such as
"Press ENTER to continue.") costs that key, counted apart too. The words each checker flags, in order, are those its list mode
gives (orthova-list, aspell list, hunspell -l). Every checker's file is
then compared with the expected corrected letter byte for byte.

usage: count_keys.py [--build DIR] [--disk DIR] [--british] [--accept-all]
                     [--letter FILE --pairs FILE | --draw K[,K...] | --all-pairs]
  --build  the orthova build tree (default: build beside this folder's repo)
  --disk   the program disk for orthova (default: BUILD/program-disk, with
           --british BUILD/program-disk-british)
  --british  every checker with its British English dictionary (orthova's
           British disk, aspell en_GB, hunspell en_GB) instead of American
  --accept-all  a false alarm accepted for the rest of the letter with one
           key (orthova F5, aspell I, hunspell a), so that its later places
           are not offered again
  --letter, --pairs  the letter and its misspellings (MISSPELLING CORRECTION
           a line); letter-sample.txt and sample.pairs hold a dozen drawn from
           the codespell pairs (every 270th of bench/suggest/ranks-extended.tab
           that is all lower-case letters); letter-long.txt and long.pairs a
           letter of six 8 KB parts with clean parts between its misspellings
  --draw   letters drawn from the codespell pairs, one for each offset K:
           letter.txt with common.pairs' twelve misspellings replaced, in
           order, by every 270th all-lower-case pair of
           bench/suggest/ranks-extended.tab from the K-th on (K 0 gives
           letter-sample.txt), the expected letter letter.txt with their
           corrections in the same places; each letter is corrected by every
           checker in turn, and each checker's keys are summed over them
  --all-pairs  no letter and no tmux: for every pair of
           bench/suggest/ranks-extended.tab, the keys each checker's screen
           would take by the same rules, from the lists of its pipe mode
           (orthova-list -a as far as row 21 holds them, the first ten of
           aspell -a and hunspell -a), a word they do not list typed in, and
           aspell's and hunspell's accept key more when their pipe flags the
           word typed; a model of the screens, summed over every pair
Needs tmux, aspell with aspell-en, hunspell with hunspell-en-us (and
hunspell-en-gb for --british); a missing checker is reported and left out.
"""
import argparse
import collections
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
ACCEPT_ALL = False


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


def hold_still(rows, quiet=0.3, timeout=5.0):
    """The pane once it has not changed for quiet seconds: a screen that is
    ready may still be being drawn (a menu below the word)."""
    end = time.time() + timeout
    still = time.time()
    while time.time() < end and time.time() - still < quiet:
        time.sleep(0.05)
        now = screen()
        if now != rows:
            rows, still = now, time.time()
    return rows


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


def typed_form(word):
    """A word as the checkers' fields show it: the typographic apostrophe as '."""
    return word.replace("\u2019", "'")


# Whether the pane shows the checker offering wrong, its menu drawn whole (a
# false alarm may have no suggestions: then its word alone).
def orthova_ready(rows, wrong):
    return len(rows) > 22 and rows[22].strip() == typed_form(wrong) and (
        orthova_menu(rows) != {} or wrong not in CORRECTIONS)


def aspell_ready(rows, wrong):
    # aspell shows the word it offers in reverse video among its context
    # lines, which may hold the next misspelling too.
    if not any("x) Exit" in r for r in rows):
        return False
    marked = tmux("capture-pane", "-e", "-p", "-t", "keys")
    return "\x1b[7m%s\x1b[" % wrong in marked


def hunspell_ready(rows, wrong):
    return len(rows) > 0 and wrong in rows[0] and any("[SPACE]" in r for r in rows)


# A screen that waits for a key that answers no word (orthova's old stop at a
# part without misspellings): the key it asks for, or None.
STOPS = [("Press ENTER to continue.", "Enter")]


def stop_key(rows):
    for text, key in STOPS:
        if any(text in r for r in rows):
            return key
    return None


def wait_ready(ready, rows, wrong, timeout=10.0):
    end = time.time() + timeout
    while time.time() < end and not ended(rows) and not ready(rows, wrong) and stop_key(rows) is None:
        time.sleep(0.05)
        rows = screen()
    return rows


def orthova_typed(wrong, right):
    # The offered word stands selected: the first letter typed replaces it.
    return [["-l", right], ["F4"]]


def aspell_typed(wrong, right):
    return [["r"], ["-l", right], ["Enter"]]


def hunspell_typed(wrong, right):
    return [["r"], ["-l", right], ["Enter"]]


def flagged(lister, workdir, env):
    """The words the checker's list mode flags in the letter, in text order."""
    out = subprocess.run(lister, shell=True, cwd=workdir, capture_output=True, text=True,
                         env=dict(os.environ, **env)).stdout
    return [w for w in out.split("\n") if w]


def flags_alone(lister, word, env):
    """Whether the checker's list mode flags word on a line of its own."""
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "letter.txt"), "w", encoding="utf-8") as f:
            f.write(word + "\n")
        return flagged(lister, d, env) != []


def count(name, command, lister, accept, menu, typed, ready, rechecks, workdir, env, expected=None):
    """expected: the corrected letter (default: LETTER with every misspelling
    of CORRECTIONS replaced wherever it stands as a word). rechecks: the
    checker checks a word typed in as a replacement, and offers it again
    when its dictionary lacks it: then its one key that accepts it follows
    (counted, and named in retyped)."""
    shutil.copy(LETTER, os.path.join(workdir, "letter.txt"))
    order = flagged(lister, workdir, env)
    tmux("kill-server")
    exports = " ".join("%s='%s'" % kv for kv in env.items())
    tmux("new-session", "-d", "-s", "keys", "-x", "80", "-y", "25",
         "cd '%s' && %s %s; echo exit=$?; sleep 600" % (workdir, exports, command))
    rows = settle([], 10.0)
    keys = 0
    stops = 0
    false_alarms = []
    typed_in = []
    retyped = []
    accepted_all = set()
    for wrong in order:
        if wrong in accepted_all:
            continue
        rows = wait_ready(ready, rows, wrong)
        # A stop costs its key, counted apart as well.
        while not ended(rows) and not ready(rows, wrong) and stop_key(rows) is not None:
            before = rows
            tmux("send-keys", "-t", "keys", stop_key(rows))
            keys += 1
            stops += 1
            rows = wait_ready(ready, settle(before), wrong)
        if ended(rows):
            break
        rows = hold_still(rows)
        if wrong in CORRECTIONS:
            right = CORRECTIONS[wrong]
            pick = [k for k, w in menu(rows).items() if w == right]
            sends = [[pick[0]]] if pick else typed(wrong, right)
            if not pick:
                typed_in.append(wrong)
                if rechecks and flags_alone(lister, right, env):
                    sends = sends + [[accept]]
                    retyped.append(right)
        else:
            false_alarms.append(wrong)
            sends = [[accept]]
            if ACCEPT_ALL:
                accepted_all.add(wrong)
        for s in sends:
            keys += 1 if s[0] != "-l" else len(s[1])
            before = rows
            tmux("send-keys", "-t", "keys", *s)
            rows = settle(before)
    if not ended(rows):
        rows = settle(rows, 3.0)
    while not ended(rows) and stop_key(rows) is not None:
        before = rows
        tmux("send-keys", "-t", "keys", stop_key(rows))
        keys += 1
        stops += 1
        rows = settle(before, 3.0)
    result = open(os.path.join(workdir, "letter.txt"), encoding="utf-8").read()
    if expected is None:
        expected = open(LETTER, encoding="utf-8").read()
        for wrong, right in CORRECTIONS.items():
            expected = re.sub(r"\b%s\b" % wrong, right, expected)
    tmux("kill-server")
    return Outcome(keys, stops, false_alarms, typed_in, retyped, ended(rows), result == expected)


# What one checker's correction of one letter took and left.
Outcome = collections.namedtuple("Outcome", "keys stops false_alarms typed_in retyped ended exact")


def drawn_letters(offsets):
    """For each offset K: (K, the letter, its pairs in letter order, the
    expected letter). letter.txt's twelve misspellings (common.pairs, in
    order) give way to every 270th all-lower-case pair of the codespell
    ranks from the K-th on, and the expected letter holds their corrections
    in the same places, as letter-sample.txt and sample.pairs were drawn."""
    lines = open(os.path.join(HERE, "..", "suggest", "ranks-extended.tab")).read().split("\n")[1:]
    pairs = [tuple(l.split()[:2]) for l in lines if l.strip()]
    pairs = [(w, r) for w, r in pairs if re.fullmatch("[a-z]+", w) and re.fullmatch("[a-z]+", r)]
    common = [l.split()[0] for l in open(os.path.join(HERE, "common.pairs")) if l.strip()]
    base = open(os.path.join(HERE, "letter.txt"), encoding="utf-8").read()
    out = []
    for k in offsets:
        draw = pairs[k::270][:len(common)]
        if len(draw) < len(common):
            sys.exit("offset %d draws only %d pairs" % (k, len(draw)))
        letter = expected = base
        for old, (wrong, right) in zip(common, draw):
            letter = re.sub(r"\b%s\b" % old, wrong, letter)
            expected = re.sub(r"\b%s\b" % old, right, expected)
        out.append((k, letter, draw, expected))
    return out


def pipe_lists(command, words):
    """Each word's suggestions from a checker's pipe mode, in order ([] when
    it has none, None when it accepts the word)."""
    out = subprocess.run(command, shell=True, input="".join("^%s\n" % w for w in words), capture_output=True,
                         encoding="latin-1").stdout.split("\n")[1:]
    lists, current = [], None
    for line in out:
        if line == "":
            lists.append(current)
            current = None
        elif line.startswith("&"):
            current = line.split(": ", 1)[1].split(", ")
        elif line.startswith("#"):
            current = []
    if len(lists) < len(words):
        sys.exit("%s answered %d of %d words" % (command, len(lists), len(words)))
    return lists[:len(words)]


def orthova_row(word, suggestions):
    """The suggestions row 21 holds for word: at most nine, "N word" and two
    blanks each, from column 10 (or two past the field's word), as many as
    fit whole in the 80 columns, none longer than the 30-character field."""
    col, shown = max(10, len(word) + 2), []
    for s in suggestions:
        if len(shown) == 9:
            break
        if len(s) > 30:
            continue
        if col + 2 + len(s) > 80:
            break
        shown.append(s)
        col += 2 + len(s) + 2
    return shown


def run_all_pairs(build, disk, lang):
    lines = open(os.path.join(HERE, "..", "suggest", "ranks-extended.tab")).read().split("\n")[1:]
    pairs = [tuple(l.split()[:2]) for l in lines if l.strip()]
    wrongs = [w for w, _ in pairs]
    rights = [r for _, r in pairs]
    checkers = [
        ("orthova FILE", "'%s/tools/orthova-list' -d '%s' -a" % (build, disk), orthova_row, 1, False),
        ("aspell check", "aspell --lang=%s -a" % lang, lambda w, s: s[:10], 2, True),
        ("hunspell", "hunspell -d %s -a" % lang, lambda w, s: s[:10], 2, True),
    ]
    totals = {}
    print("| checker | keys over %d pairs | of them typed in | accepted when typed | passed | ratio to aspell |"
          % len(pairs))
    print("|---|---|---|---|---|---|")
    for name, command, shown, typed_extra, rechecks in checkers:
        if shutil.which(command.split()[0].strip("'")) is None:
            print("| %s | (not installed) | | | | |" % name)
            continue
        lists = pipe_lists(command, wrongs)
        flagged_rights = pipe_lists(command, rights) if rechecks else [None] * len(rights)
        keys = typed = accepted = passed = 0
        for (wrong, right), sugg, right_answer in zip(pairs, lists, flagged_rights):
            if sugg is None:
                passed += 1
            elif right in shown(wrong, sugg):
                keys += 1
            else:
                typed += 1
                keys += len(right) + typed_extra
                if right_answer is not None:
                    keys += 1
                    accepted += 1
        totals[name] = (keys, typed, accepted, passed)
    base = totals.get("aspell check", (0,))[0]
    for name, (keys, typed, accepted, passed) in totals.items():
        print("| %s | %d | %d | %d | %d | %s |" % (name, keys, typed, accepted, passed,
                                                 "%.2f" % (keys / base) if base else ""))
    return 0


def run_drawn(offsets, checkers, run):
    """Each drawn letter corrected by every checker in turn; a row a letter,
    then the totals and each total's ratio to aspell check's."""
    global LETTER
    totals = {c[0]: 0 for c in checkers}
    notes = []
    names = [c[0] for c in checkers]
    print("| letter (offset) | " + " | ".join(names) + " |")
    print("|---|" + "---|" * len(names))
    with tempfile.TemporaryDirectory() as letters:
        for k, letter, draw, expected in drawn_letters(offsets):
            LETTER = os.path.join(letters, "letter-%d.txt" % k)
            with open(LETTER, "w", encoding="utf-8") as f:
                f.write(letter)
            CORRECTIONS.clear()
            CORRECTIONS.update(draw)
            cells = []
            for checker in checkers:
                o = run(checker, expected)
                totals[checker[0]] += o.keys
                cell = "%d" % o.keys
                if not o.exact or not o.ended:
                    cell += " (%s)" % ("not ended" if not o.ended else "bytes not exact")
                cells.append(cell)
                if o.typed_in or o.false_alarms or not o.exact:
                    notes.append("%d, %s: typed in %s%s; false alarms %s%s" % (
                        k, checker[0], ", ".join(o.typed_in) or "none",
                        " (offered again and accepted: %s)" % ", ".join(o.retyped) if o.retyped else "",
                        ", ".join(o.false_alarms) or "none", "" if o.exact else "; bytes not exact"))
            print("| %d: %s | %s |" % (k, " ".join(w for w, _ in draw[:3]) + " ...", " | ".join(cells)))
    base = totals.get("aspell check")
    print("| total | " + " | ".join("%d%s" % (totals[n], " (%.2f)" % (totals[n] / base) if base else "")
                                   for n in names) + " |")
    print()
    for n in notes:
        print("- " + n)
    return 0


def main():
    global LETTER, ACCEPT_ALL
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "..", "build"))
    parser.add_argument("--disk")
    parser.add_argument("--british", action="store_true")
    parser.add_argument("--letter", default=LETTER)
    parser.add_argument("--pairs", default=os.path.join(HERE, "common.pairs"))
    parser.add_argument("--accept-all", action="store_true")
    parser.add_argument("--draw", type=lambda v: [int(k) for k in v.split(",")])
    parser.add_argument("--all-pairs", action="store_true")
    a = parser.parse_args()
    LETTER = os.path.abspath(a.letter)
    ACCEPT_ALL = a.accept_all
    for line in open(a.pairs):
        wrong, right = line.split()
        CORRECTIONS[wrong] = right
    build = os.path.abspath(a.build)
    disk = os.path.abspath(a.disk or os.path.join(build, "program-disk-british" if a.british else "program-disk"))
    lang = "en_GB" if a.british else "en_US"
    if a.all_pairs:
        return run_all_pairs(build, disk, lang)
    checkers = [
        ("orthova FILE", "'%s/src/shell/orthova' letter.txt" % build, "'%s/tools/orthova-list' -d '%%s' letter.txt" % build,
         "F5" if ACCEPT_ALL else "F4", orthova_menu, orthova_typed, orthova_ready, False),
        ("aspell check", "aspell --lang=%s check letter.txt" % lang, "aspell --lang=%s list < letter.txt" % lang,
         "I" if ACCEPT_ALL else "i",
         aspell_menu, aspell_typed, aspell_ready, True),
        ("hunspell", "hunspell -d %s letter.txt" % lang, "hunspell -d %s -l letter.txt" % lang,
         "a" if ACCEPT_ALL else "Space", hunspell_menu,
         hunspell_typed, hunspell_ready, True),
    ]

    def run(checker, expected=None):
        name, command, lister, accept, menu, typed, ready, rechecks = checker
        with tempfile.TemporaryDirectory() as workdir:
            env = {}
            if name.startswith("orthova"):
                user_disk = os.path.join(workdir, "disk")
                shutil.copytree(disk, user_disk)
                for f in os.listdir(user_disk):
                    if f.upper() == "USERDICT.TXT":
                        os.remove(os.path.join(user_disk, f))
                env = {"ORTHOVA_DRIVE_A": user_disk}
                lister = lister % user_disk
            return count(name, command, lister, accept, menu, typed, ready, rechecks, workdir, env, expected)

    installed = [c for c in checkers if shutil.which(c[1].split()[0].strip("'")) is not None]
    for c in checkers:
        if c not in installed:
            print("%s: not installed, left out" % c[0])
    if a.draw:
        return run_drawn(a.draw, installed, run)
    print("| checker | keystrokes | of them stops | false alarms | typed in | ended | bytes exact |")
    print("|---|---|---|---|---|---|---|")
    for checker in installed:
        o = run(checker)
        typed_in = ", ".join(o.typed_in) or "none"
        if o.retyped:
            typed_in += " (offered again and accepted: %s)" % ", ".join(o.retyped)
        print("| %s | %d | %d | %s | %s | %s | %s |" % (checker[0], o.keys, o.stops, ", ".join(o.false_alarms) or "none",
                                                      typed_in, "yes" if o.ended else "no", "yes" if o.exact else "no"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
