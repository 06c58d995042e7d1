// Key decoding: the bytes a terminal sends, turned into the keystrokes of the
// PC keyboard BIOS (scan code << 8 | character), so that read_key gives the
// program's key codes.
//
// A pure state machine over input bytes, fed one byte at a time. Time comes
// from the caller: it says when bytes arrived (key_decoder_arrived) and asks
// how long it may wait for more; when nothing followed within the pause, the
// pending bytes end (key_decoder_timeout), which is what tells a lone Esc.
// A terminal writes a key's whole sequence at once, so the pause only has to
// cover the gap between the reads of one write: a few milliseconds.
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

// The pause after the last byte that ends what is pending, unless the
// setting ESCDELAY (milliseconds, as curses programs take it) says otherwise;
// long enough for a sequence cut between two reads (a slow link), short
// enough that a lone Esc answers at once.
constexpr int key_decoder_default_pause_ms = 10;
constexpr int key_decoder_max_pause_ms = 1000;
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
  int pause_ms = key_decoder_default_pause_ms;
  long last_byte_ms = 0;  // when the last bytes arrived, on the caller's clock
};

// The pause an ESCDELAY value asks for: its milliseconds (0 to
// key_decoder_max_pause_ms), or the default for null, an empty value, or
// anything else.
int key_decoder_pause_setting(const char* value);

// Drops what is pending (a flushed input); the pause stays.
void key_decoder_reset(key_decoder& decoder);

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

// Bytes came at now_ms (the caller's monotonic clock, in milliseconds); call
// it before feeding them.
void key_decoder_arrived(key_decoder& decoder, long now_ms);

// How long the caller may wait for the next byte at now_ms before the pause
// ends what is pending: -1 when nothing is pending, 0 when the pause is over.
long key_decoder_time_left(const key_decoder& decoder, long now_ms);

// At now_ms, with no byte since the last ones: ends what is pending as
// key_decoder_pause does once the pause has passed, and returns the number
// of keystrokes written (0 while the pause runs or nothing is pending).
int key_decoder_timeout(key_decoder& decoder, long now_ms, uint16_t out[key_decoder_max_out]);
