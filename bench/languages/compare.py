#!/usr/bin/env python3
"""Orthova's language disks beside hunspell with Debian's dictionary of
each language, side by side in one run.

For each language, on real text of that language (manual pages rendered by
`man -l` and `col -b`, see TEXTS), and on typos planted in that text's words:

- correct words flagged: the distinct words each checker's list mode flags
  (`orthova-list -l --language NAME -i utf-8`, `hunspell -l -d DICT -i
  utf-8`) that are correct: the other checker accepts the word asked alone
  (list mode over one word a line), or it stands in the language's list of
  words judged correct by hand (bench/languages/<language>.correct, one a
  line: words both checkers flag, each looked at in its text). Of
  Orthova's, those hunspell accepts only as compounds (those it rejects
  with its affix file's compounding taken out: Handbuchseite,
  källkodspaketet) are counted apart: the disks make no
  compounds, and the compounds their lists lack are not theirs to give.
  Asked alone:
  over Orthova's pipe, and through hunspell's -L (the lines that hold a
  misspelled word), so that a word a checker cuts in pieces (hunspell's
  Spanish reads terminal's as terminal and s) is accepted only when every
  piece is.
- planted typos: a seeded sample of the text's distinct words that both
  checkers accept (letters only, four characters or more), each with one
  slip: an accent dropped (one accented letter written bare, for a third
  of the sample, where the word has one), or a letter inserted (a keyboard
  neighbour of the letter before it), deleted, replaced by a keyboard
  neighbour, or exchanged with the next, in turn; a key typed beside a
  capital is a capital (a word in capitals is typed with shift or caps lock
  held). A typo that both checkers
  accept is a word of the language and is left out. Each checker is asked
  every typo over its `-a` pipe (both pipes in turn, pipe_checker.py):
  found when flagged, and the intended word's rank among at most 20
  suggestions (top-1, top-5; exact bytes, capitals kept).

Ratios are Orthova's figure over hunspell's: flagged correct words want 1
or less, typos found and top-5 want 1 or more.

  bench/languages/compare.py --build build                 # every language, ~5 min
  bench/languages/compare.py --language german --typos 100 --examples 20

Writes markdown tables to standard output; --examples N adds, per language,
N of Orthova's flagged correct words (most frequent first), N words both
flag (the ones to judge by hand) and N typos whose intended word Orthova
does not put in its first five; --misses lists every such typo with both
checkers' ranks and suggestions (Orthova's first eight, hunspell's five).
"""
import argparse
import collections
import glob
import os
import random
import subprocess
import sys
import tempfile
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "bench", "suggest"))

from pipe_checker import ask  # noqa: E402

MAN = "/usr/share/man"
HUNSPELL = "/usr/share/hunspell"

# Per language: Orthova's name, hunspell's dictionary, the keyboard, and the
# text: manual pages (globs under /usr/share/man, in name order, until
# --words words). Portuguese takes dpkg's and apt's pages in /usr/share/man/pt
# (their translators write pt_PT); manpages-pt's older pages there are
# Brazilian and are left out.
LANGUAGES = [
    ("german", "de_DE", "qwertz", ["de/man1/*", "de/man7/*"]),
    ("french", "fr_FR", "azerty", ["fr/man1/*", "fr/man7/*"]),
    ("spanish", "es_ES", "qwerty-es", ["es/man1/*", "es/man7/*"]),
    ("italian", "it_IT", "qwerty-it", ["it/man1/*", "it/man7/*"]),
    ("portuguese", "pt_PT", "qwerty-pt", ["pt/man*/dpkg*", "pt/man*/apt*", "pt/man*/deb*"]),
    ("brazilian", "pt_BR", "qwerty-pt", ["pt_BR/man1/*", "pt_BR/man7/*"]),
    ("dutch", "nl_NL", "qwerty", ["nl/man1/*", "nl/man7/*"]),
    ("swedish", "sv_SE", "qwerty-sv", ["sv/man1/*", "sv/man7/*"]),
]

