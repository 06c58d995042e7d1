// Machine settings from the environment, and the per-user program disk.
#include "settings.h"

#include "platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool make_directories(const std::string& path) {
  std::string partial;
  size_t i = 0;
  while (i <= path.size()) {
    size_t next = path.find('/', i);
    if (next == std::string::npos) next = path.size();
    partial = path.substr(0, next);
    if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
    i = next + 1;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool copy_file(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  std::string temp = to + ".new";
  int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = true;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (write(out, buffer, static_cast<size_t>(n)) != n) {
      ok = false;
      break;
    }
  }
  close(in);
  if (fsync(out) != 0) ok = false;
  if (close(out) != 0) ok = false;
  if (ok && rename(temp.c_str(), to.c_str()) != 0) ok = false;
  if (!ok) unlink(temp.c_str());
  return ok;
}

// Brings the user's program disk up to date with the installed one.
bool refresh_user_disk(const std::string& installed, const std::string& user, char* error,
                       size_t error_size) {
  if (!make_directories(user)) {
    std::snprintf(error, error_size, "cannot make the program disk directory %s: %s", user.c_str(),
                  std::strerror(errno));
    return false;
  }
  DIR* d = opendir(installed.c_str());
  if (d == nullptr) {
    std::snprintf(error, error_size, "cannot read the installed program disk %s: %s",
                  installed.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = true;
  while (struct dirent* e = readdir(d)) {
    std::string from = installed + "/" + e->d_name;
    struct stat src;
    if (stat(from.c_str(), &src) != 0 || !S_ISREG(src.st_mode)) continue;
    std::string to = user + "/" + e->d_name;
    struct stat dst;
    bool present = stat(to.c_str(), &dst) == 0;
    if (present && strcasecmp(e->d_name, "USERDICT.TXT") == 0) continue;
    if (present && dst.st_mtime >= src.st_mtime && dst.st_size == src.st_size) continue;
    if (!copy_file(from, to)) {
      std::snprintf(error, error_size, "cannot copy %s to %s", from.c_str(), to.c_str());
      ok = false;
      break;
    }
  }
  closedir(d);
  return ok;
}

std::string user_disk_directory() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/orthova/disk";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return std::string();
  return std::string(home) + "/.local/share/orthova/disk";
}

int drive_number(const char* text) {
  if (text == nullptr || text[0] == '\0') return -1;
  char c = text[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (c < 'A' || c > 'Z') return -1;
  if (text[1] != '\0' && !(text[1] == ':' && text[2] == '\0')) return -1;
  return c - 'A';
}

}  // namespace

bool platform_configure_from_environment(const char* installed_disk, char* error,
                                         size_t error_size) {
  for (int d = 0; d < dos_drive_count; ++d) {
    char name[] = "ORTHOVA_DRIVE_A";
    name[sizeof name - 2] = static_cast<char>('A' + d);
    const char* dir = std::getenv(name);
    if (dir != nullptr && dir[0] != '\0') {
      platform_map_drive(d, dir);
    }
  }
  if (platform_drive_directory(0) == nullptr) {
    std::string user = user_disk_directory();
    if (user.empty()) {
      std::snprintf(error, error_size, "HOME is not set and ORTHOVA_DRIVE_A names no program disk");
      return false;
    }
    if (!refresh_user_disk(installed_disk, user, error, error_size)) return false;
    platform_map_drive(0, user.c_str());
  }
  if (platform_drive_directory(1) == nullptr) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) {
      std::snprintf(error, error_size, "cannot tell the working directory: %s", std::strerror(errno));
      return false;
    }
    platform_map_drive(1, cwd);
  }
  const char* start = std::getenv("ORTHOVA_START_DRIVE");
  if (start != nullptr && start[0] != '\0') {
    int d = drive_number(start);
    if (d < 0) {
      std::snprintf(error, error_size, "ORTHOVA_START_DRIVE=%s names no drive (A to Z)", start);
      return false;
    }
    dos_select_disk(d);
  } else {
    dos_select_disk(0);
  }
  const char* display = std::getenv("ORTHOVA_DISPLAY");
  platform_set_monochrome(display != nullptr && strcasecmp(display, "mono") == 0);
  return true;
}
