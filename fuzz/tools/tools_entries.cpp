#include "tools_entries.h"

#include "check_file.h"
#include "dict_reader.h"
#include "dict_writer.h"
#include "dictionary.h"
#include "engine.h"
#include "headless.h"
#include "loads.h"
#include "pieces.h"
#include "pipe.h"
#include "resident.h"
#include "text.h"
#include "platform.h"
#include "verify.h"
#include "word_lists.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- shared ----

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "oracle failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

void expect(bool ok, const std::string& what) {
  if (!ok) fail(what);
}

std::vector<std::string>* dirs_made = nullptr;

void remove_dirs() {
  for (const std::string& d : *dirs_made) {
    std::error_code ignored;
    std::filesystem::remove_all(d, ignored);
  }
}

// A temporary directory, removed when the process exits.
std::string make_dir() {
  if (!dirs_made) {
    dirs_made = new std::vector<std::string>;
    std::atexit(remove_dirs);
  }
  char name[] = "/tmp/orthova-fuzz-tools-XXXXXX";
  if (!mkdtemp(name)) fail("mkdtemp");
  dirs_made->push_back(name);
  return name;
}

void put(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fail("cannot write " + path);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string get(const std::string& path) {
  std::string bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

const char* const dict_files[] = {"FASTDICT.IDX", "FASTDICT.HUF", "MAINDICT.IDX", "MAINDICT.HUF", "HUFFTREE.BIN"};

bool is_letter_byte(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_word_byte(uint8_t c) { return is_letter_byte(c) || c == '\''; }
bool has_upper(const std::string& w, size_t from) {
  return std::any_of(w.begin() + static_cast<long>(std::min(from, w.size())), w.end(),
                     [](char c) { return c >= 'A' && c <= 'Z'; });
}
bool has_lower(const std::string& w, size_t from) {
  return std::any_of(w.begin() + static_cast<long>(std::min(from, w.size())), w.end(),
                     [](char c) { return c >= 'a' && c <= 'z'; });
}
// Lower case, Capitalised or all capitals, judged independently of the tools.
bool regular(const std::string& w) {
  if (w.empty()) return true;
  if (w[0] >= 'A' && w[0] <= 'Z') return !has_upper(w, 1) || !has_lower(w, 1);
  return !has_upper(w, 1);
}

std::string fold(std::string w) {
  for (char& c : w)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
  return w;
}

// Splits like the word-file reader: lines at LF, blanks (space, tab, CR)
// around a word cut, blank lines skipped.
std::vector<std::string> split_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at <= bytes.size()) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    size_t b = line.find_first_not_of(" \t\r");
    if (b != std::string::npos) lines.push_back(line.substr(b, line.find_last_not_of(" \t\r") - b + 1));
    at = end + 1;
  }
  return lines;
}

// Starts the engine on the headless machine with drive A on dir, as the
// batch checker does.
void start_engine(const std::string& dir) {
  headless_start();
  platform_map_drive(0, dir.c_str());
  dos_select_disk(0);
  list_node* failed = spell_cmd(SPELL_INIT, nullptr, nullptr, 0);
  if (failed || spell_error != spell_ok) fail("SPELL_INIT on " + dir);
}

// ---- the writer ----

struct writer_case {
  uint8_t flags = 0;
  dict_options options;
  int piece_count = 0;
  std::string lists[3];
  bool pieces_given = false;
};

constexpr uint8_t flag_raw = 1;         // the lines go to the writer as they are
constexpr uint8_t flag_fast_block = 2;  // the fast dictionary has its own block size
constexpr uint8_t flag_bulk = 4;        // generated words are added to main
constexpr uint8_t flag_pieces = 8;      // the third list gives the pieces
constexpr uint8_t flag_one_letter = 16; // generated words all begin with q
constexpr uint8_t flag_bulk_fast = 32;  // generated words go to fast as well
constexpr uint8_t flag_bulk_on = 64;    // with flag_bulk: generated words are added

uint32_t block_size_of(uint8_t hi, uint8_t lo) {
  if (hi & 0x80) return 1u + lo;  // small sizes, often
  uint32_t v = static_cast<uint32_t>(hi) << 8 | lo;
  return v == 0 ? dict_default_block_size : 1u + (v - 1) % dict_max_block_size;
}

