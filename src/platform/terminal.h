// The terminal machine: the emulated PC shown on the user's terminal.
//
// Video memory is drawn as the PC shows it (code page 437 glyphs for every
// code, the 16 CGA colours, blinking, monochrome attributes on a monochrome
// machine), refreshed before every key wait and at most every 30 ms while
// output runs. Terminal input is decoded into the keyboard BIOS's keystrokes
// (key_decoder.h). The terminal is restored on every way out: the program's
// end, a terminating signal from outside (SIGTERM, SIGHUP, SIGINT, SIGQUIT)
// and a crash (the crash signal is then raised again with its default action).
// A job-control stop (SIGTSTP) gives the terminal back until the process is
// continued, when the whole screen is drawn again.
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

// The machine table to hand to platform_start.
const platform_machine* terminal_machine();

// Takes over the terminal: UTF-8 locale for the character type, curses in raw
// mode without echo, the restoring signal handlers. Returns true, or false
// with a message in error (no program name in front) when standard input and
// output are not a terminal or the terminal type is unknown; the terminal is
// then left as it was.
bool terminal_open(char* error, size_t error_size);
