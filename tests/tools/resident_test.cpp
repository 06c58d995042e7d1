// orthova-list's dictionaries held in memory (the disk's CHECKTBL.BIN mapped)
// against the engine's own lookups (--engine-lookups): byte for byte the
// same lists and pipe answers over the shipped program disk, on a stress list
// of its words and on a text that the program's load rules cut.
#include "dict_reader.h"
#include "program_run.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

// Words added to the user dictionary: plain, capitalised, irregular case, an
// apostrophe first, and one that is a near miss of a dictionary word.
const char user_words[] = "  zorblax Quuxville McFnord 'twixt abilitx\r\n\x1A";

struct resident_fixture : ::testing::Test {
  temp_dir disk;
  temp_dir data;
  void SetUp() override {
    // The table as shipped: mapped from CHECKTBL.BIN.
    for (const char* name :
         {"FASTDICT.IDX", "FASTDICT.HUF", "MAINDICT.IDX", "MAINDICT.HUF", "HUFFTREE.BIN", "CHECKTBL.BIN"})
      ASSERT_TRUE(write_file(disk.file(name), read_file(std::string(ORTHOVA_DISK_DIR) + "/" + name))) << name;
    ASSERT_TRUE(write_file(disk.file("USERDICT.TXT"), user_words));
  }
  // Both paths over one input, each from the same user dictionary (a pipe
  // session adds to it); expects them to agree and to succeed.
  std::string both(const std::vector<std::string>& args, const std::string& input) {
    std::vector<std::string> all{"-d", disk.path};
    all.insert(all.end(), args.begin(), args.end());
    tool_result held = run_tool(ORTHOVA_LIST, all, input);
    EXPECT_TRUE(write_file(disk.file("USERDICT.TXT"), user_words));
    all.push_back("--engine-lookups");
    tool_result engine = run_tool(ORTHOVA_LIST, all, input);
    EXPECT_EQ(held.status, 0) << held.err;
    EXPECT_EQ(engine.status, 0) << engine.err;
    EXPECT_TRUE(held.out == engine.out) << "the two paths differ (" << held.out.size() << " and "
                                        << engine.out.size() << " bytes)";

    return held.out;
  }
};

std::vector<std::string> disk_words(const std::string& name) {
  dict_contents d;
  std::string error;
  EXPECT_TRUE(read_dictionary(ORTHOVA_DISK_DIR, name, d, error)) << error;
  return dictionary_words(d);
}

std::string lower(std::string w) {
  for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return w;
}
std::string upper(std::string w) {
  for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return w;
}

// Every word of both dictionaries in each case form and as stored, a near
// miss one letter off (changed, dropped or doubled, at a place that moves
// from word to word), apostrophe forms, an irregular case form, and the
// user dictionary's words in their forms. With shards, the words whose
// place in the lists leaves shard when divided by shards.
std::string stress_list(size_t shard = 0, size_t shards = 1) {
  std::string text;
  size_t k = 0;
  auto add = [&](const std::string& w) {
    text += w;
    text += ++k % 12 == 0 ? '\n' : ' ';
  };
  std::vector<std::string> listed = disk_words("FASTDICT");
  std::vector<std::string> main = disk_words("MAINDICT");
  listed.insert(listed.end(), main.begin(), main.end());
  std::vector<std::string> all;
  for (size_t i = shard; i < listed.size(); i += shards) all.push_back(listed[i]);
  for (const char* w : {"zorblax", "Quuxville", "McFnord", "'twixt", "abilitx"}) all.push_back(w);
  for (size_t i = 0; i < all.size(); ++i) {
    const std::string& w = all[i];
    std::string l = lower(w), cap = l;
    cap[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(cap[0])));
    if (w != l && w != cap && w != upper(w)) add(w);
    add(l);
    add(cap);
    add(upper(w));
    std::string near = w;
    size_t at = i % near.size();
    switch (i % 3) {
      case 0: near[at] = near[at] == 'z' ? 'y' : static_cast<char>(near[at] + 1); break;
      case 1: near.erase(at, 1); break;
      default: near.insert(at, 1, near[at]); break;
    }
    add(near);
    add(i % 2 ? w + "'s" : "'" + w);
    if (l.size() > 1) {
      std::string odd = l;
      odd[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(odd[1])));
      add(odd);
    }
  }
  return text;
}

