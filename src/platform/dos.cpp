// DOS drive and file services on POSIX: a drive table of host directories,
// DOS name resolution, and a small handle table over host descriptors.
#include "platform.h"
#include "machine_state.h"

#include "host_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int first_handle = 5;  // 0 to 4 are DOS's standard devices
constexpr int max_handles = 32;
constexpr int dos_no_more_files = 18;
constexpr int dos_path_not_found = 3;
// Read-ahead per handle: a byte-at-a-time reader costs one system call per
// this many bytes.
constexpr long read_ahead_size = 32 * 1024;
constexpr size_t trace_name_size = 64;

// One DOS handle over a host descriptor. Reads and writes go through pread
// and pwrite at pos, so that the read-ahead never moves the host offset.
struct open_file {
  int fd = -1;  // -1 marks a free handle
  long pos = 0;
  long ahead_pos = 0;  // file offset of ahead[0]
  long ahead_len = 0;  // valid bytes in ahead; 0 when empty
  char name[trace_name_size] = {};
};

std::string drive_dirs[dos_drive_count];
bool drive_mapped[dos_drive_count];
int current_drive = 0;
open_file files[max_handles];
uint8_t read_ahead[max_handles][read_ahead_size];
uint8_t* transfer_area = nullptr;
int last_error = 0;

// The fault injector and the trace of file calls.
long file_call_count = 0;
long fail_at = 0;
std::string slow_name;  // reads of files opened by this name wait slow_ms first
long slow_ms = 0;
int fail_error = 0;
long fail_after_bytes = 0;
long kill_at = 0;
long stop_at = 0;
bool stop_at_busy_lock = false;
bool tracing = false;
std::string trace;
// A read or write that the injector lets do this many bytes before it fails
// (-1: none pending).
long partial_budget = -1;
// The hold: the first host file call of this name writes the process's id
// to hold_notify_fd, then waits for a byte on hold_release_fd.
std::string hold_call;
int hold_notify_fd = -1;
int hold_release_fd = -1;
// The first host file call of this name fails with named_fail_error.
std::string named_fail_call;
int named_fail_error = 0;
// Above 0 while a DOS call runs: the host calls it makes on its way are part
// of it, not file calls of their own.
int dos_call_depth = 0;

// The file to remove if the program ends before it is saved (the data
// disk's temporary file).
prepared_discard data_discard;

int fail(int dos_error) {
  last_error = dos_error;
  return -1;
}

// The DOS error for a failed host call.
int error_from_errno(int error_number, int otherwise) {
  switch (host_fault_of(error_number)) {
    case host_fault_none: return otherwise;
    case host_fault_read_only: return dos_error_write_protect;
    case host_fault_no_space: return dos_error_disk_full;
    case host_fault_no_permission: return dos_error_access_denied;
    case host_fault_in_the_way: return dos_error_file_exists;
    case host_fault_missing: return dos_error_file_not_found;
    case host_fault_name_too_long:
    case host_fault_failed: return otherwise;
  }
  return otherwise;
}

int fail_errno(int otherwise = dos_error_general_failure) { return fail(error_from_errno(errno, otherwise)); }

// The host's errno for a DOS error the injector was given, for host calls.
int errno_of_dos_error(int dos_error) {
  switch (dos_error) {
    case dos_error_write_protect: return EROFS;
    case dos_error_disk_full: return ENOSPC;
    case dos_error_access_denied: return EACCES;
    case dos_error_file_exists: return EEXIST;
    case dos_error_file_not_found:
    case dos_error_path_not_found:
    case dos_error_drive_not_ready: return ENOENT;
    case dos_error_lock_violation: return EAGAIN;
    default: return EIO;
  }
}

// Host calls made inside a DOS call are not counted again.
struct inside_dos_call {
  inside_dos_call() { ++dos_call_depth; }
  ~inside_dos_call() { --dos_call_depth; }
  inside_dos_call(const inside_dos_call&) = delete;
  inside_dos_call& operator=(const inside_dos_call&) = delete;
};

[[gnu::noinline]] void add_to_trace(const char* call, const char* name, const char* other) {
  trace += call;
  if (name != nullptr) {
    trace += ' ';
    trace += name;
  }
  if (other != nullptr) {
    trace += ' ';
    trace += other;
  }
  trace += '\n';
}

