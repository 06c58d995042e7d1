// Dictionary writer: sorting, Huffman coding, block layout, keys and the
// three file formats described in dict_writer.h.
#include "dict_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <queue>
#include <set>

#include "dictionary.h"  // the pool's rule and the sizes of its records
#include "suggest.h"     // the common-misspelling table, which shares the pool

namespace {

constexpr uint8_t inner_mark = 0x0B;
constexpr uint8_t leaf_mark = 0x20;
constexpr uint8_t leaf_end = '\n';
constexpr int key_field = 30;
constexpr int max_prefix = 15;
const char end_key[] = "}}}}}}}}";

bool is_word_byte(unsigned char c) { return is_letter(c) || c == '\'' || c == '-'; }

// Every character of w is an ASCII letter, an apostrophe or a hyphen, or a
// Latin letter of UTF-8 (latin_letter_at).
bool word_characters(const std::string& w) {
  for (size_t i = 0; i < w.size();) {
    const latin_letter l = latin_letter_at(w.c_str() + i);
    if (l.length == 0 && !is_word_byte(static_cast<unsigned char>(w[i]))) return false;
    i += l.length > 0 ? static_cast<size_t>(l.length) : 1;
  }
  return true;
}

// ---- Huffman tree ----

struct tree_node {
  uint64_t weight = 0;
  int leaf = -1;  // index into the leaf table, or -1 for an inner node
  int zero = -1;
  int one = -1;
};

struct huffman {
  std::vector<std::string> leaves;          // sorted; leaves[end_leaf] == "#"
  std::vector<std::vector<bool>> codes;     // per leaf
  std::vector<tree_node> nodes;             // nodes.back() is the root
  int end_leaf = -1;
  // Trie over the leaf texts (except "#") for parsing a suffix into leaves.
  struct trie_node {
    std::array<int32_t, 256> next;
    int leaf = -1;
    trie_node() { next.fill(-1); }
  };
  std::vector<trie_node> trie;
};

void build_trie(huffman& h) {
  h.trie.assign(1, huffman::trie_node());
  for (size_t i = 0; i < h.leaves.size(); ++i) {
    if (static_cast<int>(i) == h.end_leaf) continue;
    int at = 0;
    for (unsigned char c : h.leaves[i]) {
      if (h.trie[at].next[c] < 0) {
        h.trie[at].next[c] = static_cast<int32_t>(h.trie.size());
        h.trie.emplace_back();
      }
      at = h.trie[at].next[c];
    }
    h.trie[at].leaf = static_cast<int>(i);
  }
}

// Builds the tree and the codes from one weight per leaf. Ties are broken by
// creation order, so equal weights always give the same tree.
void build_tree_once(huffman& h, const std::vector<uint64_t>& weights) {
  h.nodes.clear();
  using item = std::pair<uint64_t, int>;  // weight, node index
  std::priority_queue<item, std::vector<item>, std::greater<item>> queue;
  for (size_t i = 0; i < h.leaves.size(); ++i) {
    tree_node n;
    n.weight = weights[i];
    n.leaf = static_cast<int>(i);
    h.nodes.push_back(n);
    queue.push({n.weight, static_cast<int>(i)});
  }
  while (queue.size() > 1) {
    item a = queue.top();
    queue.pop();
    item b = queue.top();
    queue.pop();
    tree_node n;
    n.weight = a.first + b.first;
    n.zero = a.second;
    n.one = b.second;
    h.nodes.push_back(n);
    queue.push({n.weight, static_cast<int>(h.nodes.size() - 1)});
  }
  h.codes.assign(h.leaves.size(), {});
  // Walk from the root, depth first, carrying the path.
  std::vector<std::pair<int, std::vector<bool>>> stack;
  stack.push_back({static_cast<int>(h.nodes.size() - 1), {}});
  while (!stack.empty()) {
    auto [at, path] = stack.back();
    stack.pop_back();
    const tree_node& n = h.nodes[at];
    if (n.leaf >= 0) {
      h.codes[n.leaf] = path;
      continue;
    }
    std::vector<bool> p0 = path, p1 = path;
    p0.push_back(false);
    p1.push_back(true);
    stack.push_back({n.one, p1});
    stack.push_back({n.zero, p0});
  }
}

// Builds a tree whose codes are at most dict_max_code_length bits: while
// the plain tree is deeper, the weights are flattened and it is built again.
void build_tree(huffman& h, std::vector<uint64_t> weights) {
  for (uint64_t& w : weights) w = std::max<uint64_t>(w, 1);
  for (;;) {
    build_tree_once(h, weights);
    size_t deepest = 0;
    for (const auto& code : h.codes) deepest = std::max(deepest, code.size());
    if (deepest <= static_cast<size_t>(dict_max_code_length)) return;
    for (uint64_t& w : weights) w = w / 2 + 1;
  }
}

// Splits text[from..] into leaves with the fewest bits under the current
// codes (or, with no codes yet, the fewest leaves). Appends leaf indexes.
void parse_suffix(const huffman& h, const std::string& text, size_t from, std::vector<int>& out) {
  const size_t n = text.size();
  std::array<uint32_t, 32> cost{};
  std::array<int, 32> choice{};
  cost[n] = 0;
  for (size_t i = n; i-- > from;) {
    cost[i] = UINT32_MAX;
    choice[i] = -1;
    int at = 0;
    for (size_t j = i; j < n; ++j) {
      at = h.trie[at].next[static_cast<unsigned char>(text[j])];
      if (at < 0) break;
      int leaf = h.trie[at].leaf;
      if (leaf < 0 || cost[j + 1] == UINT32_MAX) continue;
      uint32_t c = (h.codes.empty() ? 1u : static_cast<uint32_t>(h.codes[leaf].size())) + cost[j + 1];
      if (c <= cost[i]) {  // on a tie the longer leaf wins
        cost[i] = c;
        choice[i] = leaf;
      }
    }
  }
  for (size_t i = from; i < n;) {
    int leaf = choice[i];
    out.push_back(leaf);
    i += h.leaves[leaf].size();
  }
}

size_t common_prefix(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

size_t coded_prefix(const std::string& previous, const std::string& word) {
  return std::min<size_t>(common_prefix(previous, word), max_prefix);
}

// ---- bit output ----

struct bit_output {
  std::vector<uint8_t> bytes;
  int bit = 0;  // bits used in bytes.back(), 0 when a new byte is needed
  void put(bool b) {
    if (bit == 0) bytes.push_back(0);
    if (b) bytes.back() |= static_cast<uint8_t>(0x80 >> bit);
    bit = (bit + 1) & 7;
  }
  void put_bits(unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i) put((value >> i) & 1);
  }
  void put_code(const std::vector<bool>& code) {
    for (bool b : code) put(b);
  }
};

// ---- words ----

// w with its letters folded (é as e, ß as ss; ASCII letters in lower case):
// the text the index keys are made of.
std::string folded(const std::string& w) {
  std::string f;
  for (size_t i = 0; i < w.size();) {
    const latin_letter l = latin_letter_at(w.c_str() + i);
    if (l.length == 0) {
      f.push_back(w[i++]);
      continue;
    }
    f += l.folded;
    i += static_cast<size_t>(l.length);
  }
  return f;
}

// w with each letter in lower case (accents kept): equal to w in the
// dictionaries' order.
std::string lowered(const std::string& w) {
  std::string f;
  for (size_t i = 0; i < w.size();) {
    const latin_letter l = latin_letter_at(w.c_str() + i);
    if (l.length == 1) {
      f.push_back(static_cast<char>(w[i] | 0x20));
    } else if (l.length == 2 && l.upper && l.partner >= 0x80 && l.partner < 0x800) {
      f.push_back(static_cast<char>(0xC0 | (l.partner >> 6)));
      f.push_back(static_cast<char>(0x80 | (l.partner & 0x3F)));
    } else {
      f.append(w, i, l.length > 0 ? static_cast<size_t>(l.length) : 1);
    }
    i += l.length > 0 ? static_cast<size_t>(l.length) : 1;
  }
  return f;
}

bool check_words(const char* which, const std::vector<std::string>& words, std::string& error) {
  for (const std::string& w : words) {
    const char* problem = nullptr;
    if (w.empty() || w.size() > static_cast<size_t>(dict_max_word_len))
      problem = "has not 1 to 29 characters";
    else if (latin_letter_at(w.c_str()).length == 0)
      problem = "does not begin with a letter";
    else if (!word_characters(w))
      problem = "holds a character other than a letter, an apostrophe or a hyphen";
    if (problem) {
      error = std::string(which) + " word \"" + w + "\" " + problem;
      return false;
    }
  }
  return true;
}

std::vector<std::string> sorted_words(const std::vector<std::string>& words) {
  std::vector<std::string> s = words;
  std::sort(s.begin(), s.end(), dict_word_less);
  s.erase(std::unique(s.begin(), s.end()), s.end());
  return s;
}

int letter_of(const std::string& w) { return latin_letter_at(w.c_str()).folded[0] - 'a'; }

// ---- keys ----

// Key characters in the engine's order; a key is made of these only.
constexpr char key_chars[] = "#'-abcdefghijklmnopqrstuvwxyz";

char key_successor(char c) {
  const char* p = std::strchr(key_chars, c);
  return (p && p[1]) ? p[1] : 0;
}

// The shortest text k with a <= k (folded a), all of whose characters from
// position from on may change: a itself, or a prefix of a whose last
// character is raised by one.
std::string shortest_at_least(const std::string& a, size_t from) {
  for (size_t q = from; q < a.size(); ++q) {
    if (q + 1 == a.size()) return a;
    char s = key_successor(a[q]);
    if (s) return a.substr(0, q) + s;
  }
  return a;
}

// The shortest key k with last <= k < first (compared ignoring case), where
// last sorts strictly before first ignoring case.
std::string folded_separator(const std::string& last, const std::string& first) {
  const std::string a = folded(last), b = folded(first);
  size_t p = common_prefix(a, b);
  if (p == a.size()) return a;                          // a is a prefix of b
  if (a.size() == p + 1) return a;                      // a itself is as short as any
  if (b.size() > p + 1) return b.substr(0, p + 1);      // a proper prefix of b
  char s = key_successor(a[p]);
  if (s && static_cast<unsigned char>(s) < static_cast<unsigned char>(b[p])) return a.substr(0, p) + s;
  return shortest_at_least(a, p + 1);
}

// The separator of last and first as the engine compares: made from the
// folded words, or, when their accents decide (fur, für), the last word
// itself in lower case. On words of ASCII letters the folded one always
// holds.
std::string separator(const std::string& last, const std::string& first) {
  const std::string k = folded_separator(last, first);
  if (word_cmp_folded(last.c_str(), k.c_str()) <= 0 && word_cmp_folded(k.c_str(), first.c_str()) < 0) return k;
  return lowered(last);
}

// The shortest key not before last, as the engine compares.
std::string key_at_least(const std::string& last) {
  const std::string k = shortest_at_least(folded(last), 0);
  if (word_cmp_folded(last.c_str(), k.c_str()) <= 0) return k;
  return lowered(last);
}

// ---- one dictionary ----

struct block {
  std::vector<uint8_t> bytes;
  std::string first, last;  // empty for a block holding only the end word
};

struct letter_tables {
  std::vector<block> table[2];
  std::string first_key;
};

uint32_t word_bits(const huffman& h, const std::string& previous, const std::string& word, std::vector<int>& scratch) {
  size_t p = previous.empty() ? 0 : coded_prefix(previous, word);
  scratch.clear();
  parse_suffix(h, word, p, scratch);
  uint32_t bits = 4 + static_cast<uint32_t>(h.codes[h.end_leaf].size());
  for (int leaf : scratch) bits += static_cast<uint32_t>(h.codes[leaf].size());
  return bits;
}

void put_word(const huffman& h, bit_output& out, const std::string& previous, const std::string& word) {
  size_t p = previous.empty() ? 0 : coded_prefix(previous, word);
  out.put_bits(static_cast<unsigned>(p), 4);
  std::vector<int> leaves;
  parse_suffix(h, word, p, leaves);
  for (int leaf : leaves) out.put_code(h.codes[leaf]);
  out.put_code(h.codes[h.end_leaf]);
}

block make_block(const huffman& h, const std::vector<std::string>& words, size_t from, size_t to) {
  block b;
  bit_output out;
  for (size_t i = from; i < to; ++i) put_word(h, out, i == from ? std::string() : words[i - 1], words[i]);
  out.put_bits(0, 4);
  out.put_code(h.codes[h.end_leaf]);
  b.bytes = std::move(out.bytes);
  if (from < to) {
    b.first = words[from];
    b.last = words[to - 1];
  }
  return b;
}

block empty_block(const huffman& h) { return make_block(h, {}, 0, 0); }

// Cuts one letter's words into blocks of at most block_size bytes (words
// equal ignoring case stay together) and shares them between the tables.
letter_tables lay_out_letter(const huffman& h, const std::vector<std::string>& words, uint32_t block_size,
                             uint32_t first_percent) {
  std::vector<block> blocks;
  const uint32_t end_bits = 4 + static_cast<uint32_t>(h.codes[h.end_leaf].size());
  const uint64_t limit_bits = static_cast<uint64_t>(block_size) * 8;
  std::vector<int> scratch;
  size_t start = 0;
  uint64_t bits = 0;
  // A group of words equal ignoring case goes into a block whole: it joins
  // the current block only when all of it fits there.
  for (size_t i = 0; i < words.size();) {
    size_t j = i + 1;
    while (j < words.size() && dict_word_cmp(words[i], words[j]) == 0) ++j;
    if (i > start) {
      uint64_t group = 0;
      for (size_t k = i; k < j; ++k) group += word_bits(h, words[k - 1], words[k], scratch);
      if (bits + group + end_bits > limit_bits) {
        blocks.push_back(make_block(h, words, start, i));
        start = i;
        bits = 0;
      }
    }
    for (size_t k = i; k < j; ++k) bits += word_bits(h, k > start ? words[k - 1] : std::string(), words[k], scratch);
    i = j;
  }
  if (start < words.size()) blocks.push_back(make_block(h, words, start, words.size()));

  letter_tables t;
  size_t n1 = (blocks.size() * first_percent + 99) / 100;
  if (n1 == blocks.size() && n1 > 1) --n1;  // both tables get real blocks when there are two
  for (size_t i = 0; i < blocks.size(); ++i) t.table[i < n1 ? 0 : 1].push_back(std::move(blocks[i]));
  for (auto& table : t.table)
    if (table.empty()) table.push_back(empty_block(h));
  const block& last1 = t.table[0].back();
  const block& first2 = t.table[1].front();
  if (last1.last.empty())
    t.first_key = "";
  else if (first2.first.empty())
    t.first_key = key_at_least(last1.last);
  else
    t.first_key = separator(last1.last, first2.first);
  return t;
}

void put_u16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void put_record(std::vector<uint8_t>& out, const std::string& key, uint32_t offset) {
  std::array<uint8_t, key_field> field{};
  std::memcpy(field.data(), key.data(), std::min<size_t>(key.size(), key_field - 1));
  out.insert(out.end(), field.begin(), field.end());
  put_u32(out, offset);
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  int saved = errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) error = "cannot write " + path + ": " + std::strerror(saved);
  return ok;
}

