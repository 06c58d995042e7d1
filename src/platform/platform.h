// Platform layer: the emulated PC the checker runs on. DOS drive and file
// services, interrupt vectors, video memory and cursor, equipment list,
// keyboard and speaker ports, all on POSIX, behind one machine table (a real
// terminal, or a headless machine for tests).
//
// Contract shared by every service:
// - Failures are return values: a failed DOS call returns -1 (find-first
//   returns a DOS error code), never a question to the user.
// - File names are bare names resolved in the directory mapped to the current
//   drive, case-insensitively as DOS does ("MAINDICT.HUF" finds maindict.huf);
//   a created file takes the name as given. Names holding a path separator,
//   a drive colon, or naming "." or ".." are refused, so that no name read
//   from a data file can reach outside its drive's directory.
// - A drive whose directory is not mapped, missing or unreadable has no disk:
//   every call on it fails, so the program's own disk prompts appear.
// - Only regular files are files: a FIFO, device, socket or directory of the
//   name is refused at once (no open waits). A symbolic link is followed
//   only by an open of an existing file, and only to a regular file; nothing
//   is ever created or truncated through a link (the rules of host_file.h).
// - Bytes are raw: no line-end translation. Reads go through a read-ahead
//   buffer per handle that is invisible to the caller (the same bytes,
//   positions and errors as single reads); a write through any handle drops
//   every handle's read-ahead.
// - A failed call leaves a DOS error code for dos_extended_error.
#pragma once

#include "host_file.h"

#include <cstddef>
#include <cstdint>

// ---- DOS drive services (int 21h) ----

constexpr int dos_drive_count = 26;  // drives A: to Z:

// Get current disk (19h): the current drive's number, 0 for A:.
int dos_current_disk();
// Select disk (0Eh): makes the drive current when it is below the drive count
// (mapped or not: a drive without a disk is still selectable, as on a PC).
// Returns the number of logical drives, as DOS does.
int dos_select_disk(int drive);

// ---- DOS file services (int 21h) ----

enum dos_access : int { dos_access_read = 0, dos_access_write = 1, dos_access_read_write = 2 };
enum dos_origin : int { dos_origin_start = 0, dos_origin_current = 1, dos_origin_end = 2 };