KEYBOARDS = {
    "qwerty": ["qwertyuiop", "asdfghjkl", "zxcvbnm"],
    "qwertz": ["qwertzuiopü", "asdfghjklöä", "yxcvbnm"],
    "azerty": ["azertyuiop", "qsdfghjklm", "wxcvbn"],
    "qwerty-es": ["qwertyuiop", "asdfghjklñ", "zxcvbnm"],
    "qwerty-it": ["qwertyuiopè", "asdfghjklòà", "zxcvbnm"],
    "qwerty-pt": ["qwertyuiop", "asdfghjklç", "zxcvbnm"],
    "qwerty-sv": ["qwertyuiopå", "asdfghjklöä", "zxcvbnm"],
}


def neighbours(layout):
    """Each key's neighbours: beside it on its row, and the two nearest keys
    of the rows above and below (rows staggered half a key to the right)."""
    rows = KEYBOARDS[layout]
    near = collections.defaultdict(set)
    for r, row in enumerate(rows):
        for i, c in enumerate(row):
            for j in (i - 1, i + 1):
                if 0 <= j < len(row):
                    near[c].add(row[j])
            if r > 0:
                for j in (i, i + 1):
                    if j < len(rows[r - 1]):
                        near[c].add(rows[r - 1][j])
            if r + 1 < len(rows):
                for j in (i - 1, i):
                    if 0 <= j < len(rows[r + 1]):
                        near[c].add(rows[r + 1][j])
    return {c: sorted(v) for c, v in near.items()}


def render(page):
    env = dict(os.environ, MANWIDTH="400", LANG="C.UTF-8", MAN_KEEP_FORMATTING="")
    man = subprocess.run(["man", "-E", "UTF-8", "-l", page], env=env, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, check=False)
    col = subprocess.run(["col", "-b"], input=man.stdout, stdout=subprocess.PIPE, check=False)
    return col.stdout.decode("utf-8", errors="replace")


def make_text(globs, words, out):
    """Renders the pages in name order until the text holds `words` words;
    returns the pages taken."""
    pages = sorted({p for g in globs for p in glob.glob(os.path.join(MAN, g))})
    taken, count = [], 0
    with open(out, "w", encoding="utf-8") as f:
        for p in pages:
            if count >= words:
                break
            text = render(p)
            f.write(text)
            count += len(text.split())
            taken.append(os.path.relpath(p, MAN))
    return taken


def run_list(cmd, data):
    """The distinct words a list mode prints for data (text), with counts."""
    out = subprocess.run(cmd, input=data.encode("utf-8"), stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, check=False)
    if out.returncode not in (0, 1):
        sys.exit(f"{' '.join(cmd)}: status {out.returncode}: {out.stderr.decode(errors='replace')}")
    return collections.Counter(w for w in out.stdout.decode("utf-8", errors="replace").split("\n") if w)


def accepted_by_pipe(cmd, words):
    """The words of `words` a pipe checker (-a) accepts, asked one a line:
    no misspelled word in its answer (a word it cuts in pieces is accepted
    only when every piece is)."""
    proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                            encoding="utf-8", errors="replace", bufsize=1)
    proc.stdout.readline()  # banner
    ok = set()
    for w in words:
        lines, _ = ask(proc, cmd[0], w)
        if not any(a.startswith(("&", "#")) for a in lines):
            ok.add(w)
    proc.stdin.close()
    proc.wait()
    return ok


def compounds(dic, words, work):
    """The words of `words` (all accepted by hunspell with dic) that hunspell
    rejects once its compounding is taken out of the affix file: accepted
    only as compounds of its words, which Orthova's disks do not make."""
    base = os.path.join(HUNSPELL, dic)
    plain = os.path.join(work, f"{dic}-no-compounds")
    with open(base + ".aff", encoding="utf-8", errors="surrogateescape") as f, \
            open(plain + ".aff", "w", encoding="utf-8", errors="surrogateescape") as out:
        for line in f:
            if not line.startswith(("COMPOUNDFLAG", "COMPOUNDBEGIN", "COMPOUNDMIDDLE", "COMPOUNDEND",
                                    "COMPOUNDRULE", "COMPOUNDFIRST", "COMPOUNDLAST")):
                out.write(line)
    if not os.path.exists(plain + ".dic"):
        os.symlink(os.path.realpath(base + ".dic"), plain + ".dic")
    return set(words) - accepted_by_lines(["hunspell", "-L", "-d", plain, "-i", "utf-8"], sorted(words))


