// The terminal machine: the emulated PC shown on the user's terminal.
//
// Video memory is drawn as the PC shows it (code page 437 glyphs for every
// code, the 16 CGA colours, blinking, monochrome attributes on a monochrome
// machine), refreshed before every key wait and at most every 30 ms while
// output runs. A change that comes sooner is not skipped: it is drawn when
// the 30 ms are up, by a drawing thread when the program does not come back
// to the terminal by then (a long file read, a long computation), so the
// terminal always shows the latest screen within 30 ms. Every curses call,
// from either thread, is under one lock.
//
// Terminal input is decoded into the keyboard BIOS's keystrokes
// (key_decoder.h). The terminal is restored on every way out: the program's
// end, every signal whose default action ends the process (the handlers run
// on an alternate stack, so a stack overflow is restored too; a crash signal
// is then raised again with its default action) and the loss of the
// terminal. A signal from outside and the loss of the terminal run the
// program's power-off hook after the restore (platform_set_power_off_hook),
// the one hook every way out calls. A job-control stop (SIGTSTP) gives the
// terminal back until the process is continued, when the whole screen is
// drawn again; the stop and continue signals are held while curses gives the
// terminal back or takes it again, so that none lands half-way. The meta
// mode switched on at the start is switched off on every way out.
//
// A terminal smaller than 80 by 25 shows a message instead of the screen and
// delivers no keys until it is enlarged.
//
// The power switch, Ctrl-\: asks on screen row 24, drawn over the screen on
// the terminal only (video memory is untouched), whether to switch off; Y
// ends the process with terminal_power_off_status, any other key takes the
// question away. The key never reaches the program.
//
// Use: platform_start(terminal_machine()), platform_configure_from_environment
// (...), terminal_open(...), then the program.
#pragma once

#include "platform.h"

#include <cstddef>

// The exit status of a process ended by the power switch.
constexpr int terminal_power_off_status = 3;

// Ctrl-Z as the terminal's suspend key, as in other full-screen programs:
// the terminal is given back and the process stops as on a job-control
// stop, and the whole screen is drawn again when it is continued (fg). Off
// at the start: Ctrl-Z is then the keystroke 26 like any Ctrl-letter.
void terminal_set_suspend_key(bool on);

// The machine table to hand to platform_start.
const platform_machine* terminal_machine();

// The exit status for a terminal that cannot show the screen: TERM unset,
// unknown to terminfo, or a type without cursor addressing (dumb).
constexpr int terminal_unusable_status = 2;

// Takes over the terminal: UTF-8 locale for the character type, curses in raw
// mode without echo, the restoring signal handlers, the drawing thread.
// Returns true, or false with a one-line message in error (no program name
// in front) and the terminal left as it was: when standard input and output
// are not a terminal (exit_status 1), or the terminal type cannot place the
// cursor (exit_status terminal_unusable_status).
bool terminal_open(char* error, size_t error_size, int* exit_status = nullptr);