// The engine's pool as SPELL_INIT fills it: letter slots and keys of both
// indexes, then the tree's nodes and leaf texts, then the common-misspelling
// tree's nodes, each piece placed by the pool's own rule (a text keeps the
// position even, a record starts at a pointer's alignment, no piece crosses
// a block's end or takes its last byte). Blocks start at malloc's alignment,
// so offsets within a block stand for addresses.
struct pool_model {
  uint32_t blocks = 1;  // the first block is taken before anything is loaded
  size_t position = 0;
  void take(size_t pos, size_t n) {
    if (pos + n < static_cast<size_t>(pool_block_size)) {
      position = pos + n;
      return;
    }
    ++blocks;
    position = n;
  }
  void text(size_t len) {
    size_t n = len + 1, pos = position;
    if ((pos + n) & 1u) ++pos;
    take(pos, n);
  }
  void record(size_t n) {
    constexpr size_t align = alignof(void*);
    take((position + align - 1) & ~(align - 1), n);
  }
};

void model_tree(const huffman& h, int at, pool_model& pool) {
  const tree_node& n = h.nodes[at];
  pool.record(sizeof(::tree_node));
  if (n.leaf >= 0) {
    pool.text(h.leaves[n.leaf].size());
    return;
  }
  model_tree(h, n.zero, pool);
  model_tree(h, n.one, pool);
}

