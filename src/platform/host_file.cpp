// The host-level save rules shared by both kinds of document.
#include "host_file.h"
#include "machine_state.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr char access_acl_name[] = "system.posix_acl_access";

// The mask drops the file type and keeps the permission and set-id bits, so a regular file's
// 0100644 is stored as 0644, a value host_keep_attributes can hand straight to fchmod.
void identity_from_stat(const struct stat& st, host_file_identity* identity) {
  identity->device = static_cast<uint64_t>(st.st_dev);
  identity->inode = static_cast<uint64_t>(st.st_ino);
  identity->size = static_cast<int64_t>(st.st_size);
  identity->mtime_sec = static_cast<int64_t>(st.st_mtim.tv_sec);
  identity->mtime_nsec = static_cast<int64_t>(st.st_mtim.tv_nsec);
  identity->mode = static_cast<uint32_t>(st.st_mode & 07777);
  identity->owner = static_cast<uint32_t>(st.st_uid);
  identity->group = static_cast<uint32_t>(st.st_gid);
}

// The errno for an entry that is not a regular file.
int not_regular_error(mode_t mode) {
  // ELOOP is also what open gives for a link under O_NOFOLLOW, so a caller sees the same error
  // whether the look or the open caught it. host_fault_of reports all three of these as something
  // in the way.
  if (S_ISLNK(mode)) return ELOOP;
  if (S_ISDIR(mode)) return EISDIR;
  return ENXIO;
}

// The error number arrives by value, so fail_with(fd, errno) has read errno before close can
// overwrite it. A negative fd means there is nothing to close.
int fail_with(int fd, int error_number) {
  if (fd >= 0) close(fd);
  errno = error_number;
  return -1;
}

// Copies the access ACL, if the original has one; a file system without
// ACLs has nothing to copy.
void copy_access_acl(int fd, const char* original_path) {
  char value[4096];
  ssize_t n = getxattr(original_path, access_acl_name, value, sizeof value);
  // An absent or unreadable ACL gives n of 0 or below and is skipped, and the result of the set is
  // ignored, so the ACL alone never makes host_keep_attributes fail.
  if (n > 0) fsetxattr(fd, access_acl_name, value, static_cast<size_t>(n), 0);
}

}  // namespace

int host_identity_of_path(const char* path, host_file_identity* identity) {
  if (host_file_call("stat", path) != 0) return -1;
  struct stat st;
  if (stat(path, &st) != 0) return -1;
  identity_from_stat(st, identity);
  return 0;
}

