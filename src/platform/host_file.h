// Host files: the save rules every document follows on the host, whether it
// is a run of segment files on a data disk or a plain file named on the
// command line. One set of rules:
// - A file is opened only when it is a regular file: never through a
//   symbolic link, never a FIFO, device, socket or directory, and never with
//   a wait (a FIFO without a writer does not hang the open). Nothing is
//   truncated before it is known to be a regular file.
// - A new file (the temporary copy of a save) is created exclusively: an
//   existing entry of that name, a link included, is never followed, opened
//   or truncated. Something in the way is removed only when it is a regular
//   file of this user with no other name (a leftover of ours).
// - A file that is a symbolic link is replaced in the directory of the file
//   it names, so the link stays a link to the corrected text.
// - A replacement keeps the original's permission bits, its access ACL, and
//   its owner and group where the process may set them.
// - A file is recognised again by its identity (device, inode, size and
//   modification time): a file changed on disk between a load and its save
//   is seen as changed.
// - After a rename the directory is flushed, so the new name is durable.
// - A temporary file of a run has a name no other run can hold (made
//   exclusively with a random part) and is locked by its run for as long as
//   it exists; the system drops the lock when the run ends however it ends.
//   A leftover is therefore provably a dead run's when it can be locked, and
//   only then (and only when it is a regular file of this user with no
//   other name) is it removed.
//
// Every call returns 0 (or a descriptor) on success and -1 on failure with
// errno set; host_fault_of turns that errno into the reason a user is shown.
// Nothing here asks the user anything or keeps state between calls. Each
// call is a counted file call of the platform (fault injection, trace),
// except when a DOS call makes it on its way.
#pragma once

#include <climits>
#include <csignal>
#include <cstdint>
#include <string>
#include <sys/stat.h>

struct host_file_identity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = -1;
  int64_t mtime_sec = 0;
  int64_t mtime_nsec = 0;
  uint32_t mode = 0;  // permission bits, 07777
  uint32_t owner = 0;
  uint32_t group = 0;
};

// The identity of the file at path (a link is followed: the file it names)
// or of an open descriptor. 0, or -1 with errno.
int host_identity_of_path(const char* path, host_file_identity* identity);
int host_identity_of_fd(int fd, host_file_identity* identity);
// True when both name the same file with the same size and modification
// time, that is when nothing has changed it in between.
bool host_same_file(const host_file_identity& a, const host_file_identity& b);

// Opens path (flags as for open(2): an access mode, O_TRUNC optional) when it
// is a regular file and not a link. O_NOFOLLOW and O_NONBLOCK keep the open
// from following a link or waiting on a FIFO; O_NONBLOCK is cleared again
// once the file is known to be regular, and O_TRUNC is done only then.
// O_CREAT is not allowed here (see host_create_exclusive). The descriptor is
// close-on-exec. -1 with errno: ENOENT absent, ELOOP a link, EISDIR a
// directory, ENXIO a FIFO, device or socket, or what open(2) said.
int host_open_regular(const char* path, int flags);

// Creates path as a new, empty regular file open for reading and writing,
// with the given permission bits (less the umask). Fails with EEXIST when
// anything, a dangling link included, already has the name.
int host_create_exclusive(const char* path, unsigned mode);

// Removes path when it is a leftover of ours: a regular file, not a link,
// owned by the process's user, with no other hard link. 0 when removed or
// already absent; -1 with EEXIST when something else has the name (then it
// is left alone), or with what unlink(2) said.
int host_remove_leftover(const char* path);

// The path of the file that path names: path itself when it is not a
// symbolic link, otherwise the canonical path of the link's final target.
// -1 with errno when a link leads nowhere (ENOENT) or loops (ELOOP).
int host_link_target(const char* path, std::string* target);

// The directory part of path ("." when it has none), and the last part.
std::string host_directory_of(const std::string& path);
std::string host_base_name(const std::string& path);
// name cut to at most max_bytes bytes, never inside a UTF-8 sequence.
std::string host_cut_name(const std::string& name, size_t max_bytes);

