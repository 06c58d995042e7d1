// The terminal machine: video memory drawn with curses, keys decoded from the
// terminal's bytes, and the terminal given back on every way out.
#define NCURSES_WIDECHAR 1
#include "terminal.h"

#include "cp437.h"
#include "key_decoder.h"
#include "platform.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

namespace {

constexpr int refresh_interval_ms = 30;
constexpr const char power_question_text[] = "Switch off? Unsaved corrections are lost. (Y or N)";

// ---- State shared with the signal handlers (written before they are
// installed, read only by them) ----

volatile sig_atomic_t terminal_is_open = 0;
struct termios saved_termios;    // the terminal as we found it
struct termios program_termios;  // raw mode, to take back after a stop
char restore_sequence[256];      // sgr0, cnorm, rmcup
size_t restore_length = 0;
int wake_pipe[2] = {-1, -1};  // handlers write a byte here to wake the key wait
volatile sig_atomic_t resize_pending = 0;
volatile sig_atomic_t resume_pending = 0;

// ---- Main-line state ----

SCREEN* curses_screen = nullptr;
key_decoder decoder;
constexpr int key_queue_size = 64;
uint16_t key_queue[key_queue_size];  // keys typed ahead, in order
int queue_head = 0;
int queue_count = 0;
bool too_small = false;
bool power_question = false;
bool frame_valid = false;  // the terminal shows what shadow holds
video_cell shadow[video_rows * video_cols];
bool colour_terminal = false;
bool sixteen_colours = false;
long last_refresh_ms = 0;
long last_byte_ms = 0;

long now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

// ---- Restoring the terminal ----

// Async-signal-safe: only tcsetattr and write.
void restore_from_handler() {
  if (!terminal_is_open) return;
  terminal_is_open = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
  ssize_t ignored = write(STDOUT_FILENO, restore_sequence, restore_length);
  (void)ignored;
}

// The main-line way back: curses puts the terminal as it was.
void close_terminal() {
  if (!terminal_is_open) return;
  endwin();
  terminal_is_open = 0;
}

void append_capability(char* buffer, size_t size, size_t& length, const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return;
  size_t n = std::strlen(s);
  if (length + n >= size) return;
  std::memcpy(buffer + length, s, n);
  length += n;
}

void on_fatal_signal(int sig) {
  int saved_errno = errno;
  restore_from_handler();
  // The action is back to the default (SA_RESETHAND): raised again, the
  // signal ends the process as it would have without us.
  raise(sig);
  errno = saved_errno;
}

void wake() {
  char b = 1;
  ssize_t ignored = write(wake_pipe[1], &b, 1);
  (void)ignored;
}

void on_window_change(int) {
  int saved_errno = errno;
  resize_pending = 1;
  wake();
  errno = saved_errno;
}

void install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

// Stopped from outside (kill -TSTP): the terminal is given back while the
// process is stopped. When it is continued, raw mode comes back at once (so
// that nothing typed is echoed) and the key wait redraws everything.
void on_stop(int) {
  int saved_errno = errno;
  bool was_open = terminal_is_open;
  restore_from_handler();
  install(SIGTSTP, SIG_DFL, 0);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  // Continued.
  install(SIGTSTP, on_stop, 0);
  if (was_open) {
    tcsetattr(STDIN_FILENO, TCSANOW, &program_termios);
    terminal_is_open = 1;
    resume_pending = 1;
    wake();
  }
  errno = saved_errno;
}

// Continued after a stop we could not see (SIGSTOP): whatever the shell did
// to the terminal meanwhile is undone and the screen drawn again.
void on_continue(int) {
  int saved_errno = errno;
  if (terminal_is_open) {
    tcsetattr(STDIN_FILENO, TCSANOW, &program_termios);
    resume_pending = 1;
    wake();
  }
  errno = saved_errno;
}

void install_handlers() {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
    install(sig, on_fatal_signal, SA_RESETHAND);
  install(SIGWINCH, on_window_change, SA_RESTART);
  install(SIGTSTP, on_stop, 0);
  install(SIGCONT, on_continue, SA_RESTART);
}

// ---- Drawing ----

bool monochrome_machine() { return (bios_equipment_list() & 0x30) == 0x30; }

constexpr short cga_to_ansi[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Colour pairs: background (3 bits; the fourth is blink) times foreground,
// 16 foregrounds where the terminal has the bright colours, else 8 with bold
// standing for high intensity. Pair 0 is made black on black.
short pair_of(int fg, int bg) {
  return static_cast<short>(sixteen_colours ? bg * 16 + fg : bg * 8 + (fg & 7));
}

void init_colours() {
  colour_terminal = has_colors() && start_color() == OK;
  if (!colour_terminal) return;
  assume_default_colors(COLOR_BLACK, COLOR_BLACK);
  sixteen_colours = COLORS >= 16 && COLOR_PAIRS >= 128;
  if (!sixteen_colours && COLOR_PAIRS < 64) {
    colour_terminal = false;
    return;
  }
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < (sixteen_colours ? 16 : 8); ++fg) {
      short p = pair_of(fg, bg);
      if (p == 0) continue;
      short f = static_cast<short>(cga_to_ansi[fg & 7] + (fg & 8));
      init_pair(p, f, cga_to_ansi[bg]);
    }
  }
}

