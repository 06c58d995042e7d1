// Screen and keyboard: the one screen window with its cursor and attribute,
// text output through the video BIOS, key reading through the keyboard BIOS,
// key waits on lists of accepted keys, and the speaker beep.
//
// There is exactly one window. Output never scrolls: a full window keeps
// overwriting its last cell. After every operation here the hardware cursor
// stands on the cell (win_left + cur_col, win_top + cur_row).
#pragma once

#include <cstdint>

// ---- Window state (shared by every screen of the program) ----
extern int16_t win_left, win_right, win_top, win_bottom;  // screen edges, inclusive
extern int16_t cur_col, cur_row;                          // cursor, relative to the window
extern uint8_t text_attr;                                 // attribute of every cell written
extern int16_t display_type;                              // 2 monochrome, 3 colour
constexpr int16_t full_right = 79;

constexpr int16_t display_mono = 2;
constexpr int16_t display_colour = 3;

// Attributes in use.
constexpr uint8_t attr_grey = 0x07;
constexpr uint8_t attr_cyan = 0x0B;
constexpr uint8_t attr_yellow = 0x0E;
constexpr uint8_t attr_red_mark = 0x4F;
constexpr uint8_t attr_mono_mark = 0x70;
constexpr uint8_t attr_blue_word = 0x1F;
constexpr uint8_t attr_green = 0x02;
constexpr uint8_t attr_unchecked = 0x08;       // dark grey: text the checker passes over
constexpr uint8_t attr_mono_unchecked = 0x01;  // underlined, on a monochrome display
constexpr uint8_t attr_blink = 0x80;

// Start-up: display type from the equipment list, attribute 0x07, video mode
// 3, the whole 80 by 25 screen as window, and a Ctrl-C vector that does
// nothing.
void screen_init();

// Stores the edges and puts the cursor at the window's top-left cell.
void set_window(int16_t left, int16_t right, int16_t top, int16_t bottom);
// Sets the cursor (relative to the window) and the hardware cursor. No clipping.
void goto_xy(int16_t col, int16_t row);
// Writes one character at the cursor and advances; 10 and 13 blank the rest
// of the row and start the next. Returns 0, or 1 when the window is full
// (the cursor then stays where it is).
int put_char(uint8_t c);
// put_char for a Unicode character outside code page 437 (a cell of its
// own, see bios_write_unicode; unicode_second_cell for the second cell of a
// wide one). Returns as put_char.
constexpr char32_t unicode_second_cell = 0x110000;
int put_unicode(char32_t code_point);
// put_char, then back to the cell the cursor had before.
void put_char_stay(uint8_t c);
// Writes a zero-terminated text through put_char: all of it for count -1,
// else at most count characters. Past a full window the rest lands in the
// window's bottom-right cell.
void print_text(const char* text, int count);
// Writes the whole text on the row, at column (width - length) / 2 truncated
// towards zero; negative for a text wider than the window.
void print_centred(const char* text, int16_t row);
// Blanks every row of the window in text_attr; cursor to 0, 0.
void clear_window();
// Blanks from the cursor to the window's right edge; the cursor stays.
void clear_to_eol();
// The one save slot: edges, and cursor column and row.
void save_window();
void save_cursor();
void restore_window();
// High byte start scan line, low byte end scan line (0x0F00 hides it).
void set_cursor_shape(uint16_t shape);
// Decimal text of n in a shared 8-byte field, overwritten by the next call.
const char* int_to_text(int16_t n);

// ---- Keyboard, key waits and beep ----

// Key codes: the character code, or 256 plus the scan code for keys without one.
constexpr int16_t key_ctrl_c = 3;  // a plain document's way out, as F2
constexpr int16_t key_backspace = 8;
constexpr int16_t key_tab = 9;
constexpr int16_t key_enter = 13;
constexpr int16_t key_esc = 27;
constexpr int16_t key_f1 = 0x13B;
constexpr int16_t key_f2 = 0x13C;
constexpr int16_t key_f3 = 0x13D;
constexpr int16_t key_f4 = 0x13E;
constexpr int16_t key_f5 = 0x13F;
constexpr int16_t key_f6 = 0x140;
constexpr int16_t key_f7 = 0x141;
constexpr int16_t key_f8 = 0x142;
constexpr int16_t key_f9 = 0x143;
constexpr int16_t key_f10 = 0x144;
constexpr int16_t key_home = 0x147;
constexpr int16_t key_up = 0x148;
constexpr int16_t key_pgup = 0x149;
constexpr int16_t key_left = 0x14B;
constexpr int16_t key_right = 0x14D;
constexpr int16_t key_end = 0x14F;
constexpr int16_t key_down = 0x150;
constexpr int16_t key_pgdn = 0x151;
constexpr int16_t key_ins = 0x152;
constexpr int16_t key_del = 0x153;

// Waits for a key and returns its code; nothing is echoed.
int16_t read_key();
// Reads keys until one in the zero-terminated list comes; returns it. Other
// keys are dropped without a sound.
int16_t key_wait(const int16_t* key_set);
// Sounds the speaker once: tone_on(1000), a busy wait, tone_off.
void beep();
void tone_on(uint16_t frequency);
void tone_off();
