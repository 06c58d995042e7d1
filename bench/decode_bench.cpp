// What decoding costs per word, three ways over the same blocks: the
// engine's decode_word (the table decoder that SPELL_INIT builds), the
// engine's bit decoder (a bit at a time down the tree, its fallback), and a
// sketch of a table decoder that lives only here (the next 10 bits look up
// the leaf and its code length; no block-end checks), which first measured
// what the change could gain and still checks that it yields the same words.
// Each decodes every block of the fast dictionary in full, block after
// block, as a lookup decodes one.
#include "decode_table.h"
#include "dict_reader.h"
#include "dictionary.h"
#include "engine.h"
#include "headless.h"
#include "platform.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int peek_bits = 10;

struct table_decoder {
  struct entry {
    int16_t leaf;    // -1: code longer than peek_bits
    uint8_t length;  // code length when leaf >= 0
  };
  std::vector<entry> table;
  std::vector<std::string> texts;
  std::vector<std::string> codes;
  int end_leaf = -1;
  int max_len = 0;

  void build(const dict_contents& d) {
    texts = d.leaves;
    codes = d.codes;
    table.assign(1u << peek_bits, entry{-1, 0});
    for (size_t i = 0; i < codes.size(); ++i) {
      if (texts[i] == "#") end_leaf = static_cast<int>(i);
      max_len = std::max(max_len, static_cast<int>(codes[i].size()));
      if (codes[i].size() > peek_bits) continue;
      unsigned value = 0;
      for (char c : codes[i]) value = value << 1 | (c == '1');
      unsigned shift = peek_bits - static_cast<unsigned>(codes[i].size());
      for (unsigned low = 0; low < (1u << shift); ++low)
        table[(value << shift) | low] = entry{static_cast<int16_t>(i), static_cast<uint8_t>(codes[i].size())};
    }
  }

  // Bits of one block, most significant first, past its end as zeros.
  struct bits {
    const uint8_t* p;
    const uint8_t* end;
    uint64_t buffer = 0;
    int count = 0;
    void fill() {
      while (count <= 56) {
        uint64_t byte = p < end ? *p++ : 0;
        buffer |= byte << (56 - count);
        count += 8;
      }
    }
    unsigned peek(int n) { return static_cast<unsigned>(buffer >> (64 - n)); }
    void skip(int n) {
      buffer <<= n;
      count -= n;
    }
  };

  // Decodes the next word over word (the previous one); its length, 0 at
  // the block's end.
  int next(bits& in, char* word, int previous_len) {
    in.fill();
    int prefix = static_cast<int>(in.peek(4));
    in.skip(4);
    if (prefix > previous_len) return 0;
    int len = prefix;
    for (;;) {
      in.fill();
      entry e = table[in.peek(peek_bits)];
      int leaf = e.leaf;
      if (leaf < 0) {
        // A long code: match it against the long codes (rare).
        for (size_t i = 0; i < codes.size(); ++i) {
          if (codes[i].size() <= peek_bits) continue;
          bool match = true;
          for (size_t b = 0; b < codes[i].size() && match; ++b)
            match = ((in.buffer >> (63 - b)) & 1) == static_cast<uint64_t>(codes[i][b] == '1');
          if (match) {
            leaf = static_cast<int>(i);
            e.length = static_cast<uint8_t>(codes[i].size());
            break;
          }
        }
        if (leaf < 0) return 0;
      }
      in.skip(e.length);
      if (leaf == end_leaf) break;
      const std::string& t = texts[static_cast<size_t>(leaf)];
      if (len + static_cast<int>(t.size()) > 29) return 0;
      std::memcpy(word + len, t.data(), t.size());
      len += static_cast<int>(t.size());
    }
    word[len] = 0;
    return len;
  }
};

struct fast_blocks {
  std::vector<uint8_t> data;
  std::vector<std::pair<uint32_t, uint32_t>> blocks;  // offset, size
  size_t words = 0;
};