int host_identity_of_fd(int fd, host_file_identity* identity) {
  if (host_file_call("fstat", nullptr) != 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  identity_from_stat(st, identity);
  return 0;
}

// Mode, owner and group are left out, so a chmod between load and save does not count as a change.
// A default identity has size -1, which no regular file has, so it never matches one.
bool host_same_file(const host_file_identity& a, const host_file_identity& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && a.mtime_sec == b.mtime_sec &&
         a.mtime_nsec == b.mtime_nsec;
}

int host_open_regular(const char* path, int flags) {
  // The open below passes no mode, which O_CREAT would need.
  if (flags & O_CREAT) return fail_with(-1, EINVAL);
  // A look before the open, so that a device is never opened at all (an
  // open can have effects of its own); the check after the open is the one
  // that counts.
  struct stat before;
  if (lstat(path, &before) != 0) return -1;
  if (!S_ISREG(before.st_mode)) return fail_with(-1, not_regular_error(before.st_mode));
  bool truncate = (flags & O_TRUNC) != 0;
  if (host_file_call("open", path) != 0) return -1;
  // O_TRUNC is held back because the name may have been given to another file since the look, and
  // open would empty that file before the checks below could refuse it.
  int fd = open(path, (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0) return fail_with(fd, errno);
  if (!S_ISREG(st.st_mode)) return fail_with(fd, not_regular_error(st.st_mode));
  // A different device or inode means the name moved to another file between the look and the
  // open. The caller gets EAGAIN and the new file is left untouched.
  if (st.st_dev != before.st_dev || st.st_ino != before.st_ino) return fail_with(fd, EAGAIN);
  int status = fcntl(fd, F_GETFL);
  // The flags are read first so that clearing O_NONBLOCK leaves the others, such as O_APPEND, as
  // they were.
  if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return fail_with(fd, errno);
  if (truncate && ftruncate(fd, 0) != 0) return fail_with(fd, errno);
  return fd;
}

int host_create_exclusive(const char* path, unsigned mode) {
  // O_EXCL never follows a link, dangling or not; O_NOFOLLOW says so twice.
  if (host_file_call("create", path) != 0) return -1;
  return open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
}

int host_remove_leftover(const char* path) {
  if (host_file_call("remove-leftover", path) != 0) return -1;
  struct stat st;
  if (lstat(path, &st) != 0) return errno == ENOENT ? 0 : -1;
  // A link count above 1 means the file has another name somewhere, so it may be more than a
  // leftover. The effective user is compared because that is who owns the files this process
  // creates.
  if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1) return fail_with(-1, EEXIST);
  // Another process may remove the entry after the look; the name is free then, which is all the
  // caller wants.
  if (unlink(path) != 0) return errno == ENOENT ? 0 : -1;
  return 0;
}

int host_link_target(const char* path, std::string* target) {
  if (host_file_call("resolve", path) != 0) return -1;
  struct stat st;
  if (lstat(path, &st) != 0) return -1;
  // Without a link in the last part the path comes back exactly as given: a relative path stays
  // relative, and links among its directories are not resolved.
  if (!S_ISLNK(st.st_mode)) {
    *target = path;
    return 0;
  }
  char resolved[PATH_MAX];
  if (realpath(path, resolved) == nullptr) return -1;
  *target = resolved;
  return 0;
}

// "a/b.txt" gives "a" and "b.txt" gives ".". "/b.txt" needs its own case, because cutting at slash
// 0 would leave an empty string.
std::string host_directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string host_base_name(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string host_cut_name(const std::string& name, size_t max_bytes) {
  if (name.size() <= max_bytes) return name;
  // name[end] exists because the name is longer than max_bytes. For the bytes 61 C3 A9 and a limit
  // of 2, name[2] is a continuation byte, so end drops to 1, where C3 starts a character, and only
  // 61 is kept.
  size_t end = max_bytes;
  // Back over continuation bytes to the start of the sequence that does not fit.
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

namespace {

constexpr char unique_letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t unique_length = 6;
constexpr int unique_tries = 100;

bool is_unique_part(const char* text) {
  size_t n = std::strlen(text);
  if (n != unique_length) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::strchr(unique_letters, text[i]) == nullptr) return false;
  return true;
}

}  // namespace

int host_create_unique(const std::string& directory, const std::string& prefix, unsigned mode, std::string* path) {
  std::string base = directory == "/" ? directory : directory + "/";
  for (int attempt = 0; attempt < unique_tries; ++attempt) {
    unsigned char random[unique_length];
    // Fresh random bytes are drawn for each attempt, so a taken name is followed by an unrelated
    // one.
    if (getentropy(random, sizeof random) != 0) return -1;
    std::string name = base + prefix;
    // The array size counts the terminating null, so 1 is taken off to leave 62 choices. A byte of
    // 200 gives 200 % 62 = 14, the letter o.
    for (unsigned char r : random) name += unique_letters[r % (sizeof unique_letters - 1)];
    int fd = host_create_exclusive(name.c_str(), mode);
    // Only a taken name is worth another try; a full disk or a refused permission would meet the
    // next name too.
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return -1;
    // Nobody else can have it yet: it was made just now, exclusively.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int saved = errno;
      close(fd);
      unlink(name.c_str());
      errno = saved;
      return -1;
    }
    *path = name;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

int host_remove_dead_leftover(const char* path) {
  if (host_file_call("remove-leftover", path) != 0) return -1;
  struct stat before;
  if (lstat(path, &before) != 0) return errno == ENOENT ? 0 : -1;
  if (!S_ISREG(before.st_mode) || before.st_uid != geteuid() || before.st_nlink != 1) return fail_with(-1, EEXIST);
  int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? 0 : -1;
  struct stat st;
  if (fstat(fd, &st) != 0) return fail_with(fd, errno);
  // The file that was opened must be the one examined above, and its type and link count are
  // checked again in case they changed meanwhile.
  if (st.st_dev != before.st_dev || st.st_ino != before.st_ino || !S_ISREG(st.st_mode) || st.st_nlink != 1)
    return fail_with(fd, EEXIST);
  // A live run holds its temporary file locked for as long as it exists.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail_with(fd, errno == EWOULDBLOCK ? EBUSY : errno);
  // Still the same entry under the name, and no run can take it now: ours
  // to remove. (The lock goes with the descriptor.)
  struct stat now;
  int rc = 0;
  // The lock belongs to the file, not to its name, so the name is compared once more before
  // unlink. If it now leads to another file, that file stays and rc remains 0.
  if (lstat(path, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) rc = unlink(path);
  int saved = errno;
  close(fd);
  errno = saved;
  return rc != 0 && errno != ENOENT ? -1 : 0;
}

void host_remove_dead_leftovers(const std::string& directory, const std::string& prefix) {
  if (host_file_call("list", directory.c_str()) != 0) return;
  DIR* d = opendir(directory.c_str());
  if (d == nullptr) return;
  std::string base = directory == "/" ? directory : directory + "/";
  while (struct dirent* e = readdir(d)) {
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    const char* rest = e->d_name + prefix.size();
    // With the prefix "tmp", the names "tmp" and "tmpaB3xY9" qualify, while "tmp-old" does not.
    if (*rest != '\0' && !is_unique_part(rest)) continue;
    // The result is ignored so that a file held by a live run, or one that is not ours, does not
    // stop the sweep.
    host_remove_dead_leftover((base + e->d_name).c_str());
  }
  closedir(d);
}

int host_lock(int fd) { return flock(fd, LOCK_EX | LOCK_NB); }

int host_reserve(int fd, size_t length) {
  if (host_file_call("reserve", nullptr) != 0) return -1;
  // posix_fallocate refuses a length of zero with EINVAL, which the mapping below would turn into
  // EOPNOTSUPP.
  if (length == 0) return 0;
  // This call returns its error number instead of setting errno, hence fail_with. It also grows a
  // shorter file to length, so a caller that writes less has to cut the file with host_truncate.
  int rc = posix_fallocate(fd, 0, static_cast<off_t>(length));
  if (rc == EINVAL) rc = EOPNOTSUPP;  // some file systems say so for "cannot"
  return rc == 0 ? 0 : fail_with(-1, rc);
}

int host_truncate(int fd, uint64_t length) {
  if (host_file_call("truncate", nullptr) != 0) return -1;
  if (ftruncate(fd, static_cast<off_t>(length)) != 0) return -1;
  // ftruncate leaves the offset where it was; a write from beyond the new end would leave a gap of
  // zeros.
  return lseek(fd, static_cast<off_t>(length), SEEK_SET) < 0 ? -1 : 0;
}

int host_read_at(int fd, void* bytes, size_t length, uint64_t offset) {
  if (host_file_call("read", nullptr) != 0) return -1;
  char* p = static_cast<char*>(bytes);
  while (length > 0) {
    // pread does not move the descriptor's offset, so this can be mixed with host_write_all. A
    // short read continues where it stopped: 60 of 100 bytes from offset 50 leaves 40 to read at
    // 110.
    ssize_t n = pread(fd, p, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) return fail_with(-1, ENODATA);
    p += n;
    offset += static_cast<uint64_t>(n);
    length -= static_cast<size_t>(n);
  }
  return 0;
}

bool record_discard(prepared_discard& d, const std::string& path, const struct stat& st) {
  // The flag is down while the fields change and goes up last, so a signal arriving midway finds
  // no record instead of half of one.
  d.set = 0;
  // The array must also hold the terminating null, so a path of exactly its size is already too
  // long.
  if (path.size() >= sizeof d.path) return false;
  std::memcpy(d.path, path.c_str(), path.size() + 1);
  d.device = st.st_dev;
  d.inode = st.st_ino;
  d.set = 1;
  return true;
}

void run_prepared_discard(prepared_discard& d) {
  if (!d.set) return;
  d.set = 0;
  struct stat st;
  // After a save has renamed the file away, its old name may be gone or belong to a newer file;
  // comparing device and inode keeps that newer file from being removed.
  if (lstat(d.path, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == d.device && st.st_ino == d.inode)
    unlink(d.path);
}

namespace {

// There is one record for the whole process, so preparing another path replaces the one before.
prepared_discard plain_discard;

}  // namespace

void host_prepare_discard(const std::string& path) {
  // Cleared before the look, so that a path that is missing or not a regular file does not leave
  // the previous record armed.
  plain_discard.set = 0;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) record_discard(plain_discard, path, st);
}

void host_forget_discard() { plain_discard.set = 0; }

void host_discard_prepared() { run_prepared_discard(plain_discard); }

int host_write_all(int fd, const void* bytes, size_t length) {
  if (host_file_call("write", nullptr) != 0) return -1;
  const char* p = static_cast<const char*>(bytes);
  while (length > 0) {
    ssize_t n = write(fd, p, length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    // A write that takes nothing would make this loop run forever, so it is reported as a full
    // disk.
    if (n == 0) return fail_with(-1, ENOSPC);
    p += n;
    length -= static_cast<size_t>(n);
  }
  return 0;
}

int host_read_all(int fd, void* bytes, size_t length) {
  if (host_file_call("read", nullptr) != 0) return -1;
  char* p = static_cast<char*>(bytes);
  while (length > 0) {
    ssize_t n = read(fd, p, length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    // The end of the file came before length bytes did; the bytes already read stay in the buffer.
    if (n == 0) return fail_with(-1, ENODATA);
    p += n;
    length -= static_cast<size_t>(n);
  }
  return 0;
}

int host_fsync(int fd) {
  if (host_file_call("fsync", nullptr) != 0) return -1;
  return fsync(fd);
}

int host_close(int fd) {
  if (host_file_call("close", nullptr) != 0) {
    // The descriptor goes either way, as after a failed close.
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  // Not retried on EINTR: Linux has released the descriptor by then, and a second close could hit
  // one that was opened since.
  return close(fd);
}

int host_rename(const char* from, const char* to) {
  if (host_file_call("rename", to) != 0) return -1;
  return rename(from, to);
}

int host_unlink(const char* path) {
  if (host_file_call("unlink", path) != 0) return -1;
  return unlink(path);
}

// Unlike rename, link fails with EEXIST when new_name is taken, so it never replaces a file.
int host_link(const char* existing, const char* new_name) {
  if (host_file_call("link", new_name) != 0) return -1;
  return link(existing, new_name);
}

int host_keep_attributes(int fd, const char* original_path, const host_file_identity& original) {
  if (host_file_call("keep-attributes", original_path) != 0) return -1;
  // The owner first: a change of owner may clear the set-id bits that the
  // mode then puts back. Group alone is tried when the owner may not be set.
  if (fchown(fd, static_cast<uid_t>(original.owner), static_cast<gid_t>(original.group)) != 0 &&
      fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(original.group)) != 0) {
    // Neither kept: the file is the saving user's, as a new file would be.
  }
  if (fchmod(fd, static_cast<mode_t>(original.mode)) != 0) return -1;
  // The ACL follows the mode because chmod on a file with an ACL rewrites the ACL's mask. It is
  // read by path at this moment, so the original must still have its name: call this before the
  // rename.
  copy_access_acl(fd, original_path);
  return 0;
}

int host_sync_directory(const char* directory) {
  if (host_file_call("sync-directory", directory) != 0) return -1;
  // A directory can only be opened for reading, and fsync accepts such a descriptor.
  int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  int rc = fsync(fd);
  int saved = errno;
  close(fd);
  errno = saved;
  return rc;
}

host_fault host_fault_of(int error_number) {
  switch (error_number) {
    case 0: return host_fault_none;
    case EROFS:
    case ETXTBSY: return host_fault_read_only;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return host_fault_no_space;
    case EACCES:
    case EPERM: return host_fault_no_permission;
    case EEXIST:
    case ELOOP:
    case EISDIR:
    case ENXIO:
    case ENOTDIR:
    // host_open_regular gives EAGAIN when the name changed hands during the open.
    case EAGAIN: return host_fault_in_the_way;
    case ENOENT: return host_fault_missing;
    case ENAMETOOLONG: return host_fault_name_too_long;
    // EIO, the ENODATA of a short read and the EBUSY of a locked leftover all end here.
    default: return host_fault_failed;
  }
}

const char* host_fault_text(host_fault fault) {
  switch (fault) {
    case host_fault_none: return "no fault";
    case host_fault_read_only: return "the disk is write-protected";
    case host_fault_no_space: return "the disk is full";
    case host_fault_no_permission: return "permission denied";
    case host_fault_in_the_way: return "something else has its name";
    case host_fault_missing: return "the disk or file is not there";
    case host_fault_name_too_long: return "the name is too long for the disk";
    case host_fault_failed: return "the disk failed";
  }
  // Reached only by a value outside the enumeration. With no default in the switch, a compiler can
  // warn when a new fault has no text.
  return "the disk failed";
}
