// Plain files as a document: reading and checking them before the screen
// opens, their loads into text_buf, and writing a changed file back in
// place by the host's save rules (host_file.h).
#include "document.h"
#include "document_internal.h"

#include "cp437.h"
#include "host_file.h"
#include "words.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

bool doc_text_plain = false;
bool plain_save_failed = false;
int32_t words_corrected = 0;

namespace {

constexpr size_t max_plain_document_bytes = 64u * 1024u * 1024u;
constexpr int max_beside_names = 100;

struct plain_file {
  std::string path;    // as the user named it, for messages
  std::string target;  // the file itself: a link's final target
  host_file_identity identity;
  char* bytes = nullptr;  // the file as it was read, size bytes
  size_t size = 0;
};

plain_file files[max_plain_files];
int file_count = 0;

// Where the current segment starts in its file, and how many lines end
// before it (counted load by load, so a long file is read once).
size_t segment_offset = 0;
int32_t lines_before_segment = 0;

std::string summary;
bool summary_done = false;
bool file_reached = false;  // some load of the current file was checked

// The current file's new text, built segment by segment.
char* output = nullptr;
size_t output_length = 0;
size_t output_room = 0;

void release_files() {
  for (plain_file& f : files) {
    std::free(f.bytes);
    f = plain_file{};
  }
  file_count = 0;
  std::free(output);
  output = nullptr;
  output_length = output_room = 0;
}

const char* base_name(const std::string& path) {
  size_t slash = path.rfind('/');
  return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

// A file name as the screen shows it: each UTF-8 character one cell, its
// code page 437 glyph or a placeholder, as in the text view (the screen's
// cells are code page 437, so the name's bytes would show as other glyphs).
std::string shown_name(const std::string& name) {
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

// The temporary file through which target is rewritten: a hidden name
// beside it.
std::string temp_path_for(const std::string& target) {
  std::string dir = host_directory_of(target);
  return (dir == "/" ? dir : dir + "/") + "." + base_name(target) + ".orthova~";
}

// Creates the temporary file exclusively; a leftover of ours from an
// earlier run that ended on the spot is removed first.
int create_temp(const std::string& temp) {
  int fd = host_create_exclusive(temp.c_str(), 0600);
  if (fd < 0 && errno == EEXIST && host_remove_leftover(temp.c_str()) == 0)
    fd = host_create_exclusive(temp.c_str(), 0600);
  return fd;
}

bool write_all(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool read_all(int fd, char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = read(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return true;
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
  f.size = static_cast<size_t>(f.identity.size);
  if (f.size >= max_plain_document_bytes - *total) {
    set_reason(reason, size, f.path, "the document is too large to check (64 MiB or more in all)");
    close(fd);
    return false;
  }
  *total += f.size;
  f.bytes = static_cast<char*>(std::malloc(f.size > 0 ? f.size : 1));
  if (f.bytes == nullptr) {
    set_reason(reason, size, f.path, "not enough memory to read it");
    close(fd);
    return false;
  }
  errno = 0;
  bool read_ok = read_all(fd, f.bytes, f.size);
  int read_error = errno;
  // A file that grows while it is read is caught when it is saved (its size
  // and time no longer match); one that shrank cannot be read whole.
  close(fd);
  if (!read_ok) {
    set_reason(reason, size, f.path, read_error != 0 ? std::strerror(read_error) : "it shrank while it was read");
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
  std::string temp = temp_path_for(f.target);
  int probe = create_temp(temp);
  if (probe < 0) {
    std::string why = std::string("its directory cannot take a new file (") +
                      host_fault_text(host_fault_of(errno)) + "): corrections could not be written back";
    set_reason(reason, size, f.path, why.c_str());
    return false;
  }
  close(probe);
  unlink(temp.c_str());
  return true;
}

// Appends the segment to the current file's new text. False when memory ran
// out.
bool append_output(const char* bytes, size_t length) {
  if (output_length + length > output_room) {
    size_t room = output_room == 0 ? 16384 : output_room;
    while (room < output_length + length) room *= 2;
    char* grown = static_cast<char*>(std::realloc(output, room));
    if (grown == nullptr) return false;
    output = grown;
    output_room = room;
  }
  std::memcpy(output + output_length, bytes, length);
  output_length += length;
  return true;
}

// Every signal that can end the program from outside waits while a file is
// being replaced (the terminal ends the program on all of them, SIGUSR1 and
// SIGPWR too), so that none leaves the file half-saved or the temporary file
// behind. SIGXFSZ is ignored meanwhile rather than held: a file-size limit
// then fails the write (EFBIG), told as a failed save, instead of ending the
// program as soon as the signal is let through.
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

// Where a file that changed on disk gets its corrected text: NAME.corrected,
// or NAME.corrected-2 ... when that is taken. The temporary file is linked
// there, so nothing that exists is overwritten. Empty when no name could be
// had.
std::string keep_beside(const std::string& temp, const std::string& target) {
  for (int k = 1; k <= max_beside_names; ++k) {
    std::string name = target + ".corrected" + (k == 1 ? "" : "-" + std::to_string(k));
    if (link(temp.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) break;
  }
  return {};
}

enum class save_result { saved, kept_beside, failed };

// Writes the current file's new text over it, or beside it when the file
// changed on disk since it was read. *detail gets the fault or the name
// beside it.
save_result write_plain_file(const plain_file& f, std::string* detail) {
  signals_held held;
  std::string temp = temp_path_for(f.target);
  std::string dir = host_directory_of(f.target);
  int fd = create_temp(temp);
  if (fd < 0) {
    *detail = host_fault_text(host_fault_of(errno));
    return save_result::failed;
  }
  bool ok = write_all(fd, output, output_length) && host_keep_attributes(fd, f.target.c_str(), f.identity) == 0 &&
            fsync(fd) == 0;
  int error_number = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error_number = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    *detail = host_fault_text(host_fault_of(error_number));
    return save_result::failed;
  }
  host_file_identity now;
  if (host_identity_of_path(f.target.c_str(), &now) != 0 || !host_same_file(now, f.identity)) {
    *detail = keep_beside(temp, f.target);
    unlink(temp.c_str());
    host_sync_directory(dir.c_str());
    if (!detail->empty()) return save_result::kept_beside;
    *detail = "it changed on disk and no name beside it was free for the corrected text";
    return save_result::failed;
  }
  if (rename(temp.c_str(), f.target.c_str()) != 0) {
    *detail = host_fault_text(host_fault_of(errno));
    unlink(temp.c_str());
    return save_result::failed;
  }
  host_sync_directory(dir.c_str());
  return save_result::saved;
}

// A notice line that fits the screen's 80 columns: a longer one keeps its
// end, where the name of the corrected copy and the reason stand.
std::string fit_notice_line(const std::string& line) {
  constexpr size_t width = 80;
  if (line.size() <= width) return line;
  return "..." + line.substr(line.size() - (width - 3));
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

void start_file(int index) {
  const plain_file& f = files[index];
  std::memset(doc_name, 0, sizeof doc_name);
  std::strncat(doc_name, shown_name(base_name(f.path)).c_str(), doc_name_size - 1);
  last_load = static_cast<uint16_t>(f.size / static_cast<size_t>(read_size));
  load_index = 0;
  seg_changed = false;
  end_marker_seen = false;
  save_failed = false;
  read_pos = 0;
  output_length = 0;
  new_file_pending = false;
  words_corrected = 0;
  segment_offset = 0;
  lines_before_segment = 0;
  file_reached = false;
}

}  // namespace

bool open_plain_document(const char* const* paths, int count, char* reason, size_t size) {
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
    ++file_count;
  }
  seg_file_count = static_cast<int16_t>(file_count);
  doc_text_plain = true;
  plain_save_failed = false;
  return true;
}

void close_plain_document() {
  release_files();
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

  const plain_file& f = files[seg_file_index];
  if (!menu_request) file_reached = true;
  std::memset(text_buf, 0, text_buf_size);
  size_t left = f.size - read_pos;
  long n = static_cast<long>(left < static_cast<size_t>(read_size) ? left : static_cast<size_t>(read_size));
  for (size_t i = segment_offset; i < read_pos; ++i)
    if (is_line_end(f.bytes + i, f.bytes + f.size)) ++lines_before_segment;
  segment_offset = read_pos;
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
}

void plain_save_segment() {
  const plain_file& f = files[seg_file_index];
  long length = text_end - text_start + 1;
  if (!save_failed && length > 0 && !append_output(text_start, static_cast<size_t>(length))) save_failed = true;
  if (load_index < last_load) return;

  std::string shown = shown_name(base_name(f.path));
  const char* name = shown.c_str();
  if (!seg_changed && !file_reached) {
    summary += printable_name(f.path) + ": not checked, unchanged\n";
  } else if (!seg_changed) {
    add_summary_line(f, "unchanged");
  } else if (save_failed) {
    plain_save_failed = true;
    add_summary_line(f, "not saved (not enough memory)");
    std::string first = fit_notice_line("Could not save " + std::string(name) + ": not enough memory.");
    show_notice(first.c_str(), "The file is kept as it was.");
  } else if (menu_request && !ask_save_changes()) {
    add_summary_line(f, "not saved (you chose to keep the file as it was)");
  } else {
    std::string detail;
    switch (write_plain_file(f, &detail)) {
      case save_result::saved:
        add_summary_line(f, "saved");
        break;
      case save_result::kept_beside: {
        add_summary_line(f, "kept beside as " + printable_name(detail));
        plain_save_failed = true;
        // Beside the file as named, its name says where it is; a link's
        // copy is beside the file the link leads to, named in full.
        std::string copy = shown_name(f.target == f.path ? base_name(detail) : detail);
        std::string second = fit_notice_line("It is left as it was; the corrected text is in " + copy + ".");
        std::string first = fit_notice_line(std::string(name) + " changed on disk while it was being corrected.");
        show_notice(first.c_str(), second.c_str());
        break;
      }
      case save_result::failed: {
        plain_save_failed = true;
        add_summary_line(f, "not saved (" + detail + ")");
        std::string first = fit_notice_line("Could not save " + std::string(name) + ": " + detail + ".");
        show_notice(first.c_str(), "The file is kept as it was.");
        break;
      }
    }
  }
  new_file_pending = true;
  ++seg_file_index;
  if (seg_file_index >= seg_file_count) {
    doc_done = true;
    summary_done = true;
  }
}

int plain_file_index() { return seg_file_index; }

int32_t plain_line_of(const char* pos) {
  int32_t line = lines_before_segment + 1;
  const char* p = text_start;
  // A CR LF pair split by the load's cut was counted at its CR.
  if (segment_offset > 0 && p < pos && *p == '\n' && files[seg_file_index].bytes[segment_offset - 1] == '\r') ++p;
  for (; p < pos && p <= text_end; ++p)
    if (is_line_end(p, text_end + 1)) ++line;
  return line;
}

const char* plain_summary() { return summary_done ? summary.c_str() : nullptr; }