// Open (3Dh) an existing file. Returns a handle (0 and up) or -1.
int dos_open(const char* name, int access);
// Create (3Ch) a file with normal attributes, truncating an existing one
// (found case-insensitively) when it is a regular file and not a link. Open
// for reading and writing. Handle or -1.
int dos_create(const char* name);
// Create new file (5Bh): as create, but fails (file exists) when anything
// already has the name; nothing there is followed, opened or truncated.
int dos_create_new(const char* name);
// Create a temporary file, exclusively and private to the user (mode 0600
// until a replace gives it the replaced file's mode). A leftover in the way,
// a regular file of this user with no other name, is removed first; anything
// else there fails the call (file exists) and is left untouched. An
// extension of ours for safe saving. Handle or -1.
int dos_create_temporary(const char* name);
// Close (3Eh). 0, or -1 for a handle that is not open or a failed close.
int dos_close(int handle);
// Read (3Fh) up to count bytes. Bytes read (fewer only at the end of the
// file, 0 there) or -1. A read that fails after some bytes fails as a whole
// and leaves the position where it was: it never looks like a short file.
long dos_read(int handle, void* buffer, size_t count);
// The open file's bytes mapped read-only, *size set to their count: an
// extension of ours, so that a large file is read only where it is used.
// Null when the file is empty or cannot be mapped (a file call, as a read
// is). The map outlives the handle; dos_unmap releases it.
const void* dos_map(int handle, size_t* size);
void dos_unmap(const void* bytes, size_t size);
// Write (40h) count bytes. Bytes written; fewer when the disk filled up
// after some; -1 when none could be written or the write failed.
long dos_write(int handle, const void* buffer, size_t count);
// Seek (42h). The new position from the file's start, or -1.
long dos_seek(int handle, long offset, int origin);
// Truncate (DOS: a write of 0 bytes): the file ends at the handle's
// position; bytes after it are gone. 0 or -1.
int dos_truncate(int handle);
// Commit file (68h): flush the file's data to the disk. 0 or -1.
int dos_commit(int handle);
// Delete (41h). 0 or -1.
int dos_delete(const char* name);
// Rename (56h). Fails (-1) when the new name already exists, as on DOS.
int dos_rename(const char* old_name, const char* new_name);
// Replace: renames old_name over new_name in one atomic step, so that
// new_name has either its old or its new content at every moment, then
// syncs the directory so the change is durable. The new file keeps the old
// one's permission bits, access ACL and (where the process may) owner and
// group; a new_name that is a symbolic link is replaced where the file it
// names is, so the link stays a link to the new text (across file systems
// through a copy beside that file). 0 once the rename is done, -1 when it
// is not. An extension of ours for safe saving.
int dos_replace(const char* old_name, const char* new_name);
// Set disk transfer area (1Ah): where find-first puts what it finds.
void dos_set_dta(uint8_t* area);
// Find first file (4Eh) with the given attributes (0 for normal files) and no
// wildcards. Fills the disk transfer area (attribute at 21, size at 26 as
// 32-bit little-endian, name at 30) and returns 0; or returns the DOS error
// code: 18 (no more files) when no such file exists, 3 (path not found) when
// the drive has no disk.
int dos_find_first(const char* name, int attributes);
// File identity, an extension of ours for noticing a file changed by
// another program: device, inode, size and modification time of the file a
// name (through a link, the file it names) or an open handle stands for.
// 0 or -1. Counted file calls.
using dos_file_identity = host_file_identity;
int dos_identify(const char* name, dos_file_identity* identity);
int dos_identify_handle(int handle, dos_file_identity* identity);
// True when both are the same file, unchanged in size and time.
inline bool dos_same_file(const dos_file_identity& a, const dos_file_identity& b) { return host_same_file(a, b); }

// Get extended error (59h): the DOS error code of the last failed call.
int dos_extended_error();
constexpr int dos_error_invalid_function = 0x01;
constexpr int dos_error_file_not_found = 0x02;
constexpr int dos_error_path_not_found = 0x03;
constexpr int dos_error_too_many_open_files = 0x04;
constexpr int dos_error_access_denied = 0x05;     // no permission
constexpr int dos_error_invalid_handle = 0x06;
constexpr int dos_error_invalid_access = 0x0C;
constexpr int dos_error_write_protect = 0x13;     // a read-only disk or file
constexpr int dos_error_drive_not_ready = 0x15;   // no disk in the drive
constexpr int dos_error_write_fault = 0x1D;
constexpr int dos_error_read_fault = 0x1E;
constexpr int dos_error_general_failure = 0x1F;
constexpr int dos_error_lock_violation = 0x21;    // the drive is locked by another program
constexpr int dos_error_disk_full = 0x27;
constexpr int dos_error_file_exists = 0x50;       // something (not ours to touch) has the name
// A short reason for a DOS error code, to follow "Could not save NAME: ".
const char* dos_error_text(int code);

// Lock (5Ch), for the whole file: an advisory lock on the open file, held
// until the handle is closed or the process ends in any way (the system
// releases it even after a kill). 0 (also when this handle holds it
// already), or -1 with the lock violation error when another program holds
// a lock on the file. Not a counted file call.
int dos_lock_file(int handle);
// Lock that waits: takes an advisory lock on the whole open file (exclusive,
// or shared with other shared holders), waiting for as long as another
// program holds a conflicting one. Released when the handle is closed or the
// process ends in any way. 0, or -1 when the system cannot lock the file (no
// locks on that file system). Not a counted file call. For the short
// read-modify-write of a file that several programs append to.
int dos_lock_file_wait(int handle, bool shared);
// Prepared discard, for an ending that cannot wait (a signal): remembers
// the host path and identity of name on the current drive (a regular file)
// so that dos_discard_prepared can remove it later with lstat and unlink
// only, and only while it is still that file. dos_forget_discard drops it.
// None of them is a counted file call.
int dos_prepare_discard(const char* name);
void dos_forget_discard();
void dos_discard_prepared();  // async-signal-safe

