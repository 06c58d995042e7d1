// The user's program disk, copied and refreshed as one whole set (the
// design is in user_disk.h).
#include "user_disk.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char user_dict_name[] = "USERDICT.TXT";
// The user's words past USERDICT.TXT's 500: the user's own like it, never
// copied from the installed disk, one file carried into every copy.
constexpr char personal_list_name[] = "PERSONAL.TXT";
constexpr char copy_infix[] = ".copy-";

int fail_copy_at = 0;
int held_copy_fd = -1;  // the shared lock on the copy in use

struct names {
  std::string parent;  // U's directory
  std::string base;    // U's own name
  std::string path() const { return parent + "/" + base; }
  std::string sibling(const std::string& suffix) const { return parent + "/" + base + suffix; }
};

names split(const std::string& user) {
  std::string u = user;
  while (u.size() > 1 && u.back() == '/') u.pop_back();
  size_t slash = u.rfind('/');
  if (slash == std::string::npos) return {".", u};
  return {slash == 0 ? "/" : u.substr(0, slash), u.substr(slash + 1)};
}

bool is_user_dict(const char* name) { return strcasecmp(name, user_dict_name) == 0; }
bool is_users_own(const char* name) { return is_user_dict(name) || strcasecmp(name, personal_list_name) == 0; }

