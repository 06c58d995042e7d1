// HELP: one page of help.txt from the program disk, shown until a key (a
// plain document's keys differ: its page is plainhlp.txt).
#include "correct.h"

#include "document.h"
#include "platform.h"
#include "screen.h"

namespace {

constexpr int htext_size = 1024;
constexpr char end_of_help = '@';

const char* help_file_name() { return doc_text_plain ? "plainhlp.txt" : "help.txt"; }

void show_unreadable_notice() {
  print_centred(doc_text_plain ? "The help file plainhlp.txt could not be read from the program disk."
                               : "The help file help.txt could not be read from the program disk.",
                10);
  print_centred("Press any key to continue.", 12);
}

// Reads up to htext_size bytes of help.txt; -1 when it does not open.
long read_help_file(char* htext) {
  int handle = dos_open(help_file_name(), dos_access_read);
  if (handle < 0) return -1;
  long n = dos_read(handle, htext, htext_size);
  dos_close(handle);
  return n;
}

}  // namespace

void show_help() {
  char* htext = static_cast<char*>(heap_alloc(htext_size));
  if (htext == nullptr) {
    print_text("error allocating htext", -1);
    read_key();
    exit_program(exit_status_failed);
  }
  long n = read_help_file(htext);

  set_window(0, full_right, 0, 23);
  clear_window();
  text_attr = attr_cyan;
  if (n <= 0) {
    show_unreadable_notice();
  } else {
    for (long i = 0; i < n && htext[i] != end_of_help; ++i) {
      if (htext[i] == '\n') continue;
      put_char(static_cast<uint8_t>(htext[i]));
    }
  }
  // A plain document's Ctrl-C leaves the program from the help page too.
  if (read_key() == key_ctrl_c && doc_text_plain) menu_request = true;
  clear_window();
  heap_free(htext);
}