// Lays out one dictionary's .HUF and .IDX files, placing its slots and keys
// in the pool model.
bool lay_out_dictionary(const huffman& h, const std::vector<std::string>& words, const dict_options& options,
                        bool fast, dict_table_stats& stats, std::vector<uint8_t>& data, std::vector<uint8_t>& index,
                        pool_model& pool, std::string& error) {
  const char* name = fast ? "FASTDICT" : "MAINDICT";
  data.clear();
  index.clear();
  stats = dict_table_stats();
  stats.words = static_cast<uint32_t>(words.size());
  size_t at = 0;
  for (int letter = 0; letter < 26; ++letter) {
    size_t end = at;
    while (end < words.size() && letter_of(words[end]) == letter) ++end;
    if (end == at && letter != 0) {
      put_u16(index, 0);
      continue;
    }
    std::vector<std::string> letter_words(words.begin() + at, words.begin() + end);
    at = end;
    uint32_t block_size = fast && options.fast_block_size ? options.fast_block_size : options.block_size;
    letter_tables t = lay_out_letter(h, letter_words, block_size, options.first_table_percent);
    pool.record(sizeof(letter_slot));
    for (int k = 0; k < 2; ++k) {
      const std::vector<block>& table = t.table[k];
      uint32_t records = static_cast<uint32_t>(table.size()) + 1;
      if (records > dict_max_table_records) {
        error = std::string(name) + ": letter " + static_cast<char>('a' + letter) + " needs " + std::to_string(records) +
                " records in one table (at most " + std::to_string(dict_max_table_records) + "); use larger blocks";
        return false;
      }
      stats.records += records;
      stats.largest_table = std::max(stats.largest_table, records);
      put_u16(index, records);
      for (size_t j = 0; j < table.size(); ++j) {
        const block& b = table[j];
        if (b.bytes.size() > dict_max_block_size) {
          error = std::string(name) + ": a block of " + std::to_string(b.bytes.size()) + " bytes (at most " +
                  std::to_string(dict_max_block_size) + ")";
          return false;
        }
        std::string key;
        if (j == 0)
          key = k == 0 ? t.first_key : std::string();
        else
          key = separator(table[j - 1].last, b.first);
        stats.key_bytes += static_cast<uint32_t>(key.size()) + 1;
        pool.text(key.size());
        put_record(index, key, static_cast<uint32_t>(data.size()));
        data.insert(data.end(), b.bytes.begin(), b.bytes.end());
        stats.blocks++;
        stats.largest_block = std::max(stats.largest_block, static_cast<uint32_t>(b.bytes.size()));
      }
      put_record(index, end_key, static_cast<uint32_t>(data.size()));
    }
  }
  if (fast && data.size() > dict_max_fast_data) {
    error = "FASTDICT.HUF would hold " + std::to_string(data.size()) + " bytes (at most " +
            std::to_string(dict_max_fast_data) + "); use fewer fast words";
    return false;
  }
  stats.data_bytes = static_cast<uint32_t>(data.size());
  stats.index_bytes = static_cast<uint32_t>(index.size());
  return true;
}

