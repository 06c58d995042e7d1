// Cost of one lookup, in the fast and in the main dictionary, for every
// dictionary variant built under dicts/ (block sizes, fast dictionary
// sizes, main dictionary sizes, Huffman leaves).
//
//   fast/<variant>: SPELL_CHECK_FAST over words of the fast dictionary;
//     each word is one fast lookup (a block decoded in memory).
//   main/<variant>: SPELL_CHECK over words that only the main dictionary
//     holds; each word is a fast lookup that misses, a user-dictionary probe
//     and a main lookup (a seek, a read of one block, its decoding).
// Times are per word. One check command covers 2,000 words, so the main
// file's open and close per command are spread thin, as in a real check.
#include "dict_reader.h"
#include "engine.h"
#include "headless.h"
#include "platform.h"

#include <benchmark/benchmark.h>
#include <dirent.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr size_t sample_size = 2000;

std::vector<std::string> every_nth(const std::vector<std::string>& words, size_t want) {
  std::vector<std::string> out;
  if (words.empty()) return out;
  size_t step = std::max<size_t>(1, words.size() / want);
  for (size_t i = 0; i < words.size() && out.size() < want; i += step) out.push_back(words[i]);
  return out;
}

std::string as_text(const std::vector<std::string>& words) {
  std::string t;
  for (const std::string& w : words) t += w + " ";
  return t;
}

void run_checks(benchmark::State& state, const std::string& dir, const std::string& text, int16_t code,
                size_t words) {
  headless_start();
  platform_map_drive(0, dir.c_str());
  dos_select_disk(0);
  list_node* failed = spell_cmd(SPELL_INIT, nullptr, nullptr, 0);
  if (failed || spell_error != spell_ok) {
    state.SkipWithError("SPELL_INIT failed");
    return;
  }
  std::vector<char> buffer(text.begin(), text.end());
  long misses = 0;
  for (auto _ : state) {
    list_node* list = spell_cmd(code, buffer.data(), buffer.data() + buffer.size() - 1, 0);
    for (list_node* n = list; n; n = n->link) ++misses;
    free_list(list);
  }
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  if (misses) state.SkipWithError("a sample word was not found");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words));
  state.counters["ns_per_word"] = benchmark::Counter(static_cast<double>(state.iterations() * words),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void register_variant(const std::string& name, const std::string& dir) {
  dict_contents fast, main;
  std::string error;
  if (!read_dictionary(dir, "FASTDICT", fast, error) || !read_dictionary(dir, "MAINDICT", main, error)) return;
  std::vector<std::string> fast_words = dictionary_words(fast);
  std::set<std::string> in_fast(fast_words.begin(), fast_words.end());
  std::vector<std::string> main_only;
  for (const std::string& w : dictionary_words(main))
    if (!in_fast.count(w)) main_only.push_back(w);
  std::vector<std::string> fs = every_nth(fast_words, sample_size), ms = every_nth(main_only, sample_size);
  std::string ft = as_text(fs), mt = as_text(ms);
  size_t fn = fs.size(), mn = ms.size();
  benchmark::RegisterBenchmark(("fast/" + name).c_str(), [=](benchmark::State& s) {
    run_checks(s, dir, ft, SPELL_CHECK_FAST, fn);
  });
  benchmark::RegisterBenchmark(("main/" + name).c_str(), [=](benchmark::State& s) {
    run_checks(s, dir, mt, SPELL_CHECK, mn);
  });
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> names;
  if (DIR* d = opendir(BENCH_DICTS)) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) register_variant(n, std::string(BENCH_DICTS) + "/" + n);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
