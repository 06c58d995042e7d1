// The tmux harness: tmux runs as a child process with an argument vector (no
// shell in between), on a private server per session.
#include "tmux_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sstream>

namespace {

// Numbers the sessions of one process; the constructor joins it to the pid, so sessions created at
// the same time, even on several threads, get different sockets.
std::atomic<int> session_counter{0};

// Runs argv, collecting standard output and error. Returns the exit status,
// or -1 when it could not run.
int run(const std::vector<std::string>& argv, std::string* output) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    // Both streams go into one pipe, so that tmux's complaints reach the caller in the same string
    // as its output; tmux() builds error_ from it.
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    // Standard input is empty, so the child can't take input from the terminal the tests run in.
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, STDIN_FILENO);
    unsetenv("TMUX");  // a test run inside tmux must not talk to that server
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails, for instance with no tmux on the PATH; the parent then sees
    // status 127. _exit keeps the child from running the exit handlers and flushing the stdio
    // buffers it copied from the parent.
    _exit(127);
  }
  // The parent's copy of the write end must go before the loop: read reports the end only once no
  // write end is open, so the loop would otherwise hang.
  close(fds[1]);
  std::string out;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(fds[0]);
  int status = 0;
  // Waits only after the pipe is drained; a child blocked on a full pipe would never end. A wait
  // broken off by a signal is repeated, so that the status is really filled in.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (output != nullptr) *output = out;
  // A child killed by a signal has no exit status and counts as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A final line feed adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives "a",
// "" and "b", so indexes stay screen rows.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Number of bytes of the UTF-8 character starting with b.
size_t utf8_length(unsigned char b) {
  if (b >= 0xF0) return 4;
  if (b >= 0xE0) return 3;
  if (b >= 0xC0) return 2;
  // ASCII, and also a stray continuation byte (0x80 to 0xBF), so the parser moves on in either
  // case.
  return 1;
}

// Changes the pen in place, left to right: 0;1;31 resets, then sets bold, then foreground 1. Codes
// not listed leave the pen alone.
void apply_sgr(pane_cell& pen, const std::vector<int>& params) {
  if (params.empty()) {
    pen = pane_cell{};
    return;
  }
  for (size_t i = 0; i < params.size(); ++i) {
    int p = params[i];
    if (p == 0) {
      pen = pane_cell{};
    } else if (p == 1) {
      pen.bold = true;
    } else if (p == 4) {
      pen.underline = true;
    } else if (p == 5 || p == 6) {
      pen.blink = true;
    } else if (p == 7) {
      pen.reverse = true;
    } else if (p == 22) {
      pen.bold = false;
    } else if (p == 24) {
      pen.underline = false;
    } else if (p == 25) {
      pen.blink = false;
    } else if (p == 27) {
      pen.reverse = false;
    } else if (p >= 30 && p <= 37) {
      pen.fg = p - 30;
    } else if (p == 39) {
      pen.fg = -1;
    } else if (p >= 40 && p <= 47) {
      pen.bg = p - 40;
    } else if (p == 49) {
      pen.bg = -1;
    } else if (p >= 90 && p <= 97) {
      // The bright colours follow the eight basic ones: 91 becomes 9.
      pen.fg = p - 90 + 8;
    } else if (p >= 100 && p <= 107) {
      pen.bg = p - 100 + 8;
    } else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
      (p == 38 ? pen.fg : pen.bg) = params[i + 2];
      // Steps over the 5 and the colour number, which would otherwise be read as attributes: in
      // 38;5;196;1 the foreground becomes 196 and the next code read is 1, bold.
      i += 2;
    } else if ((p == 38 || p == 48) && i + 4 < params.size() && params[i + 1] == 2) {
      i += 4;  // direct colour: not used by the program
    }
  }
}

}  // namespace

long e2e_now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

void e2e_poll_pause() {
  timespec t{0, 30 * 1000000L};
  nanosleep(&t, nullptr);
}

bool tmux_available() {
  std::string out;
  return run({"tmux", "-V"}, &out) == 0;
}

