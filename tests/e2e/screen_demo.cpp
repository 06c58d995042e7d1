// A small program on the terminal machine for the end-to-end tests: draws
// texts through the screen layer in the program's attributes and shows the
// code of every key it reads. Keys: q ends it, c shows the cursor at column
// 5 of row 7, b beeps, t draws all 256 cell codes on rows 12 to 19 (32 a
// row, through the BIOS so that 10 and 13 show as glyphs), d writes "ONE"
// and "TWO" on rows 3 and 4 and then works 1.5 s without a key wait before
// "SLEPT" on row 6, o overflows the stack; every key's code is shown on row
// 10 as "KEY <code>".
// ORTHOVA_DISPLAY=mono makes a monochrome machine.
#include "platform.h"
#include "screen.h"
#include "terminal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// Deep enough to overflow any stack; the frame's array keeps the calls from
// being folded into a loop.
volatile long overflow_limit = 1L << 40;
long overflow(long depth) {
  volatile char frame[1024];
  frame[depth % 1024] = static_cast<char>(depth);
  if (depth >= overflow_limit) return 0;
  return overflow(depth + 1) + frame[0];
}

int main() {
  platform_start(terminal_machine());
  const char* display = std::getenv("ORTHOVA_DISPLAY");
  platform_set_monochrome(display != nullptr && std::strcmp(display, "mono") == 0);
  char error[256];
  if (!terminal_open(error, sizeof error)) {
    std::fprintf(stderr, "%s\n", error);
    return 1;
  }
  screen_init();
  set_cursor_shape(0x0F00);
  set_window(0, full_right, 0, 23);
  bool mono = display_type == display_mono;

  text_attr = attr_cyan;
  print_centred("CHECKING SPELLING", 2);
  text_attr = mono ? attr_mono_mark : attr_red_mark;
  goto_xy(10, 5);
  print_text("MARKED", -1);
  text_attr = static_cast<uint8_t>((mono ? attr_mono_mark : attr_blue_word) | attr_blink);
  goto_xy(20, 5);
  print_text("CURRENT", -1);
  text_attr = attr_grey;
  goto_xy(30, 5);
  put_char(3);
  put_char(1);
  put_char(0xC9);
  text_attr = attr_yellow;
  goto_xy(0, 23);
  print_text("q ends the demo", -1);

  for (;;) {
    int16_t key = read_key();
    if (key == 'q') dos_terminate(0);
    if (key == 'b') beep();
    if (key == 'd') {
      text_attr = attr_grey;
      goto_xy(0, 3);
      print_text("ONE", -1);
      goto_xy(0, 4);
      print_text("TWO", -1);
      timespec pause = {1, 500000000L};
      nanosleep(&pause, nullptr);
      goto_xy(0, 6);
      print_text("SLEPT", -1);
    }
    if (key == 'o') std::printf("%ld\n", overflow(0));
    if (key == 't') {
      for (int code = 0; code < 256; ++code) {
        bios_set_cursor_position(12 + code / 32, code % 32);
        bios_write_char_attr(static_cast<uint8_t>(code), attr_grey, 1);
      }
    }
    if (key == 'c') {
      set_cursor_shape(0x0607);
      goto_xy(5, 7);
    }
    int16_t col = cur_col, row = cur_row;
    text_attr = attr_grey;
    goto_xy(0, 10);
    print_text("KEY ", -1);
    print_text(int_to_text(key), -1);
    clear_to_eol();
    goto_xy(col, row);
  }
}
