// The document: the working text buffer, the document's segment files with
// their loads and saving, and the two disks with their drives and prompts.
// The correction screens and the shell both work on the document through
// this header.
//
// Between operations the program drive (start_drive) is current; only the
// segment and data-disk operations make data_drive current, and they make
// start_drive current again before they return.
//
// A document is a run of up to 30 segment files (doc_name + ".wri", ".ab" ...
// ".bd"). Each file is read in loads of at most 8,192 bytes, each load cut
// back so that no word and no formatting code is split, and further loads
// follow until the file's end or its 0x1A, so no byte is ever left unread.
// A changed file is rebuilt in "tempxxx.~~~" (created exclusively: anything
// in the way but a leftover of ours is left alone), flushed to the disk and
// then renamed over the segment file in one atomic step, keeping every byte
// after the file's 0x1A as it was; an unchanged file is never rewritten, and
// a failed save leaves the segment file as it was. A segment file is held
// open from its first load to its save, so that its loads are one file; one
// that changed on disk meanwhile is not replaced (its corrected text goes
// beside it). A failed step of a save is shown at once with its reason: a
// missing disk gets the disk prompt, anything else ENTER to try again or F2
// and Esc to give the save up. While a document is checked its data disk is
// locked against a second checker.
#pragma once

#include "formats.h"

#include <cstddef>
#include <cstdint>

// ---- Working text buffer (one document) ----
constexpr int read_size_default = 8192;
constexpr int text_room = 512;
constexpr int text_buf_size = read_size_default + text_room;  // 8,704 bytes
extern char* text_buf;    // heap, for one document; null between documents
extern char* text_start;  // first byte of the segment (text_buf)
extern char* text_end;    // last character; text_start - 1 when empty; zeros after it
extern int16_t read_size;  // bytes of one load: 8,192

// ---- Document and segment state ----
constexpr int doc_name_size = 31;       // avdisk's name field, zero byte included
constexpr int max_doc_name_len = 26;    // leaves room for ".wri" in a 31-byte name
constexpr int max_segment_files = 30;
constexpr uint8_t end_of_file_byte = 0x1A;
extern char doc_name[doc_name_size];
extern int16_t seg_file_count;
extern int16_t segment_number;  // running number within the document, from 0
extern uint16_t last_load;      // index of the current file's last load
extern bool seg_changed;        // a correction changed the current segment file
// Set when the user leaves a document with F2 or Esc; cleared by the shell
// when a document starts.
extern bool menu_request;

// Per segment file. read_pos is 32 bits wide so that segment files of
// 64 KiB and more are read without wrapping.
extern int16_t seg_file_index;
extern uint16_t load_index;
extern uint32_t read_pos;
extern bool end_marker_seen;
extern bool new_file_pending;
extern bool doc_done;
// Set when the current segment file's save was given up (a failure the user
// chose not to try again, or a temporary file changed by another program):
// the file is then never replaced.
extern bool save_failed;

// True when the document has more than one segment: the current file takes
// more than one load, or there is more than one segment file.
bool document_has_segments();

// The extensions of segment files 0 to 29: ".wri", then a full stop and the
// letters k / 26 and k % 26 places after a: ".ab" ... ".az", ".ba" ... ".bd".
extern const char* const seg_extensions[max_segment_files];

// Segment file index's (0 to 29) name, doc_name + seg_extensions[index], in
// a shared 31-byte field, overwritten by the next call.
const char* segment_file_name(int index);
// The length of the unbroken run of segment files 0, 1, 2 ... that open on
// the data drive, at most 30. Leaves start_drive current.
int16_t count_segment_files();
// Reads the document's next segment into text_buf. Requires doc_name,
// seg_file_count and text_buf set and, for the document's first load,
// segment_number -1. Leaves start_drive current.
void load_segment();
// Appends the segment to the temporary file and, after the file's last
// load, replaces the segment file by it (changed) or deletes it. A failure
// is shown to the user and leaves the segment file as it was. Sets doc_done
// after the last segment file. Leaves start_drive current.
void save_segment();
// For every ending while a document is open (the power switch, a
// terminating signal, the terminal going away, a fatal error): removes the
// temporary file that holds the unsaved segment file's (or plain file's) new
// text, so the disk is left as it was before that file was started. Async-signal-safe:
// the file's path was prepared when it was made.
void discard_unsaved_file();
// Gives up the lock on the data disk that find_document took by holding
// avdisk open and locked (the document's last save gives it up too).
void release_data_disk();