bool lists(const std::string& out, const std::string& word) {
  return out.find(" " + word + "\n") != std::string::npos;
}

// The stress list in shards, so that each runs in a few seconds. Under the
// sanitizers, where the engine's lookups are slow, one shard of 32 (every
// 32nd word): it reaches every path the whole list does.
constexpr size_t stress_shards = ORTHOVA_SANITIZED ? 32 : 8;
constexpr size_t stress_shards_run = ORTHOVA_SANITIZED ? 1 : stress_shards;

struct resident_stress : resident_fixture, ::testing::WithParamInterface<size_t> {};

TEST_P(resident_stress, StressListOfTheShippedDiskGivesTheSameList) {
  const std::string text = stress_list(GetParam(), stress_shards);
  ASSERT_TRUE(write_file(data.file("stress.txt"), text));
  std::string out = both({"--offsets", data.file("stress.txt")}, "");
  // Near misses and wrong case forms are listed; the user's words are not,
  // nor a word of regular case that only a case form of a user word is.
  EXPECT_GT(out.size(), 100'000u);
  EXPECT_FALSE(lists(out, "zorblax"));
  EXPECT_FALSE(lists(out, "ZORBLAX"));
  EXPECT_FALSE(lists(out, "abilitx"));
  EXPECT_FALSE(lists(out, "McFnord"));
  EXPECT_TRUE(lists(out, "mcfnord"));
}

INSTANTIATE_TEST_SUITE_P(Shards, resident_stress, ::testing::Range(size_t{0}, stress_shards_run));

// Text the load rules cut: words across load ends, a run of letters longer
// than a load, control bytes, a zero byte in a load, and text after an
// end-of-file byte.
TEST_F(resident_fixture, LoadCutsCodesAndTheEndOfFileByteGiveTheSameList) {
  const std::string words = stress_list().substr(0, 60'000);
  std::string text = words.substr(0, 8189) + "abilityy" + words.substr(8189, 8000);
  text.resize(16383, ' ');
  text += "\x12" "bteh \x12\x12xyzzy ";
  text += std::string(9000, 'q') + " " + words.substr(20'000, 9000);
  text += std::string("zorblax\0\x1A" "dgo ", 13);
  text += words.substr(30'000, 12'000);
  text += " Teh\x1A" + words.substr(0, 5000);
  ASSERT_TRUE(write_file(data.file("cuts.wri"), text));
  std::string out = both({"--offsets", data.file("cuts.wri")}, "");
  // A file is plain text: 0x12 is a control byte between words, not a
  // formatting code.
  EXPECT_NE(out.find("\n16384 bteh\n"), std::string::npos);
  EXPECT_NE(out.find(" xyzzy\n"), std::string::npos);
  EXPECT_TRUE(lists(out, "Teh"));
  // Nothing after the last end-of-file byte's load is read.
  EXPECT_EQ(out.rfind(" Teh\n") + 5, out.size());
}

// The pipe protocol's check step, with words added to the user dictionary
// and accepted for the session on the way.
TEST_F(resident_fixture, PipeAnswersAreTheSame) {
  const std::string words = stress_list().substr(0, 20'000);
  std::string input = words.substr(0, 10'000);
  input += "\nquuxly Quuxly\n*quuxly\nquuxly Quuxly QUUXLY qUUXLY\n@Blorp\nblorp Blorp BLORP\n!\n";
  input += words.substr(10'000);
  // Both suggesters: the classic one has words for "quuxly", the extended
  // one (the default of -a) none within its reach.
  std::string out = both({"-a", "--suggestions", "classic"}, input);
  EXPECT_NE(out.find("& quuxly "), std::string::npos);
  EXPECT_NE(out.find("\n*\n*\n*\n"), std::string::npos);
  ASSERT_TRUE(write_file(disk.file("USERDICT.TXT"), user_words));  // as before the first session
  out = both({"-a"}, input);
  EXPECT_NE(out.find("# quuxly "), std::string::npos);
  EXPECT_NE(out.find("\n*\n*\n*\n"), std::string::npos);
}

// Words of PERSONAL.TXT (beyond USERDICT.TXT's 500) in their case forms,
// through the table's path as through the engine's, in list mode and over
// the pipe, with an add on the way.
TEST_F(resident_fixture, PersonalListWordsAreTheSame) {
  ASSERT_TRUE(write_file(disk.file("PERSONAL.TXT"), "frobnicate\nGlorbix\nMcQuux\n"));
  const std::string text = "frobnicate Frobnicate FROBNICATE fROBNICATE glorbix Glorbix GLORBIX McQuux Mcquux\n";
  EXPECT_EQ(both({}, text), "fROBNICATE\nglorbix\nMcquux\n");
  std::string out = both({"-a"}, text + "*zibbet\nzibbet Zibbet zIBBET\n");
  EXPECT_NE(out.find("\n*\n*\n#"), std::string::npos) << out;
}

// A disk without a usable CHECKTBL.BIN: the engine's lookups answer until
// the input has shown a walk is worth it (ORTHOVA_LIST_WALK_AFTER words:
// 0 walks at the start), then the walked table. The walk at the start,
// part-way (within a line, before and after words added over -a, with -p's
// words) and never, against --engine-lookups: the same answers in every
// mode. French holds its table after the walk; an American disk without
// the file, or with a damaged one, walks as it does.
struct lazy_walk_disk {
  const char* name;
  std::string from;
  const char* table;  // what CHECKTBL.BIN becomes: left out, or damaged
};

std::string sample_text(const std::string& disk_dir) {
  dict_contents d;
  std::string error;
  EXPECT_TRUE(read_dictionary(disk_dir, "MAINDICT", d, error)) << error;
  const std::vector<std::string> words = dictionary_words(d);
  std::string text;
  if (words.empty()) return text;
  for (size_t i = 0; i < 120; ++i) {
    std::string w = words[(i * 7919) % words.size()];
    if (i % 5 == 1) w += "x";              // a miss
    if (i % 11 == 3) w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
    text += w + (i % 10 == 9 ? "\n" : " ");
  }
  return text;
}

TEST(lazy_walk, TheAnswersAreTheSameWhereverTheWalkFalls) {
  const std::string american = ORTHOVA_DISK_DIR;
  for (const lazy_walk_disk& c : {lazy_walk_disk{"french", american + "-french", nullptr},
                                  lazy_walk_disk{"american, no table", american, nullptr},
                                  lazy_walk_disk{"american, damaged table", american, "OCT3 not a table"}}) {
    SCOPED_TRACE(c.name);
    // The sanitizer build makes no language disks.
    if (ORTHOVA_SANITIZED && read_file(c.from + "/MAINDICT.IDX").empty()) continue;
    temp_dir disk, data;
    for (const char* name : {"FASTDICT.IDX", "FASTDICT.HUF", "MAINDICT.IDX", "MAINDICT.HUF", "HUFFTREE.BIN",
                             "EXACTFRM.BIN", "LANGUAGE.TXT", "ELISIONS.TXT", "WORDLVL.BIN", "SUGGIDX.BIN"}) {
      const std::string bytes = read_file(c.from + "/" + name);
      if (!bytes.empty()) {
        ASSERT_TRUE(write_file(disk.file(name), bytes)) << name;
      }
    }
    if (c.table) {
      ASSERT_TRUE(write_file(disk.file("CHECKTBL.BIN"), c.table));
    }
    const std::string personal = "zorblax\nQuuxville\n";
    const std::string text = sample_text(c.from) + "zorblax Quuxville zorblaxx\n";
    // Over -a: a word added before the walk and used on both sides of it,
    // one added after it.
    std::string pipe = "*blorpish\n";
    for (size_t i = 0; i < 6; ++i) pipe += "^blorpish zibbet " + text.substr(i * 200, 200) + "\n";
    pipe += "*zibbet\n^zibbet Blorpish ZIBBET " + text + "\n";
    const struct {
      std::vector<std::string> args;
      const std::string& input;
    } modes[] = {{{}, text}, {{"--offsets"}, text}, {{"--check"}, text}, {{"-l"}, text}, {{"-a"}, pipe}};
    for (const auto& m : modes) {
      std::vector<std::string> args{"-d", disk.path, "-p", data.file("personal")};
      args.insert(args.end(), m.args.begin(), m.args.end());
      auto run = [&](std::vector<std::string> a, std::vector<std::string> env) {
        EXPECT_TRUE(write_file(disk.file("USERDICT.TXT"), user_words));
        EXPECT_TRUE(write_file(data.file("personal"), personal));  // *WORD adds to it
        tool_result r = run_tool(ORTHOVA_LIST, a, m.input, env);
        EXPECT_EQ(r.status, m.args == std::vector<std::string>{"--check"} ? 1 : 0) << r.err;  // 1: words reported
        return r.out;
      };
      std::vector<std::string> engine_args = args;
      engine_args.push_back("--engine-lookups");
      const std::string engine = run(engine_args, {});
      EXPECT_NE(engine.find("zorblaxx"), std::string::npos) << engine;
      // 0: at the start; 1, 13, 37, 95: within a line, past a miss, around
      // the adds; then after the input, and the default.
      for (const char* after : {"0", "1", "13", "37", "95", "100000000", ""}) {
        SCOPED_TRACE(std::string(m.args.empty() ? "list" : m.args[0]) + ", walk after " + after);
        EXPECT_TRUE(run(args, {std::string("ORTHOVA_LIST_WALK_AFTER=") + after}) == engine);
      }
    }
  }
}

// A small file on the Italian disk (whose walked words are too many for
// the table: the walk holds some 45 MB for nothing) is answered without the
// walk: under an address-space limit that a walk cannot run in, it is
// checked as the engine's lookups check it, while the walk made at the
// start, or the one a larger input comes to, runs out of memory.
TEST(lazy_walk, ASmallFileMakesNoWalk) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an AddressSanitizer build reserves more address space than the limit";
#else
  const std::string italian = std::string(ORTHOVA_DISK_DIR) + "-italian";
  const std::string small = sample_text(italian);  // 120 words
  std::string large;
  while (large.size() < 60'000) large += small;  // some 6,000
  auto limited = [&](const std::string& input, const char* walk_after) {
    std::vector<std::string> env;
    if (walk_after) env.push_back(std::string("ORTHOVA_LIST_WALK_AFTER=") + walk_after);
    return run_tool("/bin/sh", {"-c", "ulimit -v 25000 && exec \"$0\" \"$@\"", ORTHOVA_LIST, "-d", italian},
                    input, env);
  };
  const tool_result engine = run_tool(ORTHOVA_LIST, {"-d", italian, "--engine-lookups"}, small);
  ASSERT_EQ(engine.status, 0) << engine.err;
  const tool_result lazy = limited(small, nullptr);
  EXPECT_EQ(lazy.status, 0) << lazy.err;
  EXPECT_TRUE(lazy.out == engine.out);
  for (const auto& [input, walk_after] : {std::pair{small, "0"}, std::pair{large, static_cast<const char*>(nullptr)}}) {
    const tool_result walked = limited(input, walk_after);
    EXPECT_EQ(walked.status, 1);
    EXPECT_EQ(walked.err, "orthova-list: out of memory\n");
  }
#endif
}

}  // namespace
