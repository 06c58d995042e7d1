// The terminal machine in a real terminal: the screen demo under tmux.
#include "cp437.h"
#include "program_run.h"
#include "tmux_session.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

#ifdef ORTHOVA_E2E_SCREEN_DEMO
const char* const demo_path = ORTHOVA_E2E_SCREEN_DEMO;
#else
const char* const demo_path = nullptr;
#endif

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The demo (under another terminal type when asked), then a shell that
// reports its status and the terminal's modes.
std::string demo_command(const std::string& term = "") {
  std::string prefix = term.empty() ? "" : "TERM=" + term + " ";
  return prefix + "'" + demo_path + "'; echo \"exit=$?\"; stty -a; exec sleep 600";
}

std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// Sends sig to the pane's program (the one child of its shell) once it runs.
bool signal_program(tmux_session& session, int sig) {
  std::vector<int> children;
  if (!session.wait_until([&] {
        children = child_pids(session.pane_pid());
        return children.size() == 1;
      }))
    return false;
  return ::kill(children[0], sig) == 0;
}

class TerminalMachine : public ::testing::Test {
 protected:
  tmux_session tmux;

  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    if (demo_path == nullptr) GTEST_SKIP() << "the screen demo is not built";
  }

  void start_demo(const pane_env& env = {}, const std::string& term = "") {
    ASSERT_TRUE(tmux.start(demo_command(term), env)) << tmux.last_error();
    ASSERT_TRUE(tmux.wait_for_text("q ends the demo")) << screen();
  }

  // One row of the pane, empty when there is no such row.
  std::string row(int r) {
    std::vector<std::string> rows = tmux.capture_rows();
    return r < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(r)] : std::string();
  }

  std::string screen() {
    std::string all;
    for (const std::string& row : tmux.capture_rows()) all += trimmed(row) + "\n";
    return all;
  }

  // Waits until the row reads exactly text (trailing blanks aside).
  bool row_reads(int row, const std::string& text) {
    return tmux.wait_until([&] {
      std::vector<std::string> rows = tmux.capture_rows();
      return row < static_cast<int>(rows.size()) && trimmed(rows[static_cast<size_t>(row)]) == text;
    });
  }

  // After the demo's end: the shell ran on with the terminal as it was
  // before, out of the alternate screen, in canonical mode with echo.
  void expect_terminal_restored(int status) {
    std::string marker = "exit=" + std::to_string(status);
    ASSERT_TRUE(tmux.wait_for_text(marker)) << screen();
    ASSERT_TRUE(tmux.wait_for_text("speed")) << screen();
    EXPECT_EQ(tmux.display("#{alternate_on}"), "0");
    EXPECT_EQ(tmux.display("#{cursor_flag}"), "1") << "the cursor is shown again";
    std::set<std::string> modes;
    for (const std::string& row : tmux.capture_rows()) {
      std::istringstream words(row);
      std::string w;
      while (words >> w) modes.insert(w);
    }
    for (const char* on : {"icanon", "echo", "isig", "icrnl", "opost"}) {
      EXPECT_TRUE(modes.count(on)) << on << " is off again:\n" << screen();
      EXPECT_FALSE(modes.count(std::string("-") + on)) << on;
    }
  }
};

bool bright(const pane_cell& c, int colour) {
  return c.fg == colour + 8 || (c.fg == colour && c.bold);
}

