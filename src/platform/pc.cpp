// The PC's own hardware as the BIOS shows it: video memory and cursor, the
// equipment list, the keyboard, the speaker ports and the interrupt vectors.
// Everything is routed to the machine in use, which renders, supplies keys
// and ends the program.
#include "machine_state.h"
#include "platform.h"

#include <cstdio>
#include <cstdlib>

namespace {

video_cell cells[video_rows * video_cols];
// Runs parallel to cells by index: a writer has to set both arrays at the same place, or a
// character left here would outlive the code that replaced it.
char32_t unicode_cells[video_rows * video_cols];
constexpr uint8_t placeholder_code = 0xFE;
int cursor_row = 0;
int cursor_col = 0;
uint16_t cursor_shape = 0x0607;
uint8_t mode = 3;
// A machine setting, not PC state: pc_reset_state leaves it alone, so it holds its value across
// platform_start.
bool monochrome = false;

uint8_t timer_control_byte = 0;
uint16_t timer_channel2 = 0;
// Says which half of timer_channel2 the next byte on port 0x42 fills.
bool timer_low_next = true;
uint8_t system_control = 0;
int rings = 0;

dos_vector_handler vectors[256];

// The caller's table is used through this pointer and not copied, so it has to live as long as the
// services are used.
const platform_machine* machine = nullptr;
void (*power_off_hook)() = nullptr;

void notify_video() {
  if (machine != nullptr && machine->video_changed != nullptr) machine->video_changed();
}

void blank_screen() {
  for (video_cell& c : cells) c = video_cell{' ', 0x07};
  for (char32_t& u : unicode_cells) u = 0;
}

}  // namespace

// Tells the machine nothing: video_changed is not called for the blanked screen.
void pc_reset_state() {
  blank_screen();
  cursor_row = cursor_col = 0;
  cursor_shape = 0x0607;
  mode = 3;
  timer_control_byte = 0;
  timer_channel2 = 0;
  timer_low_next = true;
  system_control = 0;
  rings = 0;
  for (dos_vector_handler& v : vectors) v = nullptr;
  power_off_hook = nullptr;
}

const platform_machine* current_machine() { return machine; }

void platform_start(const platform_machine* m) {
  machine = m;
  pc_reset_state();
  dos_reset_state();
}

void platform_set_monochrome(bool mono) { monochrome = mono; }

void bios_set_video_mode(uint8_t new_mode) {
  mode = new_mode;
  blank_screen();
  cursor_row = cursor_col = 0;
  notify_video();
}

void bios_set_cursor_type(uint16_t shape) {
  cursor_shape = shape;
  notify_video();
}

void bios_set_cursor_position(int row, int col) {
  cursor_row = row;
  cursor_col = col;
  notify_video();
}

void bios_write_char_attr(uint8_t ch, uint8_t attr, int count) {
  // The column needs its own check: row 2, column 85 would give index 245, which is row 3, column
  // 5, inside the array but the wrong place.
  if (cursor_row < 0 || cursor_row >= video_rows || cursor_col < 0 || cursor_col >= video_cols)
    return;
  int at = cursor_row * video_cols + cursor_col;
  // From row 24, column 78 the index starts at 1998, so a count of 5 writes cells 1998 and 1999
  // and stops at 2000. A count of 0 or less writes nothing, yet the machine is still notified.
  for (int i = 0; i < count && at < video_rows * video_cols; ++i, ++at) {
    cells[at] = video_cell{ch, attr};
    unicode_cells[at] = 0;
  }
  notify_video();
}

// Fills one cell and leaves the cursor, so a character two columns wide takes a second call, with
// the cursor moved and unicode_continuation as the code point.
void bios_write_unicode(char32_t code_point, uint8_t attr) {
  if (cursor_row < 0 || cursor_row >= video_rows || cursor_col < 0 || cursor_col >= video_cols)
    return;
  int at = cursor_row * video_cols + cursor_col;
  cells[at] = video_cell{placeholder_code, attr};
  unicode_cells[at] = code_point;
  notify_video();
}

uint16_t bios_equipment_list() {
  // Bits 4 and 5: initial video mode (11 = 80 by 25 monochrome, 10 = 80 by 25
  // colour). Bit 0: diskette drives installed; bits 6 and 7: two of them.
  uint16_t video = monochrome ? 0x30 : 0x20;
  // 0x41 sets bits 0 and 6; two drives are coded as 01 in bits 7 and 6. The result is 0x71 for
  // monochrome and 0x61 for colour.
  return static_cast<uint16_t>(video | 0x41);
}

const video_cell* video_memory() { return cells; }
const char32_t* video_unicode_memory() { return unicode_cells; }
int video_cursor_row() { return cursor_row; }
int video_cursor_col() { return cursor_col; }
uint16_t video_cursor_shape() { return cursor_shape; }
uint8_t video_mode() { return mode; }

uint16_t bios_read_keystroke() {
  // Unlike the video and bell entries, which are skipped when null, a missing keyboard ends the
  // process: the caller needs a key and none can come.
  if (machine == nullptr || machine->read_keystroke == nullptr) {
    std::fputs("orthova: no keyboard on this machine\n", stderr);
    std::abort();
  }
  return machine->read_keystroke();
}

void port_out(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x43:
      timer_control_byte = value;
      // A control byte restarts the pair, so a divisor left half written cannot swap the halves of
      // the next one. After it, 0xA9 and then 0x04 on port 0x42 give 0x04A9.
      timer_low_next = true;
      break;
    case 0x42:
      if (timer_low_next)
        timer_channel2 = static_cast<uint16_t>((timer_channel2 & 0xFF00) | value);
      else
        timer_channel2 = static_cast<uint16_t>((timer_channel2 & 0x00FF) | (value << 8));
      timer_low_next = !timer_low_next;
      break;
    case 0x61: {
      // Rings on the change to both bits set, not on the level: writing 3 twice rings once, while
      // 3, 0, 3 rings twice.
      bool was_on = (system_control & 3) == 3;
      system_control = value;
      if (!was_on && (value & 3) == 3) {
        ++rings;
        if (machine != nullptr && machine->ring != nullptr) machine->ring();
      }
      break;
    }
    default:
      break;
  }
}

uint8_t port_in(uint16_t port) { return port == 0x61 ? system_control : 0xFF; }
uint8_t timer_control() { return timer_control_byte; }
uint16_t timer_divisor() { return timer_channel2; }
int speaker_rings() { return rings; }

// The 8-bit number cannot exceed the table's 256 entries, so no range check is needed.
void dos_set_vector(uint8_t number, dos_vector_handler handler) { vectors[number] = handler; }
dos_vector_handler dos_get_vector(uint8_t number) { return vectors[number]; }

void dos_terminate(int status) {
  if (machine != nullptr && machine->terminate != nullptr) machine->terminate(status);
  // Reached without a machine or when its terminate returns; it keeps the promise of not
  // returning, and runs the functions registered with atexit.
  std::exit(status);
}

void platform_set_power_off_hook(void (*hook)()) { power_off_hook = hook; }

void platform_power_off() {
  void (*hook)() = power_off_hook;
  // Cleared before the call, so a hook that ends up here again finds null and does not run twice.
  power_off_hook = nullptr;
  if (hook != nullptr) hook();
}
