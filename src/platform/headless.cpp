// The headless machine: a scripted keyboard in front of the emulated PC.
#include "headless.h"

#include "cp437.h"
#include "platform.h"

#include <cstdio>
#include <cstdlib>
#include <deque>

namespace {

// Keys go in at the back and read_keystroke takes them from the front, acting on the negative
// markers itself instead of returning them. The script and both hooks are shared state that
// headless_start resets, so keys and hooks must be set after it.
std::deque<int> script;
headless_stop_fn stop_fn = nullptr;
headless_snapshot_fn snapshot_fn = nullptr;

// Every path ends in exit or abort, so the noreturn promise holds even when the hook returns.
[[noreturn]] void stop(int status, bool ran_out) {
  if (stop_fn != nullptr) stop_fn(status, ran_out);
  if (ran_out) {
    std::fputs("headless machine: the key script ran out\n", stderr);
    if (stop_fn == nullptr) std::abort();
    std::exit(99);
  }
  std::exit(status);
}

uint16_t read_keystroke() {
  for (;;) {
    if (script.empty()) stop(0, true);
    int code = script.front();
    script.pop_front();
    // The marker is already popped when the hook runs, and the loop then goes on to the next
    // entry, so a snapshot at the very end still happens before the script runs out.
    if (code == headless_snapshot) {
      if (snapshot_fn != nullptr) snapshot_fn();
      continue;
    }
    if (code == headless_power_switch) {
      platform_power_off();
      stop(headless_power_off_status, false);
    }
    // The scan code goes in the high byte over a zero character: F1, 0x13B, becomes 0x3B00.
    if (code >= 256) return static_cast<uint16_t>((code - 256) << 8);
    return static_cast<uint16_t>(code & 0xFF);
  }
}

void terminate(int status) { stop(status, false); }

// While the program is busy with its files, a power switch at the head of
// the script is pressed at once, as a user could during a long load.
void busy() {
  // Only the head counts, so a key or snapshot still waiting in front holds the switch back.
  if (!script.empty() && script.front() == headless_power_switch) {
    script.pop_front();
    platform_power_off();
    stop(headless_power_off_status, false);
  }
}

const platform_machine headless_machine = {read_keystroke, nullptr, nullptr, terminate, busy};

}  // namespace

void headless_start(bool monochrome) {
  script.clear();
  stop_fn = nullptr;
  snapshot_fn = nullptr;
  platform_start(&headless_machine);
  platform_set_monochrome(monochrome);
}

void headless_push_key(int key_code) { script.push_back(key_code); }
void headless_push_keys(std::initializer_list<int> key_codes) {
  for (int k : key_codes) script.push_back(k);
}
void headless_push_text(const char* text) {
  // Without the cast, a signed char 0xFF would be pushed as -1 and taken for headless_snapshot.
  for (const char* p = text; *p; ++p) script.push_back(static_cast<uint8_t>(*p));
}
size_t headless_keys_left() { return script.size(); }
void headless_clear_keys() { script.clear(); }
void headless_set_stop(headless_stop_fn s) { stop_fn = s; }
void headless_set_snapshot(headless_snapshot_fn s) { snapshot_fn = s; }

std::string headless_row_text(int row) {
  std::string out;
  if (row < 0 || row >= video_rows) return out;
  const video_cell* cells = video_memory() + row * video_cols;
  for (int c = 0; c < video_cols; ++c) out.push_back(static_cast<char>(cells[c].ch));
  return out;
}

uint8_t headless_char(int row, int col) {
  // Outside the screen the result is 0, the same as for a cell holding code 0.
  if (row < 0 || row >= video_rows || col < 0 || col >= video_cols) return 0;
  return video_memory()[row * video_cols + col].ch;
}

uint8_t headless_attr(int row, int col) {
  if (row < 0 || row >= video_rows || col < 0 || col >= video_cols) return 0;
  return video_memory()[row * video_cols + col].attr;
}

std::string headless_screen_text() {
  std::string out;
  for (int r = 0; r < video_rows; ++r) {
    out += headless_row_text(r);
    // Line feeds only separate rows; none follows the last.
    if (r + 1 < video_rows) out.push_back('\n');
  }
  return out;
}

char32_t headless_unicode(int row, int col) {
  if (row < 0 || row >= video_rows || col < 0 || col >= video_cols) return 0;
  char32_t own = video_unicode_memory()[row * video_cols + col];
  return own != 0 ? own : cp437_glyph(video_memory()[row * video_cols + col].ch);
}
