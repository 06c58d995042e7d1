// Plain files as a document: reading, checking and locking them before the
// screen opens, their loads into text_buf, and streaming a changed file's
// corrected text back in place by the host's save rules (host_file.h), with
// the choices after a failed save.
#include "document.h"
#include "document_internal.h"

#include "cp437.h"
#include "host_file.h"
#include "project_words.h"
#include "text.h"
#include "words.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

bool doc_text_plain = false;
bool plain_save_failed = false;
int32_t words_corrected = 0;
bool file_misspelled = false;
format_ranges load_ranges;

namespace {

constexpr size_t max_plain_document_bytes = 64u * 1024u * 1024u;
constexpr int max_beside_names = 100;

struct plain_file {
  std::string path;    // as the user named it, for messages
  std::string target;  // the file itself: a link's final target
  host_file_identity identity;
  char* bytes = nullptr;  // the file as it was read, size bytes
  size_t size = 0;
  format_ranges ranges;  // over the whole file, as read
  // The file, held open and locked from its check until the document is
  // closed, so that a second checker started on it is told at once.
  int lock_fd = -1;
  accepted_words project_words;  // its .orthova-words lists
};

plain_file files[max_plain_files];
int file_count = 0;

// The current file's corrected text, streamed to a temporary file segment
// by segment from its first changed segment on: the file's bytes before
// that segment (unchanged, so taken from the file as it was read), then
// every segment as it is saved. The temporary file stays open, and so
// locked as a live run's, until it is renamed or removed.
struct corrected_stream {
  int fd = -1;              // -1: none made yet
  std::string temp;         // its path
  uint64_t length = 0;      // bytes known to be written to it
  bool prefix_done = false; // the unchanged bytes before the first changed segment are in it
  std::string copy_name;    // empty: it replaces the file; otherwise it becomes this new file (F3)
  bool given_up = false;    // the user gave the file's save up
};
corrected_stream stream;
// Where the current segment starts in its file.
size_t segment_start = 0;
// How many lines end before the current segment, and up to where in the
// file they were counted (load by load, so a long file is read once).
int32_t lines_before_segment = 0;
size_t lines_counted_to = 0;

// The lines printed after the screen closes, one a file.
std::string summary;
bool summary_done = false;
bool file_reached = false;  // some load of the current file was checked
// Reading a temporary file back when its text moves to another directory.
constexpr size_t copy_block_size = 64 * 1024;

void read_load();

void release_files() {
  for (plain_file& f : files) {
    std::free(f.bytes);
    if (f.lock_fd >= 0) close(f.lock_fd);
    f = plain_file{};
  }
  file_count = 0;
}

// A run's temporary files for target sit beside it, named after it (cut so
// that the name fits whatever the file's own name), each name unique to its
// run (host_create_unique).
constexpr size_t max_name_bytes = 255;
constexpr size_t temp_name_room = 16;  // the dot, ".orthova~" and the six random letters
std::string temp_prefix_for(const std::string& target) {
  std::string prefix(1, '.');
  prefix += host_cut_name(host_base_name(target), max_name_bytes - temp_name_room);
  prefix += ".orthova~";
  return prefix;
}

// Makes a new temporary file for target, after removing the leftovers of
// runs that are dead. The descriptor (locked while open), or -1 with errno.
int create_temp(const std::string& target, std::string* temp) {
  std::string dir = host_directory_of(target);
  std::string prefix = temp_prefix_for(target);
  host_remove_dead_leftovers(dir, prefix);
  return host_create_unique(dir, prefix, 0600, temp);
}

// Why a file cannot be opened or read, from errno.
const char* open_fault_text(int error_number) {
  switch (error_number) {
    case ENOENT: return "no such file";
    case ENOTDIR: return "no such file (a part of its path is not a directory)";
    case EISDIR: return "is a directory, not a file";
    case ENXIO: return "is not a regular file (a device, FIFO or socket)";
    case ELOOP: return "is a link that leads round in a loop";
    case EACCES: return "cannot be read: permission denied";
    case EAGAIN: return "was replaced while it was being opened: try again";
    default: return std::strerror(error_number);
  }
}

void set_reason(char* reason, size_t size, const std::string& path, const char* why) {
  std::snprintf(reason, size, "%s: %s", path.c_str(), why);
}

// Reads and checks one file into f. False with reason set when it is refused.
bool read_plain_file(plain_file& f, size_t* total, char* reason, size_t size) {
  if (host_link_target(f.path.c_str(), &f.target) != 0) {
    set_reason(reason, size, f.path, open_fault_text(errno));
    return false;
  }
  int fd = host_open_regular(f.target.c_str(), O_RDONLY);
  if (fd < 0 || host_identity_of_fd(fd, &f.identity) != 0) {
    set_reason(reason, size, f.path, open_fault_text(errno));
    if (fd >= 0) close(fd);
    return false;
  }
  for (int k = 0; k < file_count; ++k) {
    if (files[k].identity.device == f.identity.device && files[k].identity.inode == f.identity.inode) {
      std::string why = "is named twice (it is the same file as " + files[k].path + ")";
      set_reason(reason, size, f.path, why.c_str());
      close(fd);
      return false;
    }
  }
  // Only after the check above: a second lock of this process on the same
  // file would fail too.
  if (host_lock(fd) != 0) {
    if (errno == EWOULDBLOCK) std::snprintf(reason, size, "%s is being corrected by another checker", f.path.c_str());
    else set_reason(reason, size, f.path, std::strerror(errno));
    close(fd);
    return false;
  }
  f.lock_fd = fd;
  f.size = static_cast<size_t>(f.identity.size);
  if (f.size >= max_plain_document_bytes - *total) {
    set_reason(reason, size, f.path, "the document is too large to check (64 MiB or more in all)");
    return false;
  }
  *total += f.size;
  f.bytes = static_cast<char*>(std::malloc(f.size > 0 ? f.size : 1));
  if (f.bytes == nullptr) {
    set_reason(reason, size, f.path, "not enough memory to read it");
    return false;
  }
  // A file that grows while it is read is caught when it is saved (its size
  // and time no longer match); one that shrank cannot be read whole.
  if (host_read_all(fd, f.bytes, f.size) != 0) {
    set_reason(reason, size, f.path, errno == ENODATA ? "it shrank while it was read" : std::strerror(errno));
    return false;
  }
  const void* zero = std::memchr(f.bytes, 0, f.size);
  if (zero != nullptr) {
    char why[160];
    std::snprintf(why, sizeof why, "holds a zero byte at offset %zu: it is not a text file",
                  static_cast<size_t>(static_cast<const char*>(zero) - f.bytes));
    set_reason(reason, size, f.path, why);
    return false;
  }
  const void* marker = std::memchr(f.bytes, end_of_file_byte, f.size);
  if (marker != nullptr && static_cast<const char*>(marker) != f.bytes + f.size - 1) {
    char why[200];
    std::snprintf(why, sizeof why,
                  "holds the end-of-file byte 0x1A at offset %zu, before its end: the text after it "
                  "would be neither checked nor kept",
                  static_cast<size_t>(static_cast<const char*>(marker) - f.bytes));
    set_reason(reason, size, f.path, why);
    return false;
  }
  if (access(f.target.c_str(), W_OK) != 0) {
    set_reason(reason, size, f.path,
               errno == EROFS ? "is on a read-only disk: corrections could not be written back"
                              : "is read-only: corrections could not be written back");
    return false;
  }
  // The directory must take the new file that a correction needs: found out
  // now, not after the corrections have been made.
  // The probe has a name of its own, so it never meets another run's file.
  std::string probe_path;
  int probe = create_temp(f.target, &probe_path);
  if (probe < 0) {
    std::string why = std::string("its directory cannot take a new file (") +
                      host_fault_text(host_fault_of(errno)) + "): corrections could not be written back";
    set_reason(reason, size, f.path, why.c_str());
    return false;
  }
  host_unlink(probe_path.c_str());
  close(probe);
  return true;
}

// Every signal that can end the program from outside waits while the
// corrected text is written and while a file is being replaced (the terminal
// ends the program on all of them, SIGUSR1 and SIGPWR too), so that none
// leaves a step half done; between the steps an ending removes the
// temporary file (discard_unsaved_file). SIGXFSZ is ignored meanwhile rather
// than held: a file-size limit then fails the write (EFBIG), told as a failed
// save, instead of ending the program as soon as the signal is let through.
struct signals_held {
  sigset_t previous;
  struct sigaction previous_xfsz;
  signals_held() {
    sigset_t set;
    sigfillset(&set);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGXFSZ}) sigdelset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &previous);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &previous_xfsz);
  }
  ~signals_held() {
    sigaction(SIGXFSZ, &previous_xfsz, nullptr);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
  }
};

