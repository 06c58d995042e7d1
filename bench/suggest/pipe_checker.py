"""Runs another checker's pipe mode (-a) word by word, timing each answer."""
import subprocess
import time


def run_pipe(cmd, words, limit=20):
    """Returns, per word, (suggestions up to limit, seconds for the answer).
    A word the checker accepts has no suggestions."""
    proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            text=True, encoding="utf-8", errors="replace", bufsize=1)
    proc.stdout.readline()  # banner
    results = []
    for w in words:
        t0 = time.perf_counter()
        proc.stdin.write("^" + w + "\n")
        proc.stdin.flush()
        answers = []
        while True:
            line = proc.stdout.readline()
            if line == "":
                raise RuntimeError(f"{cmd[0]} ended early")
            line = line.rstrip("\n")
            if line == "":
                break
            answers.append(line)
        elapsed = time.perf_counter() - t0
        suggs = []
        for a in answers:
            if a.startswith("& ") and ": " in a:
                suggs = a.split(": ", 1)[1].split(", ")[:limit]
                break
        results.append((suggs, elapsed))
    proc.stdin.close()
    proc.wait()
    return results
