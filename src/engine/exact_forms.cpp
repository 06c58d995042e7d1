// The exact-form table: words of irregular case and words holding letters
// from 0x80 up, looked up as stored.
//
// At SPELL_INIT the file's words are kept as they are and every form they
// accept (the word itself, its capitals, and for a word without a capital
// its capitalised form) goes into one open-addressing hash table, so that a
// lookup is one hash of the word and a probe or two, with no allocation.
// The table lives on the general heap, like the extended suggester's index,
// not in the engine's pool.
#include "exact_forms.h"

#include "dictionary.h"
#include "platform.h"
#include "text.h"
#include "words.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t magic[4] = {'O', 'X', 'F', '1'};
constexpr size_t header_size = 20;

uint32_t fnv1a(const void* data, size_t n, uint32_t h = 2166136261u) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 16777619u;
  }
  return h;
}

// Capitals of the letters the word lists hold: ASCII and Latin-1's (the
// only letters from 0x80 up in the scowl lists). Others keep their case.
char32_t upper_letter(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  return c;
}
bool lower_letter(char32_t c) { return upper_letter(c) != c || c == 0xDF; }

// Writes the UTF-8 sequence of c (below U+0800: a letter of the table) at
// out; returns its length.
size_t put_utf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  out[0] = static_cast<char>(0xC0 | (c >> 6));
  out[1] = static_cast<char>(0x80 | (c & 0x3F));
  return 2;
}

// Rewrites the n bytes at w in capitals (first_only: only the first letter)
// into out (at least n bytes). Capitals of Latin-1's letters keep their
// length, so the result has n bytes too.
void capitals(const char* w, size_t n, char* out, bool first_only) {
  const char* limit = w + n;
  size_t at = 0;
  bool first = true;
  while (w < limit) {
    char32_t cp = 0;
    int len = utf8_sequence(w, limit, &cp);
    if (len <= 0) {  // a byte of no sequence is left as it is
      out[at++] = *w++;
      first = false;
      continue;
    }
    char32_t up = first || !first_only ? upper_letter(cp) : cp;
    char encoded[4];
    size_t m = up == cp ? static_cast<size_t>(len) : put_utf8(up, encoded);
    std::memcpy(out + at, up == cp ? w : encoded, m);
    at += m;
    w += len;
    first = false;
  }
}

bool upper_letter_char(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || c == 0x178;
}

// Whether some character of w passes test.
template <typename Test>
bool any_char(std::string_view w, Test test) {
  const char* p = w.data();
  const char* limit = p + w.size();
  while (p < limit) {
    char32_t cp = 0;
    int len = utf8_sequence(p, limit, &cp);
    if (len <= 0) return false;
    if (test(cp)) return true;
    p += len;
  }
  return false;
}
bool has_lower(std::string_view w) { return any_char(w, lower_letter); }
bool has_upper(std::string_view w) { return any_char(w, upper_letter_char); }

uint32_t get32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The loaded table.
struct exact_table {
  std::vector<uint8_t> file;              // the file's bytes; words point into it
  std::vector<std::string_view> words;    // the stored words, in order
  std::vector<char> forms;                // each accepted form: a length byte, its bytes
  std::vector<uint32_t> slots;            // a form's offset + 1, 0 empty; a power of two
  bool loaded = false;
};
exact_table table;
bool wanted = true;  // spell_use_exact_forms

uint32_t form_hash(const char* w, size_t n) { return fnv1a(w, n); }

bool holds_form(const char* w, size_t n) {
  if (table.slots.empty()) return false;
  size_t mask = table.slots.size() - 1;
  for (size_t i = form_hash(w, n) & mask;; i = (i + 1) & mask) {
    uint32_t at = table.slots[i];
    if (at == 0) return false;
    const char* f = table.forms.data() + at - 1;
    if (static_cast<uint8_t>(f[0]) == n && std::memcmp(f + 1, w, n) == 0) return true;
  }
}

void add_form(const char* w, size_t n) {
  if (holds_form(w, n)) return;
  uint32_t at = static_cast<uint32_t>(table.forms.size()) + 1;
  table.forms.push_back(static_cast<char>(n));
  table.forms.insert(table.forms.end(), w, w + n);
  size_t mask = table.slots.size() - 1;
  size_t i = form_hash(w, n) & mask;
  while (table.slots[i] != 0) i = (i + 1) & mask;
  table.slots[i] = at;
}