inline void trace_call(const char* call, const char* name, const char* other = nullptr) {
  if (tracing) add_to_trace(call, name, other);
}

// The injector's decision for the call just counted (see injected_failure).
bool injected_at_this_call(bool partial_ok) {
  if (kill_at > 0 && file_call_count == kill_at) {
    kill_at = 0;
    raise(SIGKILL);
  }
  if (stop_at > 0 && file_call_count == stop_at) {
    stop_at = 0;
    raise(SIGSTOP);
  }
  if (fail_at > 0 && file_call_count == fail_at) {
    fail_at = 0;
    if (fail_after_bytes > 0 && partial_ok) {
      partial_budget = fail_after_bytes;
      return false;
    }
    last_error = fail_error;
    return true;
  }
  return false;
}

// Counts a file call and tells whether the fault injector wants it to fail.
// A call chosen for a kill ends the process here, before it does anything.
// A read or write (partial_ok) chosen to fail after some bytes goes ahead
// with a budget of bytes instead.
inline bool injected_failure(bool partial_ok = false) {
  ++file_call_count;
  if (kill_at == 0 && fail_at == 0 && stop_at == 0) return false;
  return injected_at_this_call(partial_ok);
}

// For reads and writes: the bytes the injector still lets through (count
// when none is pending), and whether the call must fail after them.
size_t allowed_bytes(size_t count, bool* fail_after) {
  *fail_after = partial_budget >= 0;
  if (!*fail_after) return count;
  size_t budget = static_cast<size_t>(partial_budget);
  partial_budget = -1;
  return budget < count ? budget : count;
}

bool bare_name_ok(const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  size_t n = 0;
  for (const char* p = name; *p; ++p, ++n) {
    if (*p == '/' || *p == '\\' || *p == ':') return false;
    if (n >= 255) return false;
  }
  return true;
}

// The current drive's directory, or null when it has no disk.
const std::string* current_directory() {
  if (!drive_mapped[current_drive]) return nullptr;
  const std::string& dir = drive_dirs[current_drive];
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  if (access(dir.c_str(), R_OK | X_OK) != 0) return nullptr;
  return &dir;
}

// Finds an existing directory entry matching name the way DOS matches names:
// an exact match first, otherwise the first case-insensitive match in sorted
// order (so the choice does not depend on the directory's order).
bool find_entry(const std::string& dir, const char* name, std::string* found) {
  struct stat st;
  std::string exact = dir + "/" + name;
  if (lstat(exact.c_str(), &st) == 0) {
    *found = name;
    return true;
  }
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  bool any = false;
  while (struct dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name) != 0) continue;
    if (!any || std::strcmp(e->d_name, found->c_str()) < 0) *found = e->d_name;
    any = true;
  }
  closedir(d);
  return any;
}

// Resolves name on the current drive. exists tells whether a file of that
// name is there; path is the host path to use either way. False (with the
// DOS error set) when the name is refused or the drive has no disk.
bool resolve(const char* name, std::string* path, bool* exists) {
  if (!bare_name_ok(name)) return fail(dos_error_path_not_found), false;
  const std::string* dir = current_directory();
  if (dir == nullptr) return fail(dos_error_drive_not_ready), false;
  std::string entry;
  *exists = find_entry(*dir, name, &entry);
  *path = *dir + "/" + (*exists ? entry : std::string(name));
  return true;
}

int new_handle(int fd, const char* name) {
  for (int i = 0; i < max_handles; ++i) {
    if (files[i].fd < 0) {
      files[i] = open_file{};
      files[i].fd = fd;
      std::strncpy(files[i].name, name, trace_name_size - 1);
      return first_handle + i;
    }
  }
  close(fd);
  return fail(dos_error_too_many_open_files);
}

open_file* file_of(int handle) {
  int i = handle - first_handle;
  if (i < 0 || i >= max_handles || files[i].fd < 0) return nullptr;
  return &files[i];
}

uint8_t* ahead_of(int handle) { return read_ahead[handle - first_handle]; }

// Bytes read ahead are dropped whenever any file is changed through us, so
// that no handle serves bytes older than a write of another handle.
void drop_read_ahead() {
  for (open_file& f : files) f.ahead_len = 0;
}