writer_case parse_writer(const uint8_t* data, size_t size) {
  uint8_t head[7] = {};
  std::memcpy(head, data, std::min<size_t>(size, 7));
  writer_case c;
  c.flags = head[0];
  c.options.block_size = block_size_of(head[1], head[2]);
  c.options.fast_block_size = (c.flags & flag_fast_block) ? block_size_of(head[3], head[4]) : 0;
  c.options.first_table_percent = 1u + head[5] % 99u;
  c.piece_count = head[6] % 65;
  std::string rest = size > 7 ? std::string(reinterpret_cast<const char*>(data) + 7, size - 7) : std::string();
  int k = 0;
  size_t at = 0;
  while (k < 3) {
    size_t end = rest.find('\0', at);
    c.lists[k] = rest.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (end == std::string::npos) break;
    at = end + 1;
    ++k;
  }
  c.pieces_given = (c.flags & flag_pieces) != 0;
  return c;
}

// Plausible words from a seed: shared beginnings, apostrophes, capitals.
std::vector<std::string> generated_words(uint32_t seed, size_t n, bool one_letter) {
  std::vector<std::string> words;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    size_t len = 2 + (seed >> 8) % 11;
    std::string w;
    for (size_t k = 0; k < len; ++k) {
      seed = seed * 1103515245u + 12345u;
      uint32_t r = (seed >> 10) % 64;
      if (k > 0 && r == 63)
        w += '\'';
      else
        w += static_cast<char>('a' + r % 26);
    }
    if (one_letter) w[0] = 'q';
    uint32_t shape = (seed >> 20) % 16;
    if (shape == 0) w[0] = static_cast<char>(w[0] & ~0x20);
    if (shape == 1)
      for (char& ch : w) ch = ch == '\'' ? ch : static_cast<char>(ch & ~0x20);
    words.push_back(w);
  }
  return words;
}

// Why the writer refuses a word, judged independently; null when it takes it.
const char* unstorable(const std::string& w) {
  if (w.empty() || w.size() > 29) return "length";
  if (!is_letter_byte(static_cast<uint8_t>(w[0]))) return "initial";
  for (char ch : w)
    if (!is_word_byte(static_cast<uint8_t>(ch)) && ch != '-') return "character";
  return nullptr;
}

bool piece_refused(const std::string& p) {
  if (p.empty() || p.size() > 29) return true;
  return !std::all_of(p.begin(), p.end(),
                      [](char ch) { return is_word_byte(static_cast<uint8_t>(ch)) || ch == '-'; });
}

std::vector<std::string> writer_order(std::vector<std::string> w) {
  std::sort(w.begin(), w.end(), dict_word_less);
  w.erase(std::unique(w.begin(), w.end()), w.end());
  return w;
}

// The counts of select_words against the lines, and every line either
// dropped for a reason that holds or accepted by a kept word.
void check_selection(const std::vector<std::string>& lines, const std::vector<std::string>& kept,
                     const word_counts& counts) {
  expect(counts.lines == lines.size(), "lines counted");
  uint32_t dropped = 0;
  for (uint32_t d : counts.dropped) dropped += d;
  expect(counts.kept == kept.size(), "kept counted");
  expect(counts.lines == counts.kept + dropped + counts.duplicates + counts.case_forms,
         "every line is kept, dropped, a repeat or a case form");
  std::map<std::string, std::string> kept_by_fold;
  for (const std::string& k : kept) {
    expect(kept_by_fold.emplace(fold(k), k).second, "two kept words equal ignoring case: " + k);
    expect(unstorable(k) == nullptr, "kept word the writer refuses: " + k);
  }
  uint32_t expected_dropped[drop_reason_count] = {};
  std::set<std::string> distinct;
  size_t storable = 0;
  for (const std::string& w : lines) {
    int why = -1;
    if (!std::all_of(w.begin(), w.end(), [](char ch) { return is_word_byte(static_cast<uint8_t>(ch)); }))
      why = drop_characters;
    else if (!w.empty() && w[0] == '\'')
      why = drop_apostrophe;
    else if (w.size() < 2 || w.size() > 29)
      why = drop_length;
    else if (!regular(w))
      why = drop_case;
    if (why >= 0) {
      expected_dropped[why]++;
      continue;
    }
    ++storable;
    distinct.insert(w);
    auto it = kept_by_fold.find(fold(w));
    expect(it != kept_by_fold.end(), "line lost: " + w);
    std::vector<std::string> forms = accepted_forms(it->second);
    expect(std::find(forms.begin(), forms.end(), w) != forms.end(),
           "line " + w + " not accepted by the kept form " + it->second);
  }
  for (int r = 0; r < drop_reason_count; ++r)
    expect(counts.dropped[r] == expected_dropped[r], "dropped count of reason " + std::to_string(r));
  expect(counts.duplicates == storable - distinct.size(), "repeats counted");
  expect(counts.case_forms == distinct.size() - kept.size(), "case forms counted");
}