// Every form a stored word accepts into the hash table.
void build_forms() {
  size_t slots = 16;
  while (slots < table.words.size() * 6) slots *= 2;  // up to three forms a word, half full
  table.slots.assign(slots, 0);
  table.forms.clear();
  char buffer[exact_max_bytes];
  for (std::string_view w : table.words) {
    add_form(w.data(), w.size());
    capitals(w.data(), w.size(), buffer, false);
    add_form(buffer, w.size());
    if (!has_upper(w)) {
      capitals(w.data(), w.size(), buffer, true);
      add_form(buffer, w.size());
    }
  }
}

// The whole of a file of the current drive into data. False when it cannot
// be opened; a file over limit or one that cannot be read in full leaves
// data empty (which no table's check matches).
bool read_whole_file(const char* name, size_t limit, std::vector<uint8_t>& data) {
  data.clear();
  int file = dos_open(name, dos_access_read);
  if (file < 0) return false;
  uint8_t buffer[4096];
  for (;;) {
    long n = dos_read(file, buffer, sizeof buffer);
    if (n < 0) {
      data.clear();
      break;
    }
    if (n == 0) break;
    data.insert(data.end(), buffer, buffer + n);
    if (data.size() > limit) {
      data.clear();
      break;
    }
  }
  dos_close(file);
  return true;
}

}  // namespace

bool exact_form_word(std::string_view w) {
  if (w.empty() || w.size() > exact_max_bytes) return false;
  const char* p = w.data();
  const char* limit = p + w.size();
  size_t characters = 0;
  bool high = false;
  while (p < limit) {
    char32_t cp = 0;
    int len = utf8_sequence(p, limit, &cp);
    if (len <= 0) return false;
    bool letter = cp < 0x80 ? is_letter(static_cast<uint8_t>(cp)) : is_high_letter(cp);
    if (!letter && (cp != '\'' || characters == 0)) return false;
    high = high || cp >= 0x80;
    ++characters;
    p += len;
  }
  if (characters < 2 || characters > static_cast<size_t>(max_word_len)) return false;
  if (high) return true;
  char ascii[word_buf_size];
  std::memcpy(ascii, w.data(), w.size());
  ascii[w.size()] = 0;
  return !is_regular_case(ascii);
}

uint32_t exact_disk_check(std::string_view main_index, std::string_view tree) {
  return fnv1a(tree.data(), tree.size(), fnv1a(main_index.data(), main_index.size()));
}

std::vector<uint8_t> encode_exact_forms(const std::vector<std::string>& words, uint32_t disk_check) {
  std::vector<uint8_t> text;
  for (const std::string& w : words) {
    text.insert(text.end(), w.begin(), w.end());
    text.push_back(0);
  }
  std::vector<uint8_t> out(magic, magic + 4);
  auto put32 = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
  };
  put32(static_cast<uint32_t>(words.size()));
  put32(static_cast<uint32_t>(text.size()));
  put32(disk_check);
  put32(fnv1a(text.data(), text.size()));
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

const char* exact_fault_text(exact_file_fault fault) {
  switch (fault) {
    case exact_file_fault::ok: return "sound";
    case exact_file_fault::header: return "not an exact-form table";
    case exact_file_fault::size: return "its size does not match its header (cut short or lengthened)";
    case exact_file_fault::checksum: return "its words do not match its checksum (damaged)";
    case exact_file_fault::order: return "its words are out of order or repeated";
    case exact_file_fault::word: return "it holds a word no table may hold";
    case exact_file_fault::disk: return "made for another disk's dictionaries";
  }
  return "refused";
}

exact_file_fault decode_exact_forms(const uint8_t* data, size_t size, uint32_t disk_check,
                                    std::vector<std::string_view>& words) {
  words.clear();
  if (size < header_size || std::memcmp(data, magic, 4) != 0) return exact_file_fault::header;
  uint32_t count = get32(data + 4);
  uint32_t text_size = get32(data + 8);
  if (size - header_size != text_size) return exact_file_fault::size;
  const uint8_t* text = data + header_size;
  if (fnv1a(text, text_size) != get32(data + 16)) return exact_file_fault::checksum;
  if (get32(data + 12) != disk_check) return exact_file_fault::disk;
  if (text_size > 0 && text[text_size - 1] != 0) return exact_file_fault::word;
  std::vector<std::string_view> found;
  const char* p = reinterpret_cast<const char*>(text);
  const char* end = p + text_size;
  while (p < end) {
    std::string_view w(p, std::strlen(p));
    if (!exact_form_word(w)) return exact_file_fault::word;
    if (!found.empty() && !(found.back() < w)) return exact_file_fault::order;
    found.push_back(w);
    p += w.size() + 1;
  }
  if (found.size() != count) return exact_file_fault::size;
  words = std::move(found);
  return exact_file_fault::ok;
}