// ---- Drives and the data-disk files ----
extern int16_t start_drive;
extern int16_t data_drive;
extern bool prompt_cancelled;
// Why parameters gave no data drive (0 when it named one, or was missing).
enum parameters_fault : int { parameters_ok = 0, parameters_short = 1, parameters_bad_drive = 2 };
extern int parameters_state;

int16_t current_drive();
// Makes the drive current. -1 when the number is not below the drive count
// DOS reports, 0 otherwise.
int select_drive(int16_t drive);
// Reads parameters on the current drive: 0 when it does not open (data_drive
// unchanged), 1 otherwise. A file too short, or naming no drive A to D by an
// upper-case letter and a zero byte, leaves data_drive unchanged and sets
// parameters_state, so that the document is refused with a notice.
int read_parameters();
// Reads avdisk and counts the segment files: 1 when doc_name and
// seg_file_count are set, 0x13C (F2) when the user gave up or the document
// cannot be used (a notice has then been shown). Leaves start_drive current.
int16_t find_document();
// Makes start_drive current and asks for the program disk until
// "maindict.huf" (main) or "fastdict.huf" opens there. Returns 1 when it had
// to ask (the caller redraws its screen), 0 otherwise.
int check_program_disk(bool main);
// The disk prompt: kind 0 the program disk, kind 1 the data disk, in drive.
// Sets prompt_cancelled when the closing key was F2 or Esc.
constexpr int prompt_program_disk = 0;
constexpr int prompt_data_disk = 1;
void disk_prompt(int kind, int16_t drive);
// The notice that the document is not on the data disk. Sets prompt_cancelled.
void not_found_notice();
// A file's size on the current drive: the size; -1 when no such file
// exists; the DOS error code (positive) when the search failed otherwise.
int32_t file_size(const char* name);
// Installed as the critical-error vector (24h). Our DOS already turns a
// critical error into a failed call, so the handler has nothing left to do.
void critical_error_handler();

// ---- Plain files as a document ----
//
// A document can also be 1 to 30 plain files named on the command line, each
// one segment file, in the order given. The same operations serve it:
// load_segment, save_segment, and doc_name, which holds the current file's
// name (cut to 30 bytes). Its files differ from segment files in these ways:
// every byte is text (a file holding a zero byte, or 0x1A anywhere but as
// its last byte, is refused); a load is cut after its last blank, so that
// no word, address or UTF-8 sequence is split (plain_load_cut_length); its
// words are those of src/text's rule, not next_word's; nothing is added on
// saving (no 0x1A); and a changed file's corrected text is streamed, from
// its first changed segment on, into a temporary file beside it (a name
// unique to the run, locked while it lives), which is flushed, given the old
// file's mode and owner and renamed over it, unless the file changed on disk
// meanwhile: then it is left alone and the corrected text goes beside it
// under a new name. A file without a correction is never rewritten. After
// F2 in a changed file the question comes at once. A failed save offers
// ENTER (try again), F3 (write the corrected text to a file the user names)
// and F2 or Esc (give it up). Each file is locked from its check until the
// document is closed, so that a second checker is refused.
constexpr int max_plain_files = max_segment_files;
// Set while the document is plain files: the text is shown as plain text.
extern bool doc_text_plain;
// Set when a plain file's corrections could not be written back into it.
extern bool plain_save_failed;

// Reads and checks the files of a plain document (before the screen opens):
// each must be a readable regular file (a link is followed), named once,
// holding no zero byte and 0x1A at most as its last byte, writable, in a
// directory that takes a new file and not being corrected by another checker
// (reason "NAME is being corrected by another checker"); together under
// 64 MiB. On success the
// document is set up (doc_text_plain, seg_file_count) and true returned;
// otherwise nothing is kept and reason (size bytes) names the file and why.
// Each file is read in the format forced names, or (null) the one its name
// says (formats.h); its checked ranges are found once, over the whole file.
bool open_plain_document(const char* const* paths, int count, char* reason, size_t size,
                         const format_choice* forced = nullptr, format_options options = {});

