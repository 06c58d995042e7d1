// SPELL_INIT and SPELL_TERM: what loads, what fails and how it is named,
// hostile files, and every file call and allocation failing in turn.
#include "decode_table.h"
#include "engine_fixture.h"

#include <sys/stat.h>

namespace {

using words = std::vector<std::string>;

class Init : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    hand_letter a{{{"am", "an"}, {"and"}}, {{"ant"}}};
    hand_letter b{{{"bad", "bag"}, {"bat", "bed"}}, {{"bet", "bid"}, {"big", "bog"}}};
    hand_letter c{{{"cat", "cow"}}, {}};
    write_hand({a, b}, {a, b, c});
  }
  // Replaces one file with bytes and expects SPELL_INIT to name exactly the
  // one item.
  void expect_refused(const std::string& file, const std::string& bytes, const std::string& item,
                      const char* what) {
    put(file, bytes);
    EXPECT_EQ(init(), words{item}) << what;
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  }
};

TEST_F(Init, LoadsEverythingAndCreatesTheUserDictionary) {
  EXPECT_EQ(init(), words{});
  EXPECT_EQ(spell_error, 0);
  EXPECT_EQ(get("USERDICT.TXT"), "\x20\x20\x1A");
  EXPECT_EQ(check("am and big bog bogus"), words{"bogus"});
  EXPECT_EQ(spell_cmd(SPELL_TERM, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(memory_buf.count, 0);
}

TEST_F(Init, FailuresAreNamedInStepOrder) {
  struct Case {
    std::vector<const char*> removed;
    words named;
  } cases[] = {
      {{"HUFFTREE.BIN"}, {"HUFFTREE.BIN"}},
      {{"FASTDICT.IDX"}, {"FASTDICT.HUF"}},
      {{"MAINDICT.HUF"}, {"MAINDICT.HUF"}},
      {{"MAINDICT.IDX", "FASTDICT.IDX"}, {"FASTDICT.HUF", "MAINDICT.HUF"}},
      {{"HUFFTREE.BIN", "MAINDICT.IDX", "FASTDICT.HUF"},
       {"FASTDICT.HUF", "MAINDICT.HUF", "HUFFTREE.BIN"}},
  };
  std::string saved[5];
  const char* files[] = {"FASTDICT.IDX", "FASTDICT.HUF", "MAINDICT.IDX", "MAINDICT.HUF",
                         "HUFFTREE.BIN"};
  for (int i = 0; i < 5; ++i) saved[i] = get(files[i]);
  for (const Case& c : cases) {
    for (const char* f : c.removed) std::remove(disk.file(f).c_str());
    EXPECT_EQ(init(), c.named) << c.named.back();
    EXPECT_EQ(spell_error, spell_open_failed);
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
    for (int i = 0; i < 5; ++i) put(files[i], saved[i]);
  }
}

TEST_F(Init, NoPoolBlockNamesThePoolAndTheRestStillLoads) {
  heap_fail_alloc(1);
  EXPECT_EQ(init(), words{"memory_buf[]"});
  EXPECT_EQ(check("am bed bogus"), words{"bogus"});
}

TEST_F(Init, UserDictionaryThatCanNeitherBeOpenedNorCreated) {
  ASSERT_EQ(::mkdir(disk.file("USERDICT.TXT").c_str(), 0755), 0);
  EXPECT_EQ(init(), words{"USERDICT.TXT"});
  EXPECT_EQ(spell_error, spell_open_failed);
  EXPECT_EQ(user_dict, nullptr);
  EXPECT_EQ(check("am colour"), words{"colour"});
  EXPECT_EQ(add("colour"), nullptr);  // nothing to write to, nothing to enter
}

// Index files that break the format are refused: the dictionary does not
// load and SPELL_INIT names its data file. Nothing is read past a table or
// the file.
TEST_F(Init, HostileIndexFilesAreRefused) {
  std::string good_index = get("FASTDICT.IDX");
  std::string good_data = get("FASTDICT.HUF");
  auto group = [](std::vector<std::pair<std::string, uint32_t>> t1,
                  std::vector<std::pair<std::string, uint32_t>> t2) {
    std::string g = be16(static_cast<uint16_t>(t1.size()));
    for (auto& r : t1) g += index_record(r.first, r.second);
    g += be16(static_cast<uint16_t>(t2.size()));
    for (auto& r : t2) g += index_record(r.first, r.second);
    return g;
  };
  std::string rest(25 * 2, '\0');  // b to z without entries
  struct Case {
    const char* what;
    std::string index;
  } cases[] = {
      {"a without entries", std::string(26 * 2, '\0')},
      {"a table of one record", group({{"x", 0}}, {{"", 0}, {"", 2}}) + rest},
      {"count2 of 0", be16(2) + index_record("am", 0) + index_record("", 2) + be16(0) + rest},
      {"a table over 10,922 records", be16(10923) + index_record("am", 0)},
      {"a key without its zero byte",
       group({{std::string(30, 'a'), 0}, {"", 2}}, {{"", 2}, {"", 2}}) + rest},
      {"offsets going down", group({{"am", 2}, {"", 0}}, {{"", 2}, {"", 2}}) + rest},
      {"a block over 32,767 bytes", group({{"am", 0}, {"", 32768}}, {{"", 32768}, {"", 32768}}) + rest},
      {"an image of 65,536 bytes",
       group({{"am", 0}, {"", 30000}}, {{"", 30000}, {"b", 60000}, {"", 65536}}) + rest},
      {"an offset past the image", group({{"am", 0}, {"", 9}}, {{"", 2}, {"", 3}}) + rest},
      {"a group cut short", group({{"am", 0}, {"", 2}}, {{"", 2}, {"", 2}}) + rest.substr(0, 47)},
  };
  for (const Case& c : cases) expect_refused("FASTDICT.IDX", c.index, "FASTDICT.HUF", c.what);
  // Every shorter prefix of a good index file fails with a short read.
  for (size_t n = 0; n < good_index.size(); n += 7) {
    put("FASTDICT.IDX", good_index.substr(0, n));
    EXPECT_EQ(init(), words{"FASTDICT.HUF"}) << n;
    EXPECT_EQ(spell_error, spell_short_read) << n;
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  }
  // Bytes after z's group are not read.
  put("FASTDICT.IDX", good_index + "junk after the last group");
  EXPECT_EQ(init(), words{});
  EXPECT_EQ(spell_error, 0);
}

TEST_F(Init, ShortDataFiles) {
  // The fast image comes short: it loads (as read) but SPELL_INIT fails on
  // the error code.
  std::string data = get("FASTDICT.HUF");
  put("FASTDICT.HUF", data.substr(0, data.size() - 1));
  EXPECT_EQ(init(), words{});
  EXPECT_EQ(spell_error, spell_short_read);
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  put("FASTDICT.HUF", data);
  // A main block past the end of its file is not found, and the check sets
  // the short-read code.
  std::string main = get("MAINDICT.HUF");
  put("MAINDICT.HUF", main.substr(0, 3));
  EXPECT_EQ(init(), words{});
  EXPECT_EQ(spell_error, 0);
  std::string text = "cow";
  char* first = text.data();
  list_node* misses = spell_cmd(SPELL_CHECK, first, first + 2, 0);
  EXPECT_EQ(spell_error, spell_short_read);
  ASSERT_NE(misses, nullptr);
  EXPECT_EQ(misses->value, first);
  free_list(misses);
}

TEST_F(Init, EachFileCallFailingInTurnFailsTheStart) {
  put("USERDICT.TXT", "  colour  Smith  \x1A");
  long start = platform_file_calls();
  ASSERT_EQ(init(), words{});
  long calls = platform_file_calls() - start;
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  for (long n = 1; n <= calls; ++n) {
    platform_fail_file_call(n);
    list_node* failed = spell_cmd(SPELL_INIT, nullptr, nullptr, 0);
    platform_fail_file_call(0);
    EXPECT_TRUE(failed != nullptr || spell_error != 0) << "file call " << n;
    free_list(failed);
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
    EXPECT_EQ(get("USERDICT.TXT"), "  colour  Smith  \x1A") << n;
  }
}

// Save the decoding table's: without it the start succeeds and the words
// are decoded a bit at a time, with the same results.
TEST_F(Init, EachAllocationFailingInTurnFailsTheStart) {
  put("USERDICT.TXT", "  colour  \x1A");
  long start = heap_alloc_calls();
  ASSERT_EQ(init(), words{});
  long allocs = heap_alloc_calls() - start;
  ASSERT_NE(huff_table, nullptr);
  const std::string text = "am bed colour bogus";
  words expected = check(text);
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  int without_table = 0;
  for (long n = 1; n <= allocs; ++n) {
    heap_fail_alloc(n);
    words failed = init();
    heap_fail_alloc(0);
    if (failed.empty() && spell_error == 0) {
      ++without_table;
      EXPECT_EQ(huff_table, nullptr) << "allocation " << n;
      EXPECT_EQ(check(text), expected) << "allocation " << n;
    }
    // Whatever did load is used safely (the sanitizer build watches).
    check(text);
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  }
  EXPECT_EQ(without_table, 1);
}

}  // namespace