// A refusal must name a limit that the words can really reach.
void check_refusal(const std::string& error, const std::vector<std::string>& fast,
                   const std::vector<std::string>& main) {
  size_t at = error.find(" needs ");
  if (at != std::string::npos && error.find("records in one table") != std::string::npos) {
    unsigned long records = std::strtoul(error.c_str() + at + 7, nullptr, 10);
    size_t letter_at = error.find("letter ");
    expect(letter_at != std::string::npos, "refusal names no letter: " + error);
    char letter = error[letter_at + 7];
    const std::vector<std::string>& words = error.compare(0, 8, "FASTDICT") == 0 ? fast : main;
    size_t in_letter = static_cast<size_t>(std::count_if(
        words.begin(), words.end(), [&](const std::string& w) { return (w[0] | 0x20) == letter; }));
    expect(records > dict_max_table_records && in_letter + 1 >= records - 1, "records refusal: " + error);
    return;
  }
  if (error.compare(0, 12, "FASTDICT.HUF") == 0) {
    unsigned long bytes = std::strtoul(error.c_str() + 24, nullptr, 10);
    expect(bytes > dict_max_fast_data && fast.size() * 150 > dict_max_fast_data, "fast data refusal: " + error);
    return;
  }
  if (error.find("the engine's pool would need") != std::string::npos) {
    // Each record holds a key of at most 30 bytes with its padding and each
    // block at least one word; slots, tree and the misspelling tree add the rest.
    size_t words = fast.size() + main.size();
    expect(words * 32 + 52 * (64 + 64) + 300 * 64 + 90 * 24 > 80 * 512, "pool refusal: " + error);
    return;
  }
  fail("refused without a reachable limit: " + error);
}

// What the reader sees in the files: the words back, the invariants, the
// leaves, the stats, and blocks over their target only for one group of
// forms equal ignoring case.
void check_files(const std::string& dir, const std::vector<std::string>& fast, const std::vector<std::string>& main,
                 const dict_options& options, const dict_stats& stats, dict_contents contents[2]) {
  const std::vector<std::string>* lists[2] = {&fast, &main};
  const dict_table_stats* table_stats[2] = {&stats.fast, &stats.main};
  std::set<std::string> characters;
  for (const auto* list : lists)
    for (const std::string& w : *list)
      for (char ch : w) characters.insert(std::string(1, ch));
  if (characters.empty()) characters.insert("a");
  std::set<std::string> allowed_leaves = characters;
  allowed_leaves.insert("#");
  for (const std::string& p : options.pieces) allowed_leaves.insert(p);
  for (int k = 0; k < 2; ++k) {
    const bool is_fast = k == 0;
    std::string error;
    dict_contents& d = contents[k];
    expect(read_dictionary(dir, is_fast ? "FASTDICT" : "MAINDICT", d, error), "read back: " + error);
    expect(check_dictionary(d, is_fast, error), "invariant: " + error);
    expect(dictionary_words(d) == writer_order(*lists[k]), "words read back differ");
    const uint32_t target =
        is_fast && options.fast_block_size ? options.fast_block_size : options.block_size;
    uint32_t records = 0;
    for (const dict_letter_info& li : d.letters) {
      if (!li.present) continue;
      for (const auto& table : li.tables) {
        expect(!table.empty() && table.size() + 1 <= dict_max_table_records, "table size");
        records += static_cast<uint32_t>(table.size()) + 1;
        for (const dict_block_info& b : table) {
          expect(b.size <= dict_max_block_size, "block over 32,767 bytes");
          if (b.size > target)
            for (const std::string& w : b.words)
              expect(dict_word_cmp(w, b.words.front()) == 0,
                     "block of " + std::to_string(b.size) + " bytes over its target " + std::to_string(target));
        }
      }
    }
    expect(d.data_size == table_stats[k]->data_bytes, "data size in the stats");
    expect(records == table_stats[k]->records, "records in the stats");
    expect(get(dir + (is_fast ? "/FASTDICT.IDX" : "/MAINDICT.IDX")).size() == table_stats[k]->index_bytes,
           "index size in the stats");
    expect(table_stats[k]->words == writer_order(*lists[k]).size(), "words in the stats");
    if (is_fast) expect(d.data_size <= dict_max_fast_data, "fast data over 65,535 bytes");
    expect(d.tree_depth <= dict_max_code_length, "code longer than the limit");
    for (const std::string& leaf : d.leaves) expect(allowed_leaves.count(leaf) > 0, "leaf " + leaf + " from nowhere");
    for (const std::string& l : characters)
        expect(std::find(d.leaves.begin(), d.leaves.end(), l) != d.leaves.end(), "character " + l + " has no leaf");
  }
  expect(contents[0].leaves == contents[1].leaves && contents[0].codes == contents[1].codes, "one tree");
  expect(get(dir + "/HUFFTREE.BIN").size() == stats.tree_bytes, "tree size in the stats");
}