def accepted_by_lines(cmd, words):
    """The same through a checker's -L, which prints each line holding a
    misspelled word (hunspell: far faster than its pipe, which suggests)."""
    printed = run_list(cmd, "".join(w + "\n" for w in words))
    return {w for w in words if w not in printed}


def strip_accent(c):
    base = unicodedata.normalize("NFD", c)[0]
    return base if base != c and base.isascii() else None


def in_case_of(beside, key):
    """A key typed as the letter beside it is: in capitals within a word in
    capitals (shift or caps lock held), as the neighbour key otherwise."""
    return key.upper() if beside.isupper() else key


def slip(word, kind, near, rng):
    """One typo of `kind` in word, or None when the word allows none."""
    n = len(word)
    if kind == "accent":
        spots = [i for i, c in enumerate(word) if strip_accent(c)]
        if not spots:
            return None
        i = rng.choice(spots)
        return word[:i] + strip_accent(word[i]) + word[i + 1:]
    if kind == "insert":
        i = rng.randrange(1, n + 1)
        keys = near.get(word[i - 1].lower())
        return word[:i] + in_case_of(word[i - 1], rng.choice(keys)) + word[i:] if keys else None
    if kind == "delete":
        i = rng.randrange(1, n)  # the first letter stays: people rarely drop it
        return word[:i] + word[i + 1:]
    if kind == "substitute":
        spots = [i for i in range(1, n) if word[i].lower() in near]
        if not spots:
            return None
        i = rng.choice(spots)
        return word[:i] + in_case_of(word[i], rng.choice(near[word[i].lower()])) + word[i + 1:]
    if kind == "exchange":
        spots = [i for i in range(n - 1) if word[i] != word[i + 1]]
        if not spots:
            return None
        i = rng.choice(spots)
        return word[:i] + word[i + 1] + word[i] + word[i + 2:]
    raise ValueError(kind)


