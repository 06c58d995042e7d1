// Cost of one spell_exact_accepts over the shipped program disk's
// exact-form table, as orthova-list asks it of every word its resident
// table does not accept.
//
//   exact/hit: the table's words, each as stored, in capitals and with 's.
//   exact/miss: words the table does not hold: the main dictionary's words
//     with one letter changed (misspellings) and in irregular case.
// Times are per word.
//
// exact_bench --filter DIR reads words (one a line) and prints those that
// DIR's table does not accept: bench/words/compare.py's estimate of what the
// table takes off a front end's list before the front ends ask it.
#include "engine.h"
#include "exact_forms.h"
#include "headless.h"
#include "platform.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool start_engine(const char* dir) {
  headless_start();
  platform_map_drive(0, dir);
  dos_select_disk(0);
  list_node* failed = spell_cmd(SPELL_INIT, nullptr, nullptr, 0);
  bool ok = failed == nullptr && spell_error == spell_ok && spell_exact_available();
  free_list(failed);
  return ok;
}

void run(benchmark::State& state, const std::vector<std::string>& words, bool expected) {
  long wrong = 0;
  for (auto _ : state)
    for (const std::string& w : words) {
      bool accepted = spell_exact_accepts(w.data(), w.size());
      benchmark::DoNotOptimize(accepted);
      wrong += accepted != expected;
    }
  if (wrong) state.SkipWithError("a sample word was answered wrongly");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words.size()));
  state.counters["ns_per_word"] = benchmark::Counter(static_cast<double>(state.iterations() * words.size()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

int filter(const char* dir) {
  if (!start_engine(dir)) {
    std::fprintf(stderr, "exact_bench: the disk %s has no exact-form table that loads\n", dir);
    return 1;
  }
  char line[4096];
  while (std::fgets(line, sizeof line, stdin)) {
    size_t n = std::strcspn(line, "\n");
    if (!spell_exact_accepts(line, n)) std::printf("%.*s\n", static_cast<int>(n), line);
  }
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--filter") == 0) return filter(argv[2]);
  if (!start_engine(ORTHOVA_DISK_DIR)) {
    std::fprintf(stderr, "exact_bench: the disk %s has no exact-form table that loads\n", ORTHOVA_DISK_DIR);
    return 1;
  }
  std::vector<std::string> hits, misses;
  for (std::string_view w : exact_form_words()) {
    std::string s(w);
    hits.push_back(s);
    hits.push_back(s + "'s");
    bool ascii = true;
    for (char& c : s) {
      ascii = ascii && !(c & 0x80);
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    }
    if (ascii) hits.push_back(s);
    // Not in the table: a letter changed, and the word folded to lower case.
    std::string changed(w);
    changed[changed.size() / 2] = changed[changed.size() / 2] == 'q' ? 'z' : 'q';
    misses.push_back(changed);
    std::string lower(w);
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    if (lower != w) misses.push_back(lower);
  }
  benchmark::RegisterBenchmark("exact/hit", [&](benchmark::State& s) { run(s, hits, true); });
  benchmark::RegisterBenchmark("exact/miss", [&](benchmark::State& s) { run(s, misses, false); });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  return 0;
}