// Opens an existing file. A link is followed only to a regular file; a
// FIFO, device, socket or directory is refused without waiting on it.
// Nothing is created or truncated here.
int open_existing(const std::string& path, int flags) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    return -1;
  }
  std::string target;
  if (host_link_target(path.c_str(), &target) != 0) return -1;
  return host_open_regular(target.c_str(), flags);
}

// Copies the file at from into the new file at to (created exclusively),
// flushed and with the attributes of original. 0 or -1 (errno set; nothing
// is left at to).
int copy_to_new_file(const std::string& from, const std::string& to, const std::string& original,
                     const host_file_identity& id) {
  int in = host_open_regular(from.c_str(), O_RDONLY);
  if (in < 0) return -1;
  if (host_remove_leftover(to.c_str()) != 0) {
    close(in);
    return -1;
  }
  int out = host_create_exclusive(to.c_str(), 0600);
  if (out < 0) {
    close(in);
    return -1;
  }
  int rc = 0;
  uint8_t block[16384];
  for (;;) {
    ssize_t n = read(in, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      rc = n < 0 ? -1 : 0;
      break;
    }
    for (ssize_t done = 0; done < n && rc == 0;) {
      ssize_t w = write(out, block + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) rc = -1;
      else done += w;
    }
    if (rc != 0) break;
  }
  if (rc == 0) rc = host_keep_attributes(out, original.c_str(), id);
  if (rc == 0) rc = fsync(out);
  int saved = errno;
  close(in);
  if (close(out) != 0 && rc == 0) {
    rc = -1;
    saved = errno;
  }
  if (rc != 0) unlink(to.c_str());
  errno = saved;
  return rc;
}

}  // namespace

void dos_reset_state() {
  for (open_file& f : files) {
    if (f.fd >= 0) close(f.fd);
    f = open_file{};
  }
  for (int d = 0; d < dos_drive_count; ++d) {
    drive_dirs[d].clear();
    drive_mapped[d] = false;
  }
  current_drive = 0;
  transfer_area = nullptr;
  last_error = 0;
  file_call_count = 0;
  fail_at = 0;
  slow_name.clear();
  slow_ms = 0;
  fail_error = 0;
  fail_after_bytes = 0;
  partial_budget = -1;
  kill_at = 0;
  stop_at = 0;
  stop_at_busy_lock = false;
  tracing = false;
  trace.clear();
  data_discard.set = 0;
  hold_call.clear();
  named_fail_call.clear();
  named_fail_error = 0;
  hold_notify_fd = hold_release_fd = -1;
  dos_call_depth = 0;
}

void platform_map_drive(int drive, const char* directory) {
  if (drive < 0 || drive >= dos_drive_count) return;
  drive_mapped[drive] = directory != nullptr;
  drive_dirs[drive] = directory ? directory : "";
}

const char* platform_drive_directory(int drive) {
  if (drive < 0 || drive >= dos_drive_count || !drive_mapped[drive]) return nullptr;
  return drive_dirs[drive].c_str();
}

void platform_fail_file_call(long nth) { platform_inject_file_fault(nth, dos_error_drive_not_ready, 0); }

void platform_inject_file_fault(long nth, int dos_error, long after_bytes) {
  fail_at = nth > 0 ? file_call_count + nth : 0;
  fail_error = dos_error;
  fail_after_bytes = after_bytes > 0 ? after_bytes : 0;
  partial_budget = -1;
}

void platform_kill_at_file_call(long nth) { kill_at = nth > 0 ? file_call_count + nth : 0; }

void platform_stop_at_file_call(long nth) { stop_at = nth > 0 ? file_call_count + nth : 0; }

void platform_stop_at_busy_lock(bool on) { stop_at_busy_lock = on; }

void platform_hold_at_file_call(const char* call, int notify_fd, int release_fd) {
  hold_call = call != nullptr ? call : "";
  hold_notify_fd = notify_fd;
  hold_release_fd = release_fd;
}

void platform_inject_named_file_fault(const char* call, int dos_error) {
  named_fail_call = call != nullptr ? call : "";
  named_fail_error = dos_error;
}

