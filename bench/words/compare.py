#!/usr/bin/env python3
"""False alarms and missed misspellings: orthova-list beside `aspell list`
and `hunspell -l` (en_US) on the same texts, in one run.

For each text and each Orthova disk, every checker's distinct flagged words
(its output, one word a line, taken as a set of exact strings):

- correct words flagged: words a checker flags that both other checkers
  accept (do not flag). For Orthova this is the false-alarm count the
  shipped disks are chosen by; the ratio is to the better (smaller) of
  aspell's and hunspell's own counts (theirs: against each other and the
  first Orthova disk).
- real misspellings: the distinct words of the text that codespell's
  dictionary lists as misspellings (typos people really made, each with
  its correction: codespell's dictionary.txt, pairs of ASCII letters only),
  whatever their case. Each text is given a few of them in place of their
  corrections first (one replaceable word in SEED_EVERY, each misspelling
  once, capitals kept), so that the texts hold enough of them; the natural
  ones count too. A real misspelling is missed when a checker does not
  flag it; "missed, found by another" counts those aspell or hunspell
  flag.

Texts (unless --text is given): bench/make_plain_corpus.sh's (fortunes, the
King James Bible, the Jargon File; ASCII) and "docs": real files nobody here
wrote, from the machine's documentation (the GPL version 3, git's release
notes, dpkg's triggers document), UTF-8.

Disks: --disk LABEL=DIR (default: the build's program disk), and
--lists LABEL=FILE, a disk compiled here from a selection file in
disk/*.lists form (the way disk/CMakeLists.txt reads it, with the accent-free
spellings as the disk build adds them; --lists-accented-only without them),
to weigh a category before it is shipped.

  bench/words/compare.py --build build                  # the shipped disk
  bench/words/compare.py --lists base=disk/american.lists --lists roman=/tmp/roman.lists

Writes markdown tables to standard output; --examples N adds the N most
frequent words of each kind of Orthova's false alarms.
"""
import argparse
import collections
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "bench", "suggest"))

import pairs as pairs_mod  # noqa: E402

SCOWL = "/usr/share/dict/scowl"
LEVELS = [10, 20, 35, 40, 50, 55, 60, 70, 80, 95]
DOCS = ["/usr/share/common-licenses/GPL-3"] + sorted(glob.glob("/usr/share/doc/git/RelNotes/*.txt")) + [
    "/usr/share/doc/dpkg/spec/triggers.txt"]
SEED_EVERY = 400
WORD = re.compile(r"[A-Za-z]+")


