// Measures program disks for the choices behind the shipped one: for each
// dictionary directory, what the engine holds after SPELL_INIT, the share
// of a text's words that the fast dictionary alone accepts and that the
// whole check accepts, and how fast the check runs over the text, load by
// load as the program checks a document. The engine's heap is counted by
// malloc wrappers (heap_count.h): usable bytes of the blocks SPELL_INIT
// leaves allocated; each block costs the allocator 8 bytes more.
//
// usage: dict_measure TEXT DIR...
// One line per directory (tab-separated, with a header line). Times are
// processor seconds of the check commands alone, the least of three runs.
#include "dict_reader.h"
#include "dictionary.h"
#include "engine.h"
#include "headless.h"
#include "heap_count.h"
#include "loads.h"
#include "platform.h"
#include "words.h"

#include <ctime>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool read_all(const char* path, std::vector<char>& bytes) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return true;
}

struct pass_result {
  long words = 0;
  long misses = 0;
  double seconds = 0;
  double worst_load = 0;  // seconds: the slowest load, each load least of three
};

double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One check command over every load of the text, three times: the least
// processor time of the three (the machine is shared).
pass_result check_text(const std::vector<char>& text, int16_t code) {
  static char buffer[load_buffer_size];
  static const std::vector<std::pair<uint64_t, size_t>> loads = file_loads(text);
  pass_result r;
  std::vector<double> load_seconds(loads.size(), 0);
  for (int round = 0; round < 3; ++round) {
    long misses = 0;
    double begin = cpu_seconds();
    for (size_t k = 0; k < loads.size(); ++k) {
      auto [start, length] = loads[k];
      if (length == 0) continue;
      double load_begin = cpu_seconds();
      std::memset(buffer, 0, sizeof buffer);
      std::memcpy(buffer, text.data() + start, length);
      list_node* list = spell_cmd(code, buffer, buffer + length - 1, 0);
      for (list_node* n = list; n; n = n->link) ++misses;
      free_list(list);
      double t = cpu_seconds() - load_begin;
      if (round == 0 || t < load_seconds[k]) load_seconds[k] = t;
    }
    double seconds = cpu_seconds() - begin;
    if (round == 0 || seconds < r.seconds) r.seconds = seconds;
    r.misses = misses;
  }
  for (double t : load_seconds) r.worst_load = std::max(r.worst_load, t);
  // Words as the check pass takes them.
  for (auto [start, length] : loads) {
    if (length == 0) continue;
    std::memset(buffer, 0, sizeof buffer);
    std::memcpy(buffer, text.data() + start, length);
    const char* last = buffer + length - 1;
    char word[word_buf_size];
    const char *word_start, *resume;
    next_word(buffer, buffer, last, word, &word_start, &resume);
    while (word_start < last) {
      ++r.words;
      next_word(buffer, resume, last, word, &word_start, &resume);
    }
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: dict_measure TEXT DIR...\n");
    return 2;
  }
  std::vector<char> text;
  if (!read_all(argv[1], text)) {
    std::fprintf(stderr, "dict_measure: cannot read %s\n", argv[1]);
    return 1;
  }
  std::printf("dir\tfast_words\tfast_data\tmain_words\tmain_data\tmain_blocks\tengine_heap\theap_blocks\tpool_blocks"
              "\ttext_words\tfast_share\tall_share\tfast_pass_s\tcheck_pass_s\twords_per_s\tworst_load_ms\n");
  for (int i = 2; i < argc; ++i) {
    const char* dir = argv[i];
    dict_contents fast, main;
    std::string error;
    if (!read_dictionary(dir, "FASTDICT", fast, error) || !read_dictionary(dir, "MAINDICT", main, error)) {
      std::fprintf(stderr, "dict_measure: %s: %s\n", dir, error.c_str());
      return 1;
    }
    size_t main_blocks = 0;
    for (const auto& l : main.letters) main_blocks += l.tables[0].size() + l.tables[1].size();

    headless_start();
    platform_map_drive(0, dir);
    dos_select_disk(0);
    size_t before = heap_live_bytes(), before_blocks = heap_live_blocks();
    list_node* failed = spell_cmd(SPELL_INIT, nullptr, nullptr, 0);
    size_t held = heap_live_bytes() - before, held_blocks = heap_live_blocks() - before_blocks;
    if (failed || spell_error != spell_ok) {
      std::fprintf(stderr, "dict_measure: %s: SPELL_INIT failed\n", dir);
      return 1;
    }
    int pool_blocks = memory_buf.count;
    pass_result f = check_text(text, SPELL_CHECK_FAST);
    pass_result a = check_text(text, SPELL_CHECK);
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
    std::printf("%s\t%zu\t%u\t%zu\t%u\t%zu\t%zu\t%zu\t%d\t%ld\t%.4f\t%.4f\t%.3f\t%.3f\t%.0f\t%.2f\n", dir,
                dictionary_words(fast).size(), fast.data_size, dictionary_words(main).size(), main.data_size,
                main_blocks, held, held_blocks, pool_blocks, f.words, 1.0 - double(f.misses) / double(f.words),
                1.0 - double(a.misses) / double(a.words), f.seconds, a.seconds, double(a.words) / a.seconds,
                a.worst_load * 1e3);
    std::fflush(stdout);
  }
  return 0;
}
