// Machine settings of the PC the checker runs on, taken from the environment:
//   ORTHOVA_DRIVE_A ... ORTHOVA_DRIVE_Z  a drive's host directory
//   ORTHOVA_START_DRIVE                  the drive current at start (A when unset)
//   ORTHOVA_DISPLAY=mono                 a monochrome machine
// Without a setting for it, drive A is the user's program disk, a per-user
// copy of the installed program disk ($XDG_DATA_HOME/orthova/disk, or
// ~/.local/share/orthova/disk), and drive B is the working directory.
#pragma once

#include <cstddef>

// Maps the drives, selects the start drive and sets the display. Without a
// setting for drive A, the user's copy of the installed program disk is
// brought up to date as one whole set first and drive A mapped to that copy
// (user_disk.h); the user's own USERDICT.TXT is carried over untouched. A
// refresh that fails leaves the previous copy in use, with a warning on
// standard error. Returns true, or false with a message in error.
bool platform_configure_from_environment(const char* installed_disk, char* error, size_t error_size);