// ---- What a plain document's load checks ----
//
// After each load of a plain file, the parts of text_buf its format checks
// (markdown's prose, not its code blocks): offsets from text_start, end
// exclusive, in order; and the html entities among the rest. A correction
// moves them with the text (shift_checked_ranges), so they go on naming the
// same bytes. For the data disk's document every byte is checked.
extern format_ranges load_ranges;
// Whether the byte at p (in text_buf) is checked.
bool byte_checked(const char* p);
// The end of the checked stretch that holds p, never beyond limit: a word
// at p, as the correction screens take it, ends there at the latest.
const char* checked_end(const char* p, const char* limit);
// The text from pos on moved by distance bytes (a correction before pos
// changed a word's length).
void shift_checked_ranges(const char* pos, int distance);
// Where the current load of a plain file stands in the file: the offset of
// its first byte, its length as loaded and the file's size (the progress
// screen's percentage runs once over the whole file).
void plain_load_place(size_t* offset, size_t* length, size_t* size);
// Releases what open_plain_document holds; doc_text_plain is cleared.
void close_plain_document();
// Whether the word that starts at word (in the loaded segment) is one that
// the current plain file's project word lists accept (.orthova-words in its
// folder and the folders above it, read by open_plain_document; a list that
// cannot be read counts as empty).
bool is_project_word(const char* word, size_t length);

// Occurrences whose text a correction changed in the current file so far
// (the correction commands count them; an undo takes them back).
extern int32_t words_corrected;
// Whether the check found a misspelled word anywhere in the current plain
// file so far (set by the checker's loop; a file without one says so in the
// summary).
extern bool file_misspelled;
// The current plain file's index, from 0 (of seg_file_count).
int plain_file_index();
// The current plain file's name (its last path component) as its bytes
// stand, for screens that show it by their own rules (doc_name holds it in
// the PC's glyphs). Valid until the next call.
const char* plain_file_name();
// The line, from 1, of a position in the current segment of a plain file:
// line feeds, CR LF pairs and lone carriage returns each end a line.
int32_t plain_line_of(const char* pos);
// Where a load of the current plain file began: enough to load it again and
// to cut the file's corrected text back to what stood before it.
struct plain_part_mark {
  uint32_t start = 0;       // its first byte in the file as read
  uint16_t load = 0;        // load_index
  int16_t segment = 0;      // segment_number
  int32_t lines_before = 0; // lines ended before it
  uint64_t written = 0;     // the corrected text's bytes before it
  bool prefix_written = false;
};
// The mark of the load now in text_buf, taken before it is saved.
plain_part_mark plain_current_part();
// Loads the marked part of the current file again into text_buf, from the
// file as it was read (the file itself is unchanged until the save's rename),
// with its checked ranges; read_pos, load_index and the line count follow it,
// and the corrected text written since it began is cut off at the next write
// to the temporary file. seg_changed and words_corrected are the caller's.
void plain_return_to_part(const plain_part_mark& mark);
// The summary of a finished plain document, one line a file: its name, the
// words corrected (or "no misspellings" for a file the check found clean),
// and saved, unchanged, kept beside as NAME.corrected or not saved. Null until the document's last file is done (an ending by the
// power switch or a signal has none). Kept after close_plain_document.
const char* plain_summary();

// ---- Ending ----
constexpr int exit_status_ok = 0;
constexpr int exit_status_failed = 1;      // the start failed (dictionaries, memory)
constexpr int exit_status_refused = 2;     // a bad argument or a file refused
constexpr int exit_status_not_saved = 4;   // a plain file could not be written back (3 is the power switch)

// Ends the program: start drive current, screen rows 0 to 23 cleared, the
// cursor shown again, DOS terminate with the status.
[[noreturn]] void exit_program(int status = exit_status_ok);
