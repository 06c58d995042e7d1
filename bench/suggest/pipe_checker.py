"""Runs another checker's pipe mode (-a) word by word, timing each answer."""
import subprocess
import time


def ask(proc, name, word):
    """Sends one word as a line ("^WORD") to a started pipe checker; returns
    its answer lines and the seconds from the write to the empty line."""
    t0 = time.perf_counter()
    proc.stdin.write("^" + word + "\n")
    proc.stdin.flush()
    answers = []
    while True:
        line = proc.stdout.readline()
        if line == "":
            raise RuntimeError(f"{name} ended early")
        line = line.rstrip("\n")
        if line == "":
            break
        answers.append(line)
    return answers, time.perf_counter() - t0


def run_pipe(cmd, words, limit=20):
    """Returns, per word, (suggestions up to limit, seconds for the answer).
    A word the checker accepts has no suggestions."""
    proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            text=True, encoding="utf-8", errors="replace", bufsize=1)
    proc.stdout.readline()  # banner
    results = []
    for w in words:
        answers, elapsed = ask(proc, cmd[0], w)
        suggs = []
        for a in answers:
            if a.startswith("& ") and ": " in a:
                suggs = a.split(": ", 1)[1].split(", ")[:limit]
                break
        results.append((suggs, elapsed))
    proc.stdin.close()
    proc.wait()
    return results