void put_tree(const huffman& h, int at, std::vector<uint8_t>& out) {
  const tree_node& n = h.nodes[at];
  if (n.leaf >= 0) {
    out.push_back(leaf_mark);
    out.insert(out.end(), h.leaves[n.leaf].begin(), h.leaves[n.leaf].end());
    out.push_back(leaf_end);
    return;
  }
  out.push_back(inner_mark);
  put_tree(h, n.zero, out);
  put_tree(h, n.one, out);
}

// Counts how often each leaf codes the words' suffixes, each word coded
// against the word before it of the same letter (block starts are ignored:
// they are few).
std::vector<uint64_t> leaf_counts(const huffman& h, const std::vector<std::string>* lists[2]) {
  std::vector<uint64_t> counts(h.leaves.size(), 0);
  std::vector<int> scratch;
  for (int k = 0; k < 2; ++k) {
    const std::vector<std::string>& words = *lists[k];
    for (size_t i = 0; i < words.size(); ++i) {
      bool same_letter = i > 0 && letter_of(words[i - 1]) == letter_of(words[i]);
      size_t p = same_letter ? coded_prefix(words[i - 1], words[i]) : 0;
      scratch.clear();
      parse_suffix(h, words[i], p, scratch);
      for (int leaf : scratch) counts[leaf]++;
      counts[h.end_leaf]++;
    }
    counts[h.end_leaf] += 2 * 26;  // block ends, roughly
  }
  return counts;
}

