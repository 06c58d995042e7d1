// DOS drive and file services on POSIX: a drive table of host directories,
// DOS name resolution, and a small handle table over host descriptors.
#include "platform.h"
#include "machine_state.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int first_handle = 5;  // 0 to 4 are DOS's standard devices
constexpr int max_handles = 32;
constexpr int dos_no_more_files = 18;
constexpr int dos_path_not_found = 3;

std::string drive_dirs[dos_drive_count];
bool drive_mapped[dos_drive_count];
int current_drive = 0;
// Host descriptor plus one for each DOS handle; 0 marks a free handle.
int host_fds[max_handles];
uint8_t* transfer_area = nullptr;
long file_call_count = 0;
long fail_at = 0;
std::string slow_name;  // reads of files opened by this name wait slow_ms first
long slow_ms = 0;
bool slow_handle[max_handles];

// Counts a file call and tells whether the fault injector wants it to fail.
bool injected_failure() {
  ++file_call_count;
  if (fail_at > 0 && file_call_count == fail_at) {
    fail_at = 0;
    return true;
  }
  return false;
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
// name is there; path is the host path to use either way.
bool resolve(const char* name, std::string* path, bool* exists) {
  if (!bare_name_ok(name)) return false;
  const std::string* dir = current_directory();
  if (dir == nullptr) return false;
  std::string entry;
  *exists = find_entry(*dir, name, &entry);
  *path = *dir + "/" + (*exists ? entry : std::string(name));
  return true;
}

int new_handle(int fd) {
  for (int i = 0; i < max_handles; ++i) {
    if (host_fds[i] == 0) {
      host_fds[i] = fd + 1;
      slow_handle[i] = false;
      return first_handle + i;
    }
  }
  close(fd);
  return -1;
}

int host_fd(int handle) {
  int i = handle - first_handle;
  if (i < 0 || i >= max_handles) return -1;
  return host_fds[i] - 1;
}

// Opens path as a regular file only; directories and devices are not files
// on a DOS disk.
int open_regular(const std::string& path, int flags) {
  int fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

int sync_directory(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  int rc = fsync(fd);
  close(fd);
  return rc;
}

}  // namespace

void dos_reset_state() {
  for (int i = 0; i < max_handles; ++i) {
    if (host_fds[i] != 0) close(host_fds[i] - 1);
    host_fds[i] = 0;
  }
  for (int d = 0; d < dos_drive_count; ++d) {
    drive_dirs[d].clear();
    drive_mapped[d] = false;
  }
  current_drive = 0;
  transfer_area = nullptr;
  file_call_count = 0;
  fail_at = 0;
  slow_name.clear();
  slow_ms = 0;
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

void platform_fail_file_call(long nth) { fail_at = nth > 0 ? file_call_count + nth : 0; }
long platform_file_calls() { return file_call_count; }

void platform_slow_file_reads(const char* name, long ms) {
  slow_name = name != nullptr && ms > 0 ? name : "";
  slow_ms = ms;
}

int dos_current_disk() { return current_drive; }

int dos_select_disk(int drive) {
  if (drive >= 0 && drive < dos_drive_count) current_drive = drive;
  return dos_drive_count;
}

int dos_open(const char* name, int access) {
  if (injected_failure()) return -1;
  int flags;
  switch (access) {
    case dos_access_read: flags = O_RDONLY; break;
    case dos_access_write: flags = O_WRONLY; break;
    case dos_access_read_write: flags = O_RDWR; break;
    default: return -1;
  }
  std::string path;
  bool exists = false;
  if (!resolve(name, &path, &exists) || !exists) return -1;
  int fd = open_regular(path, flags);
  int handle = fd < 0 ? -1 : new_handle(fd);
  if (handle >= 0) slow_handle[handle - first_handle] = !slow_name.empty() && strcasecmp(name, slow_name.c_str()) == 0;
  return handle;
}

int dos_create(const char* name) {
  if (injected_failure()) return -1;
  std::string path;
  bool exists = false;
  if (!resolve(name, &path, &exists)) return -1;
  int fd = open_regular(path, O_RDWR | O_CREAT | O_TRUNC);
  return fd < 0 ? -1 : new_handle(fd);
}

int dos_close(int handle) {
  if (injected_failure()) {
    // The handle is gone either way, as after a failed DOS close.
    int fd = host_fd(handle);
    if (fd >= 0) {
      close(fd);
      host_fds[handle - first_handle] = 0;
    }
    return -1;
  }
  int fd = host_fd(handle);
  if (fd < 0) return -1;
  host_fds[handle - first_handle] = 0;
  return close(fd) == 0 ? 0 : -1;
}

long dos_read(int handle, void* buffer, size_t count) {
  if (injected_failure()) return -1;
  int fd = host_fd(handle);
  if (fd < 0) return -1;
  if (slow_handle[handle - first_handle]) {
    timespec pause = {slow_ms / 1000, (slow_ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
  }
  size_t done = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  while (done < count) {
    ssize_t n = read(fd, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done > 0 ? static_cast<long>(done) : -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

long dos_write(int handle, const void* buffer, size_t count) {
  if (injected_failure()) return -1;
  int fd = host_fd(handle);
  if (fd < 0) return -1;
  size_t done = 0;
  const auto* in = static_cast<const uint8_t*>(buffer);
  while (done < count) {
    ssize_t n = write(fd, in + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return done > 0 ? static_cast<long>(done) : -1;
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

long dos_seek(int handle, long offset, int origin) {
  if (injected_failure()) return -1;
  int fd = host_fd(handle);
  if (fd < 0) return -1;
  int whence;
  switch (origin) {
    case dos_origin_start: whence = SEEK_SET; break;
    case dos_origin_current: whence = SEEK_CUR; break;
    case dos_origin_end: whence = SEEK_END; break;
    default: return -1;
  }
  off_t pos = lseek(fd, static_cast<off_t>(offset), whence);
  return pos < 0 ? -1 : static_cast<long>(pos);
}

int dos_commit(int handle) {
  if (injected_failure()) return -1;
  int fd = host_fd(handle);
  if (fd < 0) return -1;
  return fsync(fd) == 0 ? 0 : -1;
}

int dos_delete(const char* name) {
  if (injected_failure()) return -1;
  std::string path;
  bool exists = false;
  if (!resolve(name, &path, &exists) || !exists) return -1;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return unlink(path.c_str()) == 0 ? 0 : -1;
}

int dos_rename(const char* old_name, const char* new_name) {
  if (injected_failure()) return -1;
  std::string from, to;
  bool from_exists = false, to_exists = false;
  if (!resolve(old_name, &from, &from_exists) || !from_exists) return -1;
  if (!resolve(new_name, &to, &to_exists)) return -1;
  if (to_exists && to != from) return -1;
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : -1;
}

int dos_replace(const char* old_name, const char* new_name) {
  if (injected_failure()) return -1;
  std::string from, to;
  bool from_exists = false, to_exists = false;
  if (!resolve(old_name, &from, &from_exists) || !from_exists) return -1;
  if (!resolve(new_name, &to, &to_exists)) return -1;
  if (rename(from.c_str(), to.c_str()) != 0) return -1;
  // The rename has happened: the file now has its new content whatever the
  // directory sync says, so a failed sync is not reported as a failed replace.
  sync_directory(drive_dirs[current_drive]);
  return 0;
}

void dos_set_dta(uint8_t* area) { transfer_area = area; }

int dos_find_first(const char* name, int attributes) {
  (void)attributes;  // only normal files are ever asked for
  if (injected_failure()) return dos_path_not_found;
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