// The words the engine must find in each form: regular case, no hyphen
// (a text word never holds one), two letters or more.
std::vector<std::string> findable(const std::vector<std::string>& words) {
  std::vector<std::string> out;
  for (const std::string& w : words)
    if (w.size() >= 2 && w.find('-') == std::string::npos && regular(w)) out.push_back(w);
  return out;
}

std::string writer_dirs[2];

// Every k-th entry, at most limit of them: big lists at big blocks would
// otherwise cost minutes of block scans per input.
std::vector<std::string> sample(const std::vector<std::string>& v, size_t limit) {
  if (v.size() <= limit) return v;
  std::vector<std::string> out;
  const size_t step = (v.size() + limit - 1) / limit;
  for (size_t i = 0; i < v.size(); i += step) out.push_back(v[i]);
  return out;
}

// Runs serve with input as its input stream and returns what it wrote; a
// false result from serve breaks the oracle with failure as the reason.
template <class Serve>
std::string over_streams(const std::string& input, Serve serve, const char* failure) {
  // fmemopen takes no empty buffer: an empty input is /dev/null.
  std::FILE* in = input.empty() ? std::fopen("/dev/null", "r")
                                : fmemopen(const_cast<char*>(input.data()), input.size(), "r");
  char* out_bytes = nullptr;
  size_t out_size = 0;
  std::FILE* out = open_memstream(&out_bytes, &out_size);
  if (!in || !out) fail("streams");
  expect(serve(in, out), failure);
  std::fclose(in);
  std::fclose(out);
  std::string output(out_bytes, out_size);
  std::free(out_bytes);
  return output;
}

}  // namespace