std::vector<std::vector<pane_cell>> parse_captured_cells(const std::string& captured, int width) {
  std::vector<std::vector<pane_cell>> rows;
  pane_cell pen;
  for (const std::string& line : split_lines(captured)) {
    std::vector<pane_cell> row;
    for (size_t i = 0; i < line.size();) {
      unsigned char b = static_cast<unsigned char>(line[i]);
      if (b == 0x1B && i + 1 < line.size() && line[i + 1] == '[') {
        size_t j = i + 2;
        std::vector<int> params;
        // -1 means no digit seen yet, so an omitted parameter can be stored as 0: "1;;31" gives 1,
        // 0, 31.
        int value = -1;
        while (j < line.size() && ((line[j] >= '0' && line[j] <= '9') || line[j] == ';' || line[j] == ':')) {
          if (line[j] == ';' || line[j] == ':') {
            params.push_back(value < 0 ? 0 : value);
            value = -1;
          } else {
            value = (value < 0 ? 0 : value) * 10 + (line[j] - '0');
          }
          ++j;
        }
        // Stores the last parameter, which no separator follows. A bare "ESC[m" leaves the list
        // empty, which apply_sgr takes as a reset.
        if (value >= 0 || !params.empty()) params.push_back(value < 0 ? 0 : value);
        if (j < line.size() && line[j] == 'm') apply_sgr(pen, params);
        // j stands on the final byte, so sequences other than "m" are skipped whole, without
        // effect. In a sequence cut off by the line's end, i passes the size and the loop stops.
        i = j + 1;
        continue;
      }
      if (b == 0x1B) {  // another escape (a character set switch): skip it
        i += i + 2 < line.size() ? 3 : 1;
        continue;
      }
      size_t n = utf8_length(b);
      pane_cell cell = pen;
      cell.glyph = line.substr(i, n);
      row.push_back(cell);
      i += n;
    }
    // Blanks take the pen as it stands at the end of the line, background included. A longer row
    // isn't cut, and width 0 adds nothing.
    while (static_cast<int>(row.size()) < width) {
      pane_cell blank = pen;
      blank.glyph = " ";
      row.push_back(blank);
    }
    rows.push_back(row);  // the pen carries on: tmux sends only changes
  }
  return rows;
}

std::vector<int> child_pids(int pid) {
  std::vector<int> children;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return children;
  while (dirent* entry = readdir(proc)) {
    // Names that aren't numbers, such as "self" or "..", give 0 and are passed over.
    int candidate = std::atoi(entry->d_name);
    if (candidate <= 0) continue;
    // Plain reads: a process may end while we look, and a stream would throw.
    std::string stat_path = "/proc/" + std::string(entry->d_name) + "/stat";
    int fd = open(stat_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buffer[512];
    ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (n <= 0) continue;
    std::string content(buffer, static_cast<size_t>(n));
    // The command name stands in parentheses and may itself hold spaces or parentheses, so the
    // last one counts: "42 (a) b) S 7" gives state S and parent 7.
    size_t close_paren = content.rfind(')');
    if (close_paren == std::string::npos) continue;
    std::istringstream fields(content.substr(close_paren + 1));
    std::string state;
    int parent = 0;
    fields >> state >> parent;
    if (parent == pid) children.push_back(candidate);
  }
  closedir(proc);
  return children;
}

tmux_session::tmux_session() {
  int n = session_counter.fetch_add(1);
  socket_ = "orthova-e2e-" + std::to_string(getpid()) + "-" + std::to_string(n);
  char path[] = "/tmp/orthova-e2e-tmux-XXXXXX";
  int fd = mkstemp(path);
  if (fd >= 0) {
    // remain-on-exit keeps the dead pane, which program_ended() and exit_status() query;
    // escape-time 0 passes a lone Escape on without waiting for a following key.
    const char config[] =
        "set -g status off\n"
        "set -g remain-on-exit on\n"
        "set -g default-terminal tmux-256color\n"
        "set -g escape-time 0\n"
        "set -g history-limit 0\n";
    ssize_t written = write(fd, config, sizeof config - 1);
    (void)written;
    close(fd);
    // Set only when the file was created, so the destructor removes nothing else.
    config_ = path;
  }
}

tmux_session::~tmux_session() {
  kill();
  if (!config_.empty()) unlink(config_.c_str());
}

// Every command but kill-server goes through here, so all reach this session's own server. error_
// changes only on failure: after a success it still holds the older message.
bool tmux_session::tmux(const std::vector<std::string>& args, std::string* output) {
  std::vector<std::string> argv = {"tmux", "-L", socket_, "-f", config_};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out;
  int status = run(argv, &out);
  if (output != nullptr) *output = out;
  if (status != 0) {
    error_ = "tmux " + (args.empty() ? std::string() : args[0]) + " failed: " + out;
    return false;
  }
  return true;
}

bool tmux_session::start(const std::string& command, const pane_env& env, int cols, int rows) {
  std::vector<std::string> args = {"new-session", "-d", "-s", "e2e", "-x", std::to_string(cols), "-y",
                                   std::to_string(rows)};
  for (const auto& [name, value] : env) {
    args.push_back("-e");
    args.push_back(name + "=" + value);
  }
  args.push_back(command);
  running_ = tmux(args);
  if (running_) {
    std::string path;
    // The server is asked for the path, since its directory depends on the user and environment.
    // If this fails, the session still counts as started and kill() just leaves the socket file.
    if (tmux({"display-message", "-p", "#{socket_path}"}, &path)) {
      while (!path.empty() && path.back() == '\n') path.pop_back();
      socket_path_ = path;
    }
  }
  return running_;
}

bool tmux_session::send_keys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", "e2e"};
  args.insert(args.end(), keys.begin(), keys.end());
  return tmux(args);
}