// The name for a copy of target's corrected text in directory: NAME.corrected,
// or NAME.corrected-2 ... when that is taken, NAME cut so that the whole
// fits a name's 255 bytes. k is the copy's number, from 1.
std::string corrected_name(const std::string& directory, const std::string& target, int k) {
  std::string suffix = ".corrected";
  if (k != 1) {
    suffix += '-';
    suffix += std::to_string(k);
  }
  std::string name = host_cut_name(host_base_name(target), max_name_bytes - suffix.size()) + suffix;
  return (directory == "/" ? directory : directory + "/") + name;
}

// Where a file that changed on disk gets its corrected text: the first free
// corrected_name beside it. The temporary file is linked there, so nothing
// that exists is overwritten. Empty when no name could be had.
std::string keep_beside(const std::string& temp, const std::string& target) {
  std::string dir = host_directory_of(target);
  for (int k = 1; k <= max_beside_names; ++k) {
    std::string name = corrected_name(dir, target, k);
    if (host_link(temp.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) break;
  }
  return {};
}

// Why a step of a save failed, for the user: the fault, and for a name in
// the way which name it is.
std::string fault_detail(int error_number, const std::string& name) {
  host_fault fault = host_fault_of(error_number);
  if (fault == host_fault_in_the_way) return "something else has the name " + shown_file_name(name);
  return host_fault_text(fault);
}

// A notice line that fits the screen's 80 columns: a longer one keeps its
// end, where the name of the corrected copy and the reason stand.
std::string fit_notice_line(const std::string& line) {
  constexpr size_t width = 80;
  if (line.size() <= width) return line;
  return "..." + line.substr(line.size() - (width - 3));
}

// The directory that a copy of the corrected text goes to by default: the
// file's own when it takes a new file of the file's size (where the file
// system cannot reserve space, a new file at all), otherwise the home
// directory.
std::string default_copy_directory(const plain_file& f) {
  std::string dir = host_directory_of(f.target);
  std::string probe;
  bool fits = false;
  {
    signals_held held;  // a file-size limit fails the reservation instead of ending the program
    int fd = host_create_unique(dir, temp_prefix_for(f.target), 0600, &probe);
    if (fd >= 0) {
      fits = host_reserve(fd, f.size) == 0 || errno == EOPNOTSUPP;
      host_unlink(probe.c_str());
      close(fd);
    }
  }
  if (fits) return dir;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const struct passwd* user = getpwuid(geteuid());
  return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : dir;
}

// The name first offered for the copy: the first free corrected_name there.
std::string default_copy_name(const plain_file& f) {
  std::string dir = default_copy_directory(f);
  for (int k = 1; k < max_beside_names; ++k) {
    std::string name = corrected_name(dir, f.target, k);
    struct stat st;
    if (lstat(name.c_str(), &st) != 0 && errno == ENOENT) return name;
  }
  return corrected_name(dir, f.target, max_beside_names);
}

// Removes the stream's temporary file, if it has one.
void discard_stream() {
  host_forget_discard();
  if (stream.fd >= 0) {
    if (!stream.temp.empty()) host_unlink(stream.temp.c_str());
    close(stream.fd);
  }
  stream.fd = -1;
  stream.temp.clear();
}

// The file the stream's temporary file sits beside: the file itself, or the
// copy's name.
const std::string& stream_home(const plain_file& f) { return stream.copy_name.empty() ? f.target : stream.copy_name; }

// One attempt at appending bytes to the stream (after the unchanged bytes
// before the current segment, the first time): the temporary file is made
// when there is none, and anything a failed attempt left after the known
// length is cut off first. 0, or -1 with *detail set.
int append_once(const plain_file& f, const char* bytes, size_t length, std::string* detail) {
  signals_held held;
  if (stream.fd < 0) {
    stream.fd = create_temp(stream_home(f), &stream.temp);
    if (stream.fd < 0) {
      *detail = fault_detail(errno, host_directory_of(stream_home(f)));
      return -1;
    }
    host_prepare_discard(stream.temp);
    stream.length = 0;
    stream.prefix_done = false;
  }
  if (host_truncate(stream.fd, stream.length) != 0) {
    *detail = fault_detail(errno, stream.temp);
    return -1;
  }
  if (!stream.prefix_done) {
    if (host_write_all(stream.fd, f.bytes, segment_start) != 0) {
      *detail = fault_detail(errno, stream.temp);
      return -1;
    }
    stream.length += segment_start;
    stream.prefix_done = true;
  }
  if (host_write_all(stream.fd, bytes, length) != 0) {
    *detail = fault_detail(errno, stream.temp);
    return -1;
  }
  stream.length += length;
  return 0;
}

// Moves the stream to a new temporary file beside name (the user's choice
// for the copy), reading back what the old one holds. 0, or -1 with
// *detail set and the stream as it was.
int move_stream(const std::string& name, std::string* detail) {
  signals_held held;
  if (stream.fd < 0) {
    stream.copy_name = name;
    return 0;
  }
  std::string temp;
  int fd = create_temp(name, &temp);
  if (fd < 0) {
    *detail = fault_detail(errno, host_directory_of(name));
    return -1;
  }
  static char block[copy_block_size];
  for (uint64_t at = 0; at < stream.length;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof block, stream.length - at));
    if (host_read_at(stream.fd, block, n, at) != 0 || host_write_all(fd, block, n) != 0) {
      *detail = fault_detail(errno, temp);
      host_unlink(temp.c_str());
      close(fd);
      return -1;
    }
    at += n;
  }
  discard_stream();
  stream.fd = fd;
  stream.temp = temp;
  host_prepare_discard(temp);
  stream.copy_name = name;
  return 0;
}