int fuzz_writer(const uint8_t* data, size_t size) {
  if (writer_dirs[0].empty()) {
    writer_dirs[0] = make_dir();
    writer_dirs[1] = make_dir();
  }
  const std::string& dir = writer_dirs[0];
  const std::string& copy = writer_dirs[1];
  writer_case c = parse_writer(data, size);
  const bool raw = (c.flags & flag_raw) != 0;

  // The lists as the compiler reads them from files.
  std::vector<std::string> lines[3];
  for (int k = 0; k < 3; ++k) {
    const std::string path = dir + "/list" + std::to_string(k) + ".txt";
    put(path, c.lists[k]);
    std::string error;
    expect(read_word_file(path, lines[k], error), "read_word_file: " + error);
    expect(lines[k] == split_lines(c.lists[k]), "word file read differently");
    std::remove(path.c_str());
  }
  if ((c.flags & flag_bulk) && (c.flags & flag_bulk_on)) {
    uint32_t seed = 0;
    for (size_t i = 0; i < std::min<size_t>(size, 16); ++i) seed = seed * 31 + data[i];
    // Thousands of words in one letter reach the table limit; elsewhere a
    // few hundred keep the runs fast.
    size_t n = (c.flags & flag_one_letter) ? (static_cast<size_t>(c.piece_count) % 4 + 1) * 3000
                                           : (static_cast<size_t>(c.piece_count) + 1) * 20;
    std::vector<std::string> more = generated_words(seed, n, (c.flags & flag_one_letter) != 0);
    lines[1].insert(lines[1].end(), more.begin(), more.end());
    if (c.flags & flag_bulk_fast) lines[0].insert(lines[0].end(), more.begin(), more.begin() + static_cast<long>(n / 2));
  }

  std::vector<std::string> fast, main;
  if (raw) {
    fast = lines[0];
    main = lines[1];
  } else {
    word_counts counts;
    fast = select_words(lines[0], counts);
    check_selection(lines[0], fast, counts);
    main = select_words(lines[1], counts);
    check_selection(lines[1], main, counts);
  }
  if (c.pieces_given)
    c.options.pieces = lines[2];
  else
    c.options.pieces = choose_pieces({&fast, &main}, std::min(c.piece_count, 16));

  bool storable = true;
  for (const auto* list : {&fast, &main})
    for (const std::string& w : *list)
      if (unstorable(w)) storable = false;
  for (const std::string& p : c.options.pieces)
    if (piece_refused(p)) storable = false;

  std::string error;
  dict_stats stats;
  bool written = write_dictionaries(dir, fast, main, c.options, error, &stats);
  if (!storable) {
    expect(!written, "the writer took a word or piece it cannot store");
    return 0;
  }
  if (!written) {
    check_refusal(error, fast, main);
    return 0;
  }
  dict_contents contents[2];
  check_files(dir, fast, main, c.options, stats, contents);

  // The same words in another order give the same bytes.
  std::vector<std::string> fast_r(fast.rbegin(), fast.rend()), main_r(main.rbegin(), main.rend());
  std::string error2;
  expect(write_dictionaries(copy, fast_r, main_r, c.options, error2), "second write: " + error2);
  for (const char* f : dict_files) expect(get(dir + "/" + f) == get(copy + "/" + f), std::string("bytes differ: ") + f);

  // Through the engine: every form of every findable word, and near misses
  // that no word of the files accepts (a word of irregular case accepts
  // forms verify does not foresee, so those are left out).
  std::vector<std::string> fast_found = findable(fast), main_found = findable(main);
  std::vector<std::string> everything = fast_found;
  everything.insert(everything.end(), main_found.begin(), main_found.end());
  std::sort(everything.begin(), everything.end());
  everything.erase(std::unique(everything.begin(), everything.end()), everything.end());
  std::set<std::string> folds;
  for (const auto* list : {&fast, &main})
    for (const std::string& w : *list) folds.insert(fold(w));
  std::set<std::string> regular_folds;
  for (const std::string& w : everything) regular_folds.insert(fold(w));
  std::vector<std::string> wrong;
  for (const std::string& v : verify_non_words(everything))
    if (!folds.count(fold(v)) || regular_folds.count(fold(v))) wrong.push_back(v);
  // Forms of irregular words equal ignoring case to a findable word may be
  // met first in the block and accept what verify expects to be listed.
  std::set<std::string> irregular_folds;
  for (const auto* list : {&fast, &main})
    for (const std::string& w : *list)
      if (!regular(w)) irregular_folds.insert(fold(w));
  wrong.erase(std::remove_if(wrong.begin(), wrong.end(), [&](const std::string& v) { return irregular_folds.count(fold(v)) > 0; }),
              wrong.end());

  // Each lookup scans a block: the larger the blocks, the fewer words asked.
  const size_t ask = 600 * 2048 / std::max<size_t>(2048, std::max(stats.fast.largest_block, stats.main.largest_block));
  // The writer's model of the engine's pool against the pool itself.
  std::remove((dir + "/USERDICT.TXT").c_str());
  start_engine(dir);
  expect(static_cast<uint32_t>(memory_buf.count) == stats.pool_blocks,
         "pool blocks: the engine took " + std::to_string(memory_buf.count) + ", the writer counted " +
             std::to_string(stats.pool_blocks));
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  std::remove((dir + "/USERDICT.TXT").c_str());
  expect(verify_fast_session(dir, sample(verify_forms(fast_found), ask), sample(wrong, ask), stderr) == 0, "engine session on the files");
  std::remove((dir + "/USERDICT.TXT").c_str());
  expect(verify_write_empty_fast(copy, contents[0].end_code), "empty fast dictionary");
  std::remove((copy + "/USERDICT.TXT").c_str());
  expect(verify_main_session(copy, sample(verify_forms(main_found), ask), stderr) == 0, "engine session on the main dictionary");
  std::remove((copy + "/USERDICT.TXT").c_str());
  return 0;
}

// ---- the small dictionary of the pipe and list targets ----

