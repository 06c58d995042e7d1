// The headless machine: the PC for tests. Keys come from a script, the screen
// is read back as text and attributes, and the run stops cleanly when the
// script runs out or the program terminates.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

// A script entry that is no key: when the program next asks for a key, the
// snapshot hook sees the screen as it stands at that key wait.
constexpr int headless_snapshot = -1;
// A script entry that presses the power switch and answers yes: the power-off
// hook runs and the run stops as terminated with headless_power_off_status.
// At the head of the script it is pressed as soon as the program reads a
// file's next bytes from the disk, so that it reaches into long loads too.
constexpr int headless_power_switch = -2;
constexpr int headless_power_off_status = 3;

// Called when the program terminates (ran_out false) or asks for a key the
// script does not have (ran_out true). It should not return; when it does,
// the process exits with status (or 99 when the script ran out).
using headless_stop_fn = void (*)(int status, bool ran_out);
using headless_snapshot_fn = void (*)();

// Starts the platform on the headless machine with an empty script, every
// drive unmapped and the default stop (a message and abort, so that a unit
// test that reads too many keys fails loudly).
void headless_start(bool monochrome = false);

// Appends to the script. A key code is the program's own: a character code
// below 256, or 256 plus a scan code (F1 is 0x13B); headless_snapshot marks
// a snapshot point.
void headless_push_key(int key_code);
void headless_push_keys(std::initializer_list<int> key_codes);
void headless_push_text(const char* text);
size_t headless_keys_left();
void headless_clear_keys();

void headless_set_stop(headless_stop_fn stop);
void headless_set_snapshot(headless_snapshot_fn snapshot);

// The screen: a row's 80 character codes as they are in video memory (code
// page 437 codes, not Unicode), one cell's attribute, the whole screen as
// 25 rows joined by line feeds with trailing blanks kept.
std::string headless_row_text(int row);
uint8_t headless_char(int row, int col);
uint8_t headless_attr(int row, int col);
std::string headless_screen_text();
// The character a cell shows, as Unicode: its own character (a plain
// document's text from outside code page 437; unicode_continuation for the
// second cell of a wide one), else its code's code page 437 glyph.
char32_t headless_unicode(int row, int col);