// Set interrupt vector (25h). Recorded; 23h and 24h are the ones in use.
using dos_vector_handler = void (*)();
void dos_set_vector(uint8_t number, dos_vector_handler handler);
dos_vector_handler dos_get_vector(uint8_t number);
// Terminate (4Ch): ends the program through the machine (the terminal machine
// restores the terminal first; the headless machine stops its run).
[[noreturn]] void dos_terminate(int status);

// ---- Video BIOS (int 10h) and equipment list (int 11h) ----

constexpr int video_cols = 80;
constexpr int video_rows = 25;

struct video_cell {
  uint8_t ch;
  uint8_t attr;
};

// Set video mode: mode 3 (80 by 25 colour text) and 7 (monochrome) clear the
// screen to blanks in attribute 0x07 and home the cursor.
void bios_set_video_mode(uint8_t mode);
// Set cursor type: high byte start scan line, low byte end scan line.
void bios_set_cursor_type(uint16_t shape);
// Set cursor position on page 0. Positions off the screen are kept; output
// there is dropped.
void bios_set_cursor_position(int row, int col);
// Write character and attribute at the cursor, count times, running on along
// the row and onto the following rows as the PC does; the cursor stays.
// Cells beyond the screen's last are dropped.
void bios_write_char_attr(uint8_t ch, uint8_t attr, int count);
// A cell may hold a Unicode character from outside code page 437 instead of
// a code (a plain document's text): its ch is then the placeholder 0xFE, a
// PC's own view of it, and the terminal draws the character itself. A
// character two columns wide takes two cells, the second holding
// unicode_continuation. Any write of a code clears the cell's character.
constexpr char32_t unicode_continuation = 0x110000;
// Writes the character with the attribute at the cursor; the cursor stays.
void bios_write_unicode(char32_t code_point, uint8_t attr);
// Equipment list: bits 4 and 5 both set mean an 80 by 25 monochrome display.
uint16_t bios_equipment_list();

// Read-only view of video memory for renderers and tests.
const video_cell* video_memory();  // video_rows * video_cols cells, row by row
// Each cell's Unicode character (bios_write_unicode), 0 for a cell that
// holds a code page 437 code; row by row like video_memory.
const char32_t* video_unicode_memory();
int video_cursor_row();
int video_cursor_col();
uint16_t video_cursor_shape();
uint8_t video_mode();

// ---- Keyboard BIOS (int 16h) ----

// Read keystroke: waits for a key; returns the scan code in the high byte and
// the character in the low byte (0 for keys without a character).
uint16_t bios_read_keystroke();

// ---- Speaker ports ----

// Ports 0x42 (timer channel 2 data), 0x43 (timer control) and 0x61 (system
// control: bit 0 timer 2 gate, bit 1 speaker data). Turning both bits of 0x61
// on rings the machine's bell once.
void port_out(uint16_t port, uint8_t value);
uint8_t port_in(uint16_t port);
// What the timer model holds, for tests: the last control byte and the
// channel 2 divisor assembled from its low and high bytes.
uint8_t timer_control();
uint16_t timer_divisor();
// How often the speaker has been switched on since the machine started.
int speaker_rings();

// ---- The machine behind the services ----