// Grey on black, for our own texts.
short plain_pair() { return colour_terminal ? pair_of(7, 0) : 0; }

void cell_rendition(uint8_t a, bool mono, attr_t& attrs, short& pair, bool& invisible) {
  int fg = a & 0x0F, bg = (a >> 4) & 7;
  attrs = (a & 0x80) ? A_BLINK : A_NORMAL;
  invisible = false;
  if (mono) {
    // The monochrome adapter: 0x70 reverse, foreground 1 underlined, the
    // intensity bit bold, black on black not shown.
    pair = plain_pair();
    if ((fg & 7) == 0 && bg == 7)
      attrs |= A_REVERSE;
    else if ((fg & 7) == 0 && bg == 0)
      invisible = true;
    else {
      if ((fg & 7) == 1) attrs |= A_UNDERLINE;
      if (fg & 8) attrs |= A_BOLD;
    }
    return;
  }
  if (!colour_terminal) {
    pair = 0;
    if (bg != 0) attrs |= A_REVERSE;
    if (fg & 8) attrs |= A_BOLD;
    return;
  }
  pair = pair_of(fg, bg);
  if (!sixteen_colours && (fg & 8)) attrs |= A_BOLD;
}

void draw_cell(int row, int col, video_cell c, bool mono) {
  attr_t attrs;
  short pair;
  bool invisible;
  cell_rendition(c.attr, mono, attrs, pair, invisible);
  wchar_t text[2] = {invisible ? L' ' : static_cast<wchar_t>(cp437_glyph(c.ch)), 0};
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  // The bottom-right cell reports ERR (the cursor cannot move on) but is drawn.
  mvadd_wch(row, col, &cc);
}

void draw_text_row(int row, const char* text, attr_t attrs) {
  attr_set(attrs, plain_pair(), nullptr);
  move(row, 0);
  clrtoeol();
  mvaddnstr(row, 0, text, COLS);
  attr_set(A_NORMAL, plain_pair(), nullptr);
}

// The message of a terminal too small for the screen, word-wrapped.
int draw_too_small() {
  char message[200];
  std::snprintf(message, sizeof message,
                "Orthova needs a terminal of at least 80 columns and 25 rows; this one has %d x %d. "
                "Please enlarge it.",
                COLS, LINES);
  attr_set(A_NORMAL, plain_pair(), nullptr);
  erase();
  int width = COLS > 0 ? COLS : 1;
  int row = 0;
  const char* p = message;
  while (*p != '\0' && row < LINES) {
    int len = static_cast<int>(std::strlen(p));
    int take = len;
    if (len > width) {
      take = width;
      while (take > 0 && p[take] != ' ') --take;
      if (take == 0) take = width;
    }
    mvaddnstr(row++, 0, p, take);
    p += take;
    while (*p == ' ') ++p;
  }
  return row;
}