int host_file_call(const char* call, const char* path) {
  if (dos_call_depth > 0) return 0;
  if (injected_failure()) {
    errno = errno_of_dos_error(last_error);
    return -1;
  }
  trace_call(call, path);
  if (!hold_call.empty() && hold_call == call) {
    hold_call.clear();
    pid_t self = getpid();
    while (write(hold_notify_fd, &self, sizeof self) < 0 && errno == EINTR) {
    }
    char byte;
    while (read(hold_release_fd, &byte, 1) < 0 && errno == EINTR) {
    }
  }
  if (!named_fail_call.empty() && named_fail_call == call) {
    named_fail_call.clear();
    errno = errno_of_dos_error(named_fail_error);
    return -1;
  }
  return 0;
}

long platform_file_calls() { return file_call_count; }

void platform_slow_file_reads(const char* name, long ms) {
  slow_name = name != nullptr && ms > 0 ? name : "";
  slow_ms = ms;
}

void platform_trace_file_calls(bool on) {
  tracing = on;
  trace.clear();
}

const char* platform_file_call_trace() { return trace.c_str(); }

int dos_current_disk() { return current_drive; }

int dos_select_disk(int drive) {
  if (drive >= 0 && drive < dos_drive_count) current_drive = drive;
  return dos_drive_count;
}

int dos_extended_error() { return last_error; }

const char* dos_error_text(int code) {
  switch (code) {
    case dos_error_write_protect: return host_fault_text(host_fault_read_only);
    case dos_error_disk_full: return host_fault_text(host_fault_no_space);
    case dos_error_access_denied: return host_fault_text(host_fault_no_permission);
    case dos_error_file_exists: return host_fault_text(host_fault_in_the_way);
    case dos_error_file_not_found:
    case dos_error_path_not_found:
    case dos_error_drive_not_ready: return host_fault_text(host_fault_missing);
    case dos_error_lock_violation: return "the disk is in use by another checker";
    default: return host_fault_text(host_fault_failed);
  }
}

int dos_open(const char* name, int access) {
  inside_dos_call inside;
  if (injected_failure()) return -1;
  trace_call("open", name);
  int flags;
  switch (access) {
    case dos_access_read: flags = O_RDONLY; break;
    case dos_access_write: flags = O_WRONLY; break;
    case dos_access_read_write: flags = O_RDWR; break;
    default: return fail(dos_error_invalid_access);
  }
  std::string path;
  bool exists = false;
  if (!resolve(name, &path, &exists)) return -1;
  if (!exists) return fail(dos_error_file_not_found);
  int fd = open_existing(path, flags);
  return fd < 0 ? fail_errno() : new_handle(fd, name);
}

int dos_create(const char* name) {
  inside_dos_call inside;
  if (injected_failure()) return -1;
  trace_call("create", name);
  std::string path;
  bool exists = false;
  if (!resolve(name, &path, &exists)) return -1;
  drop_read_ahead();
  // An existing file is truncated only when it is a regular file and not a
  // link; a new one is created without following anything.
  int fd = exists ? host_open_regular(path.c_str(), O_RDWR | O_TRUNC) : host_create_exclusive(path.c_str(), 0666);
  return fd < 0 ? fail_errno() : new_handle(fd, name);
}

int dos_create_new(const char* name) {
  inside_dos_call inside;
  if (injected_failure()) return -1;
  trace_call("create-new", name);
  std::string path;
  bool exists = false;
  if (!resolve(name, &path, &exists)) return -1;
  if (exists) return fail(dos_error_file_exists);
  int fd = host_create_exclusive(path.c_str(), 0666);
  return fd < 0 ? fail_errno() : new_handle(fd, name);
}

int dos_create_temporary(const char* name) {
  inside_dos_call inside;
  if (injected_failure()) return -1;
  trace_call("create-temporary", name);
  std::string path;
  bool exists = false;
  if (!resolve(name, &path, &exists)) return -1;
  if (exists && host_remove_leftover(path.c_str()) != 0) return fail_errno();
  // The leftover may have had another case: the new file takes the name as given.
  if (exists) path = drive_dirs[current_drive] + "/" + name;
  drop_read_ahead();
  int fd = host_create_exclusive(path.c_str(), 0600);
  return fd < 0 ? fail_errno() : new_handle(fd, name);
}

int dos_close(int handle) {
  bool injected = injected_failure();
  open_file* f = file_of(handle);
  if (f == nullptr) return injected ? -1 : fail(dos_error_invalid_handle);
  trace_call("close", f->name);
  int fd = f->fd;
  *f = open_file{};
  // The handle is gone either way, as after a failed DOS close.
  if (close(fd) != 0 && !injected) return fail_errno(dos_error_write_fault);
  return injected ? -1 : 0;
}

