#!/usr/bin/env python3
"""Planted typos in each language: orthova-list -a (the extended suggester)
beside hunspell -a with that language's Debian dictionary, in one run.

From each language's Debian word list (the one its disk is built from) a
fixed sample of words of four letters or more, each given one typo of a
kind typists make: every accent left off (café: cafe), one accent wrong
(é for è), ß as ss, or one letter slip (a letter dropped, doubled, two
exchanged, or a key's neighbour typed for it). A typo that is itself a word
of the list is not kept. Each checker gets the typos one a line; the table
gives how often it flags the typo, how often the intended word is its
first suggestion and among its first five, and how often it accepts the
intended word itself (the sample comes from Orthova's own list, so its
dictionary holds every one; a word hunspell lacks it cannot suggest), and
top-5 again over the typos whose intended word both checkers know.

Needs hunspell and Debian's hunspell-de-de, hunspell-fr-classical (or
another hunspell-fr), hunspell-es, hunspell-it, hunspell-pt-pt,
hunspell-pt-br, hunspell-nl and hunspell-sv; the language disks built.

Usage: languages.py [--build DIR] [--words N] [--seed S]
"""
import argparse
import os
import random
import subprocess
import sys
import unicodedata

sys.path.insert(0, os.path.dirname(__file__))
from pipe_checker import ask  # noqa: E402

# disk name, its Debian word list (in /usr/share/dict), the list's encoding,
# hunspell's dictionary.
LANGUAGES = [
    ("german", "ngerman", "utf-8", "de_DE"),
    ("french", "french", "utf-8", "fr_FR"),
    ("spanish", "spanish", "utf-8", "es_ES"),
    ("italian", "italian", "utf-8", "it_IT"),
    ("portuguese", "portuguese", "utf-8", "pt_PT"),
    ("brazilian", "brazilian", "utf-8", "pt_BR"),
    ("dutch", "dutch", "utf-8", "nl_NL"),
    ("swedish", "swedish", "latin-1", "sv_SE"),
]

# Neighbouring keys on a US keyboard, for the letter slips (the same slips
# for every language, so that no checker's own keyboard is favoured).
ROWS = ["qwertyuiop", "asdfghjkl", "zxcvbnm"]


def neighbours(c):
    for r, row in enumerate(ROWS):
        k = row.find(c)
        if k < 0:
            continue
        out = [row[k - 1]] if k > 0 else []
        if k + 1 < len(row):
            out.append(row[k + 1])
        return out
    return []


def strip_accents(w):
    out = w.replace("ß", "ss")
    return "".join(c for c in unicodedata.normalize("NFD", out) if not unicodedata.combining(c))


def wrong_accent(w, rng):
    """One accented letter given another accent of the same letter."""
    places = [i for i, c in enumerate(w) if strip_accents(c) != c and len(strip_accents(c)) == 1]
    if not places:
        return None
    i = rng.choice(places)
    base = strip_accents(w[i])
    others = [c for c in "àáâäãåèéêëìíîïòóôöõùúûüñç" if strip_accents(c) == base and c != w[i]]
    return w[:i] + rng.choice(others) + w[i + 1:] if others else None


def letter_slip(w, rng):
    i = rng.randrange(1, len(w))  # first letters are seldom wrong
    kind = rng.choice(["drop", "double", "swap", "key"])
    if kind == "drop":
        return w[:i] + w[i + 1:]
    if kind == "double":
        return w[:i] + w[i] + w[i:]
    if kind == "swap" and i + 1 < len(w):
        return w[:i] + w[i + 1] + w[i] + w[i + 2:]
    near = neighbours(w[i].lower())
    return w[:i] + rng.choice(near) + w[i + 1:] if near else None


def plant(words, count, rng):
    """(typo, intended, kind) for count words of the list."""
    known = set(words)
    candidates = [w for w in words if len(w) >= 4 and "'" not in w and w[:1].islower()]
    accented = [w for w in candidates if strip_accents(w) != w]
    out = []
    # Half the sample from accented words (their accents slipped), half
    # from all words (a letter slip).
    for pool, kinds in ((accented, ("accents dropped", "accent wrong")), (candidates, ("letter slip",))):
        tries = 0
        start = len(out)
        while len(out) - start < count // 2 and tries < count * 20 and pool:
            tries += 1
            w = rng.choice(pool)
            kind = rng.choice(kinds)
            if kind == "accents dropped":
                typo = strip_accents(w)
            elif kind == "accent wrong":
                typo = wrong_accent(w, rng)
            else:
                typo = letter_slip(w, rng)
            if typo and typo != w and typo not in known:
                out.append((typo, w, kind))
    return out


def run(cmd, typos):
    proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                            encoding="utf-8", errors="replace", bufsize=1)
    proc.stdout.readline()  # banner
    rows = []
    for typo, _, _ in typos:
        answers, _ = ask(proc, cmd[0], typo)
        flagged = any(a[:1] in "&#" for a in answers)
        suggs = []
        for a in answers:
            if a.startswith("& ") and ": " in a:
                suggs = a.split(": ", 1)[1].split(", ")
                break
        rows.append((flagged, suggs))
    proc.stdin.close()
    proc.wait()
    return rows


def outcomes(cmd, typos):
    """Per typo: flagged, the intended word first, among the first five, and
    whether the checker accepts the intended word itself."""
    rows = run(cmd, typos)
    known = [not f for f, _ in run(cmd, [(w, w, k) for _, w, k in typos])]
    return [(f, s[:1] == [w], w in s[:5], k) for (_, w, _), (f, s), k in zip(typos, rows, known)]


def percent(rows, column):
    return f"{100 * sum(r[column] for r in rows) / len(rows):.1f}%" if rows else "-"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default="build", help="the build tree (default: build)")
    ap.add_argument("--words", type=int, default=400, help="typos per language (default: 400)")
    ap.add_argument("--seed", type=int, default=24, help="the sample's seed (default: 24)")
    args = ap.parse_args()
    orthova_list = os.path.join(args.build, "tools", "orthova-list")
    print("| language | typos | Orthova flagged | top-1 | top-5 | knows the word | top-5, both know it "
          "| hunspell flagged | top-1 | top-5 | knows the word | top-5, both know it | both know it |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for disk, list_name, encoding, hunspell_dict in LANGUAGES:
        disk_dir = f"{args.build}/program-disk-{disk}"
        if not os.path.isdir(disk_dir):
            print(f"| {disk} | no disk at {disk_dir} |" + " |" * 11)
            continue
        with open(f"/usr/share/dict/{list_name}", encoding=encoding) as f:
            words = [line.strip() for line in f if line.strip()]
        typos = plant(words, args.words, random.Random(args.seed))
        ours = outcomes([orthova_list, "-a", "-i", "utf-8", "-d", disk_dir], typos)
        theirs = outcomes(["hunspell", "-a", "-i", "utf-8", "-d", hunspell_dict], typos)
        # The typos whose intended word both checkers know: a fair field.
        both = [k for k in range(len(typos)) if ours[k][3] and theirs[k][3]]
        cells = []
        for rows in (ours, theirs):
            cells += [percent(rows, 0), percent(rows, 1), percent(rows, 2), percent(rows, 3),
                      percent([rows[k] for k in both], 2)]
        print(f"| {disk} | {len(typos)} | " + " | ".join(cells) + f" | {len(both)} |")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