namespace {

const std::vector<std::string> small_fast = {"the", "and", "on"};
const std::vector<std::string> small_main = {"the", "cat", "sat", "on", "mat", "and", "dog", "Paris", "NASA", "don't",
                                             "o'clock", "dogs'", "catalogue", "internationalisation"};
std::string small_dir;
std::set<std::string> small_accepted;  // every text form the files accept

void start_small_engine(const char* user_dictionary = "  \x1A") {
  if (small_dir.empty()) {
    small_dir = make_dir();
    std::string error;
    if (!write_dictionaries(small_dir, small_fast, small_main, {}, error)) fail("small dictionary: " + error);
    for (const auto* list : {&small_fast, &small_main})
      for (const std::string& w : *list)
        for (const std::string& f : accepted_forms(w)) small_accepted.insert(f);
  }
  put(small_dir + "/USERDICT.TXT", user_dictionary);
  start_engine(small_dir);
}

bool all_digits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

std::vector<std::string> split_output(const std::string& out) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    expect(end != std::string::npos, "output ends without a line end");
    lines.push_back(out.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

struct result_line {
  bool correct = false;
  std::string word;
  size_t offset = 0;
};

// One result line of the pipe protocol, checked for its form.
result_line parse_result(const std::string& line) {
  result_line r;
  if (line == "*") {
    r.correct = true;
    return r;
  }
  expect(line.size() > 2 && (line[0] == '&' || line[0] == '#') && line[1] == ' ', "result line: " + line);
  size_t w_end = line.find(' ', 2);
  expect(w_end != std::string::npos && w_end > 2, "result line without its word: " + line);
  r.word = line.substr(2, w_end - 2);
  if (line[0] == '#') {
    std::string offset = line.substr(w_end + 1);
    expect(all_digits(offset), "# line offset: " + line);
    r.offset = std::strtoul(offset.c_str(), nullptr, 10);
    return r;
  }
  size_t n_end = line.find(' ', w_end + 1);
  expect(n_end != std::string::npos, "& line: " + line);
  std::string n = line.substr(w_end + 1, n_end - w_end - 1);
  size_t colon = line.find(':', n_end + 1);
  expect(colon != std::string::npos, "& line without a colon: " + line);
  std::string offset = line.substr(n_end + 1, colon - n_end - 1);
  expect(all_digits(n) && all_digits(offset), "& line numbers: " + line);
  r.offset = std::strtoul(offset.c_str(), nullptr, 10);
  unsigned long count = std::strtoul(n.c_str(), nullptr, 10);
  expect(count >= 1 && count <= 20, "& line count: " + line);
  std::string rest = line.substr(colon + 1);
  std::vector<std::string> suggestions;
  size_t at = 0;
  while (at < rest.size()) {
    expect(rest.compare(at, 1, " ") == 0, "suggestion list: " + line);
    size_t end = rest.find(", ", at + 1);
    if (end == std::string::npos) end = rest.size();
    std::string s = rest.substr(at + 1, end - at - 1);
    expect(!s.empty() && std::all_of(s.begin(), s.end(), [](char ch) { return is_word_byte(static_cast<uint8_t>(ch)); }),
           "suggestion text: " + line);
    suggestions.push_back(s);
    at = end == rest.size() ? end : end + 1;
  }
  expect(suggestions.size() == count, "& line count and list differ: " + line);
  return r;
}

}  // namespace

namespace {

bool ascii_letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Characters before byte at of a line: for a UTF-8 line every byte that
// does not continue a sequence, for a Latin-1 line every byte.
size_t chars_before(const std::string& line, size_t at, bool utf8) {
  if (!utf8) return at;
  size_t n = 0;
  for (size_t i = 0; i < at; ++i) n += (static_cast<uint8_t>(line[i]) & 0xC0) != 0x80;
  return n;
}

}  // namespace

int fuzz_pipe(const uint8_t* data, size_t size) {
  start_small_engine();
  pipe_reset();
  std::string input(reinterpret_cast<const char*>(data), size);
  const std::string output =
      over_streams(input, [](std::FILE* in, std::FILE* out) { return pipe_serve(in, out); }, "pipe_serve read error");
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);