enum class save_result { saved, kept_beside, copied, failed };

// Finishes the stream: the file's attributes, the flush, then the rename over
// the file (or, when the file changed on disk since it was read, a new name
// beside it), or for a copy the link to its name; the directory is flushed
// after. *detail gets the fault or the name the text went to. When the text
// is in place but its directory could not be flushed (so that a power
// failure may undo it), *unflushed gets the reason.
save_result finish_once(const plain_file& f, std::string* detail, std::string* unflushed) {
  signals_held held;
  if (host_keep_attributes(stream.fd, f.target.c_str(), f.identity) != 0 || host_fsync(stream.fd) != 0) {
    *detail = fault_detail(errno, stream.temp);
    return save_result::failed;
  }
  save_result done = save_result::saved;
  if (!stream.copy_name.empty()) {
    if (host_link(stream.temp.c_str(), stream.copy_name.c_str()) != 0) {
      *detail = fault_detail(errno, stream.copy_name);
      return save_result::failed;
    }
    *detail = stream.copy_name;
    done = save_result::copied;
  } else {
    host_file_identity now;
    bool gone = false;
    if (host_identity_of_path(f.target.c_str(), &now) != 0) {
      // A file that cannot be looked at is a failed step, not a changed file.
      if (errno != ENOENT) {
        *detail = fault_detail(errno, f.target);
        return save_result::failed;
      }
      gone = true;
    }
    if (gone || !host_same_file(now, f.identity)) {
      *detail = keep_beside(stream.temp, f.target);
      if (detail->empty()) {
        *detail = "it changed on disk and no name beside it was free for the corrected text";
        return save_result::failed;
      }
      done = save_result::kept_beside;
    } else {
      // Once renamed, the temporary file is the file: nothing may remove it
      // on the way out.
      host_forget_discard();
      if (host_rename(stream.temp.c_str(), f.target.c_str()) != 0) {
        *detail = fault_detail(errno, f.target);
        host_prepare_discard(stream.temp);
        return save_result::failed;
      }
      stream.temp.clear();
    }
  }
  std::string dir = host_directory_of(stream_home(f));
  discard_stream();  // what is left: the temporary name of a copy, or of a text kept beside
  if (host_sync_directory(dir.c_str()) != 0) *unflushed = fault_detail(errno, dir);
  return done;
}

