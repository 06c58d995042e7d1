// orthova-mkdict: the dictionary compiler. Builds the five dictionary files
// from plain word lists, verifies a built directory through the engine, or
// lists a dictionary's words.
#include "dict_reader.h"
#include "dict_writer.h"
#include "exact_forms.h"
#include "out_of_memory.h"
#include "pieces.h"
#include "verify.h"
#include "word_lists.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Multi-character leaves chosen when no other number is asked for; see
// bench/README.md for the measurements behind it.
constexpr int default_pieces = 64;

const char usage_text[] =
    "usage: orthova-mkdict [options] -o DIR WORDLIST...\n"
    "       orthova-mkdict --verify DIR [--sample N] [-f LIST]... WORDLIST...\n"
    "       orthova-mkdict --dump DIR | --dump-fast DIR | --dump-exact DIR\n"
    "\n"
    "Builds FASTDICT.IDX, FASTDICT.HUF, MAINDICT.IDX, MAINDICT.HUF and HUFFTREE.BIN\n"
    "in DIR: the main dictionary from the WORDLISTs, the fast dictionary from the\n"
    "-f lists (plain text, one word a line). Words the checker cannot look up are\n"
    "dropped and counted; of a word's case forms only the most permissive is kept.\n"
    "Words of irregular case (McCarthy, iPhone) and words with letters from 0x80\n"
    "up (café, in UTF-8) go into the exact-form table, EXACTFRM.BIN.\n"
    "\n"
    "  -o, --output DIR        directory for the dictionary files (made if missing)\n"
    "  -f, --fast LIST         a word list for the fast dictionary (repeatable)\n"
    "  -b, --block-size N      target block size in bytes, 1 to 32767 (default 2048)\n"
    "      --fast-block-size N the fast dictionary's block size (default: as -b)\n"
    "      --split P           percent of each letter's blocks in its first table (50)\n"
    "  -p, --pieces N          multi-character Huffman leaves to choose (default 64)\n"
    "      --pieces-file FILE  take the multi-character leaves from FILE instead\n"
    "      --accent-free       add the accent-free spelling of each word with\n"
    "                          Latin-1's accented letters (café: cafe)\n"
    "  -q, --quiet             print nothing but errors\n"
    "      --utf8              words may hold the Latin letters of UTF-8 (a to z with\n"
    "                          their accents, ß, æ, œ ...): another language's disk\n"
    "      --verify DIR        load DIR through the engine and check every word\n"
    "                          of the lists, and near misses of them\n"
    "      --sample N          with --verify, check every Nth of them only\n"
    "      --dump DIR          list the main dictionary's words\n"
    "      --dump-fast DIR     list the fast dictionary's words\n"
    "      --dump-exact DIR    list the exact-form table's words\n"
    "  -h, --help              show this help\n"
    "      --version           show the version\n"
    "\n"
    "Exit status: 0 done, 1 failed (unwritable or unreadable files, verify\n"
    "failures), 2 usage error.\n";

// Returns the usage exit status, 2, so that main can report and leave in one return statement. arg
// may be null; then neither it nor the blank before it is printed.
int usage_error(const char* message, const char* arg) {
  std::fprintf(stderr, "orthova-mkdict: %s%s%s\n", message, arg ? " " : "", arg ? arg : "");
  std::fprintf(stderr, "Try 'orthova-mkdict --help' for more information.\n");
  return 2;
}

// Accepts s only when strtol uses it up to its end and the number lies in low to high: "12k" fails
// because end stops at the k, "" because end stays at s. On failure value is untouched.
bool parse_number(const char* s, long low, long high, long& value) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old error would
  // otherwise turn down a good number.
  errno = 0;
  long v = std::strtol(s, &end, 10);
  if (errno != 0 || end == s || *end != '\0' || v < low || v > high) return false;
  value = v;
  return true;
}