TEST_F(TerminalMachine, TextsLandWhereTheScreenRulesPutThemInTheirColours) {
  start_demo();
  std::vector<std::string> rows = tmux.capture_rows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[2].find("CHECKING SPELLING"), 31u) << "centred: (80 - 17) / 2";
  EXPECT_EQ(rows[5].find("MARKED"), 10u);
  EXPECT_EQ(rows[5].find("CURRENT"), 20u);
  EXPECT_EQ(trimmed(rows[23]), "q ends the demo");
  EXPECT_EQ(trimmed(rows[24]), "") << "row 24 is never written";

  std::vector<std::vector<pane_cell>> cells = tmux.capture_cells();
  ASSERT_EQ(cells.size(), 25u);
  const pane_cell& cyan = cells[2][31];
  EXPECT_EQ(cyan.glyph, "C");
  EXPECT_TRUE(bright(cyan, 6)) << "0x0B is light cyan: fg " << cyan.fg;
  EXPECT_FALSE(cyan.blink);
  const pane_cell& red = cells[5][10];
  EXPECT_TRUE(bright(red, 7)) << "0x4F: bright white, fg " << red.fg;
  EXPECT_EQ(red.bg, 1) << "on red";
  const pane_cell& blue = cells[5][20];
  EXPECT_TRUE(bright(blue, 7)) << "0x9F: bright white, fg " << blue.fg;
  EXPECT_EQ(blue.bg, 4) << "on blue";
  EXPECT_TRUE(blue.blink) << "the blink bit blinks";
  EXPECT_EQ(cells[5][30].glyph, "\u2665") << "code 3 is the heart";
  EXPECT_EQ(cells[5][31].glyph, "\u263A") << "code 1 is the face";
  EXPECT_EQ(cells[5][32].glyph, "\u2554") << "0xC9 is a double corner";
  EXPECT_TRUE(bright(cells[23][0], 3)) << "0x0E is yellow";
  EXPECT_EQ(tmux.display("#{cursor_flag}"), "0") << "cursor shape 0x0F00 hides the cursor";
}

TEST_F(TerminalMachine, MonochromeMachineShowsMonochromeAttributes) {
  start_demo({{"ORTHOVA_DISPLAY", "mono"}});
  std::vector<std::vector<pane_cell>> cells = tmux.capture_cells();
  ASSERT_EQ(cells.size(), 25u);
  const pane_cell& marked = cells[5][10];
  EXPECT_TRUE(marked.reverse) << "0x70 is reverse video";
  EXPECT_FALSE(marked.blink);
  const pane_cell& current = cells[5][20];
  EXPECT_TRUE(current.reverse);
  EXPECT_TRUE(current.blink) << "0xF0 blinks";
  const pane_cell& bright_text = cells[2][31];
  EXPECT_TRUE(bright_text.bold) << "the intensity bit is bold";
  EXPECT_FALSE(bright_text.reverse);
  EXPECT_FALSE(bright_text.underline);
  for (const pane_cell& c : {marked, current, bright_text, cells[23][0]})
    EXPECT_TRUE(c.fg == -1 || c.fg == 7 || c.fg == 15) << "no colours: fg " << c.fg;
}

TEST_F(TerminalMachine, TerminalsWithFewerColoursKeepTheAttributesApart) {
  tmux.kill();
  {
    SCOPED_TRACE("8 colours: high intensity is bold");
    tmux_session session;
    ASSERT_TRUE(session.start(demo_command("screen")));
    ASSERT_TRUE(session.wait_for_text("q ends the demo"));
    std::vector<std::vector<pane_cell>> cells = session.capture_cells();
    ASSERT_EQ(cells.size(), 25u);
    EXPECT_EQ(cells[2][31].fg, 6);
    EXPECT_TRUE(cells[2][31].bold);
    EXPECT_EQ(cells[5][10].fg, 7);
    EXPECT_TRUE(cells[5][10].bold);
    EXPECT_EQ(cells[5][10].bg, 1);
    EXPECT_EQ(cells[5][20].bg, 4);
    EXPECT_TRUE(cells[5][20].blink);
  }
  {
    SCOPED_TRACE("no colours: a background is reverse video");
    tmux_session session;
    ASSERT_TRUE(session.start(demo_command("vt100")));
    ASSERT_TRUE(session.wait_for_text("q ends the demo"));
    std::vector<std::vector<pane_cell>> cells = session.capture_cells();
    ASSERT_EQ(cells.size(), 25u);
    EXPECT_TRUE(cells[2][31].bold);
    EXPECT_FALSE(cells[2][31].reverse);
    EXPECT_TRUE(cells[5][10].reverse);
    EXPECT_TRUE(cells[5][20].reverse);
    EXPECT_TRUE(cells[5][20].blink);
    EXPECT_FALSE(cells[5][30].reverse);
  }
}