// After a failed step: the choices until the user tries again (true) or
// gives the save up (false: the temporary file is gone and the corrections
// with it). F3 moves the stream to a file the user names.
bool choose_after_failure(const plain_file& f, std::string failure) {
  for (;;) {
    plain_failure_choice choice = ask_after_failed_save(fit_notice_line(failure).c_str());
    if (choice == plain_failure_choice::try_again) return true;
    if (choice == plain_failure_choice::give_up) {
      discard_stream();
      stream.given_up = true;
      plain_save_failed = true;
      return false;
    }
    std::string name = stream.copy_name.empty() ? default_copy_name(f) : stream.copy_name;
    std::string shown = shown_file_name(host_base_name(f.path));
    std::string label = fit_notice_line("Write the corrected text of " + shown + " to:");
    if (!ask_file_name(label.c_str(), &name)) continue;
    std::string why;
    if (move_stream(name, &why) == 0) return true;
    failure = "Could not write " + shown_file_name(name) + ": " + why + ".";
  }
}

bool is_line_end(const char* p, const char* end) {
  return *p == '\n' || (*p == '\r' && (p + 1 == end || p[1] != '\n'));
}

// A name for the summary on the user's terminal: control characters (an
// escape sequence hidden in a file name) are shown as '?', never sent.
std::string printable_name(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

void add_summary_line(const plain_file& f, const std::string& state) {
  summary += printable_name(f.path) + ": " + std::to_string(words_corrected) +
             (words_corrected == 1 ? " word corrected, " : " words corrected, ") + state + "\n";
}

// The failure of a step, as the user is told it.
std::string save_failure(const plain_file& f, const std::string& detail) {
  if (!stream.copy_name.empty()) return "Could not write " + shown_file_name(stream.copy_name) + ": " + detail + ".";
  return "Could not save " + shown_file_name(host_base_name(f.path)) + ": " + detail + ".";
}

// Appends bytes to the current file's corrected text, with the choices
// after a failure. False when the user gave the save up.
bool append_to_stream(const plain_file& f, const char* bytes, size_t length) {
  for (;;) {
    std::string detail;
    if (append_once(f, bytes, length, &detail) == 0) return true;
    if (!choose_after_failure(f, save_failure(f, detail))) return false;
  }
}

// Finishes the current file's save once its corrected text is whole in the
// stream, until it is done or the user gives it up: after a failure ENTER
// tries again (once the user has made room, say), F3 writes the corrected
// text to a file the user names, and F2 or Esc give the corrections up.
// Every ending but a lasting save into the file sets plain_save_failed.
// Returns the ending as the summary line says it.
std::string finish_stream(const plain_file& f) {
  std::string name = shown_file_name(host_base_name(f.path));
  std::string detail;
  std::string unflushed;
  save_result done;
  while ((done = finish_once(f, &detail, &unflushed)) == save_result::failed)
    if (!choose_after_failure(f, save_failure(f, detail))) return "not saved (the save was given up)";
  // The text is in place: only the directory's flush is tried again.
  std::string placed = done == save_result::saved ? f.target : detail;
  while (!unflushed.empty()) {
    std::string what = done == save_result::saved ? name + " is saved" : shown_file_name(placed) + " is written";
    std::string text = fit_notice_line(what + ", but its directory could not be flushed: " + unflushed + ".");
    if (!ask_after_unflushed_save(text.c_str())) {
      plain_save_failed = true;
      break;
    }
    std::string dir = host_directory_of(placed);
    unflushed = host_sync_directory(dir.c_str()) == 0 ? std::string() : fault_detail(errno, dir);
  }
  if (done == save_result::copied) {
    plain_save_failed = true;
    std::string first = fit_notice_line(name + " is kept as it was.");
    std::string second = fit_notice_line("The corrected text is in " + shown_file_name(detail) + ".");
    show_notice(first.c_str(), second.c_str());
  } else if (done == save_result::kept_beside) {
    plain_save_failed = true;
    // Beside the file as named, its name says where it is; a link's copy is
    // beside the file the link leads to, named in full.
    std::string copy = shown_file_name(f.target == f.path ? host_base_name(detail) : detail);
    std::string second = fit_notice_line("It is left as it was; the corrected text is in " + copy + ".");
    std::string first = fit_notice_line(name + " changed on disk while it was being corrected.");
    show_notice(first.c_str(), second.c_str());
  }
  const std::string flushed = unflushed.empty() ? "" : " (its directory not flushed)";
  if (done == save_result::copied) return "not saved, the corrected text written to " + printable_name(detail) + flushed;
  if (done == save_result::kept_beside) return "kept beside as " + printable_name(detail) + flushed;
  return "saved" + flushed;
}

void start_file(int index) {
  const plain_file& f = files[index];
  std::memset(doc_name, 0, sizeof doc_name);
  std::strncat(doc_name, shown_file_name(host_base_name(f.path)).c_str(), doc_name_size - 1);
  last_load = static_cast<uint16_t>(f.size / static_cast<size_t>(read_size));
  load_index = 0;
  seg_changed = false;
  end_marker_seen = false;
  save_failed = false;
  read_pos = 0;
  segment_start = 0;
  words_corrected = 0;
  file_misspelled = false;
  lines_before_segment = 0;
  lines_counted_to = 0;
  file_reached = false;
  discard_stream();
  stream = corrected_stream{};
  new_file_pending = false;
}

// The file's ranges and entities that fall in the load [from, to), as
// offsets from the load's start.
void take_load_ranges(const format_ranges& file, size_t from, size_t to) {
  load_ranges.checked.clear();
  load_ranges.entities.clear();
  // Both lists are in text order: start at the first that reaches the load.
  auto r = std::upper_bound(file.checked.begin(), file.checked.end(), from,
                            [](size_t at, const checked_range& c) { return at < c.end; });
  for (; r != file.checked.end() && r->start < to; ++r)
    load_ranges.checked.push_back({std::max(r->start, from) - from, std::min(r->end, to) - from});
  auto e = std::lower_bound(file.entities.begin(), file.entities.end(), from,
                            [](const entity_reading& x, size_t at) { return x.start < at; });
  for (; e != file.entities.end() && e->start < to; ++e)
    if (e->end <= to) load_ranges.entities.push_back({e->start - from, e->end - from, e->code_point});
}

// The load's range that holds offset, or null.
const checked_range* range_holding(size_t offset) {
  const std::vector<checked_range>& c = load_ranges.checked;
  auto it = std::upper_bound(c.begin(), c.end(), offset,
                             [](size_t o, const checked_range& r) { return o < r.end; });
  return it != c.end() && it->start <= offset ? &*it : nullptr;
}

}  // namespace

