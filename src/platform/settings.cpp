// Machine settings from the environment, and the per-user program disk.
#include "settings.h"

#include "platform.h"
#include "user_disk.h"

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
    std::string copy;
    switch (open_user_disk(installed_disk, user, copy, error, error_size)) {
      case user_disk_outcome::current:
      case user_disk_outcome::refreshed: break;
      case user_disk_outcome::kept_previous:
        std::fprintf(stderr, "%s: %s; the previous copy of the program disk stays in use\n",
                     program_invocation_short_name, error);
        break;
      case user_disk_outcome::failed: return false;
    }
    platform_map_drive(0, copy.c_str());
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