bool make_directories(const std::string& path) {
  size_t i = 0;
  while (i <= path.size()) {
    size_t next = path.find('/', i);
    if (next == std::string::npos) next = path.size();
    std::string partial = path.substr(0, next);
    if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
    i = next + 1;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool sync_directory(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

// The regular files of a directory (symbolic links followed), by name.
bool regular_files(const std::string& dir, std::vector<std::string>& out) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  while (struct dirent* e = readdir(d)) {
    struct stat st;
    if (stat((dir + "/" + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) out.push_back(e->d_name);
  }
  closedir(d);
  return true;
}

// The name the user dictionary has in dir (any letter case), or "".
std::string user_dict_in(const std::string& dir) {
  std::vector<std::string> files;
  regular_files(dir, files);
  for (const std::string& f : files)
    if (is_user_dict(f.c_str())) return f;
  return std::string();
}

// True when copy holds exactly the installed files (USERDICT.TXT aside),
// each with the installed file's size and modification time.
bool copy_is_current(const std::string& installed, const std::string& copy) {
  std::vector<std::string> want, have;
  if (!regular_files(installed, want) || !regular_files(copy, have)) return false;
  size_t wanted = 0;
  for (const std::string& f : want) {
    if (is_users_own(f.c_str())) continue;
    ++wanted;
    struct stat a, b;
    if (stat((installed + "/" + f).c_str(), &a) != 0 || stat((copy + "/" + f).c_str(), &b) != 0) return false;
    if (!S_ISREG(b.st_mode) || a.st_size != b.st_size || a.st_mtim.tv_sec != b.st_mtim.tv_sec ||
        a.st_mtim.tv_nsec != b.st_mtim.tv_nsec)
      return false;
  }
  size_t held = 0;
  for (const std::string& f : have)
    if (!is_users_own(f.c_str())) ++held;
  return held == wanted;
}

// Copies from to the new file to, flushed, with from's modification time
// when keep_time. False with errno on failure (to may then exist, partly
// written; the caller removes the whole copy).
bool copy_file(const std::string& from, const std::string& to, bool keep_time) {
  if (fail_copy_at > 0 && --fail_copy_at == 0) {
    errno = ENOSPC;
    return false;
  }
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    int saved = errno;
    close(in);
    errno = saved;
    return false;
  }
  bool ok = true;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    for (ssize_t done = 0; ok && done < n;) {
      ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else done += w;
    }
    if (!ok) break;
  }
  int saved = errno;
  struct stat st;
  if (ok && keep_time) {
    ok = fstat(in, &st) == 0;
    timespec times[2] = {st.st_atim, st.st_mtim};
    if (ok) ok = futimens(out, times) == 0;
  }
  if (ok) ok = fsync(out) == 0;
  if (!ok) saved = errno;
  close(in);
  if (close(out) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  errno = saved;
  return ok;
}

void remove_tree(const std::string& dir) {
  std::vector<std::string> entries;
  if (DIR* d = opendir(dir.c_str())) {
    while (struct dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) entries.push_back(e->d_name);
    closedir(d);
  }
  for (const std::string& e : entries) unlink((dir + "/" + e).c_str());
  rmdir(dir.c_str());
}

// Gives dir a USERDICT.TXT of its own when it has none: installed's, or an
// empty word list. Every copy holds one from the moment it is made, so that
// the file a checker adds its words to is the one linked into every later
// copy; a copy without one would get its own later, from a checker that
// had not yet loaded the dictionaries at the refresh, and its words would
// go when that copy is removed. False with errno.
bool give_user_dict(const std::string& installed, const std::string& dir) {
  std::string shipped = user_dict_in(installed);
  std::string to = dir + "/" + user_dict_name;
  if (!shipped.empty()) {
    if (copy_file(installed + "/" + shipped, to, false)) return true;
    if (errno != EEXIST) {
      int saved = errno;
      unlink(to.c_str());  // ours, made exclusively: no half list stays
      errno = saved;
      return false;
    }
  } else {
    int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) return close(fd) == 0;
  }
  // A checker on dir made its own meanwhile: that one is kept.
  return errno == EEXIST;
}

// Links previous's PERSONAL.TXT into dir (copies it where links fail),
// giving previous an empty one first when it has none, so that a checker
// still on previous adds to the file every later copy holds. False with
// errno.
bool carry_personal_list(const std::string& previous, const std::string& dir) {
  const std::string from = previous + "/" + personal_list_name, to = dir + "/" + personal_list_name;
  int fd = open(from.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd >= 0 && close(fd) != 0) return false;
  if (fd < 0 && errno != EEXIST) return false;
  return link(from.c_str(), to.c_str()) == 0 || copy_file(from, to, false);
}

// Fills the new copy dir from installed; USERDICT.TXT comes from previous
// (linked, so that it stays one file; previous gets one first if it has
// none) or else from give_user_dict. False with a message.
bool fill_copy(const std::string& installed, const std::string& previous, const std::string& dir, char* message,
               size_t message_size) {
  std::vector<std::string> files;
  if (!regular_files(installed, files)) {
    std::snprintf(message, message_size, "cannot read the installed program disk %s: %s", installed.c_str(),
                  std::strerror(errno));
    return false;
  }
  // A previous copy that cannot take the file still leaves the refresh to
  // go on, the new copy with a file of its own.
  std::string kept;
  if (!previous.empty() && (!user_dict_in(previous).empty() || give_user_dict(installed, previous)))
    kept = user_dict_in(previous);
  for (const std::string& f : files) {
    if (is_users_own(f.c_str())) continue;
    if (!copy_file(installed + "/" + f, dir + "/" + f, true)) {
      std::snprintf(message, message_size, "cannot copy %s/%s to %s: %s", installed.c_str(), f.c_str(), dir.c_str(),
                    std::strerror(errno));
      return false;
    }
  }
  if (kept.empty() && !give_user_dict(installed, dir)) {
    std::snprintf(message, message_size, "cannot make %s/%s: %s", dir.c_str(), user_dict_name, std::strerror(errno));
    return false;
  }
  if (!kept.empty()) {
    std::string from = previous + "/" + kept, to = dir + "/" + kept;
    // Another file system or one without links: a copy still carries the
    // words over.
    if (link(from.c_str(), to.c_str()) != 0 && !copy_file(from, to, false)) {
      std::snprintf(message, message_size, "cannot carry %s over to %s: %s", from.c_str(), dir.c_str(),
                    std::strerror(errno));
      return false;
    }
  }
  if (!previous.empty() && !carry_personal_list(previous, dir)) {
    std::snprintf(message, message_size, "cannot carry %s/%s over to %s: %s", previous.c_str(), personal_list_name,
                  dir.c_str(), std::strerror(errno));
    return false;
  }
  if (!sync_directory(dir)) {
    std::snprintf(message, message_size, "cannot flush %s: %s", dir.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

// The copy U names now, and whether U is the older layout's plain directory.
// False with a message when U is something else.
bool previous_copy(const names& n, std::string& previous, bool& plain_directory, char* message,
                   size_t message_size) {
  previous.clear();
  plain_directory = false;
  struct stat st;
  if (lstat(n.path().c_str(), &st) != 0) return true;  // none yet
  if (S_ISDIR(st.st_mode)) {
    previous = n.path();
    plain_directory = true;
    return true;
  }
  if (!S_ISLNK(st.st_mode)) {
    std::snprintf(message, message_size, "%s is not a directory", n.path().c_str());
    return false;
  }
  char target[4096];
  ssize_t len = readlink(n.path().c_str(), target, sizeof target - 1);
  if (len <= 0) return true;
  target[len] = '\0';
  std::string t = target[0] == '/' ? std::string(target) : n.parent + "/" + target;
  struct stat dir;
  if (stat(t.c_str(), &dir) == 0 && S_ISDIR(dir.st_mode)) previous = t;
  return true;
}

// Switches U to the copy named copy_name (in U's directory) with one rename
// of a new link. The older layout's directory is exchanged for the link in
// that one rename and then put aside as U.old-XXXXXX, with whatever the
// user kept there.
bool switch_to(const names& n, const std::string& copy_name, bool plain_directory, char* message,
               size_t message_size) {
  std::string link_path = n.sibling(".link");
  unlink(link_path.c_str());
  if (symlink(copy_name.c_str(), link_path.c_str()) != 0) {
    std::snprintf(message, message_size, "cannot make the link %s: %s", link_path.c_str(), std::strerror(errno));
    return false;
  }
  if (!plain_directory) {
    if (rename(link_path.c_str(), n.path().c_str()) != 0) {
      std::snprintf(message, message_size, "cannot switch %s to the new copy: %s", n.path().c_str(),
                    std::strerror(errno));
      unlink(link_path.c_str());
      return false;
    }
    return sync_directory(n.parent);
  }
  if (renameat2(AT_FDCWD, link_path.c_str(), AT_FDCWD, n.path().c_str(), RENAME_EXCHANGE) != 0) {
    std::snprintf(message, message_size, "cannot switch %s to the new copy: %s", n.path().c_str(),
                  std::strerror(errno));
    unlink(link_path.c_str());
    return false;
  }
  std::string aside = n.sibling(".old-XXXXXX");
  if (mkdtemp(aside.data()) == nullptr || rename(link_path.c_str(), aside.c_str()) != 0) rmdir(aside.c_str());
  return sync_directory(n.parent);
}

// Removes every copy but the one in use that no process holds.
void remove_unused_copies(const names& n, const std::string& in_use) {
  std::string prefix = n.base + copy_infix;
  std::vector<std::string> copies;
  if (DIR* d = opendir(n.parent.c_str())) {
    while (struct dirent* e = readdir(d))
      if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) copies.push_back(n.parent + "/" + e->d_name);
    closedir(d);
  }
  for (const std::string& c : copies) {
    if (c == in_use) continue;
    int fd = open(c.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) remove_tree(c);
    close(fd);
  }
}

// Holds the shared lock on dir for the rest of the process. False with a
// message.
bool hold(const std::string& dir, char* message, size_t message_size) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd >= 0 && flock(fd, LOCK_SH) != 0) {
    if (errno != EINTR) {
      int saved = errno;
      close(fd);
      errno = saved;
      fd = -1;
    }
  }
  if (fd < 0) {
    std::snprintf(message, message_size, "cannot hold the program disk %s: %s", dir.c_str(), std::strerror(errno));
    return false;
  }
  if (held_copy_fd >= 0) close(held_copy_fd);
  held_copy_fd = fd;
  return true;
}

// The body of open_user_disk, with U.lock held.
user_disk_outcome refresh_locked(const std::string& installed, const names& n, std::string& copy, char* message,
                                 size_t message_size) {
  std::string previous;
  bool plain_directory;
  if (!previous_copy(n, previous, plain_directory, message, message_size)) return user_disk_outcome::failed;
  if (!previous.empty() && !plain_directory && copy_is_current(installed, previous)) {
    copy = previous;
    return hold(copy, message, message_size) ? user_disk_outcome::current : user_disk_outcome::failed;
  }
  std::string fresh = n.sibling(std::string(copy_infix) + "XXXXXX");
  bool made = mkdtemp(fresh.data()) != nullptr;
  if (!made)
    std::snprintf(message, message_size, "cannot make a directory beside %s: %s", n.path().c_str(),
                  std::strerror(errno));
  if (made && fill_copy(installed, previous, fresh, message, message_size) &&
      switch_to(n, fresh.substr(n.parent.size() + 1), plain_directory, message, message_size) &&
      hold(fresh, message, message_size)) {
    copy = fresh;
    remove_unused_copies(n, copy);
    return user_disk_outcome::refreshed;
  }
  if (made) remove_tree(fresh);
  if (previous.empty()) return user_disk_outcome::failed;
  char why[512];
  std::snprintf(why, sizeof why, "%s", message);
  if (!hold(previous, message, message_size)) return user_disk_outcome::failed;
  std::snprintf(message, message_size, "%s", why);
  copy = previous;
  return user_disk_outcome::kept_previous;
}

}  // namespace

user_disk_outcome open_user_disk(const std::string& installed, const std::string& user, std::string& copy,
                                 char* message, size_t message_size) {
  if (message_size > 0) message[0] = '\0';
  names n = split(user);
  if (!make_directories(n.parent)) {
    std::snprintf(message, message_size, "cannot make the program disk's directory %s: %s", n.parent.c_str(),
                  std::strerror(errno));
    return user_disk_outcome::failed;
  }
  std::string lock_path = n.sibling(".lock");
  int lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0) {
    std::snprintf(message, message_size, "cannot open %s: %s", lock_path.c_str(), std::strerror(errno));
    return user_disk_outcome::failed;
  }
  while (flock(lock, LOCK_EX) != 0) {
    if (errno != EINTR) {
      std::snprintf(message, message_size, "cannot lock %s: %s", lock_path.c_str(), std::strerror(errno));
      close(lock);
      return user_disk_outcome::failed;
    }
  }
  user_disk_outcome outcome = refresh_locked(installed, n, copy, message, message_size);
  close(lock);
  return outcome;
}

void user_disk_fail_copy(int nth) { fail_copy_at = nth; }