void plain_load_place(size_t* offset, size_t* length, size_t* size) {
  *offset = segment_start;
  *length = read_pos - segment_start;
  *size = files[seg_file_index].size;
}

bool byte_checked(const char* p) {
  if (!doc_text_plain) return true;
  return p >= text_start && range_holding(static_cast<size_t>(p - text_start)) != nullptr;
}

const char* checked_end(const char* p, const char* limit) {
  if (!doc_text_plain || p < text_start) return limit;
  const checked_range* r = range_holding(static_cast<size_t>(p - text_start));
  if (r == nullptr) return p;
  const char* end = text_start + r->end;
  return end < limit ? end : limit;
}

void shift_checked_ranges(const char* pos, int distance) {
  if (!doc_text_plain || pos < text_start) return;
  const size_t at = static_cast<size_t>(pos - text_start);
  // Positions at or after pos move; a range that ends at pos holds the
  // changed word and grows or shrinks with it.
  const auto moved = [&](size_t& offset) {
    if (offset >= at) offset = static_cast<size_t>(static_cast<long>(offset) + distance);
  };
  for (checked_range& r : load_ranges.checked) moved(r.start), moved(r.end);
  for (entity_reading& e : load_ranges.entities) moved(e.start), moved(e.end);
}

std::string shown_file_name(const std::string& name) {
  constexpr char placeholder = static_cast<char>(0xFE);
  std::string shown;
  const char* p = name.c_str();
  const char* end = p + name.size();
  while (p < end) {
    char32_t cp = 0;
    int n = utf8_sequence(p, end, &cp);
    if (n == 1) {
      shown += *p;
    } else {
      int code = n > 0 ? cp437_code(cp) : -1;
      shown += code < 0 ? placeholder : static_cast<char>(code);
    }
    p += n > 0 ? n : 1;
  }
  return shown;
}

