// Program shell: the entry and main loop, the document's segment files and
// the working text buffer, the two disks with their drives and prompts, and
// the title screen with its menu.
//
// Between operations the program drive (start_drive) is current; only the
// segment and data-disk operations make data_drive current, and they make
// start_drive current again before they return.
#pragma once

#include <cstdint>

// ---- Working text buffer (one document) ----
constexpr int read_size_default = 8192;
constexpr int text_room = 512;
constexpr int text_buf_size = read_size_default + text_room;  // 8,704 bytes
extern char* text_buf;    // heap, for one document; null between documents
extern char* text_start;  // first byte of the segment (text_buf)
extern char* text_end;    // last character; text_start - 1 when empty; zeros after it

// ---- Document and segment state ----
extern char doc_name[31];
extern int16_t seg_file_count;
extern int16_t segment_number;  // running number within the document, from 0
extern uint16_t last_load;      // index of the current file's last load
extern bool seg_changed;        // a correction changed the current segment file

// True when the document has more than one segment: the current file takes
// more than one load, or there is more than one segment file.
bool document_has_segments();

// ---- Drives ----
extern int16_t start_drive;
extern int16_t data_drive;

// Makes start_drive current and asks for the program disk until
// "maindict.huf" (main) or "fastdict.huf" opens there. Returns 1 when it had
// to ask (the caller redraws its screen), 0 otherwise.
int check_program_disk(bool main);

// Ends the program: start drive current, screen rows 0 to 23 cleared, the
// cursor shown again, DOS terminate.
[[noreturn]] void exit_program();

// The program's entry: start-up, then the main loop. Never returns.
[[noreturn]] void program_entry();