bool load_exact_forms() {
  release_exact_forms();
  if (surely_absent(exact_form_file)) return true;  // an older disk: none
  std::vector<uint8_t> file;
  if (!read_whole_file(exact_form_file, exact_max_file, file)) return false;
  std::vector<uint8_t> main_index, tree;
  read_whole_file("MAINDICT.IDX", exact_max_file, main_index);
  read_whole_file("HUFFTREE.BIN", exact_max_file, tree);
  uint32_t check = exact_disk_check(
      std::string_view(reinterpret_cast<const char*>(main_index.data()), main_index.size()),
      std::string_view(reinterpret_cast<const char*>(tree.data()), tree.size()));
  table.file = std::move(file);
  if (decode_exact_forms(table.file.data(), table.file.size(), check, table.words) != exact_file_fault::ok) {
    release_exact_forms();
    return false;
  }
  build_forms();
  table.loaded = true;
  return true;
}

void release_exact_forms() { table = exact_table(); }

const std::vector<std::string_view>& exact_form_words() { return table.words; }

uint64_t exact_forms_checksum() {
  return table.loaded ? spell_checksum_add(spell_checksum_start, table.file.data(), table.file.size()) : 0;
}

std::vector<std::string_view> exact_case_matches(std::string_view word) {
  std::vector<std::string_view> found;
  for (std::string_view w : table.words) {
    if (w.size() != word.size()) continue;
    bool equal = true;
    for (size_t i = 0; i < w.size() && equal; ++i) {
      uint8_t a = static_cast<uint8_t>(w[i]), b = static_cast<uint8_t>(word[i]);
      equal = a == b || (is_letter(a) && is_letter(b) && (a | 0x20) == (b | 0x20));
    }
    if (equal && w != word) found.push_back(w);
  }
  return found;
}

bool spell_exact_accepts(const char* word, size_t length) {
  if (!table.loaded || word == nullptr || length < 2 || length > exact_max_bytes + 4) return false;
  // A typographic apostrophe stands for the apostrophe the lists write.
  char w[exact_max_bytes + 4];
  size_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    if (i + 2 < length && static_cast<uint8_t>(word[i]) == 0xE2 && static_cast<uint8_t>(word[i + 1]) == 0x80 &&
        static_cast<uint8_t>(word[i + 2]) == 0x99) {
      w[n++] = '\'';
      i += 2;
    } else {
      w[n++] = word[i];
    }
  }
  if (n <= exact_max_bytes && holds_form(w, n)) return true;
  // 's after a stored form: McCarthy's; 'S after its capitals: MCCARTHY'S.
  if (n < 4 || w[n - 2] != '\'' || (w[n - 1] != 's' && w[n - 1] != 'S')) return false;
  std::string_view stem(w, n - 2);
  if (stem.size() > exact_max_bytes || !holds_form(stem.data(), stem.size())) return false;
  return w[n - 1] == 's' || !has_lower(stem);
}

std::string exact_capitals(std::string_view w, bool first_only) {
  std::string out(w.size(), '\0');
  capitals(w.data(), w.size(), out.data(), first_only);
  return out;
}

bool spell_exact_available() { return table.loaded; }

void spell_use_exact_forms(bool use) { wanted = use; }
bool exact_forms_wanted() { return wanted; }

list_node* with_exact_case_matches(list_node* list, char* first, char* last, int16_t count) {
  if (table.words.empty() || count <= 0) return list;
  char word[word_buf_size];
  const char* word_start;
  const char* resume;
  next_word(first, first, last, word, &word_start, &resume);
  std::vector<std::string_view> matches = exact_case_matches(word);
  if (matches.empty()) return list;
  list_node* head = nullptr;
  list_node** tail = &head;
  int16_t taken = 0;
  for (std::string_view m : matches) {
    if (taken == count) break;
    char* text = heap_text(m.size());
    list_node* node = text == nullptr ? nullptr : new_list_node();
    if (node == nullptr) {
      heap_free(text);
      continue;
    }
    std::memcpy(text, m.data(), m.size());
    text[m.size()] = 0;
    *node = list_node{text, nullptr};
    *tail = node;
    tail = &node->link;
    ++taken;
  }
  // The classic suggestions follow, as many as still fit.
  *tail = list;
  list_node** cut = tail;
  for (int16_t kept = taken; *cut != nullptr && kept < count; ++kept) cut = &(*cut)->link;
  free_list_texts(*cut);
  *cut = nullptr;
  return head;
}
