// Key decoding: the bytes a terminal sends, turned into the keystrokes of the
// PC keyboard BIOS (scan code << 8 | character), so that read_key gives the
// program's key codes.
//
// A pure state machine over input bytes, fed one byte at a time; the caller
// tells it when no byte came for key_decoder_pause_ms, which ends a lone Esc.
//
// What it understands:
// - Escape sequences of the xterm, tmux/screen, rxvt and linux console
//   families: F1 to F12 (ESC O P..S, ESC [ 11~..24~, ESC [ [ A..E, with or
//   without modifiers such as ESC [ 1;2P, which give the plain key), cursor
//   keys (ESC [ A..D, ESC O A..D), Home, End, Ins, Del, PgUp, PgDn (ESC [ 1~
//   ..8~, ESC [ H / F, ESC O H / F), Shift-Tab, the application keypad.
//   Unknown sequences are dropped whole.
// - Esc: alone after the pause; Esc followed by a byte that starts no
//   sequence (a fast typist, or an Alt-key prefix) gives Esc, then that key.
// - Control bytes: Backspace for 8 and 127, Enter for 13 and 10, Tab, Ctrl-C
//   as character 3, the other Ctrl-letters as 1 to 26, Ctrl-\ as the power
//   switch (key_decoder_power_switch, not a PC key).
// - UTF-8: a character that code page 437 has gives that code (e with acute
//   gives 0x82, with scan code 0 as for keys typed on the numeric pad);
//   others, and malformed input, are dropped.
#pragma once

#include <cstdint>

constexpr int key_decoder_pause_ms = 50;
// Most keystrokes one call can complete (Esc plus the key after it).
constexpr int key_decoder_max_out = 2;
// Longest sequence held; a longer one is dropped up to its final byte.
constexpr int key_decoder_max_pending = 16;

// Not a PC keystroke: the power switch (Ctrl-\, byte 0x1C).
constexpr uint16_t key_decoder_power_switch = 0xFFFF;

struct key_decoder {
  uint8_t pending[key_decoder_max_pending] = {};
  int count = 0;          // bytes of an unfinished sequence or character
  int utf8_needed = 0;    // continuation bytes still to come
  bool discarding = false;  // inside an overlong sequence: drop to its end
};

// Feeds one byte; writes the keystrokes it completes to out and returns
// their number (0 to key_decoder_max_out).
int key_decoder_feed(key_decoder& decoder, uint8_t byte, uint16_t out[key_decoder_max_out]);

// No byte came for the pause: ends what is pending (a lone Esc gives Esc;
// Esc then [ or O gives Esc and that character; a partial longer sequence or
// UTF-8 character is dropped). Returns the number of keystrokes written.
int key_decoder_pause(key_decoder& decoder, uint16_t out[key_decoder_max_out]);

// True while a sequence or character is unfinished, so that the caller waits
// at most the pause for the next byte.
bool key_decoder_waiting(const key_decoder& decoder);
