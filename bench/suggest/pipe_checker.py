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


class _Pipe:
    def __init__(self, cmd):
        self.cmd = cmd
        self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                     encoding="utf-8", errors="replace", bufsize=1)
        self.proc.stdout.readline()  # banner

    def ask(self, word, limit):
        t0 = time.perf_counter()
        self.proc.stdin.write("^" + word + "\n")
        self.proc.stdin.flush()
        suggs = []
        while True:
            line = self.proc.stdout.readline()
            if line == "":
                raise RuntimeError(f"{self.cmd[0]} ended early")
            line = line.rstrip("\n")
            if line == "":
                break
            if line.startswith("& ") and ": " in line and not suggs:
                suggs = line.split(": ", 1)[1].split(", ")[:limit]
        return suggs, time.perf_counter() - t0

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()


def run_pipes_interleaved(cmds, words, limit=20):
    """run_pipe for several checkers at once, each word asked of one after
    the other, so that a busy moment of the machine falls on all of them
    alike. Returns one result list per command."""
    pipes = [_Pipe(c) for c in cmds]
    results = [[] for _ in cmds]
    for w in words:
        for p, r in zip(pipes, results):
            r.append(p.ask(w, limit))
    for p in pipes:
        p.close()
    return results