// Creates a new file in directory, named prefix followed by six random
// letters and digits (another name is tried while one is taken), exclusively
// as host_create_exclusive does, and locks it for as long as the descriptor
// stays open. The descriptor, with *path set; -1 with errno.
int host_create_unique(const std::string& directory, const std::string& prefix, unsigned mode, std::string* path);
// Removes path when it is a dead run's leftover: a regular file, not a link,
// of this user, with no other name, that no running process holds locked.
// 0 when removed or absent; -1 with EBUSY when a live run holds it, EEXIST
// when it is not ours to remove, or what the system said.
int host_remove_dead_leftover(const char* path);
// Every dead run's leftover in directory whose name is prefix followed by
// nothing or by six letters and digits (the names host_create_unique makes).
void host_remove_dead_leftovers(const std::string& directory, const std::string& prefix);

// Takes an exclusive lock on the open file without waiting, held until the
// descriptor is closed or the process ends. 0, or -1 with EWOULDBLOCK when
// another process holds one.
int host_lock(int fd);

// Reserves length bytes of disk for the open file, so that a write of that
// much will not find the disk full. 0; -1 with EOPNOTSUPP where the file
// system cannot reserve, ENOSPC, EFBIG or what the system said otherwise.
int host_reserve(int fd, size_t length);

// Cuts the open file to length bytes and puts its offset there.
int host_truncate(int fd, uint64_t length);
// Reads exactly length bytes at offset (EINTR retried; ENODATA when the file
// ends first).
int host_read_at(int fd, void* bytes, size_t length, uint64_t offset);

// A file to remove at an ending that cannot wait (a signal): its path and
// the identity of the file it named when it was recorded, written only
// outside signal handlers. run_prepared_discard removes it with lstat and
// unlink only (async-signal-safe), and only while the path still names that
// file; either way the record is cleared. record_discard is false, and the
// record cleared, for a path too long to keep.
struct prepared_discard {
  char path[PATH_MAX];
  dev_t device = 0;
  ino_t inode = 0;
  volatile sig_atomic_t set = 0;
};
bool record_discard(prepared_discard& d, const std::string& path, const struct stat& st);
void run_prepared_discard(prepared_discard& d);

// The plain document's prepared discard (a prepared_discard of its own):
// host_prepare_discard records path when it names a regular file now,
// host_discard_prepared runs it, host_forget_discard drops it. Not counted
// file calls.
void host_prepare_discard(const std::string& path);
void host_forget_discard();
void host_discard_prepared();  // async-signal-safe

// The plain calls, counted: all of length written or read (EINTR retried),
// a flush of the file's data, a close, a rename, a removal, a second name.
int host_write_all(int fd, const void* bytes, size_t length);
int host_read_all(int fd, void* bytes, size_t length);  // ENODATA when the file ends first
int host_fsync(int fd);
int host_close(int fd);
int host_rename(const char* from, const char* to);
int host_unlink(const char* path);
int host_link(const char* existing, const char* new_name);

// Gives the descriptor's file the original's permission bits and access ACL,
// and its owner and group where the process may (a refusal to change the
// owner is not a failure: a user cannot give a file away). -1 when the
// permission bits could not be set.
int host_keep_attributes(int fd, const char* original_path, const host_file_identity& original);

// Flushes the directory so that renames and creations in it are durable.
int host_sync_directory(const char* directory);

// Why a host call failed, for the user.
enum host_fault : int {
  host_fault_none = 0,
  host_fault_read_only,      // the disk or file is write-protected
  host_fault_no_space,       // the disk (or the user's quota) is full
  host_fault_no_permission,  // the user may not write there
  host_fault_in_the_way,     // a link, directory or other non-file has the name
  host_fault_missing,        // the file or its directory is not there
  host_fault_name_too_long,  // a name longer than the file system takes
  host_fault_failed,         // anything else: an I/O error, say
};
host_fault host_fault_of(int error_number);
// A short text for the fault, to follow "Could not save NAME: ".
const char* host_fault_text(host_fault fault);