// Reads the lists into the kept words and the exact-form words (appended to
// exact, which may hold another call's).
bool load_lists(const std::vector<std::string>& files, const char* which, bool accent_free,
                std::vector<std::string>& words, std::vector<std::string>& exact, bool quiet, bool utf8) {
  std::vector<std::string> lines;
  for (const std::string& f : files) {
    std::string error;
    if (!read_word_file(f, lines, error)) {
      std::fprintf(stderr, "orthova-mkdict: %s\n", error.c_str());
      return false;
    }
  }
  // Done before the selection, so that an added spelling is filtered and counted like a word of
  // the lists.
  if (accent_free) add_accent_free_spellings(lines);
  word_counts c;
  // words is replaced here, while exact grows: main passes the same exact to the fast and the main
  // call, and both share one table.
  words = select_words(lines, c, utf8);
  std::vector<std::string> more = select_exact_words(lines, utf8);
  exact.insert(exact.end(), more.begin(), more.end());
  // unique drops equal neighbours only, so the sort has to come first. Sorting the whole of exact,
  // not just the new part, also removes a word that both the fast and the main lists hold.
  std::sort(exact.begin(), exact.end());
  exact.erase(std::unique(exact.begin(), exact.end()), exact.end());
  if (!quiet)
    std::printf(
        "%s words: %u lines, %u kept; dropped %u (characters %u, leading apostrophe %u, length %u, "
        "irregular case %u); %u repeats, %u case forms left for a more permissive one; "
        "%u exact forms\n",
        which, c.lines, c.kept,
        c.dropped[drop_characters] + c.dropped[drop_apostrophe] + c.dropped[drop_length] + c.dropped[drop_case],
        c.dropped[drop_characters], c.dropped[drop_apostrophe], c.dropped[drop_length], c.dropped[drop_case],
        c.duplicates, c.case_forms, c.exact_forms);
  return true;
}