TEST_F(TerminalMachine, EveryCellCodeShowsItsGlyph) {
  start_demo();
  ASSERT_TRUE(tmux.send_keys({"t"}));
  ASSERT_TRUE(tmux.wait_for_row_text(13, "!\"#$%&'()*+")) << screen();
  std::vector<std::vector<pane_cell>> cells = tmux.capture_cells();
  ASSERT_EQ(cells.size(), 25u);
  auto glyph = [&](int code) { return cells[static_cast<size_t>(12 + code / 32)][static_cast<size_t>(code % 32)].glyph; };
  for (int code = 0; code < 256; ++code) EXPECT_EQ(glyph(code), utf8(cp437_glyph(static_cast<uint8_t>(code)))) << code;
  // The line breaks of put_char are glyphs to the BIOS.
  EXPECT_EQ(glyph(10), "\u25D9");
  EXPECT_EQ(glyph(13), "\u266A");
  EXPECT_EQ(glyph(0x7F), "\u2302");
  EXPECT_EQ(glyph(0x82), "\u00E9");
  EXPECT_EQ(glyph(0xB0), "\u2591");
}

TEST_F(TerminalMachine, SpeakerRingsTheTerminalBell) {
  start_demo();
  EXPECT_EQ(tmux.display("#{window_bell_flag}"), "0");
  ASSERT_TRUE(tmux.send_keys({"b"}));
  EXPECT_TRUE(tmux.wait_until([&] { return tmux.display("#{window_bell_flag}") == "1"; }));
}

TEST_F(TerminalMachine, KeysArriveAsTheProgramsKeyCodes) {
  start_demo();
  struct key_case {
    std::vector<std::string> keys;  // tmux key names, or
    std::string text;               // literal text
    int code;
  };
  const key_case cases[] = {
      {{"F1"}, "", 315},    {{"F3"}, "", 317},    {{"F7"}, "", 321},    {{"F10"}, "", 324},
      {{"Up"}, "", 328},    {{"Left"}, "", 331},  {{"Right"}, "", 333}, {{"Down"}, "", 336},
      {{"IC"}, "", 338},    {{"DC"}, "", 339},    {{"Home"}, "", 327},  {{"End"}, "", 335},
      {{"PPage"}, "", 329}, {{"NPage"}, "", 337}, {{"BSpace"}, "", 8},  {{"Enter"}, "", 13},
      {{"Tab"}, "", 9},     {{"Escape"}, "", 27}, {{"C-c"}, "", 3},     {{"C-a"}, "", 1},     {{"C-z"}, "", 26},
      {{}, "\xC3\xA9", 130}, {{}, "\xC2\xA3", 156}, {{}, "z", 'z'},
  };
  for (const key_case& c : cases) {
    bool sent = c.keys.empty() ? tmux.send_text(c.text) : tmux.send_keys(c.keys);
    ASSERT_TRUE(sent) << tmux.last_error();
    std::string shown = "KEY " + std::to_string(c.code);
    EXPECT_TRUE(row_reads(10, shown)) << shown << " expected:\n" << screen();
  }
  // Keys typed ahead arrive in order: the last one shows.
  ASSERT_TRUE(tmux.send_bytes("ab\x1bOQ" "c"));
  EXPECT_TRUE(row_reads(10, "KEY 99"));
}

TEST_F(TerminalMachine, CursorShownWhereTheProgramPutsIt) {
  start_demo();
  ASSERT_TRUE(tmux.send_keys({"c"}));
  EXPECT_TRUE(tmux.wait_until([&] { return tmux.display("#{cursor_flag} #{cursor_x},#{cursor_y}") == "1 5,7"; }))
      << tmux.display("#{cursor_flag} #{cursor_x},#{cursor_y}");
}

TEST_F(TerminalMachine, KeyEndsTheProgramAndTheTerminalIsRestored) {
  start_demo();
  ASSERT_TRUE(tmux.send_keys({"q"}));
  expect_terminal_restored(0);
}