// Chooses the leaves and their codes: every character of the words, "#",
// and the offered pieces that the coding uses. A few rounds of parsing with
// the last round's code lengths let the pieces settle.
bool build_huffman(huffman& h, const std::vector<std::string>& fast, const std::vector<std::string>& main,
                   const dict_options& options, std::string& error) {
  std::vector<bool> seen(256, false);
  for (const auto* list : {&fast, &main})
    for (const std::string& w : *list)
      for (unsigned char c : w) seen[c] = true;
  std::vector<std::string> singles;
  for (int c = 0; c < 256; ++c)
    if (seen[c]) singles.push_back(std::string(1, static_cast<char>(c)));
  if (singles.empty()) singles.push_back("a");  // a tree needs two leaves
  singles.push_back("#");
  std::vector<std::string> pieces;
  for (const std::string& p : options.pieces) {
    if (p.empty() || p.size() > static_cast<size_t>(dict_max_word_len) ||
        !std::all_of(p.begin(), p.end(), [](char c) {
          // Bytes from 0x80 up: a piece of the UTF-8 letters of another language.
          return is_word_byte(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80;
        })) {
      error = "piece \"" + p + "\" is not 1 to 29 letters, apostrophes or hyphens";
      return false;
    }
    if (p.size() > 1) pieces.push_back(p);
  }
  std::sort(pieces.begin(), pieces.end());
  pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());

  const std::vector<std::string>* lists[2] = {&fast, &main};
  // Each round parses with the previous round's code lengths (the first
  // with none: fewest leaves), so the leaf table of a round is the one the
  // previous round's codes belong to.
  std::vector<std::string> offered = pieces;
  h.codes.clear();
  for (int round = 0; round < 3; ++round) {
    h.leaves = singles;
    h.leaves.insert(h.leaves.end(), offered.begin(), offered.end());
    std::sort(h.leaves.begin(), h.leaves.end());
    h.end_leaf = static_cast<int>(std::find(h.leaves.begin(), h.leaves.end(), "#") - h.leaves.begin());
    build_trie(h);
    std::vector<uint64_t> counts = leaf_counts(h, lists);
    // Drop the pieces the coding did not use; single characters stay, since
    // every character of a word must be codable.
    std::vector<std::string> used;
    std::vector<uint64_t> weights;
    std::vector<std::string> leaves;
    for (size_t i = 0; i < h.leaves.size(); ++i) {
      if (h.leaves[i].size() > 1 && counts[i] == 0) continue;
      leaves.push_back(h.leaves[i]);
      weights.push_back(counts[i]);
      if (h.leaves[i].size() > 1) used.push_back(h.leaves[i]);
    }
    h.leaves = leaves;
    h.end_leaf = static_cast<int>(std::find(h.leaves.begin(), h.leaves.end(), "#") - h.leaves.begin());
    build_trie(h);
    build_tree(h, weights);
    offered = used;
  }
  return true;
}

}  // namespace