  // The input lines as the protocol takes them.
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < input.size()) {
    size_t end = input.find('\n', at);
    if (end == std::string::npos) end = input.size();
    std::string line = input.substr(at, end - at);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }

  std::vector<std::string> results = split_output(output);
  size_t r = 0;
  bool terse = false;
  bool tex = false;
  tex_state tex_at;
  bool words_added = false;  // after *, & or @ a word may be accepted that the files do not hold
  for (const std::string& line : lines) {
    char command = line.empty() ? 0 : line[0];
    size_t skip = 0;
    switch (command) {
      case '^': skip = 1; break;
      case '*':
      case '&':
      case '@': words_added = true; continue;
      case '!': terse = true; continue;
      case '%': terse = false; continue;
      case '+': tex = true, tex_at = tex_state{}; continue;
      case '-': tex = false; continue;
      case '#':
      case '~': continue;
      default: break;
    }
    const std::string text = line.substr(skip);
    // The pipe reads Latin-1 unless told otherwise.
    const bool utf8 = false;
    // The words come from the text rule; what is checked here is that they
    // are whole words, that each gets exactly one answer and that the
    // answers and offsets are right.
    text_scan scan;
    scan.encoding = text_encoding::latin1;
    scan.tex = tex ? &tex_at : nullptr;
    std::vector<word_span> words = text_words(text, scan);
    std::vector<bool> correct;
    for (const word_span& w : words) {
      const std::string word = text.substr(w.start, w.length);
      const uint8_t first = static_cast<uint8_t>(word[0]);
      expect(ascii_letter(first) || first >= 0x80 || (w.known && first == '\''), "word not starting with a letter: " + word);
      // In TeX mode a word may follow a command's name at once (\cite©).
      size_t name = w.start;
      while (name > 0 && ascii_letter(static_cast<uint8_t>(text[name - 1]))) --name;
      const bool after_command = tex && name < w.start && name > 0 && text[name - 1] == '\\';
      expect(w.start == 0 || after_command || !ascii_letter(static_cast<uint8_t>(text[w.start - 1])),
             "word split before: " + word);
      expect(w.start + w.length == text.size() || !ascii_letter(static_cast<uint8_t>(text[w.start + w.length])),
             "word split after: " + word);
      expect(w.known || word.back() != '\'', "apostrophe ending a word: " + word);
      expect(w.high == !std::all_of(word.begin(), word.end(), [](char ch) { return is_word_byte(static_cast<uint8_t>(ch)); }),
             "high-letter flag of: " + word);
      expect(w.offset == chars_before(text, w.start, utf8), "offset of: " + word);
      correct.push_back(w.known || (w.high && !spell_exact_available()) ||
                        (w.length <= 29 && small_accepted.count(word) > 0));
    }
    size_t w = 0;
    for (;; ++r) {
      expect(r < results.size(), "answer missing for line: " + line);
      if (results[r].empty()) break;
      result_line res = parse_result(results[r]);
      // In terse mode the correct words (and, after an add, any word) may
      // have no line.
      const auto answers_this = [&](size_t k) {
        return res.word == text.substr(words[k].start, words[k].length) && res.offset == words[k].offset + skip;
      };
      if (terse)
        while (w < words.size() && (correct[w] || (words_added && !answers_this(w)))) ++w;
      expect(w < words.size(), "more results than words in: " + line);
      const std::string word = text.substr(words[w].start, words[w].length);
      if (res.correct) {
        expect(!terse, "* line in terse mode");
        expect(correct[w] || words_added, "misspelled word passed: " + word);
      } else {
        expect(!correct[w], "correct word listed: " + word);
        expect(res.word == word, "word " + res.word + " for " + word);
        expect(res.offset == words[w].offset + skip, "offset " + std::to_string(res.offset) + " for " + word);
        expect(words[w].length <= 29 || results[r][0] == '#', "suggestions for a word too long to look up: " + word);
      }
      ++w;
    }
    if (terse)
      while (w < words.size() && (correct[w] || words_added)) ++w;
    expect(w == words.size(), "fewer results than words in: " + line);
    ++r;
  }
  expect(r == results.size(), "output after the last answer");
  return 0;
}

namespace {

// The file of the list target.
std::string list_file(const uint8_t* data, size_t size) {
  if (size == 0) return std::string();
  if ((data[0] & 1) == 0) return std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
  uint8_t b1 = size > 1 ? data[1] : 0, b2 = size > 2 ? data[2] : 0;
  static const long bases[4] = {8192, 16384, 24576, 8192 + 8704};
  long total = bases[b1 & 3] + static_cast<int8_t>(b2);
  std::string pattern = size > 3 ? std::string(reinterpret_cast<const char*>(data) + 3, size - 3) : "cat ";
  std::string file;
  file.reserve(static_cast<size_t>(total));
  // The pattern repeated; bit 2 of b1 puts a different word at each copy
  // so that the text is not periodic.
  uint32_t copy = 0;
  while (static_cast<long>(file.size()) < total) {
    file += pattern;
    if (b1 & 4) {
      static const char* const extra[] = {" teh ", " cat", "\x12x", " Paris ", "'", " dgo\n", "  ", "q"};
      file += extra[copy++ % 8];
    }
  }
  file.resize(static_cast<size_t>(total));
  return file;
}

}  // namespace