namespace {

// A read that the read-ahead does not hold whole: the window is filled (or a
// large read goes straight to the caller) as often as needed. A read that
// fails after some bytes fails as a whole, with the position where it was:
// it is never taken for the end of the file.
[[gnu::noinline]] long read_through(open_file* f, uint8_t* ahead, uint8_t* out, size_t count) {
  bool fail_after = false;
  size_t allowed = allowed_bytes(count, &fail_after);
  size_t done = 0;
  long pos = f->pos;
  while (done < allowed) {
    if (pos >= f->ahead_pos && pos < f->ahead_pos + f->ahead_len) {
      size_t n = static_cast<size_t>(f->ahead_pos + f->ahead_len - pos);
      if (n > allowed - done) n = allowed - done;
      std::memcpy(out + done, ahead + (pos - f->ahead_pos), n);
      done += n;
      pos += static_cast<long>(n);
      continue;
    }
    const platform_machine* machine = current_machine();
    if (machine != nullptr && machine->busy != nullptr) machine->busy();
    ssize_t n;
    if (allowed - done >= static_cast<size_t>(read_ahead_size)) {
      n = pread(f->fd, out + done, allowed - done, static_cast<off_t>(pos));
      if (n > 0) {
        done += static_cast<size_t>(n);
        pos += static_cast<long>(n);
      }
    } else {
      n = pread(f->fd, ahead, static_cast<size_t>(read_ahead_size), static_cast<off_t>(pos));
      f->ahead_pos = pos;
      f->ahead_len = n > 0 ? static_cast<long>(n) : 0;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail_errno(dos_error_read_fault);
    if (n == 0) break;
  }
  if (fail_after) return fail(fail_error);
  f->pos = pos;
  return static_cast<long>(done);
}

}  // namespace

long dos_read(int handle, void* buffer, size_t count) {
  if (injected_failure(true)) return -1;
  open_file* f = file_of(handle);
  if (f == nullptr) return fail(dos_error_invalid_handle);
  trace_call("read", f->name);
  if (!slow_name.empty() && strcasecmp(f->name, slow_name.c_str()) == 0) {
    timespec pause = {slow_ms / 1000, (slow_ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
  }
  auto* out = static_cast<uint8_t*>(buffer);
  uint8_t* ahead = ahead_of(handle);
  // The common case of a byte-at-a-time reader: all of it read ahead.
  long offset = f->pos - f->ahead_pos;
  if (partial_budget < 0 && offset >= 0 && static_cast<long>(count) <= f->ahead_len - offset) {
    if (count == 1) *out = ahead[offset];
    else std::memcpy(out, ahead + offset, count);
    f->pos += static_cast<long>(count);
    return static_cast<long>(count);
  }
  return read_through(f, ahead, out, count);
}

const void* dos_map(int handle, size_t* size) {
  if (injected_failure()) return nullptr;
  open_file* f = file_of(handle);
  if (f == nullptr) {
    fail(dos_error_invalid_handle);
    return nullptr;
  }
  trace_call("map", f->name);
  struct stat st;
  if (fstat(f->fd, &st) != 0 || st.st_size <= 0) {
    fail(dos_error_read_fault);
    return nullptr;
  }
  void* map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, f->fd, 0);
  if (map == MAP_FAILED) {
    fail_errno(dos_error_read_fault);
    return nullptr;
  }
  *size = static_cast<size_t>(st.st_size);
  return map;
}

void dos_unmap(const void* bytes, size_t size) {
  if (bytes != nullptr) munmap(const_cast<void*>(bytes), size);
}

long dos_write(int handle, const void* buffer, size_t count) {
  if (injected_failure(true)) return -1;
  open_file* f = file_of(handle);
  if (f == nullptr) return fail(dos_error_invalid_handle);
  trace_call("write", f->name);
  bool fail_after = false;
  size_t allowed = allowed_bytes(count, &fail_after);
  drop_read_ahead();
  size_t done = 0;
  const auto* in = static_cast<const uint8_t*>(buffer);
  int error = 0;
  while (done < allowed) {
    ssize_t n = pwrite(f->fd, in + done, allowed - done, static_cast<off_t>(f->pos));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? error_from_errno(errno, dos_error_write_fault) : dos_error_write_fault;
      break;
    }
    done += static_cast<size_t>(n);
    f->pos += static_cast<long>(n);
  }
  if (fail_after) error = fail_error;
  // As on DOS, a write that could not write everything (a full disk) says
  // how much it wrote; one that wrote nothing, or all but failed, fails.
  if (error != 0) {
    last_error = error;
    return done > 0 && done < count ? static_cast<long>(done) : -1;
  }
  return static_cast<long>(done);
}

long dos_seek(int handle, long offset, int origin) {
  if (injected_failure()) return -1;
  open_file* f = file_of(handle);
  if (f == nullptr) return fail(dos_error_invalid_handle);
  trace_call("seek", f->name);
  long base;
  switch (origin) {
    case dos_origin_start: base = 0; break;
    case dos_origin_current: base = f->pos; break;
    case dos_origin_end: {
      struct stat st;
      if (fstat(f->fd, &st) != 0) return fail_errno();
      base = static_cast<long>(st.st_size);
      break;
    }
    default: return fail(dos_error_invalid_function);
  }
  long pos = base + offset;
  if (pos < 0) return fail(dos_error_invalid_function);
  f->pos = pos;
  return pos;
}

int dos_truncate(int handle) {
  if (injected_failure()) return -1;
  open_file* f = file_of(handle);
  if (f == nullptr) return fail(dos_error_invalid_handle);
  trace_call("truncate", f->name);
  drop_read_ahead();
  return ftruncate(f->fd, static_cast<off_t>(f->pos)) == 0 ? 0 : fail_errno(dos_error_write_fault);
}

int dos_commit(int handle) {
  if (injected_failure()) return -1;
  open_file* f = file_of(handle);
  if (f == nullptr) return fail(dos_error_invalid_handle);
  trace_call("commit", f->name);
  return fsync(f->fd) == 0 ? 0 : fail_errno(dos_error_write_fault);
}

int dos_delete(const char* name) {
  if (injected_failure()) return -1;
  trace_call("delete", name);
  std::string path;
  bool exists = false;
  if (!resolve(name, &path, &exists)) return -1;
  if (!exists) return fail(dos_error_file_not_found);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return fail_errno();
  if (S_ISDIR(st.st_mode)) return fail(dos_error_access_denied);
  drop_read_ahead();
  return unlink(path.c_str()) == 0 ? 0 : fail_errno();
}

int dos_rename(const char* old_name, const char* new_name) {
  if (injected_failure()) return -1;
  trace_call("rename", old_name, new_name);
  std::string from, to;
  bool from_exists = false, to_exists = false;
  if (!resolve(old_name, &from, &from_exists)) return -1;
  if (!from_exists) return fail(dos_error_file_not_found);
  if (!resolve(new_name, &to, &to_exists)) return -1;
  if (to_exists && to != from) return fail(dos_error_access_denied);
  drop_read_ahead();
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : fail_errno();
}

int dos_replace(const char* old_name, const char* new_name) {
  inside_dos_call inside;
  if (injected_failure()) return -1;
  trace_call("replace", old_name, new_name);
  std::string from, to;
  bool from_exists = false, to_exists = false;
  if (!resolve(old_name, &from, &from_exists)) return -1;
  if (!from_exists) return fail(dos_error_file_not_found);
  if (!resolve(new_name, &to, &to_exists)) return -1;
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return fail_errno();
  if (!S_ISREG(st.st_mode)) return fail(dos_error_file_exists);
  // A link is replaced where its file is, so that it stays a link to the
  // new text; the new file takes the old one's mode, owner and ACL.
  std::string target = to;
  host_file_identity id;
  bool keep = false;
  if (to_exists) {
    if (stat(to.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return fail(dos_error_file_exists);
    if (host_link_target(to.c_str(), &target) != 0) return fail_errno();
    if (host_identity_of_path(target.c_str(), &id) != 0) return fail_errno();
    keep = true;
  }
  drop_read_ahead();
  if (keep) {
    int fd = host_open_regular(from.c_str(), O_RDWR);
    if (fd < 0) return fail_errno();
    int rc = host_keep_attributes(fd, target.c_str(), id);
    int saved = errno;
    close(fd);
    errno = saved;
    if (rc != 0) return fail_errno();
  }
  std::string target_dir = host_directory_of(target);
  if (rename(from.c_str(), target.c_str()) != 0) {
    if (errno != EXDEV) return fail_errno();
    // Another file system: the text is copied beside the target first, so
    // that the target still changes in one rename.
    std::string beside = target + ".~~~";
    if (copy_to_new_file(from, beside, target, id) != 0) return fail_errno();
    if (rename(beside.c_str(), target.c_str()) != 0) {
      int saved = errno;
      unlink(beside.c_str());
      errno = saved;
      return fail_errno();
    }
    unlink(from.c_str());
  }
  // The rename has happened: the file now has its new content whatever the
  // directory sync says, so a failed sync is not reported as a failed replace.
  trace_call("sync-directory", nullptr);
  host_sync_directory(target_dir.c_str());
  if (target_dir != drive_dirs[current_drive]) host_sync_directory(drive_dirs[current_drive].c_str());
  return 0;
}

int dos_identify(const char* name, dos_file_identity* identity) {
  inside_dos_call inside;
  if (injected_failure()) return -1;
  trace_call("identify", name);
  std::string path;
  bool exists = false;
  if (!resolve(name, &path, &exists)) return -1;
  if (!exists) return fail(dos_error_file_not_found);
  if (host_identity_of_path(path.c_str(), identity) != 0) return fail_errno();
  return 0;
}

int dos_identify_handle(int handle, dos_file_identity* identity) {
  inside_dos_call inside;
  if (injected_failure()) return -1;
  open_file* f = file_of(handle);
  if (f == nullptr) return fail(dos_error_invalid_handle);
  trace_call("identify", f->name);
  if (host_identity_of_fd(f->fd, identity) != 0) return fail_errno();
  return 0;
}

int dos_lock_file(int handle) {
  open_file* f = file_of(handle);
  if (f == nullptr) return fail(dos_error_invalid_handle);
  if (flock(f->fd, LOCK_EX | LOCK_NB) == 0) return 0;
  return fail(errno == EWOULDBLOCK ? dos_error_lock_violation : error_from_errno(errno, dos_error_general_failure));
}

int dos_lock_file_wait(int handle, bool shared) {
  open_file* f = file_of(handle);
  if (f == nullptr) return fail(dos_error_invalid_handle);
  const int kind = shared ? LOCK_SH : LOCK_EX;
  if (flock(f->fd, kind | LOCK_NB) == 0) return 0;
  if (errno == EWOULDBLOCK && stop_at_busy_lock) {
    stop_at_busy_lock = false;
    raise(SIGSTOP);
  }
  while (flock(f->fd, kind) != 0) {
    if (errno != EINTR) return fail(error_from_errno(errno, dos_error_general_failure));
  }
  return 0;
}

int dos_prepare_discard(const char* name) {
  data_discard.set = 0;
  std::string path;
  bool exists = false;
  if (!resolve(name, &path, &exists)) return -1;
  if (!exists) return fail(dos_error_file_not_found);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return fail(dos_error_file_exists);
  if (!record_discard(data_discard, path, st)) return fail(dos_error_path_not_found);
  return 0;
}

void dos_forget_discard() { data_discard.set = 0; }

void dos_discard_prepared() { run_prepared_discard(data_discard); }

void dos_set_dta(uint8_t* area) { transfer_area = area; }

int dos_find_first(const char* name, int attributes) {
  (void)attributes;  // only normal files are ever asked for
  if (injected_failure()) return dos_path_not_found;
  trace_call("find-first", name);
  if (!bare_name_ok(name)) return dos_no_more_files;
  if (current_directory() == nullptr) return dos_path_not_found;
  std::string path;
  bool exists = false;
  if (!resolve(name, &path, &exists) || !exists) return dos_no_more_files;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return dos_no_more_files;
  if (transfer_area != nullptr) {
    std::memset(transfer_area, 0, 43);
    transfer_area[21] = 0x20;  // archive
    uint64_t size = static_cast<uint64_t>(st.st_size);
    uint32_t size32 = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
    for (int i = 0; i < 4; ++i) transfer_area[26 + i] = static_cast<uint8_t>(size32 >> (8 * i));
    const char* base = path.c_str() + path.rfind('/') + 1;
    for (int i = 0; i < 12 && base[i]; ++i) {
      char c = base[i];
      transfer_area[30 + i] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
  }
  return 0;
}
