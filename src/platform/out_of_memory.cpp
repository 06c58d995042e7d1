// The new-handler of every program (out_of_memory.h).
#include "out_of_memory.h"

#include "platform.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

const char* program = "orthova";

void write_text(const char* text) {
  size_t n = std::strlen(text);
  while (n > 0) {
    ssize_t w = write(STDERR_FILENO, text, n);
    if (w <= 0) return;
    text += w;
    n -= static_cast<size_t>(w);
  }
}

// After the machine has given the terminal back: at exit.
void say_out_of_memory() {
  write_text(program);
  write_text(": out of memory\n");
}

}  // namespace

void install_out_of_memory_handler(const char* program_name) {
  program = program_name;
  std::set_new_handler(out_of_memory);
}

void out_of_memory() {
  // Another failure on the way out (a destructor, the terminal's restore)
  // ends at once.
  static bool ending = false;
  if (ending) _exit(1);
  ending = true;
  platform_power_off();
  if (std::atexit(say_out_of_memory) != 0) say_out_of_memory();
  dos_terminate(1);
}