// Reads the whole file without any newline translation. An empty file is a success with empty
// bytes; when the file cannot be opened, bytes keeps what it held.
bool read_host_file(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The disk check of the dictionaries in dir (exact_disk_check); false when
// they cannot be read.
bool disk_check_of(const std::string& dir, uint32_t& check) {
  std::string main_index, tree;
  if (!read_host_file(dir + "/MAINDICT.IDX", main_index) || !read_host_file(dir + "/HUFFTREE.BIN", tree))
    return false;
  // The check depends on the main index and the tree alone, so the table belongs to that pair of
  // files. The fast dictionary's own files do not enter into it.
  check = exact_disk_check(main_index, tree);
  return true;
}

// Writes dir's exact-form table for the dictionaries just written there.
bool write_exact_table(const std::string& dir, const std::vector<std::string>& exact, std::string& error) {
  // Needs MAINDICT.IDX and HUFFTREE.BIN complete on disk, because the check is worked out from the
  // files read back and not from anything in memory. An empty exact still gives a file.
  uint32_t check = 0;
  if (!disk_check_of(dir, check)) {
    error = "cannot read back the dictionaries of " + dir;
    return false;
  }
  std::vector<uint8_t> bytes = encode_exact_forms(exact, check);
  std::string path = dir + "/" + exact_form_file;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, and a full disk may show only then. The one test after
  // it catches a failed open, write or close alike, since the stream keeps its failed state.
  out.close();
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

// Lists the table only if it decodes against the check worked out afresh from the dictionaries
// beside it, so those files must be readable too, although none of their words are printed.
int dump_exact(const std::string& dir) {
  std::string bytes;
  uint32_t check = 0;
  if (!read_host_file(dir + "/" + exact_form_file, bytes)) {
    std::fprintf(stderr, "orthova-mkdict: %s/%s: cannot be read\n", dir.c_str(), exact_form_file);
    return 1;
  }
  if (!disk_check_of(dir, check)) {
    std::fprintf(stderr, "orthova-mkdict: %s: cannot read MAINDICT.IDX and HUFFTREE.BIN\n", dir.c_str());
    return 1;
  }
  // The views own no text, so bytes is kept in scope until the last word is printed.
  std::vector<std::string_view> words;
  exact_file_fault fault =
      decode_exact_forms(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), check, words);
  if (fault != exact_file_fault::ok) {
    std::fprintf(stderr, "orthova-mkdict: %s/%s: %s\n", dir.c_str(), exact_form_file, exact_fault_text(fault));
    return 1;
  }
  // A view has no terminating null to stop at, so the length goes along as the precision.
  for (std::string_view w : words) std::printf("%.*s\n", static_cast<int>(w.size()), w.data());
  // Buffered output may fail only when it is flushed, for instance on a full disk; without this
  // test a cut list would still end with status 0.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

void print_stats(const char* which, const dict_table_stats& s) {
  std::printf("%s dictionary: %u words, %u blocks (largest %u bytes), %u records (largest table %u), "
              "data %u bytes, index %u bytes, keys %u bytes\n",
              which, s.words, s.blocks, s.largest_block, s.records, s.largest_table, s.data_bytes, s.index_bytes,
              s.key_bytes);
}

// Prints the words of one dictionary in the order dictionary_words gives them. Nothing is printed
// when the files cannot be read.
int dump(const std::string& dir, bool fast) {
  dict_contents d;
  std::string error;
  if (!read_dictionary(dir, fast ? "FASTDICT" : "MAINDICT", d, error)) {
    std::fprintf(stderr, "orthova-mkdict: %s: %s\n", dir.c_str(), error.c_str());
    return 1;
  }
  for (const std::string& w : dictionary_words(d)) std::printf("%s\n", w.c_str());
  // The check comes after the listing, so a dictionary that can be read but breaks a rule still
  // shows its words; the fault then goes to stderr and the status is 1.
  if (!check_dictionary(d, fast, error)) {
    std::fprintf(stderr, "orthova-mkdict: %s: %s\n", dir.c_str(), error.c_str());
    return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  install_out_of_memory_handler("orthova-mkdict");
  std::string output, verify_dir, dump_dir, pieces_file;
  std::vector<std::string> fast_files, main_files;
  long block_size = dict_default_block_size;
  // 0 means the option was not given. The parser takes 1 as the lowest value, so no user can enter
  // it by hand.
  long fast_block_size = 0;
  long split = 50;
  long piece_count = default_pieces;
  long sample = 1;
  bool quiet = false, dump_fast = false, dump_exact_table = false, accent_free = false, utf8 = false;

  // Options and word lists may be mixed in any order, since the work starts after the loop. Help
  // and version are the exception: they return at once, whatever follows them.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the option's value and moves i on to it. At the end of the
    // arguments i stays put, so argv[i] in the error message still names the option.
    auto value = [&](const char*& v) {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    const char* v = nullptr;
    if (a == "-h" || a == "--help") {
      std::fputs(usage_text, stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("orthova-mkdict %s\n", ORTHOVA_VERSION);
      return 0;
    } else if (a == "-q" || a == "--quiet") {
      quiet = true;
    } else if (a == "--accent-free") {
      accent_free = true;
    } else if (a == "--utf8") {
      utf8 = true;
    } else if (a == "-f" || a == "--fast") {
      if (!value(v)) return usage_error("option needs a value:", argv[i]);
      fast_files.push_back(v);
    } else if (a == "-o" || a == "--output") {
      if (!value(v)) return usage_error("option needs a value:", argv[i]);
      output = v;
    } else if (a == "-b" || a == "--block-size") {
      if (!value(v)) return usage_error("option needs a value:", argv[i]);
      if (!parse_number(v, 1, dict_max_block_size, block_size))
        return usage_error("block size must be a number from 1 to 32767:", v);
    } else if (a == "--fast-block-size") {
      if (!value(v)) return usage_error("option needs a value:", argv[i]);
      if (!parse_number(v, 1, dict_max_block_size, fast_block_size))
        return usage_error("block size must be a number from 1 to 32767:", v);
    } else if (a == "--split") {
      if (!value(v)) return usage_error("option needs a value:", argv[i]);
      if (!parse_number(v, 1, 99, split)) return usage_error("split must be a percentage from 1 to 99:", v);
    } else if (a == "-p" || a == "--pieces") {
      if (!value(v)) return usage_error("option needs a value:", argv[i]);
      // 0 is allowed here, unlike in the other numbers: choose_pieces then returns no pieces,
      // leaving single characters only.
      if (!parse_number(v, 0, 4096, piece_count)) return usage_error("pieces must be a number from 0 to 4096:", v);
    } else if (a == "--pieces-file") {
      if (!value(v)) return usage_error("option needs a value:", argv[i]);
      pieces_file = v;
    } else if (a == "--sample") {
      if (!value(v)) return usage_error("option needs a value:", argv[i]);
      if (!parse_number(v, 1, 1000000, sample)) return usage_error("sample must be a number from 1 to 1000000:", v);
    } else if (a == "--verify") {
      if (!value(v)) return usage_error("option needs a value:", argv[i]);
      verify_dir = v;
    } else if (a == "--dump" || a == "--dump-fast" || a == "--dump-exact") {
      if (!value(v)) return usage_error("option needs a value:", argv[i]);
      dump_dir = v;
      // Both flags are set anew each time, so the last dump option wins as a whole: "--dump-fast A
      // --dump B" lists the main dictionary of B.
      dump_fast = a == "--dump-fast";
      dump_exact_table = a == "--dump-exact";
    } else if (a.size() > 1 && a[0] == '-') {
      return usage_error("unknown option", argv[i]);
    } else {
      main_files.push_back(a);
    }
  }

  // Each directory that was given adds 1, so -o together with --verify makes 2 and is refused. An
  // empty name counts as not given.
  int modes = !output.empty() + !verify_dir.empty() + !dump_dir.empty();
  if (modes == 0) return usage_error("nothing to do: give -o DIR, --verify DIR or --dump DIR", nullptr);
  if (modes > 1) return usage_error("give only one of -o, --verify and --dump", nullptr);
  if (!dump_dir.empty()) {
    if (!main_files.empty() || !fast_files.empty()) return usage_error("--dump takes no word lists", nullptr);
    return dump_exact_table ? dump_exact(dump_dir) : dump(dump_dir, dump_fast);
  }
  // Fast lists may be left out, and the fast words are then empty; a main list is needed for
  // building and verifying alike.
  if (main_files.empty()) return usage_error("no main word list given", nullptr);

  std::vector<std::string> fast, main, exact;
  if (!load_lists(fast_files, "fast", accent_free, fast, exact, quiet, utf8) ||
      !load_lists(main_files, "main", accent_free, main, exact, quiet, utf8))
    return 1;

  // Verifying leaves before mkdir and the writers, so it creates nothing in the directory. The
  // lists pass through the same selection as in a build, so --accent-free and --utf8 must be given
  // as they were then, or other words are checked than were written. 20 is the most words printed
  // for one kind of failure.
  if (!verify_dir.empty())
    return verify_dictionaries(verify_dir, fast, main, stdout, 20, static_cast<size_t>(sample), exact);

  // A directory that exists already is fine. Only the last part of the path is made; its parent
  // must be there.
  if (mkdir(output.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "orthova-mkdict: cannot create %s: %s\n", output.c_str(), std::strerror(errno));
    return 1;
  }
  dict_options options;
  options.block_size = static_cast<uint32_t>(block_size);
  options.fast_block_size = static_cast<uint32_t>(fast_block_size);
  options.first_table_percent = static_cast<uint32_t>(split);
  // A pieces file replaces the choice entirely, and the number given with -p then has no effect.
  if (!pieces_file.empty()) {
    std::string error;
    if (!read_word_file(pieces_file, options.pieces, error)) {
      std::fprintf(stderr, "orthova-mkdict: %s\n", error.c_str());
      return 1;
    }
  } else {
    // Both lists are counted together because the two dictionaries share one tree, and so one set
    // of leaves.
    options.pieces = choose_pieces({&fast, &main}, static_cast<int>(piece_count));
  }
  std::string error;
  dict_stats stats;
  // The order matters: the exact-form table reads back the index and tree that write_dictionaries
  // leaves on disk. If that fails, the table is not attempted.
  if (!write_dictionaries(output, fast, main, options, error, &stats) || !write_exact_table(output, exact, error)) {
    std::fprintf(stderr, "orthova-mkdict: %s\n", error.c_str());
    return 1;
  }
  if (!quiet) {
    print_stats("fast", stats.fast);
    print_stats("main", stats.main);
    std::printf("tree: %u leaves (%u bytes of leaf text), %u bytes\n", stats.leaves, stats.leaf_text_bytes,
                stats.tree_bytes);
    std::printf("exact-form table: %zu words\n", exact.size());
  }
  return 0;
}
