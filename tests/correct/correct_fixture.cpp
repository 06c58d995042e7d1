/*
 * Builds the setting in which the correction tests run: a temporary program disk with dictionaries
 * written to it, a started headless machine, a loaded engine and one segment of text in text_buf.
 * SetUp does this through load_engine; a test then puts its text in with set_text, fills head
 * through check or set_entries, and hands a key script to run, which drives correct_segment. The
 * text is an inclusive range, text_start to text_end, inside one zero-filled buffer. Screens
 * gather in a list outside the class, which SetUp and TearDown empty.
 */
#include "correct_fixture.h"

#include "dict_writer.h"

#include <cstring>

namespace {

// Lives outside the class because the snapshot hook is a bare function with no fixture object to
// store into.
std::vector<screen_image> taken;

screen_image current_screen() {
  screen_image s;
  // The cells are copied, so later drawing cannot alter a screen already taken.
  s.cells.assign(video_memory(), video_memory() + video_rows * video_cols);
  s.unicode.assign(video_unicode_memory(), video_unicode_memory() + video_rows * video_cols);
  s.cursor_row = video_cursor_row();
  s.cursor_col = video_cursor_col();
  return s;
}

void take_snapshot() { taken.push_back(current_screen()); }

}  // namespace

const std::vector<std::string>& fixture_fast_words() {
  static const std::vector<std::string> words = {
      "a", "and", "as", "at", "be", "but", "by", "cat", "dog", "for", "he", "in", "is", "it",
      "lot", "mat", "of", "on", "one", "sat", "she", "the", "this", "to", "was", "we", "with",
      "word", "you", "zoo"};
  return words;
}

const std::vector<std::string>& fixture_main_words() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> w = fixture_fast_words();
    for (const char* extra : {"cats", "characterization", "checker", "correct", "dependencies",
                              "document", "dogs", "end", "fun", "hello", "help", "like",
                              "likes", "line", "spelling", "text", "that", "then", "they",
                              "wood", "words", "work", "world", "worm"})
      w.emplace_back(extra);
    return w;
  }();
  return words;
}

bool write_fixture_dictionaries(const std::string& dir, std::string& error,
                                const std::vector<std::string>& extra_main) {
  std::vector<std::string> main_words = fixture_main_words();
  main_words.insert(main_words.end(), extra_main.begin(), extra_main.end());
  return write_dictionaries(dir, fixture_fast_words(), main_words, dict_options{}, error);
}

void correct_test::SetUp() {
  taken.clear();
  load_engine();
}

void correct_test::load_engine(bool monochrome) {
  // On a second call within one test, the running engine is ended before its dictionary files are
  // rewritten and the machine is started again.
  if (engine_loaded) {
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
    engine_loaded = false;
  }
  std::string error;
  ASSERT_TRUE(write_fixture_dictionaries(disk.path, error, extra_words)) << error;
  headless_start(monochrome);
  headless_set_snapshot(take_snapshot);
  platform_map_drive(0, disk.path.c_str());
  dos_select_disk(0);
  screen_init();
  set_window(0, full_right, 0, 23);
  start_drive = 0;
  data_drive = 0;

  list_node* failed = spell_cmd(SPELL_INIT, nullptr, nullptr, 0);
  // The message is evaluated only when the assertion fails, so failed->value is not read through a
  // null pointer.
  ASSERT_EQ(failed, nullptr) << "SPELL_INIT could not load " << failed->value;
  ASSERT_EQ(spell_error, spell_ok);
  engine_loaded = true;

  menu_request = false;
  replace_list = nullptr;
  seg_changed = false;
  std::memset(doc_name, 0, sizeof doc_name);
  std::strcpy(doc_name, "essay");
  seg_file_count = 1;
  last_load = 0;
  segment_number = 0;
  // A second load_engine in the same test keeps the buffer it has; set_text below clears it.
  if (text_buf == nullptr) text_buf = static_cast<char*>(heap_alloc(text_buf_size));
  ASSERT_NE(text_buf, nullptr);
  set_text("");
}

void correct_test::TearDown() {
  free_list(head);
  head = nullptr;
  free_pair_list(replace_list);
  replace_list = nullptr;
  heap_free(text_buf);
  // The null makes the next test's load_engine allocate a new buffer.
  text_buf = text_start = text_end = nullptr;
  if (engine_loaded) spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  engine_loaded = false;
  taken.clear();
}

void correct_test::set_text(const std::string& t) {
  free_list(head);
  head = nullptr;
  std::memset(text_buf, 0, text_buf_size);
  size_t n = t.size() < static_cast<size_t>(text_buf_size) ? t.size() : text_buf_size;
  std::memcpy(text_buf, t.data(), n);
  text_start = text_buf;
  // text_end is the last character, not one past it: 23 characters end at text_buf + 22. For an
  // empty text it lies one before text_start, which text() turns into length 0.
  text_end = text_buf + n - 1;
}

std::string correct_test::text() const {
  return std::string(text_start, static_cast<size_t>(text_end - text_start + 1));
}

void correct_test::check() {
  free_list(head);
  head = spell_cmd(SPELL_CHECK, text_start, text_end, 0);
}

void correct_test::set_entries(std::initializer_list<int> offsets) {
  // Each entry is a pointer into text_buf, so the text must be set first.
  for (int o : offsets) head = list_append(text_buf + o, head);
}

std::vector<int> correct_test::entry_offsets() const {
  std::vector<int> out;
  for (const list_node* e = head; e != nullptr; e = e->link) out.push_back(static_cast<int>(e->value - text_buf));
  return out;
}

void correct_test::push(std::initializer_list<int> keys) {
  for (int k : keys) headless_push_key(k);
}

void correct_test::run(std::initializer_list<int> keys) {
  push(keys);
  correct_segment(&head);
  // Keys left over mean that the loop returned earlier than the script expected.
  EXPECT_EQ(headless_keys_left(), 0u) << "keys left unread";
}

const std::vector<screen_image>& correct_test::snapshots() const { return taken; }

screen_image correct_test::screen() const { return current_screen(); }

std::string row_text(const screen_image& s, int row) {
  std::string line = s.row(row);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}
