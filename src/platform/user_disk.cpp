// The user's program disk, copied and refreshed as one whole set, checked
// against the disk's manifest, in a private folder reached only through open
// directories (the design is in user_disk.h).
#include "user_disk.h"

#include <nettle/sha2.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char user_dict_name[] = "USERDICT.TXT";
// The user's words past USERDICT.TXT's 500: the user's own like it.
constexpr char personal_list_name[] = "PERSONAL.TXT";
constexpr char copy_infix[] = ".copy-";
constexpr size_t max_manifest_size = 65536;

int fail_copy_at = 0;
int held_copy_fd = -1;  // the shared lock on the copy in use

// An open file descriptor, closed with the record.
struct owned_fd {
  int fd = -1;
  owned_fd() = default;
  explicit owned_fd(int f) : fd(f) {}
  owned_fd(const owned_fd&) = delete;
  owned_fd& operator=(const owned_fd&) = delete;
  owned_fd(owned_fd&& other) noexcept : fd(other.fd) { other.fd = -1; }
  owned_fd& operator=(owned_fd&& other) noexcept {
    if (this != &other) {
      if (fd >= 0) close(fd);
      fd = other.fd;
      other.fd = -1;
    }
    return *this;
  }
  ~owned_fd() {
    if (fd >= 0) close(fd);
  }
};

struct names {
  std::string parent;  // U's folder
  std::string base;    // U's own name
};

names split(const std::string& user) {
  std::string u = user;
  while (u.size() > 1 && u.back() == '/') u.pop_back();
  size_t slash = u.rfind('/');
  if (slash == std::string::npos) return {".", u};
  return {slash == 0 ? "/" : u.substr(0, slash), u.substr(slash + 1)};
}

bool is_user_dict(const char* name) { return strcasecmp(name, user_dict_name) == 0; }
// The files of a copy that are the user's, not the disk's.
bool is_users_own(const char* name) { return is_user_dict(name) || strcasecmp(name, personal_list_name) == 0; }

int open_flags(bool follow) { return O_RDONLY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW); }

// The names in the open directory dir ("." and ".." aside); empty when it
// cannot be read.
std::vector<std::string> entries_of(int dir) {
  std::vector<std::string> out;
  int fd = dup(dir);
  if (fd < 0) return out;
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    close(fd);
    return out;
  }
  rewinddir(d);  // the duplicate shares dir's place, which an earlier listing left at the end
  while (struct dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) out.push_back(e->d_name);
  closedir(d);
  return out;
}

// The name the user dictionary has in dir (any letter case), a regular
// file; "" when there is none.
std::string user_dict_in(int dir, bool follow) {
  for (const std::string& e : entries_of(dir)) {
    struct stat st;
    if (is_user_dict(e.c_str()) && fstatat(dir, e.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode))
      return e;
  }
  return std::string();
}

// --- the manifest ---

struct manifest_entry {
  std::string name;
  long long size = 0;
  std::string sha256;  // lower-case hexadecimal
};

struct manifest {
  std::string bytes;  // the file as read, to compare two manifests
  std::vector<manifest_entry> entries;
};

struct sha256_hasher {
  sha256_ctx ctx;
  sha256_hasher() { sha256_init(&ctx); }
  void add(const char* data, size_t n) { sha256_update(&ctx, n, reinterpret_cast<const uint8_t*>(data)); }
  std::string hex() {
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, sizeof digest, digest);
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : digest) {
      out += digits[b >> 4];
      out += digits[b & 15];
    }
    return out;
  }
};

bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// Parses "SHA256 SIZE NAME" lines; false with the number of the first bad line.
bool parse_manifest(manifest& m, int& bad_line) {
  m.entries.clear();
  std::string_view rest = m.bytes;
  bad_line = 0;
  while (!rest.empty()) {
    ++bad_line;
    size_t end = rest.find('\n');
    if (end == std::string_view::npos) return false;
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    size_t a = line.find(' ');
    size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
    if (b == std::string_view::npos) return false;
    manifest_entry e;
    e.sha256 = line.substr(0, a);
    std::string_view size = line.substr(a + 1, b - a - 1);
    e.name = line.substr(b + 1);
    auto [end_of_size, ec] = std::from_chars(size.data(), size.data() + size.size(), e.size);
    if (ec != std::errc() || end_of_size != size.data() + size.size() || size.empty() || e.size < 0) return false;
    if (e.sha256.size() != 64 ||
        !std::all_of(e.sha256.begin(), e.sha256.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
      return false;
    if (!is_plain_name(e.name) || e.name == disk_manifest_name || is_users_own(e.name.c_str())) return false;
    m.entries.push_back(std::move(e));
  }
  if (m.entries.empty()) {
    bad_line = 1;
    return false;
  }
  return true;
}

// Reads dir's manifest; false with why ("MANIFEST.TXT is missing" ...).
bool read_manifest(int dir, bool follow, manifest& m, std::string& why) {
  owned_fd in(openat(dir, disk_manifest_name, open_flags(follow)));
  if (in.fd < 0) {
    why = std::string(disk_manifest_name) + (errno == ENOENT ? " is missing" : std::string(": ") + std::strerror(errno));
    return false;
  }
  m.bytes.clear();
  char buffer[4096];
  for (;;) {
    ssize_t n = read(in.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::string(disk_manifest_name) + ": " + std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    m.bytes.append(buffer, static_cast<size_t>(n));
    if (m.bytes.size() > max_manifest_size) break;
  }
  int bad_line = 0;
  if (m.bytes.size() > max_manifest_size || !parse_manifest(m, bad_line)) {
    why = std::string(disk_manifest_name) + " is damaged (line " + std::to_string(bad_line) + ")";
    return false;
  }
  return true;
}

// What is wrong with a file of size bytes and checksum sha256 against e;
// "" when nothing is.
std::string mismatch(const manifest_entry& e, long long size, const std::string& sha256) {
  if (size != e.size)
    return e.name + " has " + std::to_string(size) + " bytes, not " + std::to_string(e.size) + " as " +
           disk_manifest_name + " says";
  if (sha256 != e.sha256) return e.name + " is not the file " + disk_manifest_name + " names (its checksum differs)";
  return std::string();
}

// Reads name in dir through, with its size and checksum. False with errno.
bool hash_file(int dir, const char* name, bool follow, long long& size, std::string& sha256) {
  owned_fd in(openat(dir, name, open_flags(follow)));
  struct stat st;
  if (in.fd < 0 || fstat(in.fd, &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return false;
  }
  sha256_hasher h;
  size = 0;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(in.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    h.add(buffer, static_cast<size_t>(n));
    size += n;
  }
  sha256 = h.hex();
  return true;
}

// True when every file of m is in dir as m says; false with why naming the
// first one that is not.
bool holds_set(int dir, bool follow, const manifest& m, std::string& why) {
  for (const manifest_entry& e : m.entries) {
    long long size = 0;
    std::string sha256;
    if (!hash_file(dir, e.name.c_str(), follow, size, sha256)) {
      why = e.name + (errno == ENOENT ? std::string(" is missing")
                      : errno == EINVAL || errno == ELOOP ? std::string(" is not a regular file")
                                                          : std::string(": ") + std::strerror(errno));
      return false;
    }
    why = mismatch(e, size, sha256);
    if (!why.empty()) return false;
  }
  return true;
}

// The stamp of a copy's files: the copy's name, its manifest's bytes and,
// for each file of m, its device, inode, size and change time. A write to a file, or a file
// put in its place, changes its change time (which no call sets back), so
// a copy whose stamp is the one taken when its files last hashed as m says
// still holds them. Empty when a file cannot be looked at.
std::string stamp_of(int dir, const std::string& copy_name, const manifest& m) {
  std::string stamp = copy_name + "\n" + m.bytes;
  for (const manifest_entry& e : m.entries) {
    struct stat st;
    if (fstatat(dir, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return "";
    char line[256];
    std::snprintf(line, sizeof line, "%s %llu %llu %lld %lld.%09ld\n", e.name.c_str(),
                  static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                  static_cast<long long>(st.st_size), static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec);
    stamp += line;
  }
  return stamp;
}

// The stamp kept in the folder's lock file (held), or "" when none is.
std::string read_stamp(int lock) {
  std::string stamp;
  char chunk[4096];
  for (off_t at = 0;;) {
    const ssize_t n = pread(lock, chunk, sizeof chunk, at);
    if (n <= 0 || stamp.size() > max_manifest_size) return n < 0 ? "" : stamp;
    stamp.append(chunk, static_cast<size_t>(n));
    at += n;
  }
}

void write_stamp(int lock, const std::string& stamp) {
  if (ftruncate(lock, 0) != 0) return;
  size_t done = 0;
  while (done < stamp.size()) {
    const ssize_t n = pwrite(lock, stamp.data() + done, stamp.size() - done, static_cast<off_t>(done));
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      if (ftruncate(lock, 0) != 0) return;  // a stamp cut short must never match
      return;
    }
    done += static_cast<size_t>(n);
  }
}

// holds_set for the copy named copy_name, without hashing when the lock
// file's stamp is the copy's now: hashed, a whole copy's stamp (taken before
// the hashing, so that a change meanwhile shows next time) is kept there.
bool holds_set_stamped(int lock, int dir, const std::string& copy_name, const manifest& m, std::string& why) {
  const std::string stamp = stamp_of(dir, copy_name, m);
  if (!stamp.empty() && read_stamp(lock) == stamp) return true;
  if (!holds_set(dir, false, m, why)) return false;
  if (!stamp.empty()) write_stamp(lock, stamp);
  return true;
}

// --- files and directories inside the user's folder ---

enum class copy_result { copied, failed, mismatched };

// Copies from_name in from (symbolic links followed when follow) to the new
// file to_name in to, flushed, with the source's modification time when
// keep_time. With expect, the bytes copied must be expect's: mismatched with
// why saying how they are not. failed with errno otherwise (to_name may then
// exist, partly written; the caller removes it).
copy_result copy_file_at(int from, const char* from_name, bool follow, int to, const char* to_name, bool keep_time,
                         const manifest_entry* expect, std::string& why) {
  if (fail_copy_at > 0 && --fail_copy_at == 0) {
    errno = ENOSPC;
    return copy_result::failed;
  }
  owned_fd in(openat(from, from_name, open_flags(follow)));
  struct stat st;
  if (in.fd < 0 || fstat(in.fd, &st) != 0) {
    if (expect != nullptr && errno == ENOENT) {
      why = expect->name + " is missing";
      return copy_result::mismatched;
    }
    return copy_result::failed;
  }
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return copy_result::failed;
  }
  owned_fd out(openat(to, to_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.fd < 0) return copy_result::failed;
  sha256_hasher h;
  long long size = 0;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(in.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return copy_result::failed;
    if (n == 0) break;
    h.add(buffer, static_cast<size_t>(n));
    size += n;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out.fd, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return copy_result::failed;
      done += w;
    }
  }
  if (expect != nullptr) {
    why = mismatch(*expect, size, h.hex());
    if (!why.empty()) return copy_result::mismatched;
  }
  timespec times[2] = {st.st_atim, st.st_mtim};
  if (keep_time && futimens(out.fd, times) != 0) return copy_result::failed;
  if (fsync(out.fd) != 0) return copy_result::failed;
  int fd = out.fd;
  out.fd = -1;
  return close(fd) == 0 ? copy_result::copied : copy_result::failed;
}

// Writes bytes into the new file name in dir, flushed. False with errno.
bool write_new_file_at(int dir, const char* name, const std::string& bytes) {
  owned_fd out(openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.fd < 0) return false;
  for (size_t done = 0; done < bytes.size();) {
    ssize_t w = write(out.fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  if (fsync(out.fd) != 0) return false;
  int fd = out.fd;
  out.fd = -1;
  return close(fd) == 0;
}

// Removes the copy name in folder, dir being the copy opened: its files
// (never what a link in it names), then the directory.
void remove_copy(int folder, const std::string& name, int dir) {
  for (const std::string& e : entries_of(dir)) unlinkat(dir, e.c_str(), 0);
  unlinkat(folder, name.c_str(), AT_REMOVEDIR);
}

// Makes a new, empty copy directory base.copy-XXXXXX in folder; false with errno.
bool make_copy_directory(int folder, const std::string& base, std::string& name, owned_fd& dir) {
  static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      unsigned long seed = static_cast<unsigned long>(getpid()) * 2654435761u + static_cast<unsigned long>(std::time(nullptr)) +
                           static_cast<unsigned long>(attempt);
      for (unsigned char& r : random) r = static_cast<unsigned char>(seed >>= 5);
    }
    name = base + copy_infix;
    for (unsigned char r : random) name += letters[r % (sizeof letters - 1)];
    if (mkdirat(folder, name.c_str(), 0700) == 0) {
      dir = owned_fd(openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      return dir.fd >= 0;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Gives dir a USERDICT.TXT of its own when it has none: installed's, or an
// empty word list. Every copy holds one from the moment it is made, so that
// the file a checker adds its words to is the one linked into every later
// copy; a copy without one would get its own later, from a checker that
// had not yet loaded the dictionaries at the refresh, and its words would
// go when that copy is removed. False with errno.
bool give_user_dict(int installed, int dir) {
  std::string shipped = user_dict_in(installed, true);
  if (!shipped.empty()) {
    std::string why;
    if (copy_file_at(installed, shipped.c_str(), true, dir, user_dict_name, false, nullptr, why) == copy_result::copied)
      return true;
    if (errno != EEXIST) {
      int saved = errno;
      unlinkat(dir, user_dict_name, 0);  // ours, made exclusively: no half list stays
      errno = saved;
      return false;
    }
  } else {
    int fd = openat(dir, user_dict_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return close(fd) == 0;
  }
  // A checker on dir made its own meanwhile: that one is kept.
  return errno == EEXIST;
}

// Puts the user dictionary name of from into to, as the same file (a link)
// or, on a file system without links between the two, a copy. False with errno.
bool carry_user_dict(int from, const std::string& name, int to) {
  if (linkat(from, name.c_str(), to, name.c_str(), 0) == 0) return true;
  std::string why;
  return copy_file_at(from, name.c_str(), false, to, name.c_str(), false, nullptr, why) == copy_result::copied;
}

// --- the user's folder ---

// Why a directory above the user's folder leaves it open to other users;
// null when it does not.
const char* unsafe_above(const struct stat& st) {
  if (st.st_uid != geteuid() && st.st_uid != 0) return "is owned by someone else";
  // In a sticky directory nobody else may rename or remove what is the user's.
  if ((st.st_mode & 022) != 0 && (st.st_mode & S_ISVTX) == 0) return "is writable by other users";
  return nullptr;
}

// Why the user's folder itself is open to other users; null when it is not.
const char* unsafe_folder(const struct stat& st) {
  if (st.st_uid != geteuid()) return "is owned by someone else";
  if ((st.st_mode & 022) != 0) return "is writable by other users";
  return nullptr;
}

bool make_directories(const std::string& path) {
  size_t i = 0;
  while (i <= path.size()) {
    size_t next = path.find('/', i);
    if (next == std::string::npos) next = path.size();
    std::string partial = path.substr(0, next);
    if (!partial.empty() && mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    i = next + 1;
  }
  return true;
}

std::string resolved_home() {
  const char* home = std::getenv("HOME");
  char resolved[PATH_MAX];
  if (home == nullptr || home[0] == '\0' || realpath(home, resolved) == nullptr) return std::string();
  return resolved;
}

// Opens the user's folder (made 0700 when create and it is missing), after
// checking it and the directories above it (see user_disk.h). -1 with a
// message when it is not safe or cannot be opened; -1 with absent set and
// no message when it is missing and not to be made.
int open_private_folder(const std::string& folder, bool create, bool& absent, char* message, size_t message_size) {
  absent = false;
  names n = split(folder);
  if (create && !make_directories(n.parent)) {
    std::snprintf(message, message_size, "cannot make the folder %s: %s", n.parent.c_str(), std::strerror(errno));
    return -1;
  }
  char resolved[PATH_MAX];
  if (realpath(n.parent.c_str(), resolved) == nullptr) {
    if (errno == ENOENT && !create) {
      absent = true;
      return -1;
    }
    std::snprintf(message, message_size, "cannot open the folder %s: %s", n.parent.c_str(), std::strerror(errno));
    return -1;
  }
  // Walked from the root without following links, so that what was checked
  // is what is opened.
  const std::string above = resolved;
  const std::string home = resolved_home();
  const bool under_home = !home.empty() && home != "/" &&
                          (above == home || (above.size() > home.size() && above.compare(0, home.size(), home) == 0 &&
                                             above[home.size()] == '/'));
  owned_fd dir(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::string so_far;
  struct stat st;
  auto refuse = [&](const std::string& where, const char* why) {
    std::snprintf(message, message_size, "not using %s: %s %s", folder.c_str(), where.c_str(), why);
    return -1;
  };
  if (dir.fd < 0 || fstat(dir.fd, &st) != 0) return refuse("/", std::strerror(errno));
  if (!under_home)
    if (const char* why = unsafe_above(st)) return refuse("/", why);
  for (size_t i = 1; i < above.size();) {
    size_t next = above.find('/', i);
    if (next == std::string::npos) next = above.size();
    std::string part = above.substr(i, next - i);
    i = next + 1;
    so_far += "/" + part;
    dir = owned_fd(openat(dir.fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.fd < 0 || fstat(dir.fd, &st) != 0) {
      std::snprintf(message, message_size, "cannot open the folder %s: %s", so_far.c_str(), std::strerror(errno));
      return -1;
    }
    if (!under_home || so_far.size() >= home.size())
      if (const char* why = unsafe_above(st)) return refuse(so_far, why);
  }
  if (create && mkdirat(dir.fd, n.base.c_str(), 0700) != 0 && errno != EEXIST) {
    std::snprintf(message, message_size, "cannot make the folder %s: %s", folder.c_str(), std::strerror(errno));
    return -1;
  }
  int fd = openat(dir.fd, n.base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT && !create) {
      absent = true;
      return -1;
    }
    struct stat link;
    if ((errno == ELOOP || errno == ENOTDIR) && fstatat(dir.fd, n.base.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0)
      return refuse(folder, S_ISLNK(link.st_mode) ? "is a symbolic link" : "is not a directory");
    std::snprintf(message, message_size, "cannot open the folder %s: %s", folder.c_str(), std::strerror(errno));
    return -1;
  }
  if (fstat(fd, &st) != 0 || unsafe_folder(st) != nullptr) {
    const char* why = unsafe_folder(st);
    close(fd);
    return refuse(folder, why != nullptr ? why : std::strerror(errno));
  }
  return fd;
}

// The copy U names in folder: its name and the open copy, or none (dir
// left closed) when U is missing or names a copy that is gone. False with a
// message when U is something else than a link to a copy in folder.
bool copy_in_use(int folder, const names& n, std::string& name, owned_fd& dir, char* message, size_t message_size) {
  name.clear();
  char target[256];
  ssize_t len = readlinkat(folder, n.base.c_str(), target, sizeof target - 1);
  if (len < 0 && errno == ENOENT) return true;
  std::string prefix = n.base + copy_infix;
  std::string t = len > 0 ? std::string(target, static_cast<size_t>(len)) : std::string();
  if (len < 0 || !is_plain_name(t) || t.compare(0, prefix.size(), prefix) != 0) {
    std::snprintf(message, message_size, "%s/%s is not a link to a copy of the program disk in %s; move it aside",
                  n.parent.c_str(), n.base.c_str(), n.parent.c_str());
    return false;
  }
  dir = owned_fd(openat(folder, t.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.fd >= 0) name = t;
  return true;
}

// The user dictionary of the earlier layout's directory former (a link to a
// copy beside it, or a plain directory), when its folder is safe: the
// directory opened and the dictionary's name. False when there is none.
bool former_user_dict(const std::string& former, owned_fd& dir, std::string& name) {
  if (former.empty()) return false;
  names f = split(former);
  bool absent = false;
  char ignored[512];
  owned_fd folder(open_private_folder(f.parent, false, absent, ignored, sizeof ignored));
  if (folder.fd < 0) return false;
  char target[256];
  ssize_t len = readlinkat(folder.fd, f.base.c_str(), target, sizeof target - 1);
  std::string t = len > 0 ? std::string(target, static_cast<size_t>(len)) : f.base;
  if (len < 0 && errno != EINVAL) return false;
  if (!is_plain_name(t)) return false;
  dir = owned_fd(openat(folder.fd, t.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.fd < 0) return false;
  name = user_dict_in(dir.fd, false);
  return !name.empty();
}

// Switches U to the copy named copy_name in folder with one rename of a new
// link. False with a message.
bool switch_to(int folder, const names& n, const std::string& copy_name, char* message, size_t message_size) {
  std::string link_name = n.base + ".link";
  unlinkat(folder, link_name.c_str(), 0);
  if (symlinkat(copy_name.c_str(), folder, link_name.c_str()) != 0) {
    std::snprintf(message, message_size, "cannot make the link %s/%s: %s", n.parent.c_str(), link_name.c_str(),
                  std::strerror(errno));
    return false;
  }
  if (renameat(folder, link_name.c_str(), folder, n.base.c_str()) != 0) {
    std::snprintf(message, message_size, "cannot switch %s/%s to the new copy: %s", n.parent.c_str(), n.base.c_str(),
                  std::strerror(errno));
    unlinkat(folder, link_name.c_str(), 0);
    return false;
  }
  return fsync(folder) == 0;
}

// Removes every copy but in_use that no process holds.
void remove_unused_copies(int folder, const names& n, const std::string& in_use) {
  std::string prefix = n.base + copy_infix;
  for (const std::string& e : entries_of(folder)) {
    if (e == in_use || e.compare(0, prefix.size(), prefix) != 0) continue;
    owned_fd copy(openat(folder, e.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (copy.fd >= 0 && flock(copy.fd, LOCK_EX | LOCK_NB) == 0) remove_copy(folder, e, copy.fd);
  }
}

// Holds the shared lock on dir for the rest of the process, taking dir
// over. False with a message.
bool hold(owned_fd& dir, const std::string& path, char* message, size_t message_size) {
  while (flock(dir.fd, LOCK_SH) != 0) {
    if (errno != EINTR) {
      std::snprintf(message, message_size, "cannot hold the program disk %s: %s", path.c_str(), std::strerror(errno));
      return false;
    }
  }
  if (held_copy_fd >= 0) close(held_copy_fd);
  held_copy_fd = dir.fd;
  dir.fd = -1;
  return true;
}

struct refresh {
  const std::string& installed;
  int installed_dir;
  const manifest& wanted;
  int folder;
  const names& n;
  int previous;  // the copy in use, or -1
  const std::string& former;
};

// Fills the new copy dir from the installed disk; USERDICT.TXT (and
// PERSONAL.TXT) comes from
// the copy in use (linked, so that it stays one file; the copy in use gets
// one first if it has none), or with none in use from the former
// directory, or else from give_user_dict. False with a message.
bool fill_copy(const refresh& r, int dir, const std::string& dir_path, char* message, size_t message_size) {
  for (const manifest_entry& e : r.wanted.entries) {
    std::string why;
    copy_result c = copy_file_at(r.installed_dir, e.name.c_str(), true, dir, e.name.c_str(), true, &e, why);
    if (c == copy_result::mismatched) {
      std::snprintf(message, message_size, "the installed program disk %s is not one whole set: %s", r.installed.c_str(),
                    why.c_str());
      return false;
    }
    if (c == copy_result::failed) {
      std::snprintf(message, message_size, "cannot copy %s/%s to %s: %s", r.installed.c_str(), e.name.c_str(),
                    dir_path.c_str(), std::strerror(errno));
      return false;
    }
  }
  if (!write_new_file_at(dir, disk_manifest_name, r.wanted.bytes)) {
    std::snprintf(message, message_size, "cannot write %s/%s: %s", dir_path.c_str(), disk_manifest_name,
                  std::strerror(errno));
    return false;
  }
  // A copy in use that cannot take the file still leaves the refresh to go
  // on, the new copy with a file of its own.
  std::string kept;
  if (r.previous >= 0) {
    kept = user_dict_in(r.previous, false);
    if (kept.empty() && give_user_dict(r.installed_dir, r.previous)) kept = user_dict_in(r.previous, false);
  }
  owned_fd former_dir;
  std::string former_name;
  bool carried = true;
  if (!kept.empty())
    carried = carry_user_dict(r.previous, kept, dir);
  else if (r.previous < 0 && former_user_dict(r.former, former_dir, former_name))
    carried = carry_user_dict(former_dir.fd, former_name, dir);
  else if (!give_user_dict(r.installed_dir, dir)) {
    std::snprintf(message, message_size, "cannot make %s/%s: %s", dir_path.c_str(), user_dict_name,
                  std::strerror(errno));
    return false;
  }
  if (!carried) {
    std::snprintf(message, message_size, "cannot carry the user's %s over to %s: %s", user_dict_name,
                  dir_path.c_str(), std::strerror(errno));
    return false;
  }
  // PERSONAL.TXT the same way, the copy in use given an empty one first, so
  // that a checker still on it adds to the file every later copy holds.
  if (r.previous >= 0) {
    int fd = openat(r.previous, personal_list_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if ((fd >= 0 && close(fd) != 0) || (fd < 0 && errno != EEXIST) ||
        !carry_user_dict(r.previous, personal_list_name, dir)) {
      std::snprintf(message, message_size, "cannot carry the user's %s over to %s: %s", personal_list_name,
                    dir_path.c_str(), std::strerror(errno));
      return false;
    }
  }
  if (fsync(dir) != 0) {
    std::snprintf(message, message_size, "cannot flush %s: %s", dir_path.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

// Makes a new copy from the installed disk and switches U to it, holding
// it. False with a message, the new copy removed.
bool make_copy(const refresh& r, std::string& copy, char* message, size_t message_size) {
  std::string name;
  owned_fd dir;
  if (!make_copy_directory(r.folder, r.n.base, name, dir)) {
    std::snprintf(message, message_size, "cannot make a directory in %s: %s", r.n.parent.c_str(), std::strerror(errno));
    return false;
  }
  std::string path = r.n.parent + "/" + name;
  int copy_fd = dir.fd;  // held below; still open for the removal on failure
  if (fill_copy(r, dir.fd, path, message, message_size) && hold(dir, path, message, message_size)) {
    if (switch_to(r.folder, r.n, name, message, message_size)) {
      copy = path;
      remove_unused_copies(r.folder, r.n, name);
      return true;
    }
  }
  remove_copy(r.folder, name, copy_fd);
  return false;
}

// The body of open_user_disk, with U.lock held.
user_disk_outcome refresh_locked(const std::string& installed, int folder, int lock, const names& n,
                                 const std::string& former, std::string& copy, char* message, size_t message_size) {
  std::string previous_name;
  owned_fd previous;
  if (!copy_in_use(folder, n, previous_name, previous, message, message_size)) return user_disk_outcome::failed;
  const std::string previous_path = n.parent + "/" + previous_name;
  manifest held;
  std::string previous_why;
  bool previous_whole = previous.fd >= 0 && read_manifest(previous.fd, false, held, previous_why) &&
                        holds_set_stamped(lock, previous.fd, previous_name, held, previous_why);
  auto keep_previous = [&](user_disk_outcome outcome) {
    char why[512];
    std::snprintf(why, sizeof why, "%s", message);
    if (!hold(previous, previous_path, message, message_size)) return user_disk_outcome::failed;
    std::snprintf(message, message_size, "%s", why);
    copy = previous_path;
    return outcome;
  };

  if (installed.empty()) {
    if (previous_whole) return keep_previous(user_disk_outcome::kept_previous);
    if (previous.fd >= 0)
      std::snprintf(message, message_size, "the per-user copy %s is not whole: %s", previous_path.c_str(),
                    previous_why.c_str());
    return user_disk_outcome::failed;
  }
  owned_fd installed_dir(open(installed.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  manifest wanted;
  std::string why;
  if (installed_dir.fd < 0) {
    std::snprintf(message, message_size, "cannot read the installed program disk %s: %s", installed.c_str(),
                  std::strerror(errno));
  } else if (!read_manifest(installed_dir.fd, true, wanted, why)) {
    std::snprintf(message, message_size, "the installed program disk %s is not whole: %s", installed.c_str(),
                  why.c_str());
  } else {
    if (previous_whole && held.bytes == wanted.bytes) return keep_previous(user_disk_outcome::current);
    refresh r{installed, installed_dir.fd, wanted, folder, n, previous.fd, former};
    if (make_copy(r, copy, message, message_size)) return user_disk_outcome::refreshed;
  }
  if (!previous_whole) return user_disk_outcome::failed;
  return keep_previous(user_disk_outcome::kept_previous);
}

}  // namespace

user_disk_outcome open_user_disk(const std::string& installed, const std::string& user, const std::string& former,
                                 std::string& copy, char* message, size_t message_size) {
  if (message_size > 0) message[0] = '\0';
  names n = split(user);
  bool absent = false;
  owned_fd folder(open_private_folder(n.parent, !installed.empty(), absent, message, message_size));
  if (folder.fd < 0) return user_disk_outcome::failed;
  std::string lock_name = n.base + ".lock";
  owned_fd lock(openat(folder.fd, lock_name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (lock.fd < 0) {
    std::snprintf(message, message_size, "cannot open %s/%s: %s", n.parent.c_str(), lock_name.c_str(),
                  errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
    return user_disk_outcome::failed;
  }
  while (flock(lock.fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      std::snprintf(message, message_size, "cannot lock %s/%s: %s", n.parent.c_str(), lock_name.c_str(),
                    std::strerror(errno));
      return user_disk_outcome::failed;
    }
  }
  return refresh_locked(installed, folder.fd, lock.fd, n, former, copy, message, message_size);
}

bool write_disk_manifest(const std::string& dir, char* message, size_t message_size) {
  owned_fd d(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.fd < 0) {
    std::snprintf(message, message_size, "cannot open %s: %s", dir.c_str(), std::strerror(errno));
    return false;
  }
  std::vector<std::string> files;
  for (const std::string& e : entries_of(d.fd)) {
    struct stat st;
    if (e != disk_manifest_name && !is_users_own(e.c_str()) && fstatat(d.fd, e.c_str(), &st, 0) == 0 &&
        S_ISREG(st.st_mode))
      files.push_back(e);
  }
  std::sort(files.begin(), files.end());
  std::string bytes;
  for (const std::string& f : files) {
    long long size = 0;
    std::string sha256;
    if (!hash_file(d.fd, f.c_str(), true, size, sha256)) {
      std::snprintf(message, message_size, "cannot read %s/%s: %s", dir.c_str(), f.c_str(), std::strerror(errno));
      return false;
    }
    bytes += sha256 + " " + std::to_string(size) + " " + f + "\n";
  }
  unlinkat(d.fd, disk_manifest_name, 0);
  if (!write_new_file_at(d.fd, disk_manifest_name, bytes)) {
    std::snprintf(message, message_size, "cannot write %s/%s: %s", dir.c_str(), disk_manifest_name,
                  std::strerror(errno));
    return false;
  }
  return true;
}

void user_disk_fail_copy(int nth) { fail_copy_at = nth; }