// Too few columns, too few rows, or both: each is too small.
TEST_F(TerminalMachine, SmallTerminalShowsAMessageUntilEnlarged) {
  start_demo();
  for (const auto& [columns, rows] : {std::pair{70, 20}, std::pair{80, 24}, std::pair{79, 25}}) {
    SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
    ASSERT_TRUE(tmux.resize(columns, rows)) << tmux.last_error();
    const std::string message = "Orthova needs a terminal of at least 80 columns and 25 rows; this one has " +
                                std::to_string(columns) + " x " + std::to_string(rows) + ". Please enlarge it.";
    EXPECT_TRUE(tmux.wait_until([&] {
      std::string joined;
      for (const std::string& row : tmux.capture_rows()) {
        std::string t = trimmed(row);
        if (t.empty()) continue;
        joined += (joined.empty() ? "" : " ") + t;
      }
      return joined == message;
    })) << screen();
    // Keys typed while the screen cannot be seen are not delivered.
    ASSERT_TRUE(tmux.send_keys({"x"}));
    ASSERT_TRUE(tmux.resize(80, 25));
    ASSERT_TRUE(tmux.wait_for_row_text(2, "CHECKING SPELLING")) << screen();
    EXPECT_EQ(row(2).find("CHECKING SPELLING"), 31u);
  }
  ASSERT_TRUE(tmux.send_keys({"y"}));
  EXPECT_TRUE(row_reads(10, "KEY 121"));
  EXPECT_EQ(screen().find("KEY 120"), std::string::npos);
}

TEST_F(TerminalMachine, PowerSwitchAsksOnRow24AndSwitchesOffOnYes) {
  start_demo();
  const std::string question = "Switch off? Unsaved corrections are lost. (Y or N)";
  // An x typed just before the switch (in the same write) is type-ahead
  // that the switch throws away.
  ASSERT_TRUE(tmux.send_bytes("x\x1c"));
  ASSERT_TRUE(row_reads(24, question)) << screen();
  std::vector<std::string> with_question = tmux.capture_rows();

  // Any other key takes the question away and reaches nobody.
  ASSERT_TRUE(tmux.send_keys({"n"}));
  ASSERT_TRUE(row_reads(24, "")) << screen();
  EXPECT_FALSE(tmux.wait_until([&] { return !trimmed(row(10)).empty(); }, 1000))
      << "the x typed before the switch reached the program after N: " << row(10);
  std::vector<std::string> after = tmux.capture_rows();
  ASSERT_EQ(after.size(), 25u);
  EXPECT_EQ(trimmed(after[10]), "") << "neither Ctrl-\\ nor the answer reached the program";
  for (size_t r = 0; r < 24; ++r) EXPECT_EQ(after[r], with_question[r]) << "row " << r << " is as the program left it";
  ASSERT_TRUE(tmux.send_keys({"a"}));
  EXPECT_TRUE(row_reads(10, "KEY 97")) << "the program runs on";

  ASSERT_TRUE(tmux.send_bytes("\x1c"));
  ASSERT_TRUE(row_reads(24, question)) << screen();
  ASSERT_TRUE(tmux.send_keys({"y"}));
  expect_terminal_restored(3);
}

TEST_F(TerminalMachine, SignalsFromOutsideRestoreTheTerminal) {
  tmux.kill();
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGXFSZ, SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2,
                  SIGPIPE}) {
    SCOPED_TRACE(sig);
    tmux_session session;
    ASSERT_TRUE(session.start(demo_command())) << session.last_error();
    ASSERT_TRUE(session.wait_for_text("q ends the demo"));
    ASSERT_TRUE(signal_program(session, sig));
    std::string marker = "exit=" + std::to_string(128 + sig);
    ASSERT_TRUE(session.wait_for_text(marker));
    EXPECT_EQ(session.display("#{alternate_on}"), "0");
    EXPECT_EQ(session.display("#{cursor_flag}"), "1") << "the cursor is shown again";
    ASSERT_TRUE(session.wait_for_text("speed"));
    std::string all;
    for (const std::string& row : session.capture_rows()) all += " " + row + " ";
    EXPECT_NE(all.find(" icanon "), std::string::npos) << all;
    EXPECT_NE(all.find(" echo "), std::string::npos) << all;
  }
}