bool open_plain_document(const char* const* paths, int count, char* reason, size_t size,
                         const format_choice* forced, format_options options) {
  release_files();
  doc_text_plain = false;
  summary.clear();
  summary_done = false;
  if (count < 1 || count > max_plain_files) {
    std::snprintf(reason, size, "%d files: a document is 1 to %d files", count, max_plain_files);
    return false;
  }
  size_t total = 0;
  for (int i = 0; i < count; ++i) {
    plain_file& f = files[i];
    f.path = paths[i];
    if (!read_plain_file(f, &total, reason, size)) {
      release_files();
      return false;
    }
    format_choice choice = forced != nullptr ? *forced : format_for_path(f.path);
    f.ranges = format_text(choice, std::string_view(f.bytes, f.size), options);
    std::string unread;
    accept_project_words(f.path, f.project_words, unread);
    ++file_count;
  }
  seg_file_count = static_cast<int16_t>(file_count);
  doc_text_plain = true;
  plain_save_failed = false;
  return true;
}

void close_plain_document() {
  discard_stream();
  release_files();
  load_ranges = format_ranges{};
  doc_text_plain = false;
}

void plain_load_segment() {
  if (segment_number == -1) {
    seg_file_index = 0;
    new_file_pending = true;
  }
  if (new_file_pending) {
    start_file(seg_file_index);
  } else {
    ++load_index;
  }
  ++segment_number;

  if (!menu_request) file_reached = true;
  const plain_file& f = files[seg_file_index];
  for (size_t i = lines_counted_to; i < read_pos; ++i)
    if (is_line_end(f.bytes + i, f.bytes + f.size)) ++lines_before_segment;
  lines_counted_to = read_pos;
  read_load();
}