void show_cursor(int row, int col, uint16_t shape) {
  int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
  bool hidden = (shape & 0x2000) != 0 || start > end || row < 0 || row >= video_rows || col < 0 ||
                col >= video_cols;
  if (hidden) {
    curs_set(0);
    return;
  }
  move(row, col);
  curs_set(start <= 2 && end >= 6 ? 2 : 1);
}

void draw_frame() {
  if (!terminal_is_open) return;
  if (too_small) {
    int rows = draw_too_small();
    if (power_question) draw_text_row(rows < LINES ? rows : LINES - 1, power_question_text, A_REVERSE);
    curs_set(power_question ? 1 : 0);
    frame_valid = false;
  } else {
    bool mono = monochrome_machine();
    const video_cell* cells = video_memory();
    for (int r = 0; r < video_rows; ++r) {
      for (int c = 0; c < video_cols; ++c) {
        int i = r * video_cols + c;
        if (frame_valid && cells[i].ch == shadow[i].ch && cells[i].attr == shadow[i].attr) continue;
        draw_cell(r, c, cells[i], mono);
        shadow[i] = cells[i];
      }
    }
    frame_valid = true;
    if (power_question) {
      // Over the screen only: video memory's row 24 comes back with the
      // full frame drawn when the question goes.
      draw_text_row(video_rows - 1, power_question_text, A_REVERSE);
      move(video_rows - 1, static_cast<int>(sizeof power_question_text) - 1);
      curs_set(1);
    } else {
      show_cursor(video_cursor_row(), video_cursor_col(), video_cursor_shape());
    }
  }
  refresh();
  last_refresh_ms = now_ms();
}

void take_window_size() {
  struct winsize ws;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resize_term(ws.ws_row, ws.ws_col);
  too_small = LINES < video_rows || COLS < video_cols;
  // Nothing of an earlier message may stay beside the screen.
  erase();
  clearok(curscr, TRUE);
  frame_valid = false;
}

void handle_signal_flags() {
  if (resize_pending) {
    resize_pending = 0;
    take_window_size();
  }
  if (resume_pending) {
    resume_pending = 0;
    // curses still believes in the modes, attributes and screen it last
    // sent: a round of endwin and refresh makes it send them all again.
    endwin();
    refresh();
    take_window_size();
  }
}

// ---- Keys ----

[[noreturn]] void power_off() {
  platform_power_off();
  close_terminal();
  std::exit(terminal_power_off_status);
}

[[noreturn]] void terminal_gone() {
  // The terminal hung up or input ended: nothing can be asked any more.
  close_terminal();
  std::exit(128 + SIGHUP);
}

void handle_keystroke(uint16_t k) {
  if (power_question) {
    power_question = false;
    frame_valid = false;
    uint8_t ch = k & 0xFF;
    if (k != key_decoder_power_switch && (ch == 'y' || ch == 'Y')) power_off();
    return;
  }
  if (k == key_decoder_power_switch) {
    power_question = true;
    return;
  }
  if (too_small) return;  // the user cannot see what the keys would do
  if (queue_count == key_queue_size) return;  // a full type-ahead buffer drops the key, as the BIOS's does
  key_queue[(queue_head + queue_count) % key_queue_size] = k;
  ++queue_count;
}

// Takes what input there is, waiting up to timeout_ms for some (-1: until
// something happens). A pending Esc ends after the pause.
void pump_input(int timeout_ms) {
  handle_signal_flags();
  int wait = timeout_ms;
  if (key_decoder_waiting(decoder)) {
    long left = key_decoder_pause_ms - (now_ms() - last_byte_ms);
    if (left < 0) left = 0;
    if (wait < 0 || left < wait) wait = static_cast<int>(left);
  }
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
  int ready = poll(fds, 2, wait);
  if (ready < 0) return;  // a signal: the caller looks again
  if (fds[1].revents & POLLIN) {
    char drain[32];
    while (read(wake_pipe[0], drain, sizeof drain) > 0) {
    }
    handle_signal_flags();
  }
  uint16_t out[key_decoder_max_out];
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    uint8_t bytes[256];
    ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) terminal_gone();
    if (n > 0) last_byte_ms = now_ms();
    for (ssize_t i = 0; i < n; ++i) {
      int count = key_decoder_feed(decoder, bytes[i], out);
      for (int j = 0; j < count; ++j) handle_keystroke(out[j]);
    }
  } else if (key_decoder_waiting(decoder) && now_ms() - last_byte_ms >= key_decoder_pause_ms) {
    int count = key_decoder_pause(decoder, out);
    for (int j = 0; j < count; ++j) handle_keystroke(out[j]);
  }
}