int dict_word_cmp(const std::string& a, const std::string& b) { return word_cmp_folded(a.c_str(), b.c_str()); }

bool dict_word_less(const std::string& a, const std::string& b) {
  int c = dict_word_cmp(a, b);
  if (c != 0) return c < 0;
  return a > b;
}

bool write_dictionaries(const std::string& dir, const std::vector<std::string>& fast_words,
                        const std::vector<std::string>& main_words, const dict_options& options, std::string& error,
                        dict_stats* stats) {
  if (!check_words("fast", fast_words, error) || !check_words("main", main_words, error)) return false;
  for (uint32_t size : {options.block_size, options.fast_block_size ? options.fast_block_size : 1u})
    if (size == 0 || size > dict_max_block_size) {
      error = "block size " + std::to_string(size) + " is not 1 to " + std::to_string(dict_max_block_size);
      return false;
    }
  if (options.first_table_percent < 1 || options.first_table_percent > 99) {
    error = "first table share " + std::to_string(options.first_table_percent) + "% is not 1 to 99";
    return false;
  }
  std::vector<std::string> fast = sorted_words(fast_words);
  std::vector<std::string> main = sorted_words(main_words);
  huffman h;
  if (!build_huffman(h, fast, main, options, error)) return false;

  dict_stats s;
  pool_model pool;
  std::vector<uint8_t> fast_data, fast_index, main_data, main_index;
  if (!lay_out_dictionary(h, fast, options, true, s.fast, fast_data, fast_index, pool, error) ||
      !lay_out_dictionary(h, main, options, false, s.main, main_data, main_index, pool, error))
    return false;
  const int root = static_cast<int>(h.nodes.size() - 1);
  model_tree(h, root, pool);
  std::set<std::string> entries;
  for (const char* const* e = comm_missp_table; **e != '\0'; ++e)
    if (entries.insert(folded(*e)).second) pool.record(sizeof(::tree_node));
  s.pool_blocks = pool.blocks;
  if (pool.blocks > static_cast<uint32_t>(pool_max_blocks)) {
    error = "the engine's pool would need " + std::to_string(pool.blocks) + " blocks of " +
            std::to_string(pool_block_size) + " bytes for the keys and the tree (at most " +
            std::to_string(pool_max_blocks) + "); use larger blocks or fewer words";
    return false;
  }
  std::vector<uint8_t> tree;
  put_tree(h, root, tree);
  if (!write_file(dir + "/FASTDICT.HUF", fast_data, error) || !write_file(dir + "/FASTDICT.IDX", fast_index, error) ||
      !write_file(dir + "/MAINDICT.HUF", main_data, error) || !write_file(dir + "/MAINDICT.IDX", main_index, error) ||
      !write_file(dir + "/HUFFTREE.BIN", tree, error))
    return false;
  s.leaves = static_cast<uint32_t>(h.leaves.size());
  for (const std::string& l : h.leaves) s.leaf_text_bytes += static_cast<uint32_t>(l.size()) + 1;
  s.tree_bytes = static_cast<uint32_t>(tree.size());
  if (stats) *stats = s;
  return true;
}
