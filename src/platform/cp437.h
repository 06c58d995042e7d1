// Code page 437, the PC's character set, as Unicode: what the video hardware
// draws for each cell code, and the reverse for keyboard input.
#pragma once

#include <cstdint>

// The glyph the PC draws for a cell code. Every code has one: 0 is a blank,
// 1 to 31 and 127 are the symbols the video hardware shows for them (1 is
// U+263A, 13 is U+266A), 255 is a no-break space.
char32_t cp437_glyph(uint8_t code);

// The code in 32 to 255 whose glyph is the code point, or -1 when there is
// none. The symbols of the control codes give -1: typing one must not make a
// control key. A few look-alikes map too (U+03BC micro to 0xE6, U+03B2 beta
// to 0xE1, U+2126 ohm to 0xEA).
int cp437_code(char32_t code_point);
