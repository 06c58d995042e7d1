// Program shell: the entry and main loop over documents, the progress
// screen, and the title screen with its menu. The document itself (text
// buffer, segment files, disks and drives) is in document.h.
#pragma once

#include "document.h"

#include <cstdint>

// ---- Title screen and main menu ----
extern bool dicts_loaded;
constexpr int16_t menu_check_spelling = 0;
constexpr int16_t menu_quit = 1;
constexpr int16_t menu_escape = 27;
// Draws the title screen, loading the dictionaries at the first call.
void show_title_screen();
// The title screen, then the main menu: 0 CHECK SPELLING, 1 QUIT, 27 Esc or F2.
int16_t title_and_menu();
// A vertical menu in the current window: items ended by an empty text, hot
// keys a text whose i-th character selects item i. Returns the index, or 27.
int16_t main_menu(const char* const* items, const char* hot_keys);
void draw_menu_item(const char* text, int16_t index);

// ---- Entry ----

// The screen that stands while a segment is checked.
void show_progress_screen();

// The program's entry: start-up, then the main loop. A plain document opened
// before (open_plain_document) is checked once after the title screen,
// without the menu, and the program ends: status 0, or
// exit_status_not_saved when a file could not be written back. Never returns.
[[noreturn]] void program_entry();
