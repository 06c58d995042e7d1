// Drives and the data-disk files: parameters, avdisk, the prompts and the
// notices, the program-disk check and file sizes.
#include "shell_fixture.h"

#include <cstdio>
#include <unistd.h>

namespace {

std::string avdisk_bytes(const std::string& name) {
  std::string bytes = "\x01\x02" + name;
  bytes.resize(2 + 31 + 10, '\0');
  return bytes;
}

// The text of a centred row, trimmed.
std::string centred(int row) {
  std::string text = headless_row_text(row);
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(' ');
  EXPECT_EQ(static_cast<int>(first), (80 - static_cast<int>(last - first + 1)) / 2) << "row " << row;
  return text.substr(first, last - first + 1);
}

TEST_F(shell_test, parameters_name_the_data_drive) {
  struct parameters_case {
    const char* what;
    std::string bytes;
    int result;
    int16_t drive;
    int state;
  };
  std::string full(28, '\0');
  auto with = [&](char letter, char zero) {
    std::string b = full;
    b[2] = letter;
    b[3] = zero;
    return b;
  };
  const parameters_case cases[] = {
      {"drive B", with('B', 0), 1, 1, parameters_ok},
      {"drive D", with('D', 0), 1, 3, parameters_ok},
      {"only four bytes", std::string("\0\0C\0", 4), 1, 2, parameters_ok},
      {"three bytes", std::string("\0\0B", 3), 1, 0, parameters_short},
      {"lower-case letter", with('b', 0), 1, 0, parameters_bad_drive},
      {"a letter after D", with('E', 0), 1, 0, parameters_bad_drive},
      {"byte 3 not zero", with('B', 1), 1, 0, parameters_bad_drive},
  };
  for (const parameters_case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(program_dir.file("PARAMETERS"), c.bytes);
    data_drive = 0;
    parameters_state = parameters_ok;
    EXPECT_EQ(read_parameters(), c.result);
    EXPECT_EQ(data_drive, c.drive);
    EXPECT_EQ(parameters_state, c.state);
  }
  std::remove(program_dir.file("PARAMETERS").c_str());
  data_drive = 0;
  EXPECT_EQ(read_parameters(), 0);
  EXPECT_EQ(data_drive, 0);
  EXPECT_EQ(parameters_state, parameters_ok);
}

TEST_F(shell_test, unusable_parameters_refuse_the_document_with_a_notice) {
  write_file(program_dir.file("parameters"), std::string("\0\0e\0", 4));
  read_parameters();
  write_file(data_dir.file("avdisk"), avdisk_bytes("essay"));
  write_file(data_dir.file("essay.wri"), "text");
  headless_push_keys({'x', key_enter});
  EXPECT_EQ(find_document(), key_f2);
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(centred(9), "The parameters file names no data drive.");
  EXPECT_EQ(centred(13), "Press ENTER to continue.");
  EXPECT_EQ(current_drive(), start_drive);
}

TEST_F(shell_test, found_document_sets_name_and_count) {
  write_file(data_dir.file("AVDISK"), avdisk_bytes("Essay"));
  for (const char* name : {"essay.wri", "essay.ab"}) write_file(data_dir.file(name), "text");
  EXPECT_EQ(find_document(), 1);
  EXPECT_STREQ(doc_name, "Essay");
  EXPECT_EQ(seg_file_count, 2);
  EXPECT_EQ(current_drive(), start_drive);
}

// avdisk is missing on drive B: the data-disk prompt, as often as ENTER is
// pressed, until it is there; other keys do nothing; F2 and Esc give up.
TEST_F(shell_test, data_disk_prompt_until_avdisk_appears) {
  static std::string avdisk_path;
  avdisk_path = data_dir.file("avdisk");
  write_file(data_dir.file("essay.wri"), "text");
  headless_set_snapshot([] { write_file(avdisk_path, avdisk_bytes("essay")); });
  headless_push_keys({key_enter, 'y', key_f1, headless_snapshot, key_enter});
  EXPECT_EQ(find_document(), 1);
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(centred(9), "Insert data disk");
  EXPECT_EQ(centred(11), "in drive B.");
  EXPECT_EQ(centred(13), "Then press ENTER.");
  EXPECT_EQ(headless_attr(9, 32), attr_cyan);
  EXPECT_STREQ(doc_name, "essay");
  headless_set_snapshot(nullptr);

  std::remove(avdisk_path.c_str());
  for (int key : {key_f2, key_esc}) {
    headless_push_key(key);
    EXPECT_EQ(find_document(), key_f2);
    EXPECT_EQ(current_drive(), start_drive);
  }
}

// On a fixed disk no prompt can help: the not-found notice, whatever key.
TEST_F(shell_test, fixed_disk_without_avdisk_shows_the_notice) {
  temp_dir fixed;
  platform_map_drive(2, fixed.path.c_str());
  data_drive = 2;
  for (int key : {key_enter, key_f2, key_esc}) {
    headless_push_keys({'x', key});
    EXPECT_EQ(find_document(), key_f2);
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_EQ(centred(9), "Can't find term paper");
    EXPECT_EQ(centred(11), "document in drive C.");
    EXPECT_EQ(centred(13), "Press ENTER to continue.");
  }
}

TEST_F(shell_test, missing_first_segment_file_shows_the_notice) {
  write_file(data_dir.file("avdisk"), avdisk_bytes("essay"));
  write_file(data_dir.file("essay.ab"), "text");
  headless_push_key(key_enter);
  EXPECT_EQ(find_document(), key_f2);
  EXPECT_EQ(centred(9), "Can't find term paper");
  EXPECT_EQ(centred(11), "document in drive B.");
}

// A name that cannot name segment files is refused with a notice; nothing
// on the data disk is opened under it.
TEST_F(shell_test, unusable_document_names_are_refused) {
  std::string no_zero = "\x01\x02" + std::string(40, 'a');
  const std::pair<const char*, std::string> cases[] = {
      {"no zero byte in 31", no_zero},
      {"27 characters", avdisk_bytes(std::string(27, 'a'))},
      {"path separator", avdisk_bytes("../essay")},
      {"parent directory", avdisk_bytes("..")},
      {"backslash", avdisk_bytes("a\\b")},
      {"line feed", avdisk_bytes("essay\n")},
      {"empty", avdisk_bytes("")},
      {"too short for a name", std::string("\x01", 1)},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    write_file(data_dir.file("avdisk"), bytes);
    std::strcpy(doc_name, "before");
    headless_push_key(key_enter);
    long calls = platform_file_calls();
    EXPECT_EQ(find_document(), key_f2);
    EXPECT_LE(platform_file_calls() - calls, 4) << "avdisk's open, reads and close only";
    EXPECT_EQ(centred(9), "The document name in avdisk");
    EXPECT_STREQ(doc_name, "before");
  }
  std::string longest(26, 'z');
  write_file(data_dir.file("avdisk"), avdisk_bytes(longest));
  write_file(data_dir.file(longest + ".wri"), "text");
  EXPECT_EQ(find_document(), 1);
  EXPECT_EQ(std::string(doc_name), longest);
  // A short avdisk whose name runs to the file's end.
  write_file(data_dir.file("avdisk"), "\x01\x02" + longest);
  EXPECT_EQ(find_document(), 1);
}

// The program disk is asked for until the file opens; any key retries.
TEST_F(shell_test, program_disk_prompt_until_the_dictionary_opens) {
  static std::string fast_path;
  fast_path = program_dir.file("FASTDICT.HUF");
  headless_set_snapshot([] { write_file(fast_path, "x"); });
  headless_push_keys({key_f2, key_esc, headless_snapshot, key_enter});
  dos_select_disk(1);
  EXPECT_EQ(check_program_disk(false), 1);
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(centred(9), "Insert Orthova disk");
  EXPECT_EQ(centred(11), "in drive A.");
  EXPECT_EQ(current_drive(), start_drive);
  EXPECT_EQ(check_program_disk(false), 0);  // no key is read
  headless_set_snapshot(nullptr);
}

// A document of 64 MiB or more in all would overflow the segment counters:
// it is refused before anything is loaded.
TEST_F(shell_test, oversized_document_is_refused) {
  write_file(data_dir.file("avdisk"), avdisk_bytes("essay"));
  write_file(data_dir.file("essay.wri"), "text");
  write_file(data_dir.file("essay.ab"), "");
  ASSERT_EQ(truncate(data_dir.file("essay.ab").c_str(), 64L * 1024 * 1024 - 4), 0);  // sparse
  headless_push_key(key_enter);
  EXPECT_EQ(find_document(), key_f2);
  EXPECT_EQ(centred(9), "The document is too large to check:");
  EXPECT_EQ(current_drive(), start_drive);
  ASSERT_EQ(truncate(data_dir.file("essay.ab").c_str(), 64L * 1024 * 1024 - 5), 0);
  EXPECT_EQ(find_document(), 1);
}

// Every prompt puts its drive's letter in; drives beyond "ABCD" are named
// by their own letter, not by a byte read past the table.
TEST_F(shell_test, prompts_name_their_drive) {
  const std::pair<int16_t, const char*> cases[] = {{5, "in drive F."}, {1, "in drive B."}, {3, "in drive D."}};
  for (const auto& [drive, line] : cases) {
    headless_push_key(key_enter);
    disk_prompt(prompt_data_disk, drive);
    EXPECT_EQ(centred(11), line);
    EXPECT_FALSE(prompt_cancelled);
  }
}

TEST_F(shell_test, file_size_reports_size_absence_and_no_disk) {
  write_file(data_dir.file("Essay.WRI"), std::string(70000, 'x'));
  dos_select_disk(1);
  EXPECT_EQ(file_size("essay.wri"), 70000);
  EXPECT_EQ(file_size("other.wri"), -1);
  dos_select_disk(5);  // a drive without a disk
  EXPECT_EQ(file_size("essay.wri"), 3);
}

}  // namespace