plain_part_mark plain_current_part() {
  plain_part_mark mark;
  mark.start = static_cast<uint32_t>(segment_start);
  mark.load = load_index;
  mark.segment = segment_number;
  mark.lines_before = lines_before_segment;
  mark.written = stream.length;
  mark.prefix_written = stream.prefix_done;
  return mark;
}

void plain_return_to_part(const plain_part_mark& mark) {
  read_pos = mark.start;
  load_index = mark.load;
  segment_number = mark.segment;
  lines_before_segment = mark.lines_before;
  lines_counted_to = mark.start;
  // append_once cuts the temporary file back to this length before it
  // writes again, so the later parts' text goes when this part is saved.
  stream.length = mark.written;
  stream.prefix_done = mark.prefix_written;
  read_load();
}

namespace {

// Reads the current file's load from read_pos into text_buf, cut after its
// last blank unless it reaches the file's end, with its checked ranges.
void read_load() {
  const plain_file& f = files[seg_file_index];
  const size_t load_start = read_pos;
  std::memset(text_buf, 0, text_buf_size);
  segment_start = read_pos;
  size_t left = f.size - read_pos;
  long n = static_cast<long>(left < static_cast<size_t>(read_size) ? left : static_cast<size_t>(read_size));
  std::memcpy(text_start, f.bytes + read_pos, static_cast<size_t>(n));
  long length = n;
  if (read_pos + static_cast<size_t>(n) < f.size) length = plain_load_cut_length(text_start, n);
  read_pos += static_cast<uint32_t>(length);
  // The planned loads do not allow for the bytes each cut hands on; the
  // last load is the one that reaches the file's end.
  if (read_pos >= f.size)
    last_load = load_index;
  else if (last_load <= load_index)
    last_load = static_cast<uint16_t>(load_index + 1);
  text_end = text_start + length - 1;
  std::memset(text_start + length, 0, static_cast<size_t>(text_buf_size - length));
  take_load_ranges(f.ranges, load_start, load_start + static_cast<size_t>(length));
}

}  // namespace