bool load_fast(const std::string& dir, dict_contents& d, fast_blocks& f) {
  std::string error;
  if (!read_dictionary(dir, "FASTDICT", d, error)) return false;
  std::FILE* file = std::fopen((dir + "/FASTDICT.HUF").c_str(), "rb");
  if (!file) return false;
  f.data.resize(d.data_size);
  bool ok = std::fread(f.data.data(), 1, f.data.size(), file) == f.data.size();
  std::fclose(file);
  for (const auto& l : d.letters)
    for (const auto& t : l.tables)
      for (const auto& b : t) {
        f.blocks.push_back({b.offset, b.size});
        f.words += b.words.size();
      }
  return ok;
}

// decode_word, or the bit decoder when bits is set.
void engine_decode(benchmark::State& state, std::string dir, bool bits) {
  headless_start();
  platform_map_drive(0, dir.c_str());
  dos_select_disk(0);
  list_node* failed = spell_cmd(SPELL_INIT, nullptr, nullptr, 0);
  if (failed || spell_error || !huff_table) {
    state.SkipWithError("SPELL_INIT failed");
    return;
  }
  state.counters["table_bytes"] = static_cast<double>(decode_table_size(huff_table));
  size_t words = 0;
  for (auto _ : state) {
    words = 0;
    const letter_slot* previous = nullptr;
    for (letter_slot* slot : fast_index) {
      if (slot == previous) continue;
      previous = slot;
      for (int t = 0; t < 2; ++t) {
        const index_entry* table = t == 0 ? slot->first_table : slot->second_table;
        uint16_t count = t == 0 ? slot->first_count : slot->second_count;
        for (uint16_t j = 0; j + 1 < count; ++j) {
          bit_reader* r = open_block(slot, &table[j]);
          char word[word_buf_size] = {};
          if (bits)
            while (bit_decode_word(huff_tree, r, word) > 0) ++words;
          else
            while (decode_word(huff_tree, r, word) > 0) ++words;
          benchmark::DoNotOptimize(word);
          close_block(slot, r);
        }
      }
    }
  }
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  state.counters["ns_per_word"] = benchmark::Counter(static_cast<double>(state.iterations() * words),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void table_decode(benchmark::State& state, std::string dir) {
  dict_contents d;
  fast_blocks f;
  if (!load_fast(dir, d, f)) {
    state.SkipWithError("cannot read the fast dictionary");
    return;
  }
  table_decoder dec;
  dec.build(d);
  // The same words as the reader decodes, or the figure means nothing.
  std::vector<std::string> expected = dictionary_words(d), got;
  for (auto [offset, size] : f.blocks) {
    table_decoder::bits in{f.data.data() + offset, f.data.data() + offset + size};
    char word[32] = {};
    int len = 0;
    while ((len = dec.next(in, word, len)) > 0) got.push_back(word);
  }
  if (got != expected) {
    state.SkipWithError("the table decoder yields other words");
    return;
  }
  size_t words = f.words;
  for (auto _ : state) {
    for (auto [offset, size] : f.blocks) {
      table_decoder::bits in{f.data.data() + offset, f.data.data() + offset + size};
      char word[32] = {};
      int len = 0;
      while ((len = dec.next(in, word, len)) > 0) {
      }
      benchmark::DoNotOptimize(word);
    }
  }
  state.counters["ns_per_word"] = benchmark::Counter(static_cast<double>(state.iterations() * words),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
  for (const char* v : {"shipped", "pieces0", "pieces64", "pieces256"}) {
    std::string dir = std::string(BENCH_DICTS) + "/" + v;
    benchmark::RegisterBenchmark((std::string("engine_decoder/") + v).c_str(), engine_decode, dir, false);
    benchmark::RegisterBenchmark((std::string("bit_decoder/") + v).c_str(), engine_decode, dir, true);
    benchmark::RegisterBenchmark((std::string("table_decoder/") + v).c_str(), table_decode, dir);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