struct platform_machine {
  // Blocks until a keystroke is there and returns it (scan << 8 | char).
  uint16_t (*read_keystroke)();
  // Video memory or the cursor changed; a renderer may redraw when it likes.
  void (*video_changed)();
  // The speaker was switched on.
  void (*ring)();
  // Ends the program (dos_terminate). Should not return; if it does, the
  // process exits with the status.
  void (*terminate)(int status);
  // The program is busy with its files (a read-ahead is being filled): the
  // machine may look at its input meanwhile, so that the power switch is
  // answered during long loads. Null for none.
  void (*busy)() = nullptr;
};

// Puts a machine behind the services and resets the PC's state: video memory
// blank, cursor home, ports cleared, vectors cleared, no drive mapped, A:
// current, every handle closed.
void platform_start(const platform_machine* machine);

// The power switch: the machine calls platform_power_off just before it
// ends the process on the user's say-so, and on every other ending it sees
// (a terminating signal, the terminal going away, a fatal error). The hook
// the program set (null for none) runs once, so that work in progress can
// be discarded cleanly (the shell removes its half-written temporary file).
// The hook may run inside a signal handler: it must be async-signal-safe.
void platform_set_power_off_hook(void (*hook)());
void platform_power_off();

// Machine settings: map a drive to a host directory (null unmaps it).
void platform_map_drive(int drive, const char* directory);
const char* platform_drive_directory(int drive);  // null when unmapped
// A monochrome machine reports it in the equipment list.
void platform_set_monochrome(bool mono);

// Fault injection for tests: the nth DOS file call from now (1 is the next;
// opens, creates, closes, reads, writes, seeks, truncates, commits, deletes,
// renames, replaces and find-firsts all count, and so do the host file calls
// of host_file.h that no DOS call makes) fails as if the disk had gone. 0 turns
// it off. platform_file_calls counts the file calls made since start.
void platform_fail_file_call(long nth);
long platform_file_calls();
// The nth file call from now fails with the given DOS error code; a read or
// write chosen so, with after_bytes above 0, first really reads or writes
// up to that many bytes (a disk that fails in the middle of a transfer).
void platform_inject_file_fault(long nth, int dos_error, long after_bytes = 0);
// The process kills itself (SIGKILL) at the nth file call from now, before
// the call does anything: a crash at exactly that point. 0 turns it off.
void platform_kill_at_file_call(long nth);
// The process stops itself (SIGSTOP) at the nth file call from now, before
// the call does anything, until it is continued (SIGCONT): a test holds a
// real process at exactly that point while another one runs. 0 turns it off.
void platform_stop_at_file_call(long nth);
// Once on, the next dos_lock_file_wait that finds the file locked by
// another program stops the process (SIGSTOP) before it waits, and the hook
// is off again: a test sees the moment a lock is waited for. Off by default.
void platform_stop_at_busy_lock(bool on);
// The hold, for racing processes in tests: the first host file call (those
// of host_file.h, the plain document's) named call from now ("rename",
// "create", "open" ...: the names of the trace) writes the process's id (a
// pid_t) to notify_fd and then waits, before it does anything, until one
// byte can be read from release_fd. Null turns it off.
void platform_hold_at_file_call(const char* call, int notify_fd, int release_fd);
// The first host file call named call from now fails with the errno that
// stands for the DOS error (write protect EROFS, disk full ENOSPC, access
// denied EACCES, file exists EEXIST, a missing file or disk ENOENT, other
// faults EIO). Null turns it off.
void platform_inject_named_file_fault(const char* call, int dos_error);
// The trace of file calls: one line per counted call made while tracing is
// on, "call name" ("replace old new"; a replace adds "sync-directory" once
// its rename is done). Turning tracing on or off clears the trace.
void platform_trace_file_calls(bool on);
const char* platform_file_call_trace();
// Fault injection for tests, a slow drive: every read of a file opened (from
// now on) by this name, as DOS resolves names, waits ms first. Null or 0
// turns it off.
void platform_slow_file_reads(const char* name, long ms);