int fuzz_list(const uint8_t* data, size_t size) {
  const std::string file = list_file(data, size);
  // User words of each kind the check treats apart: plain, capitalised,
  // irregular case, an apostrophe first.
  start_small_engine("  teh Dgo McCat 'tis\x1A");
  list_options options;
  options.offsets = true;
  auto list_it = [&] {
    return over_streams(
        file, [&](std::FILE* in, std::FILE* out) { return check_file("fuzz", in, options, out); },
        "check_file read error");
  };
  const std::string output = list_it();
  // The dictionaries held in memory give the same list, byte for byte.
  expect(resident_walk(), "resident_walk failed");
  expect(list_it() == output, "the resident table and the engine's lookups list differently");
  resident_release();

  // The loads: contiguous, at most 8,192 bytes, cut as plain text is.
  std::vector<char> bytes(file.begin(), file.end());
  std::vector<std::pair<uint64_t, size_t>> loads = file_loads(bytes, true);
  expect(!loads.empty(), "no loads");
  uint64_t end = 0;
  for (size_t k = 0; k < loads.size(); ++k) {
    expect(loads[k].first == end, "loads not contiguous");
    expect(loads[k].second <= load_size, "load over 8,192 bytes");
    end += loads[k].second;
  }
  expect(end <= file.size(), "loads past the file");
  for (size_t k = 0; k + 1 < loads.size(); ++k) {
    const char* load = file.data() + loads[k].first;
    expect(std::memchr(load, 0x1A, strnlen(load, loads[k].second)) == nullptr,
           "a load goes on after an end-of-file byte");
  }
  const bool ended_by_marker = end > 0 && static_cast<uint8_t>(file[end - 1]) == 0x1A &&
                               std::memchr(file.data() + loads.back().first, 0, loads.back().second) == nullptr;
  expect(end == file.size() || ended_by_marker, "loads stop before the file's end");
  // A load is cut after its last blank; one without a blank is cut where no
  // word or UTF-8 sequence is split, unless it has nowhere to cut at all.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  std::set<size_t> unclean;  // boundaries that do not follow a blank
  for (size_t k = 0; k + 1 < loads.size(); ++k) {
    const char* load = file.data() + loads[k].first;
    const size_t n = loads[k].second;
    const size_t b = static_cast<size_t>(loads[k].first) + n;
    if (n == 0 || b >= end || blank(load[n - 1])) continue;
    expect(std::none_of(load, load + n, blank), "load not cut after its last blank at " + std::to_string(b));
    unclean.insert(b);
  }

  // The whole text checked at once, by the same rule.
  std::vector<std::pair<size_t, std::string>> expected;
  const std::string_view whole(file.data(), end);
  lookup_words words;
  text_lookup_words(whole, text_scan{}, words);
  std::unique_ptr<bool[]> accepted(new bool[words.words.size() + 1]);
  expect(spell_check_words(words.words.data(), words.lengths.data(), words.words.size(), accepted.get()) == spell_ok,
         "the whole-text check failed");
  for (size_t k = 0; k < words.spans.size(); ++k)
    if (!accepted[k])
      expected.push_back({words.spans[k].start, std::string(whole.substr(words.spans[k].start, words.spans[k].length))});
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);

  std::vector<std::pair<size_t, std::string>> listed;
  for (const std::string& line : split_output(output)) {
    size_t space = line.find(' ');
    expect(space != std::string::npos && all_digits(line.substr(0, space)), "list line: " + line);
    listed.push_back({std::strtoul(line.c_str(), nullptr, 10), line.substr(space + 1)});
  }
  for (size_t k = 1; k < listed.size(); ++k) expect(listed[k - 1].first < listed[k].first, "list out of text order");

  // Leave out the tokens an unclean boundary falls in or starts, and the
  // lines a boundary cuts that hold bytes from 0x80 up (a load judges its
  // part of such a line's encoding alone).
  std::vector<std::pair<size_t, size_t>> runs;
  for (size_t k = 1; k < loads.size(); ++k) {
    size_t b = static_cast<size_t>(loads[k].first);
    if (b == 0 || b >= end) continue;
    size_t s = b, e = b;
    while (s > 0 && file[s - 1] != '\n') --s;
    while (e < end && file[e] != '\n') ++e;
    if (std::any_of(file.begin() + static_cast<long>(s), file.begin() + static_cast<long>(e),
                    [](char c) { return static_cast<uint8_t>(c) >= 0x80; }) || unclean.count(b))
      runs.push_back({s, e});
  }
  auto excluded = [&](size_t at) {
    return std::any_of(runs.begin(), runs.end(), [&](const auto& r) { return at >= r.first && at < r.second; });
  };
  auto drop = [&](std::vector<std::pair<size_t, std::string>>& v) {
    v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& p) { return excluded(p.first); }), v.end());
  };
  drop(expected);
  drop(listed);
  if (listed != expected) {
    std::string what = "listed words differ from the whole-text check:";
    for (size_t k = 0; k < std::max(listed.size(), expected.size()); ++k) {
      std::string a = k < listed.size() ? std::to_string(listed[k].first) + " " + listed[k].second : "-";
      std::string b = k < expected.size() ? std::to_string(expected[k].first) + " " + expected[k].second : "-";
      if (a != b) {
        what += " listed " + a + ", expected " + b;
        break;
      }
    }
    fail(what);
  }
  return 0;
}
