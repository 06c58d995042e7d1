// Keys through the keyboard BIOS, key waits, and the speaker beep.
#include "screen.h"

#include "platform.h"

namespace {

uint8_t saved_control_port;

// The beep's length is a busy wait, as on the PC: no timer is read. volatile
// keeps the compiler from removing the loop.
void delay_pass() {
  volatile int step = 0x460;
  while (step > 0) step = static_cast<int>(step) - 1;
}

}  // namespace

int16_t read_key() {
  uint16_t keystroke = bios_read_keystroke();
  uint8_t character = keystroke & 0xFF;
  if (character == 0) return static_cast<int16_t>(256 + (keystroke >> 8));
  return character;
}

int16_t key_wait(const int16_t* key_set) {
  for (;;) {
    int16_t key = read_key();
    for (const int16_t* k = key_set; *k != 0; ++k)
      if (*k == key) return key;
  }
}

void tone_on(uint16_t frequency) {
  port_out(0x43, 0xB6);
  uint32_t divisor = frequency == 0 ? 0xFFFF : 1331000u / frequency;
  port_out(0x42, static_cast<uint8_t>(divisor & 0xFF));
  port_out(0x42, static_cast<uint8_t>((divisor >> 8) & 0xFF));
  saved_control_port = port_in(0x61);
  port_out(0x61, static_cast<uint8_t>(saved_control_port | 0x03));
}

void tone_off() { port_out(0x61, saved_control_port); }

void beep() {
  tone_on(1000);
  for (int pass = 0; pass < 50; ++pass) delay_pass();
  tone_off();
}