// With -l, "Enter" is typed as five letters instead of pressing the key.
bool tmux_session::send_text(const std::string& text) { return tmux({"send-keys", "-t", "e2e", "-l", text}); }

bool tmux_session::send_bytes(const std::string& bytes) {
  std::vector<std::string> args = {"send-keys", "-t", "e2e", "-H"};
  char hex[3];
  // Unsigned, so that bytes from 0x80 up don't turn negative and print as more than two digits.
  // ESC [ A becomes "1b", "5b", "41".
  for (unsigned char b : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    args.push_back(hex);
  }
  return tmux(args);
}

bool tmux_session::record_output(const std::string& path) {
  // A shell runs this command, so path must not contain a single quote.
  return tmux({"pipe-pane", "-O", "-t", "e2e", "cat >> '" + path + "'"});
}

bool tmux_session::resize(int cols, int rows) {
  return tmux({"resize-window", "-t", "e2e", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

std::vector<std::string> tmux_session::capture_rows() {
  std::string out;
  // A failed capture gives no rows, which the waits take as text not shown yet: they go on polling
  // until the timeout.
  if (!tmux({"capture-pane", "-p", "-N", "-t", "e2e"}, &out)) return {};
  return split_lines(out);
}

std::vector<std::vector<pane_cell>> tmux_session::capture_cells() {
  std::string out;
  if (!tmux({"capture-pane", "-p", "-e", "-N", "-t", "e2e"}, &out)) return {};
  // A second query, made after the capture; if it fails, the width is 0 and rows stay unpadded.
  int width = std::atoi(display("#{pane_width}").c_str());
  return parse_captured_cells(out, width);
}

std::string tmux_session::display(const std::string& format) {
  std::string out;
  if (!tmux({"display-message", "-p", "-t", "e2e", format}, &out)) return "";
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

bool tmux_session::wait_for_text(const std::string& text, int timeout_ms) {
  return wait_until(
      [&] {
        for (const std::string& row : capture_rows())
          if (row.find(text) != std::string::npos) return true;
        return false;
      },
      timeout_ms);
}

bool tmux_session::wait_for_row_text(int row, const std::string& text, int timeout_ms) {
  return wait_until(
      [&] {
        std::vector<std::string> rows = capture_rows();
        // The bound is checked first, as a failed capture or a small pane may have no such row.
        return row < static_cast<int>(rows.size()) && rows[static_cast<size_t>(row)].find(text) != std::string::npos;
      },
      timeout_ms);
}

bool tmux_session::program_ended() { return display("#{pane_dead}") == "1"; }

bool tmux_session::wait_for_end(int timeout_ms) {
  return wait_until([&] { return program_ended(); }, timeout_ms);
}

int tmux_session::exit_status() {
  std::string s = display("#{pane_dead_status}");
  // -1 also while the program still runs, so call wait_for_end() first.
  return s.empty() ? -1 : std::atoi(s.c_str());
}

int tmux_session::pane_pid() { return std::atoi(display("#{pane_pid}").c_str()); }

void tmux_session::kill() {
  if (!running_) return;
  // Cleared first, so a second call, such as the destructor's after an explicit kill(), does
  // nothing.
  running_ = false;
  std::string out;
  // Calls run() directly, so a failure here doesn't overwrite error_.
  run({"tmux", "-L", socket_, "kill-server"}, &out);
  // The server leaves its socket behind; many test runs would pile them up.
  if (!socket_path_.empty()) unlink(socket_path_.c_str());
}
