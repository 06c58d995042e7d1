// The user's program disk: a whole copy of the installed program disk,
// made and refreshed as one set, never file by file.
//
// Beside the user's directory U (for example ~/.local/share/orthova/disk):
//   U               a symbolic link to the copy in use (an older layout kept
//                   a plain directory here; it is taken over once)
//   U.copy-XXXXXX   the copies: every installed file with the installed
//                   file's size and modification time, and the user's
//                   USERDICT.TXT, one file hard-linked into each copy
//                   (every copy holds one from the moment it is made)
//   U.lock          taken by every start while it looks at and switches the
//                   copies, so that starts at once take turns
//
// A start refreshes when any installed file is missing from the copy in use
// or differs from it in size or modification time, or when the copy holds a
// file the installed disk does not (USERDICT.TXT aside): every installed
// file is copied into a new U.copy-XXXXXX, flushed, the directory flushed,
// and U is switched to it with one rename of a new link. A copy that fails
// half-way is removed and the previous copy stays in use.
//
// A running checker never sees its program disk change: drive A is mapped
// to the copy's own directory, not to U, and the process holds a shared lock
// on that directory for as long as it runs. A refresh switches U to a new
// copy and leaves the old one as it was; old copies are removed only by a
// later start that can lock them exclusively, that is once no process uses
// them. The dictionary files a checker loaded therefore stay the files it
// reads, whatever is installed meanwhile.
#pragma once

#include <cstddef>
#include <string>

enum class user_disk_outcome {
  current,         // the copy in use was whole and up to date
  refreshed,       // a new copy was made and switched in
  kept_previous,   // the refresh failed (message says why); the previous copy is used
  failed,          // no copy can be used (message says why)
};

// Makes user (see above) a whole, current copy of installed, and sets copy to
// the directory to map as drive A, holding the process's shared lock on it
// (an earlier call's lock is let go). USERDICT.TXT is carried over untouched.
user_disk_outcome open_user_disk(const std::string& installed, const std::string& user, std::string& copy,
                                 char* message, size_t message_size);

// Test hook: the nth file that a refresh copies from now (1 is the next)
// fails as if the disk were full; 0 turns it off.
void user_disk_fail_copy(int nth);
