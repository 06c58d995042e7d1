// In-process fixture for the correction screens: the headless machine with
// drive A on a temporary program disk holding small dictionaries, the engine
// loaded, text_buf allocated at its real size (so that the sanitizer build
// catches any access outside it), and snapshots of the screen taken at the
// headless_snapshot points of the key script.
#pragma once

#include "correct.h"
#include "engine.h"
#include "headless.h"
#include "platform.h"
#include "program_run.h"
#include "screen.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

constexpr int snap = headless_snapshot;

// The fixture's dictionaries: fast and main words (the main list holds the
// fast list too).
const std::vector<std::string>& fixture_fast_words();
const std::vector<std::string>& fixture_main_words();
// Writes the dictionaries into dir; false with a message on failure.
bool write_fixture_dictionaries(const std::string& dir, std::string& error,
                                const std::vector<std::string>& extra_main = {});

class correct_test : public ::testing::Test {
 protected:
  temp_dir disk;
  list_node* head = nullptr;
  bool engine_loaded = false;

  void SetUp() override;
  void TearDown() override;

  // Extra main-dictionary words for one test: call before load_engine.
  std::vector<std::string> extra_words;
  // Writes the dictionaries and runs SPELL_INIT (SetUp does it with no
  // extra words).
  void load_engine(bool monochrome = false);

  // Puts text into text_buf (zeros after it) and forgets the old list.
  void set_text(const std::string& text);
  // The segment's text, text_start to text_end.
  std::string text() const;
  // head = SPELL_CHECK over the whole segment.
  void check();
  // Appends entries by hand, at the given offsets.
  void set_entries(std::initializer_list<int> offsets);
  std::vector<int> entry_offsets() const;
  // Pushes the keys, runs correct_segment on head and checks that every key
  // was used.
  void run(std::initializer_list<int> keys);
  void push(std::initializer_list<int> keys);

  // The screens taken at the snapshot points.
  const std::vector<screen_image>& snapshots() const;
  // The screen as it stands now.
  screen_image screen() const;
};

// A row's text with trailing blanks cut.
std::string row_text(const screen_image& s, int row);
