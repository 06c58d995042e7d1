// End-to-end test harness: a program running in a real terminal, a detached
// tmux session of its own on a private server (tmux -L <unique socket>), with
// keys sent and the screen read back as text and as attributed cells.
//
// Waits poll the pane every few tens of milliseconds up to a timeout (60 s by
// default: a wait returns as soon as its text shows, and a loaded machine
// running the sanitizer build can take many seconds to start a program);
// nothing here sleeps a fixed time.
#pragma once

#include <string>
#include <utility>
#include <vector>

inline constexpr int default_wait_ms = 60000;

// True when a tmux binary is on the PATH; e2e tests GTEST_SKIP otherwise.
bool tmux_available();

// One cell of a captured pane: its character as UTF-8 and its rendition
// (colours are ANSI numbers 0 to 255, -1 for the terminal's default).
struct pane_cell {
  std::string glyph = " ";
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
};

using pane_env = std::vector<std::pair<std::string, std::string>>;

class tmux_session {
 public:
  tmux_session();
  ~tmux_session();  // kills the server
  tmux_session(const tmux_session&) = delete;
  tmux_session& operator=(const tmux_session&) = delete;

  // Starts the session at the size given (80 by 25 unless told), running
  // command through sh -c with env added to the environment. The pane stays
  // after its program ends, so that its end can be seen. TERM in the pane is
  // tmux-256color, no status line takes a row. False when tmux failed.
  bool start(const std::string& command, const pane_env& env = {}, int cols = 80, int rows = 25);

  // Keys by tmux's names ("F3", "Up", "Enter", "Escape", "C-c", "BSpace").
  bool send_keys(const std::vector<std::string>& keys);
  // Text typed as it stands (UTF-8 included).
  bool send_text(const std::string& text);
  // Raw bytes into the pane's input, as a terminal would send them.
  bool send_bytes(const std::string& bytes);
  bool resize(int cols, int rows);
  // Appends every byte the program sends to the pane from now on to path.
  bool record_output(const std::string& path);

  // The pane's rows, trailing blanks kept.
  std::vector<std::string> capture_rows();
  // The pane's cells, from capture-pane -e; rows of the pane's width.
  std::vector<std::vector<pane_cell>> capture_cells();
  // A tmux format evaluated for the pane ("#{alternate_on}", "#{cursor_x}").
  std::string display(const std::string& format);

  // Polls until the text shows anywhere on screen (within one row), until
  // row `row` holds it (row >= 0), or until a predicate holds.
  bool wait_for_text(const std::string& text, int timeout_ms = default_wait_ms);
  bool wait_for_row_text(int row, const std::string& text, int timeout_ms = default_wait_ms);
  template <class Predicate>
  bool wait_until(Predicate predicate, int timeout_ms = default_wait_ms);

  // The pane's first process (sh -c) has ended; its exit status.
  bool program_ended();
  bool wait_for_end(int timeout_ms = default_wait_ms);
  int exit_status();
  // The pid of the pane's first process.
  int pane_pid();

  void kill();

  // What the last failing tmux command said, for messages.
  const std::string& last_error() const { return error_; }

 private:
  bool tmux(const std::vector<std::string>& args, std::string* output = nullptr);
  std::string socket_;
  std::string socket_path_;
  std::string config_;
  bool running_ = false;
  std::string error_;
};

// Milliseconds on a monotonic clock, and a short pause between polls.
long e2e_now_ms();
void e2e_poll_pause();

template <class Predicate>
bool tmux_session::wait_until(Predicate predicate, int timeout_ms) {
  long deadline = e2e_now_ms() + timeout_ms;
  for (;;) {
    if (predicate()) return true;
    if (e2e_now_ms() > deadline) return false;
    e2e_poll_pause();
  }
}

// Decodes capture-pane -e output (rows separated by line feeds) into cells;
// each row is padded with blanks to width. Exposed for tests of the harness.
std::vector<std::vector<pane_cell>> parse_captured_cells(const std::string& captured, int width);

// The pids of the children of a process (from /proc).
std::vector<int> child_pids(int pid);