void answer_power_question() {
  while (power_question) {
    draw_frame();
    pump_input(-1);
  }
}

// ---- The machine table ----

uint16_t terminal_read_keystroke() {
  if (!terminal_is_open) {
    std::fputs("orthova: the terminal is not open\n", stderr);
    std::exit(1);
  }
  for (;;) {
    handle_signal_flags();
    if (!power_question && !too_small && queue_count > 0) {
      draw_frame();
      uint16_t k = key_queue[queue_head];
      queue_head = (queue_head + 1) % key_queue_size;
      --queue_count;
      return k;
    }
    draw_frame();
    pump_input(-1);
  }
}

void terminal_video_changed() {
  if (!terminal_is_open) return;
  if (now_ms() - last_refresh_ms < refresh_interval_ms) return;
  // Between frames, look at the keyboard too, so that the power switch and a
  // resize are answered while the program works.
  pump_input(0);
  answer_power_question();
  draw_frame();
}

void terminal_ring() {
  if (terminal_is_open) beep();
}

void terminal_terminate(int) { close_terminal(); }

// While the program is busy with its files it is as if the screen changed:
// between frames the keyboard is looked at, so the power switch is
// answered during a long load.
const platform_machine machine = {terminal_read_keystroke, terminal_video_changed, terminal_ring,
                                  terminal_terminate, terminal_video_changed};

// A UTF-8 character type, whatever the user's locale: C.UTF-8 first (its
// character classes are those of C, so nothing else in the program changes),
// else the environment's own when that is UTF-8.
void choose_locale() {
  if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr) return;
  if (std::setlocale(LC_CTYPE, "") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  std::setlocale(LC_CTYPE, "C");
}

}  // namespace

const platform_machine* terminal_machine() { return &machine; }

bool terminal_open(char* error, size_t error_size) {
  if (terminal_is_open) return true;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::snprintf(error, error_size, "the checker needs a terminal (80 by 25 or larger)");
    return false;
  }
  if (tcgetattr(STDIN_FILENO, &saved_termios) != 0) {
    std::snprintf(error, error_size, "cannot read the terminal's settings: %s", std::strerror(errno));
    return false;
  }
  if (wake_pipe[0] < 0) {
    if (pipe(wake_pipe) != 0) {
      std::snprintf(error, error_size, "cannot make a pipe: %s", std::strerror(errno));
      return false;
    }
    for (int fd : wake_pipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  choose_locale();
  const char* term = std::getenv("TERM");
  curses_screen = newterm(nullptr, stdout, stdin);
  if (curses_screen == nullptr) {
    std::snprintf(error, error_size, "the terminal type \"%s\" is unknown", term ? term : "");
    return false;
  }
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  init_colours();
  restore_length = 0;
  append_capability(restore_sequence, sizeof restore_sequence, restore_length, "sgr0");
  append_capability(restore_sequence, sizeof restore_sequence, restore_length, "cnorm");
  append_capability(restore_sequence, sizeof restore_sequence, restore_length, "rmcup");
  tcgetattr(STDIN_FILENO, &program_termios);
  decoder = key_decoder{};
  queue_head = queue_count = 0;
  power_question = false;
  too_small = LINES < video_rows || COLS < video_cols;
  frame_valid = false;
  terminal_is_open = 1;
  install_handlers();
  static bool exit_hook = false;
  if (!exit_hook) {
    std::atexit(close_terminal);
    exit_hook = true;
  }
  draw_frame();
  return true;
}