bool is_project_word(const char* word, size_t length) {
  const accepted_words& accepted = files[seg_file_index].project_words;
  if (!doc_text_plain || accepted.forms.empty()) return false;
  return is_accepted(accepted, std::string_view(word, length));
}

void plain_save_segment() {
  const plain_file& f = files[seg_file_index];
  bool last = load_index >= last_load;
  long length = text_end - text_start + 1;
  // From the first change on, each segment goes out as it is done; after F2
  // in a changed file the question comes at once, and on yes the rest of the
  // file follows as it was, without another load.
  bool save = seg_changed && !stream.given_up;
  if (save) save = append_to_stream(f, text_start, static_cast<size_t>(length > 0 ? length : 0));
  // A save given up ends the file's check: its later segments could not be
  // saved either.
  bool finish_now = last || menu_request || stream.given_up;
  bool declined = false;
  if (save && finish_now && menu_request) declined = !(save = ask_save_changes());
  if (save && finish_now && !last) save = append_to_stream(f, f.bytes + read_pos, f.size - read_pos);
  std::string ending;
  if (save && finish_now) ending = finish_stream(f);
  if (!finish_now) return;
  if (!seg_changed && !file_reached)
    summary += printable_name(f.path) + ": not checked, unchanged\n";
  else if (!seg_changed && !file_misspelled)
    summary += printable_name(f.path) + ": no misspellings, unchanged\n";
  else if (!seg_changed)
    add_summary_line(f, "unchanged");
  else if (declined)
    add_summary_line(f, "not saved (you chose to keep the file as it was)");
  else if (!save)
    add_summary_line(f, "not saved (the save was given up)");
  else
    add_summary_line(f, ending);
  discard_stream();
  new_file_pending = true;
  ++seg_file_index;
  // After F2 nothing of the document changes any more: nothing more is read.
  if (seg_file_index >= seg_file_count || menu_request) {
    for (int k = seg_file_index; k < seg_file_count; ++k)
      summary += printable_name(files[k].path) + ": not checked, unchanged\n";
    doc_done = true;
    summary_done = true;
  }
}

int plain_file_index() { return seg_file_index; }

const char* plain_file_name() {
  static std::string name;
  name = host_base_name(files[seg_file_index].path);
  return name.c_str();
}

int32_t plain_line_of(const char* pos) {
  int32_t line = lines_before_segment + 1;
  const char* p = text_start;
  // A CR LF pair split by the load's cut was counted at its CR.
  if (segment_start > 0 && p < pos && *p == '\n' && files[seg_file_index].bytes[segment_start - 1] == '\r') ++p;
  for (; p < pos && p <= text_end; ++p)
    if (is_line_end(p, text_end + 1)) ++line;
  return line;
}

const char* plain_summary() { return summary_done ? summary.c_str() : nullptr; }