def plant(words, count, layout, seed):
    """(typo, intended, kind) for a seeded sample of words."""
    rng = random.Random(seed)
    near = neighbours(layout)
    pool = sorted(w for w in words if len(w) >= 4 and w.isalpha())
    rng.shuffle(pool)
    accented = [w for w in pool if any(strip_accent(c) for c in w)]
    plain_kinds = ["insert", "delete", "substitute", "exchange"]
    out, seen = [], set()
    for w in accented[: count // 3]:
        t = slip(w, "accent", near, rng)
        out.append((t, w, "accent"))
        seen.add(w)
    for w in pool:
        if len(out) >= count * 2:  # room for the typos both accept
            break
        if w in seen:
            continue
        kind = plain_kinds[len(out) % 4]
        t = slip(w, kind, near, rng)
        if t and t != w:
            out.append((t, w, kind))
    return out


def pipe_answers(cmds, typos):
    """Per command, per typo: None when accepted, else its suggestions."""
    procs = [subprocess.Popen(c, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                              encoding="utf-8", errors="replace", bufsize=1) for c in cmds]
    for p in procs:
        p.stdout.readline()  # banner
    results = [[] for _ in cmds]
    for t in typos:
        for c, p, r in zip(cmds, procs, results):
            lines, _ = ask(p, c[0], t)
            verdict = None
            for a in lines:
                if a.startswith("& ") and ": " in a:
                    verdict = a.split(": ", 1)[1].split(", ")[:20]
                elif a.startswith("#"):
                    verdict = []
            r.append(verdict)
    for p in procs:
        p.stdin.close()
        p.wait()
    return results


def ratio(a, b):
    return f"{a / b:.2f}" if b else ("1.00" if a == 0 else "inf")


def hand_list(language):
    path = os.path.join(HERE, f"{language}.correct")
    if not os.path.exists(path):
        return set()
    with open(path, encoding="utf-8") as f:
        return {w.strip() for w in f if w.strip() and not w.startswith("#")}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--language", action="append", help="only these (Orthova's names)")
    ap.add_argument("--words", type=int, default=40000, help="words of text per language")
    ap.add_argument("--typos", type=int, default=300, help="planted typos asked per language")
    ap.add_argument("--seed", type=int, default=24)
    ap.add_argument("--examples", type=int, default=0)
    ap.add_argument("--keep", help="a folder to keep each language's text and typos in")
    ap.add_argument("--misses", action="store_true",
                    help="list every typo whose intended word Orthova does not put in its first five, "
                         "with Orthova's first eight suggestions and hunspell's first five")
    args = ap.parse_args()

    lister = os.path.join(args.build, "tools", "orthova-list")
    home = tempfile.mkdtemp(prefix="orthova-languages-")
    os.environ["HOME"] = home  # the per-user copies of the disks go here, not into the user's
    work = args.keep or home
    os.makedirs(work, exist_ok=True)

    alarms, typo_rows, kind_rows, notes, examples, misses = [], [], [], [], [], []
    for language, dic, layout, globs in LANGUAGES:
        if args.language and language not in args.language:
            continue
        if not os.path.isdir(os.path.join(args.build, f"program-disk-{language}")):
            sys.exit(f"{language}: no program-disk-{language} in {args.build}")
        orthova_l = [lister, "-l", "--language", language, "-i", "utf-8"]
        hunspell_l = ["hunspell", "-l", "-d", dic, "-i", "utf-8"]
        orthova_a = [lister, "-a", "--language", language, "-i", "utf-8"]
        hunspell_a = ["hunspell", "-a", "-d", dic, "-i", "utf-8"]
        hunspell_lines = ["hunspell", "-L", "-d", dic, "-i", "utf-8"]

        def ours_accept(words):
            return accepted_by_pipe(orthova_a, words)

        def theirs_accept(words):
            return accepted_by_lines(hunspell_lines, words)

        text_path = os.path.join(work, f"{language}.txt")
        pages = make_text(globs, args.words, text_path)
        with open(text_path, encoding="utf-8") as f:
            text = f.read()
        ours, theirs = run_list(orthova_l, text), run_list(hunspell_l, text)
        union = sorted(set(ours) | set(theirs))
        ours_ok, theirs_ok = ours_accept(union), theirs_accept(union)
        by_hand = hand_list(language)
        ours_wrong = {w for w in ours if w in theirs_ok or w in by_hand}
        theirs_wrong = {w for w in theirs if w in ours_ok or w in by_hand}
        joined = compounds(dic, {w for w in ours_wrong if w in theirs_ok}, work)
        alarms.append((language, dic, len(text.split()), len(ours), len(theirs), len(ours_wrong),
                       len(theirs_wrong), len(joined), len(by_hand & set(ours) & set(theirs))))
        notes.append(f"- {language}: {len(pages)} pages, {pages[0]} to {pages[-1]}")

        # The typos: from the text's words both accept.
        tokens = {w.strip(".,;:!?()[]«»\"'’“”„‚‘") for w in text.split()}
        tokens = {w for w in tokens if w.isalpha()}
        both_ok = ours_accept(sorted(tokens)) & theirs_accept(sorted(tokens))
        planted = plant(both_ok, args.typos, layout, args.seed + len(language))
        typo_words = sorted({t for t, _, _ in planted})
        real = ours_accept(typo_words) & theirs_accept(typo_words)
        planted = [p for p in planted if p[0] not in real]
        accent = [p for p in planted if p[2] == "accent"]
        planted = accent + [p for p in planted if p[2] != "accent"][: args.typos - len(accent)]
        if args.keep:
            with open(os.path.join(work, f"{language}.typos"), "w", encoding="utf-8") as f:
                f.writelines(f"{t}\t{w}\t{k}\n" for t, w, k in planted)
        ans_o, ans_h = pipe_answers([orthova_a, hunspell_a], [t for t, _, _ in planted])

        def score(answers, subset):
            found = top1 = top5 = 0
            for (t, w, k), a in zip(planted, answers):
                if k not in subset or a is None:
                    continue
                found += 1
                if w in a[:1]:
                    top1 += 1
                if w in a[:5]:
                    top5 += 1
            return found, top1, top5

        every = {"accent", "insert", "delete", "substitute", "exchange"}
        fo, t1o, t5o = score(ans_o, every)
        fh, t1h, t5h = score(ans_h, every)
        typo_rows.append((language, len(planted), fo, fh, t1o, t1h, t5o, t5h))
        for kind in ["accent", "insert", "delete", "substitute", "exchange"]:
            n = sum(1 for p in planted if p[2] == kind)
            a, b = score(ans_o, {kind})[2], score(ans_h, {kind})[2]
            kind_rows.append((language, kind, n, a, b))
        if args.examples:
            wrong = sorted(ours_wrong - joined, key=lambda w: (-ours[w], w))[: args.examples]
            missed = [f"{t}→{w} ({k})" for (t, w, k), a in zip(planted, ans_o)
                      if a is not None and w not in a[:5]][: args.examples]
            both = sorted((w for w in ours if w in theirs and w not in by_hand), key=lambda w: (-ours[w], w))
            examples.append(f"- {language}: flagged correct (compounds left out): {', '.join(wrong)}\n"
                            f"  flagged by both (to judge by hand): {', '.join(both[: args.examples])}\n"
                            f"  intended word not in the first five: {', '.join(missed)}")
        if args.misses:
            for (t, w, k), a, b in zip(planted, ans_o, ans_h):
                if a is not None and w in a[:5]:
                    continue
                rank = lambda s: s.index(w) + 1 if s and w in s else 0  # noqa: E731
                ours_list = "not flagged" if a is None else ", ".join(a[:8])
                theirs_list = "not flagged" if b is None else ", ".join(b[:5])
                misses.append(f"- {language}: {t}→{w} ({k}): Orthova {rank(a)}: {ours_list} | "
                              f"hunspell {rank(b)}: {theirs_list}")
        print(f"{language} done", file=sys.stderr)

    print("### Correct words flagged (distinct)\n")
    print("| language | hunspell dictionary | words of text | flagged: Orthova | flagged: hunspell "
          "| correct flagged: Orthova | correct flagged: hunspell | ratio "
          "| Orthova's, compounds hunspell joins | ratio without them | by hand (both) |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for lang, dic, n, o, h, ow, hw, joined, hand in alarms:
        print(f"| {lang} | {dic} | {n:,} | {o:,} | {h:,} | {ow:,} | {hw:,} | {ratio(ow, hw)} | {joined:,} "
              f"| {ratio(ow - joined, hw)} | {hand} |")
    print("\n### Planted typos\n")
    print("| language | typos | found: Orthova | found: hunspell | ratio | top-1: Orthova | top-1: hunspell "
          "| top-5: Orthova | top-5: hunspell | top-5 ratio |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for lang, n, fo, fh, t1o, t1h, t5o, t5h in typo_rows:
        print(f"| {lang} | {n} | {fo} | {fh} | {ratio(fo, fh)} | {t1o} | {t1h} | {t5o} | {t5h} | "
              f"{ratio(t5o, t5h)} |")
    print("\n### Top-5 by kind of slip (Orthova / hunspell)\n")
    kinds = ["accent", "insert", "delete", "substitute", "exchange"]
    print("| language | " + " | ".join(kinds) + " |")
    print("|---|" + "---|" * len(kinds))
    by_lang = collections.defaultdict(dict)
    for lang, kind, n, a, b in kind_rows:
        by_lang[lang][kind] = f"{a} / {b} of {n}"
    for lang, cells in by_lang.items():
        print(f"| {lang} | " + " | ".join(cells[k] for k in kinds) + " |")
    print("\n### Texts\n")
    print("\n".join(notes))
    if examples:
        print("\n### Examples\n")
        print("\n".join(examples))
    if misses:
        print("\n### Orthova's misses (rank, 0 when absent: the suggestions)\n")
        print("\n".join(misses))


if __name__ == "__main__":
    main()