// Stopped by job control, the program gives the terminal back; brought back
// with fg, it takes it again and draws the whole screen anew. The shell runs
// with job control (set -m) so that the stop is not ignored, and shows the
// modes it got back, then waits for a line before fg.
TEST_F(TerminalMachine, StopFromOutsideGivesTheTerminalBackUntilContinued) {
  std::string command = std::string("set -m; '") + demo_path +
                        "'; echo \"stopped=$?\"; stty -a | tr -s ' ;' '\\n\\n' | grep -x -e '-*icanon' -e '-*echo'"
                        " | tr '\\n' ' '; echo; read line; fg; echo \"exit=$?\"; stty -a; exec sleep 600";
  ASSERT_TRUE(tmux.start(command)) << tmux.last_error();
  ASSERT_TRUE(tmux.wait_for_text("q ends the demo")) << screen();
  ASSERT_TRUE(signal_program(tmux, SIGTSTP));
  ASSERT_TRUE(tmux.wait_for_text("stopped=148")) << screen();
  EXPECT_EQ(tmux.display("#{alternate_on}"), "0");
  EXPECT_TRUE(tmux.wait_for_text("icanon echo")) << screen();

  ASSERT_TRUE(tmux.send_keys({"Enter"}));
  ASSERT_TRUE(tmux.wait_for_row_text(2, "CHECKING SPELLING")) << screen();
  EXPECT_EQ(tmux.display("#{alternate_on}"), "1");
  std::vector<std::vector<pane_cell>> cells = tmux.capture_cells();
  ASSERT_EQ(cells.size(), 25u);
  EXPECT_TRUE(bright(cells[2][31], 6)) << "colours are sent again";
  EXPECT_EQ(cells[5][10].bg, 1);
  EXPECT_EQ(cells[23][0].glyph, "q");
  ASSERT_TRUE(tmux.send_keys({"x"}));
  EXPECT_TRUE(row_reads(10, "KEY 120"));
  ASSERT_TRUE(tmux.send_keys({"q"}));
  expect_terminal_restored(0);
}

// A stack overflow ends the program through the crash handler, which runs on
// a stack of its own: the terminal is restored.
TEST_F(TerminalMachine, StackOverflowStillRestoresTheTerminal) {
  start_demo();
  ASSERT_TRUE(tmux.send_keys({"o"}));
  expect_terminal_restored(128 + SIGSEGV);
}

// A change followed by a long stretch of work without a key wait is on
// screen while the work goes on: the frame is deferred, not skipped.
TEST_F(TerminalMachine, AChangeShowsWhileTheProgramWorksOn) {
  start_demo();
  ASSERT_TRUE(tmux.send_keys({"d"}));
  // However long the frame takes to show, the row the work's end writes is
  // still empty when it does.
  ASSERT_TRUE(tmux.wait_until([&] { return trimmed(row(4)) == "TWO"; })) << screen();
  EXPECT_EQ(trimmed(row(3)), "ONE");
  EXPECT_EQ(trimmed(row(6)), "") << "shown before the 1.5 s of work ended";
  EXPECT_TRUE(row_reads(6, "SLEPT"));
}

// Ctrl-\ and y in one write (a paste, keys hit together): the y was typed
// before the question showed, so the question stands; a key typed after it
// answers it.
TEST_F(TerminalMachine, TypeAheadNeverAnswersThePowerQuestion) {
  start_demo();
  const std::string question = "Switch off? Unsaved corrections are lost. (Y or N)";
  ASSERT_TRUE(tmux.send_bytes("\x1cy"));
  ASSERT_TRUE(row_reads(24, question)) << screen();
  usleep(300 * 1000);
  EXPECT_FALSE(tmux.program_ended());
  EXPECT_EQ(trimmed(row(24)), question);
  ASSERT_TRUE(tmux.send_keys({"n"}));
  ASSERT_TRUE(row_reads(24, "")) << screen();
  EXPECT_EQ(trimmed(row(10)), "") << "neither key reached the program";
  ASSERT_TRUE(tmux.send_bytes("\x1c"));
  ASSERT_TRUE(row_reads(24, question)) << screen();
  ASSERT_TRUE(tmux.send_keys({"y"}));
  expect_terminal_restored(3);
}

