// The user's program disk: a whole copy of the installed program disk,
// made and refreshed as one set, never file by file, in a folder of the
// user's own that no installation reaches.
//
// Every program disk holds MANIFEST.TXT, written by the disk build: one line
// for each of the disk's other files (USERDICT.TXT aside), "SHA256 SIZE
// NAME", the checksum in lower-case hexadecimal. A set of files is whole
// when each file the manifest names is there, a regular file of that size
// and checksum. Files the manifest does not name are not part of the set.
//
// In the user's folder F, beside the user's directory U (for example
// ~/.local/share/orthova-user/disk):
//   U               a symbolic link to the copy in use, by its name in F
//   U.copy-XXXXXX   the copies: every file of the installed manifest and the
//                   manifest itself, and the user's USERDICT.TXT, one file
//                   hard-linked into each copy (every copy holds one from
//                   the moment it is made)
//   U.lock          taken by every start while it looks at and switches the
//                   copies, so that starts at once take turns; it holds the
//                   stamp of the copy last found whole (each file's inode,
//                   size and change time), and a start that finds the same
//                   stamp does not hash the files again
//
// F is made private (0700) and used only while F and every directory above
// it, up to the home directory (up to the root for a folder outside the
// home), is safe from other users: F owned by the user and writable by
// nobody else, each directory above it owned by the user or root and
// writable by nobody else (a sticky directory such as /tmp aside, where
// others cannot rename or remove what is the user's). Inside F nothing is
// reached by path: every open, link, rename and removal is made relative to
// an open directory and never follows a symbolic link (U itself is read with
// readlinkat and must name a copy in F).
//
// A start uses the copy in use when it is whole and its manifest is the
// installed one. Otherwise it refreshes: the installed manifest's files are
// copied into a new U.copy-XXXXXX, each checked against the manifest as it
// is copied, flushed, the directory flushed, and U is switched to it with
// one rename of a new link. A set that does not match its manifest (a
// package upgrade half done) is not copied: the copy is removed, the
// previous whole copy stays in use, and with no whole copy the start fails
// naming the file that is wrong. With no installed disk at all, a whole copy
// is used as it is.
//
// A running checker never sees its program disk change: drive A is mapped
// to the copy's own directory, not to U, and the process holds a shared lock
// on that directory for as long as it runs. A refresh switches U to a new
// copy and leaves the old one as it was; old copies are removed only by a
// later start that can lock them exclusively, that is once no process uses
// them.
//
// The user's words come with every refresh from the copy in use. A first
// start with no copy yet takes them from the former directory (the place an
// earlier version kept its copies, the older layout's plain directory there
// too) when that is safe as above: the same file, linked, so that nothing is
// lost on an upgrade and an earlier version still running keeps adding to
// it.
#pragma once

#include <cstddef>
#include <string>

inline constexpr char disk_manifest_name[] = "MANIFEST.TXT";

enum class user_disk_outcome {
  current,         // the copy in use was whole and up to date
  refreshed,       // a new copy was made and switched in
  kept_previous,   // the refresh failed or there is no installed disk
                   // (message says why, or is empty); the previous copy is used
  failed,          // no copy can be used (message says why)
};

// Makes user (see above) a whole, current copy of installed, and sets copy to
// the directory to map as drive A, holding the process's shared lock on it
// (an earlier call's lock is let go). USERDICT.TXT is carried over untouched;
// former is the user directory of the earlier layout (empty for none).
// installed empty means that there is no installed disk: a whole copy in use
// is kept (kept_previous, message empty), else failed with an empty message
// or the reason the copy is not whole; the user's folder is not made then.
user_disk_outcome open_user_disk(const std::string& installed, const std::string& user, const std::string& former,
                                 std::string& copy, char* message, size_t message_size);

// Writes dir's MANIFEST.TXT for its regular files (USERDICT.TXT and the
// manifest aside), as the disk build does. False with a message.
bool write_disk_manifest(const std::string& dir, char* message, size_t message_size);

// Test hook: the nth file that a refresh copies from now (1 is the next)
// fails as if the disk were full; 0 turns it off.
void user_disk_fail_copy(int nth);
