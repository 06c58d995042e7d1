// The terminal machine: video memory drawn with curses, keys decoded from the
// terminal's bytes, and the terminal given back on every way out.
#define NCURSES_WIDECHAR 1
#include "terminal.h"

#include "cp437.h"
#include "key_decoder.h"
#include "platform.h"

#include <curses.h>
#include <fcntl.h>
#include <pthread.h>
#include <term.h>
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
#include <atomic>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <mutex>

namespace {

constexpr int refresh_interval_ms = 30;
// Ctrl-Z as the key decoder gives it: the Z key's scan code, character 26.
constexpr uint16_t ctrl_z_keystroke = 0x2C1A;
constexpr const char power_question_text[] = "Switch off? Unsaved corrections are lost. (Y or N)";

// ---- State shared with the signal handlers (written before they are
// installed, read only by them) ----

volatile sig_atomic_t terminal_is_open = 0;
struct termios saved_termios;    // the terminal as we found it
struct termios program_termios;  // raw mode, to take back after a stop
char restore_sequence[256];      // sgr0, cnorm, rmm, rmcup
size_t restore_length = 0;
// The drawing thread draws only while frames_stopped is false, and says so
// in drawing, so that a handler giving the terminal back can wait for a
// frame in progress to be written whole before it writes its own.
std::atomic<bool> frames_stopped{false};
std::atomic<bool> drawing{false};
// Handlers run on an alternate stack: a stack overflow still restores.
constexpr size_t handler_stack_size = 64 * 1024;
alignas(16) char handler_stack[handler_stack_size];
int wake_pipe[2] = {-1, -1};  // handlers write a byte here to wake the key wait
volatile sig_atomic_t resize_pending = 0;
volatile sig_atomic_t resume_pending = 0;

// ---- Main-line state ----

SCREEN* curses_screen = nullptr;
// Every curses call and the frame state below are under frame_lock, which
// the main line and the drawing thread share.
std::mutex frame_lock;
key_decoder decoder;
constexpr int key_queue_size = 64;
uint16_t key_queue[key_queue_size];  // keys typed ahead, in order
int queue_head = 0;
int queue_count = 0;
bool too_small = false;
bool power_question = false;
bool question_drawn = false;   // the question is on screen: keys from now on answer it
bool power_off_asked = false;  // yes: acted on once the lock is let go
bool suspend_key = false;      // Ctrl-Z suspends (terminal_set_suspend_key)
bool suspend_asked = false;    // Ctrl-Z came: acted on once the lock is let go
bool input_gone = false;       // the terminal hung up: likewise
bool frame_valid = false;  // the terminal shows what shadow holds
video_cell shadow[video_rows * video_cols];
char32_t shadow_unicode[video_rows * video_cols];
bool colour_terminal = false;
bool utf8_locale = false;  // the terminal is written in UTF-8: any character can be sent
bool sixteen_colours = false;
long last_refresh_ms = 0;

// The deferred frame: a change that came sooner than refresh_interval_ms
// after the last frame is kept here (video memory and cursor as they were)
// and drawn by the drawing thread when the interval is up, unless the main
// line draws first. So the terminal shows the latest screen within the
// interval of any change, whether or not the program waits for a key next.
struct frame_copy {
  video_cell cells[video_rows * video_cols];
  char32_t unicode[video_rows * video_cols];
  int cursor_row, cursor_col;
  uint16_t cursor_shape;
  bool mono;
};
frame_copy deferred;
bool deferred_pending = false;
bool drawer_stop = false;
bool drawer_running = false;
pthread_t drawer;
pthread_cond_t drawer_wake = PTHREAD_COND_INITIALIZER;

long now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

// ---- Restoring the terminal ----

// Async-signal-safe: only atomics, tcsetattr and write. A frame the drawing
// thread is writing is let finish first (for a bounded time: a crash inside
// the drawing thread must not wait for itself).
void restore_from_handler() {
  frames_stopped.store(true);
  for (long spins = 0; drawing.load() && spins < 20000000L; ++spins) {
  }
  if (!terminal_is_open) return;
  terminal_is_open = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
  ssize_t ignored = write(STDOUT_FILENO, restore_sequence, restore_length);
  (void)ignored;
}

// The signals that stop, continue or end the process, and the window change:
// every one but those a fault raises in the thread that made it.
sigset_t terminal_signals() {
  sigset_t set;
  sigfillset(&set);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&set, sig);
  return set;
}

void stop_drawer() {
  if (!drawer_running) return;
  {
    std::lock_guard<std::mutex> hold(frame_lock);
    drawer_stop = true;
    pthread_cond_signal(&drawer_wake);
  }
  pthread_join(drawer, nullptr);
  drawer_running = false;
}