// On every terminal type the tests know, the terminal's cursor is hidden or
// stands where the program's cursor is (the demo's hidden cursor is after
// "q ends the demo" on row 23), and shows where the program shows it.
TEST_F(TerminalMachine, TheTerminalsCursorIsHiddenOrWhereTheProgramsIs) {
  tmux.kill();
  for (const char* term : {"xterm", "xterm-256color", "screen", "tmux-256color", "linux", "vt100"}) {
    SCOPED_TRACE(term);
    tmux_session session;
    ASSERT_TRUE(session.start(demo_command(term))) << session.last_error();
    ASSERT_TRUE(session.wait_for_text("q ends the demo"));
    EXPECT_TRUE(session.wait_until([&] {
      std::string c = session.display("#{cursor_flag} #{cursor_x},#{cursor_y}");
      return c.rfind("0 ", 0) == 0 || c == "1 15,23";
    })) << session.display("#{cursor_flag} #{cursor_x},#{cursor_y}");
    ASSERT_TRUE(session.send_keys({"c"}));
    EXPECT_TRUE(session.wait_until([&] { return session.display("#{cursor_flag} #{cursor_x},#{cursor_y}") == "1 5,7"; }))
        << session.display("#{cursor_flag} #{cursor_x},#{cursor_y}");
  }
}

// The meta mode switched on at the start (xterm's ESC [ ? 1034 h) is
// switched off again on the way out: at the end, by a signal, by the power
// switch.
TEST_F(TerminalMachine, MetaModeIsSwitchedOffOnEveryWayOut) {
  tmux.kill();
  const std::string on = "\x1b[?1034h", off = "\x1b[?1034l";
  for (const char* ending : {"q", "term", "power"}) {
    SCOPED_TRACE(ending);
    temp_dir out;
    tmux_session session;
    ASSERT_TRUE(session.start("sleep 0.5; " + demo_command("xterm"))) << session.last_error();
    ASSERT_TRUE(session.record_output(out.file("bytes"))) << session.last_error();
    ASSERT_TRUE(session.wait_for_text("q ends the demo"));
    if (std::string(ending) == "q") {
      ASSERT_TRUE(session.send_keys({"q"}));
    } else if (std::string(ending) == "term") {
      ASSERT_TRUE(signal_program(session, SIGTERM));
    } else {
      ASSERT_TRUE(session.send_bytes("\x1c"));
      ASSERT_TRUE(session.wait_for_text("Switch off?"));
      ASSERT_TRUE(session.send_keys({"y"}));
    }
    ASSERT_TRUE(session.wait_for_text("speed"));
    std::string bytes = read_file(out.file("bytes"));
    size_t last_on = bytes.rfind(on);
    ASSERT_NE(last_on, std::string::npos) << "the demo switched meta mode on";
    EXPECT_NE(bytes.find(off, last_on), std::string::npos) << "and off again";
  }
}

TEST(TmuxHarness, ParsesCapturedAttributes) {
  std::vector<std::vector<pane_cell>> rows = parse_captured_cells(
      "\x1b[37m\x1b[40mab\x1b[96mC\x1b[0m\n\x1b[5m\x1b[38;5;200m\x1b[44m\xE2\x99\xA5\x1b[39;49;25md", 4);
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[0].size(), 4u);
  EXPECT_EQ(rows[0][0].fg, 7);
  EXPECT_EQ(rows[0][0].bg, 0);
  EXPECT_EQ(rows[0][2].glyph, "C");
  EXPECT_EQ(rows[0][2].fg, 14);
  EXPECT_EQ(rows[0][3].fg, -1) << "padding after a reset";
  EXPECT_EQ(rows[1][0].glyph, "\u2665");
  EXPECT_EQ(rows[1][0].fg, 200);
  EXPECT_EQ(rows[1][0].bg, 4);
  EXPECT_TRUE(rows[1][0].blink);
  EXPECT_EQ(rows[1][1].fg, -1);
  EXPECT_EQ(rows[1][1].bg, -1);
  EXPECT_FALSE(rows[1][1].blink);
}

}  // namespace
