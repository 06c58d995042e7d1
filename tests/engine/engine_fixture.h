// A program disk in a temporary directory on drive A of the headless
// machine, and the engine loaded from it.
#pragma once

#include "dictionary.h"
#include "hand_dict.h"
#include "headless.h"
#include "platform.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class EngineTest : public ::testing::Test {
 protected:
  temp_dir disk;

  void SetUp() override;
  void TearDown() override;

  // Writes the five dictionary files with the dictionary writer.
  void write_dicts(const std::vector<std::string>& fast, const std::vector<std::string>& main,
                   uint32_t block_size = 64);
  // Writes hand-made dictionaries with the 32-leaf tree.
  void write_hand(const std::vector<hand_letter>& fast, const std::vector<hand_letter>& main);
  void put(const std::string& name, const std::string& bytes);
  std::string get(const std::string& name);

  // SPELL_INIT; the names of the items that failed, in order.
  std::vector<std::string> init();
  // SPELL_CHECK (or SPELL_CHECK_FAST) over text; the misspelled words.
  std::vector<std::string> check(const std::string& text, int16_t code = SPELL_CHECK);
  // SPELL_ADD_USER for the word.
  list_node* add(const std::string& word);

  std::string text_;  // the buffer the last check ran over
};

// Every item name of a list, in order; frees the list (names are constants).
std::vector<std::string> names_of(list_node* list);