// The main-line way back: curses puts the terminal as it was. The open flag
// is cleared first and the signals are held meanwhile, so that no handler
// (a stop, a continue) takes raw mode back on the way out.
void close_terminal() {
  stop_drawer();
  sigset_t block = terminal_signals(), old;
  pthread_sigmask(SIG_BLOCK, &block, &old);
  if (terminal_is_open) {
    terminal_is_open = 0;
    std::lock_guard<std::mutex> hold(frame_lock);
    meta(stdscr, FALSE);
    endwin();
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void append_capability(char* buffer, size_t size, size_t& length, const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return;
  size_t n = std::strlen(s);
  if (length + n >= size) return;
  std::memcpy(buffer + length, s, n);
  length += n;
}

bool is_crash(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGABRT || sig == SIGTRAP ||
         sig == SIGSYS;
}

void on_fatal_signal(int sig) {
  int saved_errno = errno;
  restore_from_handler();
  // Ended from outside: the program's power-off hook gets its say, as on
  // the power switch (it must be safe to run here).
  if (!is_crash(sig)) platform_power_off();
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

// Handlers run on the alternate stack with the terminal's other signals
// held, so that no two of them interleave their restores.
void install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sa.sa_mask = terminal_signals();
  sigdelset(&sa.sa_mask, SIGTSTP);  // on_stop raises it with itself in the mask
  sa.sa_flags = flags | SA_ONSTACK;
  sigaction(sig, &sa, nullptr);
}

// A signal the process was started with ignored (nohup, a pipeline) stays
// ignored.
bool ignored_at_start(int sig) {
  struct sigaction old;
  return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

void on_stop(int);

// The terminal given back, the stop, and once continued raw mode back at
// once (so that nothing typed is echoed) and a full redraw at the key wait;
// frames stay stopped until the main line has sent the whole screen again.
// Runs with the terminal's signals held (SIGTSTP is let through for the
// stop itself). whole_group stops the process group instead of this process
// alone.
void give_back_and_stop(bool whole_group) {
  bool was_open = terminal_is_open;
  restore_from_handler();
  install(SIGTSTP, SIG_DFL, 0);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  if (whole_group)
    kill(0, SIGTSTP);
  else
    raise(SIGTSTP);
  install(SIGTSTP, on_stop, 0);
  if (was_open) {
    tcsetattr(STDIN_FILENO, TCSANOW, &program_termios);
    terminal_is_open = 1;
    resume_pending = 1;
    wake();
  }
}

// Stopped from outside (kill -TSTP): the terminal is given back while the
// process is stopped.
void on_stop(int) {
  int saved_errno = errno;
  give_back_and_stop(false);
  errno = saved_errno;
}

// Continued after a stop we could not see (SIGSTOP): whatever the shell did
// to the terminal meanwhile is undone and the screen drawn again.
void on_continue(int) {
  int saved_errno = errno;
  if (terminal_is_open) {
    frames_stopped.store(true);
    tcsetattr(STDIN_FILENO, TCSANOW, &program_termios);
    resume_pending = 1;
    wake();
  }
  errno = saved_errno;
}

// Every signal whose default action ends the process.
constexpr int terminating_signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,
                                       SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM,
                                       SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,
                                       SIGSYS};

void install_handlers() {
  stack_t stack;
  stack.ss_sp = handler_stack;
  stack.ss_size = sizeof handler_stack;
  stack.ss_flags = 0;
  sigaltstack(&stack, nullptr);
  for (int sig : terminating_signals)
    if (!ignored_at_start(sig)) install(sig, on_fatal_signal, SA_RESETHAND);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
    if (!ignored_at_start(sig)) install(sig, on_fatal_signal, SA_RESETHAND);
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

void draw_cell(int row, int col, video_cell c, char32_t unicode, bool mono) {
  attr_t attrs;
  short pair;
  bool invisible;
  cell_rendition(c.attr, mono, attrs, pair, invisible);
  // A character of its own (outside code page 437) where the terminal can
  // be sent it; else the cell's code, the placeholder.
  char32_t shown = unicode != 0 && utf8_locale ? unicode : cp437_glyph(c.ch);
  wchar_t text[2] = {invisible ? L' ' : static_cast<wchar_t>(shown), 0};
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

// The terminal's own cursor: shown where the program's is, or hidden. A
// terminal that cannot hide its cursor (vt100) gets it put where the
// program's cursor stands, rather than left after the last cell drawn.
void show_cursor(int row, int col, uint16_t shape) {
  int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
  bool outside = row < 0 || row >= video_rows || col < 0 || col >= video_cols;
  bool hidden = (shape & 0x2000) != 0 || start > end || outside;
  if (hidden) {
    if (curs_set(0) == ERR && !outside) move(row, col);
    return;
  }
  move(row, col);
  if (curs_set(start <= 2 && end >= 6 ? 2 : 1) == ERR) curs_set(1);
}

// Draws a frame of cells with the cursor given; frame_lock held.
void draw_cells(const frame_copy& f) {
  if (!terminal_is_open) return;
  if (too_small) {
    int rows = draw_too_small();
    if (power_question) draw_text_row(rows < LINES ? rows : LINES - 1, power_question_text, A_REVERSE);
    if (!power_question && curs_set(0) == ERR) move(0, 0);
    if (power_question) curs_set(1);
    frame_valid = false;
  } else {
    for (int r = 0; r < video_rows; ++r) {
      // A row with a character two columns wide, before or now, is drawn
      // whole when anything in it changed: a cell written over half of
      // such a character blanks the other half on the terminal.
      bool changed = false, wide = false;
      for (int c = 0; c < video_cols; ++c) {
        int i = r * video_cols + c;
        bool same = f.cells[i].ch == shadow[i].ch && f.cells[i].attr == shadow[i].attr &&
                    f.unicode[i] == shadow_unicode[i];
        changed = changed || !same;
        wide = wide || f.unicode[i] == unicode_continuation || shadow_unicode[i] == unicode_continuation;
      }
      if (frame_valid && !changed) continue;
      for (int c = 0; c < video_cols; ++c) {
        int i = r * video_cols + c;
        bool same = f.cells[i].ch == shadow[i].ch && f.cells[i].attr == shadow[i].attr &&
                    f.unicode[i] == shadow_unicode[i];
        if (frame_valid && same && !wide) continue;
        // The second half of a wide character is the terminal's already.
        if (f.unicode[i] != unicode_continuation || !utf8_locale) draw_cell(r, c, f.cells[i], f.unicode[i], f.mono);
        shadow[i] = f.cells[i];
        shadow_unicode[i] = f.unicode[i];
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
      show_cursor(f.cursor_row, f.cursor_col, f.cursor_shape);
    }
  }
  refresh();
  last_refresh_ms = now_ms();
  deferred_pending = false;
  if (power_question && !question_drawn) {
    // Only keys read after the question is on screen answer it: what was
    // typed before (a paste, a key hit with Ctrl-\) is dropped.
    tcflush(STDIN_FILENO, TCIFLUSH);
    key_decoder_reset(decoder);
    question_drawn = true;
  }
}

void take_frame(frame_copy& f) {
  std::memcpy(f.cells, video_memory(), sizeof f.cells);
  std::memcpy(f.unicode, video_unicode_memory(), sizeof f.unicode);
  f.cursor_row = video_cursor_row();
  f.cursor_col = video_cursor_col();
  f.cursor_shape = video_cursor_shape();
  f.mono = monochrome_machine();
}

// The main line's frame, from video memory as it stands; frame_lock held.
void draw_frame() {
  static frame_copy now;
  take_frame(now);
  draw_cells(now);
}

// The drawing thread: draws the deferred frame when its time comes, unless
// the main line has drawn meanwhile.
void* drawer_main(void*) {
  std::unique_lock<std::mutex> hold(frame_lock);
  for (;;) {
    if (drawer_stop) return nullptr;
    if (!deferred_pending) {
      pthread_cond_wait(&drawer_wake, hold.mutex()->native_handle());
      continue;
    }
    long due = last_refresh_ms + refresh_interval_ms;
    long now = now_ms();
    if (now < due) {
      timespec until;
      clock_gettime(CLOCK_MONOTONIC, &until);
      long wait_ns = (due - now) * 1000000L + until.tv_nsec;
      until.tv_sec += wait_ns / 1000000000L;
      until.tv_nsec = wait_ns % 1000000000L;
      pthread_cond_timedwait(&drawer_wake, hold.mutex()->native_handle(), &until);
      continue;
    }
    drawing.store(true);
    if (!frames_stopped.load()) draw_cells(deferred);
    drawing.store(false);
    deferred_pending = false;
  }
}

bool start_drawer() {
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&drawer_wake, &attr);
  pthread_condattr_destroy(&attr);
  drawer_stop = false;
  // The thread takes no signal from outside; a crash in it is still its own.
  sigset_t all = terminal_signals(), old;
  pthread_sigmask(SIG_BLOCK, &all, &old);
  drawer_running = pthread_create(&drawer, nullptr, drawer_main, nullptr) == 0;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return drawer_running;
}

// frame_lock held.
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

// frame_lock held.
void handle_signal_flags() {
  if (resize_pending) {
    resize_pending = 0;
    take_window_size();
  }
  if (resume_pending) {
    // curses still believes in the modes, attributes and screen it last
    // sent: a round of endwin and refresh makes it send them all again.
    // The stop and continue signals wait meanwhile, so that this runs whole.
    sigset_t block = terminal_signals(), old;
    pthread_sigmask(SIG_BLOCK, &block, &old);
    resume_pending = 0;
    if (terminal_is_open) {
      endwin();
      refresh();
      meta(stdscr, TRUE);
      take_window_size();
      frames_stopped.store(false);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
}

// ---- Keys ----

[[noreturn]] void power_off() {
  platform_power_off();
  close_terminal();
  std::exit(terminal_power_off_status);
}

[[noreturn]] void terminal_gone() {
  // The terminal hung up or input ended: nothing can be asked any more. The
  // program's power-off hook gets its say, as on the power switch.
  platform_power_off();
  close_terminal();
  std::exit(128 + SIGHUP);
}

// frame_lock held; a yes is acted on once it is let go.
void handle_keystroke(uint16_t k) {
  if (power_question) {
    if (!question_drawn) return;  // typed before the question showed
    power_question = false;
    frame_valid = false;
    uint8_t ch = k & 0xFF;
    if (k != key_decoder_power_switch && (ch == 'y' || ch == 'Y')) power_off_asked = true;
    return;
  }
  if (k == key_decoder_power_switch) {
    power_question = true;
    question_drawn = false;
    queue_count = 0;  // the type-ahead goes: nothing typed before answers
    return;
  }
  if (suspend_key && k == ctrl_z_keystroke) {
    suspend_asked = true;
    return;
  }
  if (too_small) return;  // the user cannot see what the keys would do
  if (queue_count == key_queue_size) return;  // a full type-ahead buffer drops the key, as the BIOS's does
  key_queue[(queue_head + queue_count) % key_queue_size] = k;
  ++queue_count;
}

// Takes what input there is, waiting up to timeout_ms for some (-1: until
// something happens). A pending Esc ends after the pause. Called without
// frame_lock; the power switch's yes and a lost terminal end the process
// from here.
void pump_input(int timeout_ms) {
  int wait = timeout_ms;
  {
    std::lock_guard<std::mutex> hold(frame_lock);
    handle_signal_flags();
    long left = key_decoder_time_left(decoder, now_ms());
    if (left >= 0 && (wait < 0 || left < wait)) wait = static_cast<int>(left);
  }
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
  int ready = poll(fds, 2, wait);
  if (ready < 0) return;  // a signal: the caller looks again
  {
    std::lock_guard<std::mutex> hold(frame_lock);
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
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) input_gone = true;
      if (n > 0) key_decoder_arrived(decoder, now_ms());
      for (ssize_t i = 0; i < n; ++i) {
        int count = key_decoder_feed(decoder, bytes[i], out);
        for (int j = 0; j < count; ++j) handle_keystroke(out[j]);
        // Bytes after the power switch in the same read were typed before
        // the question showed.
        if (power_question && !question_drawn) break;
      }
    } else {
      int count = key_decoder_timeout(decoder, now_ms(), out);
      for (int j = 0; j < count; ++j) handle_keystroke(out[j]);
    }
  }
  if (power_off_asked) power_off();
  if (input_gone) terminal_gone();
  if (suspend_asked) {
    // The whole process group stops, as the terminal's own suspend character
    // would stop it: a mail program that runs the checker and waits for it
    // stops with it, so the shell gets the terminal back rather than a
    // program waiting on a stopped child. The terminal is given back before
    // the group is signalled, while this process is still in the
    // foreground: once the mail program has stopped, its shell takes the
    // terminal and writes its job notice and prompt, and a restore after
    // that would put the alternate screen's leaving over them and the modes
    // found at start over the shell's own.
    suspend_asked = false;
    sigset_t block = terminal_signals(), old;
    pthread_sigmask(SIG_BLOCK, &block, &old);
    give_back_and_stop(true);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
}

void answer_power_question() {
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(frame_lock);
      if (!power_question) return;
      draw_frame();
    }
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
    {
      std::lock_guard<std::mutex> hold(frame_lock);
      handle_signal_flags();
      draw_frame();
      if (!power_question && !too_small && queue_count > 0) {
        uint16_t k = key_queue[queue_head];
        queue_head = (queue_head + 1) % key_queue_size;
        --queue_count;
        return k;
      }
    }
    pump_input(-1);
  }
}

void terminal_video_changed() {
  if (!terminal_is_open) return;
  bool due;
  {
    std::lock_guard<std::mutex> hold(frame_lock);
    due = now_ms() - last_refresh_ms >= refresh_interval_ms;
    if (!due) {
      // Too soon after the last frame: the drawing thread draws this one
      // when the interval is up.
      take_frame(deferred);
      deferred_pending = true;
      pthread_cond_signal(&drawer_wake);
      return;
    }
  }
  // Between frames, look at the keyboard too, so that the power switch and a
  // resize are answered while the program works.
  pump_input(0);
  answer_power_question();
  std::lock_guard<std::mutex> hold(frame_lock);
  draw_frame();
}

void terminal_ring() {
  if (!terminal_is_open) return;
  std::lock_guard<std::mutex> hold(frame_lock);
  beep();
}

void terminal_terminate(int) { close_terminal(); }

// Busy with files (a long load): the keyboard is looked at once a refresh
// interval, so that the power switch is answered; nothing is drawn unless
// the power question comes up.
void terminal_busy() {
  static long last_look_ms = 0;
  if (!terminal_is_open) return;
  long now = now_ms();
  if (now - last_look_ms < refresh_interval_ms) return;
  last_look_ms = now;
  pump_input(0);
  answer_power_question();
}

const platform_machine machine = {terminal_read_keystroke, terminal_video_changed, terminal_ring,
                                  terminal_terminate, terminal_busy};

// A UTF-8 character type, whatever the user's locale: C.UTF-8 first (its
// character classes are those of C, so nothing else in the program changes),
// else the environment's own when that is UTF-8.
void choose_locale() {
  utf8_locale = true;
  if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr) return;
  if (std::setlocale(LC_CTYPE, "") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  std::setlocale(LC_CTYPE, "C");
  utf8_locale = false;
}

// Whether terminfo knows the terminal type and it can place the cursor; the
// terminal itself is not touched. False with a message.
bool type_can_address(const char* term, char* error, size_t error_size) {
  if (term == nullptr || term[0] == '\0') {
    std::snprintf(error, error_size, "TERM is not set; set it to your terminal's type (e.g. xterm-256color)");
    return false;
  }
  int status = 0;
  if (setupterm(term, STDOUT_FILENO, &status) != OK) {
    std::snprintf(error, error_size, "terminal type \"%s\" is unknown to terminfo; set TERM to yours",
                  term);
    return false;
  }
  const char* cup = tigetstr("cup");
  bool addressing = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  if (!addressing) {
    std::snprintf(error, error_size, "terminal type \"%s\" cannot place the cursor; set TERM to yours",
                  term);
    return false;
  }
  return true;
}

}  // namespace

const platform_machine* terminal_machine() { return &machine; }

void terminal_set_suspend_key(bool on) {
  std::lock_guard<std::mutex> hold(frame_lock);
  suspend_key = on;
}

bool terminal_open(char* error, size_t error_size, int* exit_status) {
  if (terminal_is_open) return true;
  if (exit_status != nullptr) *exit_status = 1;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::snprintf(error, error_size, "the checker needs a terminal (80 by 25 or larger)");
    return false;
  }
  const char* term = std::getenv("TERM");
  if (!type_can_address(term, error, error_size)) {
    if (exit_status != nullptr) *exit_status = terminal_unusable_status;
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
  curses_screen = newterm(nullptr, stdout, stdin);
  if (curses_screen == nullptr) {
    std::snprintf(error, error_size, "the terminal type \"%s\" is unknown", term ? term : "");
    if (exit_status != nullptr) *exit_status = terminal_unusable_status;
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
  for (const char* capability : {"sgr0", "cnorm", "rmm", "rmcup"})
    append_capability(restore_sequence, sizeof restore_sequence, restore_length, capability);
  tcgetattr(STDIN_FILENO, &program_termios);
  decoder = key_decoder{};
  decoder.pause_ms = key_decoder_pause_setting(std::getenv("ESCDELAY"));
  queue_head = queue_count = 0;
  power_question = false;
  too_small = LINES < video_rows || COLS < video_cols;
  frame_valid = false;
  deferred_pending = false;
  frames_stopped.store(false);
  terminal_is_open = 1;
  install_handlers();
  static bool exit_hook = false;
  if (!exit_hook) {
    std::atexit(close_terminal);
    exit_hook = true;
  }
  if (!start_drawer()) {
    close_terminal();
    std::snprintf(error, error_size, "cannot start the drawing thread");
    return false;
  }
  std::lock_guard<std::mutex> hold(frame_lock);
  draw_frame();
  return true;
}