def run_words(cmd, text):
    """The words a checker prints for text, one a line, with their counts."""
    with open(text, "rb") as f:
        out = subprocess.run(cmd, stdin=f, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if out.returncode not in (0, 1):
        sys.exit(f"{' '.join(cmd)}: status {out.returncode}: {out.stderr.decode(errors='replace')}")
    return collections.Counter(w for w in out.stdout.decode("utf-8", errors="replace").split("\n") if w)


def flagged_letters(flagged):
    """The runs of letters of the flagged words: a misspelling is found when
    the word that holds it is flagged (emplyers' for emplyers)."""
    return {w for t in flagged for w in WORD.findall(t)}


def scowl_files(selection, cap=95):
    """The scowl level files a selection names, as disk/CMakeLists.txt picks them."""
    files = []
    for line in open(selection, encoding="utf-8"):
        if line.startswith("#") or not line.strip():
            continue
        m = re.match(r"^([A-Za-z0-9_-]+)[ \t]+([0-9]+)", line)
        if not m:
            sys.exit(f"{selection}: cannot read the line {line.strip()!r}")
        top = min(int(m.group(2)), cap)
        files += [f"{SCOWL}/{m.group(1)}.{lv}" for lv in LEVELS
                  if lv <= top and os.path.exists(f"{SCOWL}/{m.group(1)}.{lv}")]
    return files


def build_disk(mkdict, selection, out, accent_free=True):
    args = [mkdict, "-q", "-b", "8192", "--fast-block-size", "48", "-o", out] + (["--accent-free"] * accent_free)
    for f in scowl_files(selection, 20):
        args += ["-f", f]
    subprocess.run(args + scowl_files(selection), check=True)
    return out


def seed(text, out, pairs):
    """Writes text to out with codespell misspellings put in place of their
    corrections; returns the misspellings put in."""
    by_correction = collections.defaultdict(list)
    for miss, corr in pairs:
        if corr.islower() and miss.islower() and len(corr) > 3:
            by_correction[corr].append(miss)
    data = open(text, encoding="utf-8", errors="surrogateescape").read()
    used, seeded, seen = set(), set(), 0

    def replace(m):
        nonlocal seen
        w = m.group(0)
        choices = [c for c in by_correction.get(w.lower(), []) if c not in used]
        if not choices or not (w.islower() or w.istitle()):
            return w
        seen += 1
        if seen % SEED_EVERY:
            return w
        miss = choices[0]
        used.add(miss)
        typo = miss.capitalize() if w.istitle() else miss
        seeded.add(typo)
        return typo

    with open(out, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write(WORD.sub(replace, data))
    return seeded


def word_class(w):
    """A false alarm's kind, to see what a category or a word rule would mend."""
    if re.fullmatch(r"(?i)m{0,4}(cm|cd|d?c{0,3})(xc|xl|l?x{0,3})(ix|iv|v?i{0,3})", w):
        return "Roman numeral"
    if w.startswith(("'", "\u2019")) or w.endswith(("'", "\u2019")):
        return "apostrophe at an end"
    if any(ord(c) > 0x7F for c in w):
        return "letters from 0x80 up"
    if re.fullmatch(r"[A-Z]{2,}('?s|'S)", w):
        return "abbreviation's plural or possessive"
    if any(c.isdigit() for c in w):
        return "digits"
    if re.search(r"[a-z][A-Z]|^[A-Z]{2,}[a-z]", w):
        return "irregular case"
    return "other"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--disk", action="append", default=[], help="LABEL=DIR")
    ap.add_argument("--lists", action="append", default=[], help="LABEL=FILE")
    ap.add_argument("--lists-accented-only", action="append", default=[], metavar="LABEL=FILE",
                    help="as --lists, without the accent-free spellings (cafe for café)")
    ap.add_argument("--text", action="append", default=[], help="LABEL=FILE (default: plain, docs)")
    ap.add_argument("--examples", type=int, default=0)
    ap.add_argument("--work", help="keep the texts and disks here")
    ap.add_argument("--exact-filter", metavar="EXACT_BENCH",
                    help="bench/exact_bench of a bench build: adds, for each disk, the words its "
                         "exact-form table accepts taken off Orthova's list (what the front ends "
                         "gain once they ask the table)")
    a = ap.parse_args()
    work = a.work or tempfile.mkdtemp(prefix="orthova-words-")
    os.makedirs(work, exist_ok=True)
    lister = os.path.join(a.build, "tools", "orthova-list")
    mkdict = os.path.join(a.build, "tools", "orthova-mkdict")
    for tool in ("aspell", "hunspell"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing (apt-get install aspell aspell-en hunspell hunspell-en-us)")

    disks = []
    for spec in a.disk or ([] if a.lists or a.lists_accented_only else [f"shipped={os.path.join(a.build, 'program-disk')}"]):
        label, _, path = spec.partition("=")
        copy = os.path.join(work, "disk-" + label)  # orthova-list makes USERDICT.TXT in it
        shutil.rmtree(copy, ignore_errors=True)
        shutil.copytree(path, copy)
        if os.path.exists(os.path.join(copy, "USERDICT.TXT")):
            os.remove(os.path.join(copy, "USERDICT.TXT"))
        disks.append((label, copy))
    for spec in a.lists:
        label, _, path = spec.partition("=")
        disks.append((label, build_disk(mkdict, path, os.path.join(work, "disk-" + label))))
    for spec in a.lists_accented_only:
        label, _, path = spec.partition("=")
        disks.append((label, build_disk(mkdict, path, os.path.join(work, "disk-" + label), False)))

    texts = []
    for spec in a.text:
        label, _, path = spec.partition("=")
        texts.append((label, path))
    if not a.text:
        plain = os.path.join(work, "plain.txt")
        if not os.path.exists(plain):
            subprocess.run([os.path.join(ROOT, "bench", "make_plain_corpus.sh"), plain], check=True)
        docs = os.path.join(work, "docs.txt")
        with open(docs, "wb") as out:
            for d in DOCS:
                if os.path.exists(d):
                    out.write(open(d, "rb").read())
        texts += [("plain", plain), ("docs", docs)]

    pairs = pairs_mod.read_pairs(pairs_mod.codespell_dictionary())
    misspelling = {m.lower() for m, c in pairs if m.lower() != c.lower()}
    print("| text | checker | distinct words flagged | correct words flagged | ratio to the better of aspell and hunspell "
          "| real misspellings found | missed, found by another |")
    print("|---|---|---|---|---|---|---|")
    examples = []
    for tlabel, path in texts:
        seeded_path = os.path.join(work, tlabel + ".seeded.txt")
        seed(path, seeded_path, pairs)
        aspell = run_words(["aspell", "--lang=en_US", "--encoding=utf-8", "list"], seeded_path)
        hunspell = run_words(["hunspell", "-d", "en_US", "-i", "utf-8", "-l"], seeded_path)
        ours = {label: run_words([lister, "-d", d, seeded_path], seeded_path) for label, d in disks}
        if a.exact_filter:
            for label, d in disks:
                flagged = ours[label]
                kept = subprocess.run([a.exact_filter, "--filter", d], input="\n".join(flagged) + "\n",
                                      stdout=subprocess.PIPE, text=True, check=True).stdout.split("\n")
                ours[label + " + exact-form table"] = collections.Counter({w: flagged[w] for w in kept if w})
        words_in_text = set(WORD.findall(open(seeded_path, encoding="utf-8", errors="replace").read()))
        real = {w for w in words_in_text if w.lower() in misspelling}
        found_by_others = real & (flagged_letters(aspell) | flagged_letters(hunspell))
        # The other two of aspell and hunspell: each other and the first disk.
        base = next(iter(ours.values()))
        a_false = {w for w in aspell if w not in hunspell and w not in base}
        h_false = {w for w in hunspell if w not in aspell and w not in base}
        better = min(len(a_false), len(h_false)) or 1
        rows = [("aspell", aspell, a_false), ("hunspell", hunspell, h_false)]
        for label, flagged in ours.items():
            rows.append((f"Orthova ({label})", flagged, {w for w in flagged if w not in aspell and w not in hunspell}))
        for name, flagged, false in rows:
            found = real & flagged_letters(flagged)
            missed = found_by_others - found
            print(f"| {tlabel} | {name} | {len(flagged):,} | {len(false):,} | {len(false) / better:.2f} "
                  f"| {len(found):,} of {len(real):,} | {len(missed):,} |")
            if name.startswith("Orthova"):
                examples.append((tlabel, name, flagged, false, missed))
    for tlabel, name, flagged, false, missed in examples:
        kinds = collections.defaultdict(list)
        for w in false:
            kinds[word_class(w)].append(w)
        print(f"\n{name} on {tlabel}: correct words flagged, by kind")
        for kind, ws in sorted(kinds.items(), key=lambda kv: -len(kv[1])):
            ws.sort(key=lambda w: -flagged[w])
            shown = ", ".join(ws[:a.examples]) if a.examples else ""
            print(f"- {kind}: {len(ws):,}" + (f" ({shown})" if shown else ""))
        if missed:
            print(f"- real misspellings missed that another found: {', '.join(sorted(missed)[:40])}")
    if not a.work:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
