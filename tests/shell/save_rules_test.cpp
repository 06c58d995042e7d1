// The rules that keep a document's bytes: hostile things in the temporary
// file's place, files replaced or cut while they are checked, reads that fail
// part-way, modes and links kept, the order of a save's file calls, the
// ending by a signal, and a kill at every file call of a whole document.
#include "shell_fixture.h"

#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Turns every "teh" of the segment into "the", as corrections would; only
// a segment that had one is changed, so a second pass changes nothing.
void correct_teh() {
  for (char* p = text_start; p + 3 <= text_end + 1; ++p) {
    if (std::memcmp(p, "teh", 3) == 0) {
      std::memcpy(p, "the", 3);
      seg_changed = true;
    }
  }
}

std::string corrected(std::string text) {
  for (size_t at = text.find("teh"); at != std::string::npos; at = text.find("teh", at)) text.replace(at, 3, "the");
  return text;
}

// Text with "teh" now and then, n bytes, ending in a blank.
std::string teh_prose(size_t n, unsigned seed) {
  std::string out = prose(n, seed);
  for (size_t at = 500; at + 4 < out.size(); at += 1500) {
    size_t word = out.find("the ", at);
    if (word == std::string::npos) break;
    out.replace(word, 3, "teh");
  }
  return out;
}

class save_rules_test : public shell_test {
 protected:
  // Loads, corrects and saves the whole document.
  void correct_document() {
    while (!doc_done) {
      load_segment();
      correct_teh();
      save_segment();
    }
  }
  // The same, but at each plain file's second load it goes back to the
  // first once, as an undo that reaches an earlier part does: that load is
  // read again and corrected again, and what was written for it is cut off
  // the temporary file and written anew.
  void correct_document_going_back() {
    plain_part_mark first;
    bool went_back = false;
    while (!doc_done) {
      load_segment();
      if (load_index == 0) {
        first = plain_current_part();
        went_back = false;
      } else if (!went_back) {
        plain_return_to_part(first);
        seg_changed = false;
        went_back = true;
      }
      correct_teh();
      save_segment();
    }
  }
};

std::vector<std::string>* rows_seen = nullptr;
void record_rows() {
  rows_seen->push_back(headless_row_text(9) + "|" + headless_row_text(11) + "|" + headless_row_text(22) + "|" +
                       headless_row_text(23));
}

bool seen(const std::vector<std::string>& rows, const std::string& text) {
  for (const std::string& r : rows)
    if (r.find(text) != std::string::npos) return true;
  return false;
}

// A link, a directory, a FIFO or somebody's file named tempxxx.~~~: the user
// is told at once and nothing there is touched; F2 gives up (the document's
// check ends), ENTER after the thing is gone saves the corrections.
TEST_F(save_rules_test, something_in_the_temporary_files_place_is_left_alone) {
  temp_dir elsewhere;
  std::string temp = data_dir.file("tempxxx.~~~");
  struct setup {
    const char* what;
    void (*make)(const std::string& temp, const std::string& outside);
  };
  const setup setups[] = {
      {"link", [](const std::string& t, const std::string& o) { ASSERT_EQ(symlink(o.c_str(), t.c_str()), 0); }},
      {"directory", [](const std::string& t, const std::string&) { ASSERT_EQ(mkdir(t.c_str(), 0700), 0); }},
      {"fifo", [](const std::string& t, const std::string&) { ASSERT_EQ(mkfifo(t.c_str(), 0600), 0); }},
      {"somebody's file",
       [](const std::string& t, const std::string& o) { ASSERT_EQ(link(o.c_str(), t.c_str()), 0); }},
  };
  std::vector<std::string> rows;
  rows_seen = &rows;
  for (const setup& s : setups) {
    for (int key : {key_f2, key_enter}) {
      SCOPED_TRACE(std::string(s.what) + (key == key_f2 ? ", F2" : ", ENTER"));
      std::string outside = elsewhere.file("outside");
      write_file(outside, "keep me");
      std::string content = teh_prose(3000, 3);
      write_file(data_dir.file("doc.wri"), content);
      s.make(temp, outside);
      rows.clear();
      static std::string* temp_path;
      temp_path = &temp;
      if (key == key_f2) {
        headless_set_snapshot(record_rows);
      } else {
        // The user removes the thing in the way, then presses ENTER.
        headless_set_snapshot([] {
          record_rows();
          std::filesystem::remove_all(*temp_path);
        });
      }
      headless_push_keys({headless_snapshot, key});
      start_document("doc", 1);
      menu_request = false;
      load_segment();
      correct_teh();
      save_segment();
      headless_set_snapshot(nullptr);
      EXPECT_EQ(headless_keys_left(), 0u);
      EXPECT_TRUE(seen(rows, "Could not save doc.wri: tempxxx.~~~ is in the way."));
      EXPECT_EQ(read_file(outside), "keep me");
      if (key == key_f2) {
        EXPECT_TRUE(menu_request);
        EXPECT_EQ(read_file(data_dir.file("doc.wri")), content);
        struct stat st;
        EXPECT_EQ(lstat(temp.c_str(), &st), 0) << "left where it was";
        std::filesystem::remove_all(temp);
      } else {
        EXPECT_EQ(read_file(data_dir.file("doc.wri")), corrected(content));
        EXPECT_FALSE(file_exists(temp));
      }
    }
  }
}

// Another program replaces the file between two loads, or writes into it:
// the loads still read the file first loaded as long as it exists, the file
// on disk is not replaced, and the corrections go beside it.
TEST_F(save_rules_test, a_file_changed_between_loads_is_kept_and_the_corrections_go_beside_it) {
  struct change {
    const char* what;
    bool in_place;
  };
  std::vector<std::string> rows;
  rows_seen = &rows;
  for (const change& c : {change{"replaced by name", false}, change{"written in place", true}}) {
    SCOPED_TRACE(c.what);
    std::string content = teh_prose(17347, 5);
    std::string other = prose(9158, 6);
    write_file(data_dir.file("doc.ab"), content);
    write_file(data_dir.file("doc.wri"), "one teh two ");
    start_document("doc", 2);
    rows.clear();
    headless_set_snapshot(record_rows);
    load_segment();  // doc.wri
    correct_teh();
    save_segment();
    load_segment();  // doc.ab, first load
    correct_teh();
    save_segment();
    if (c.in_place) {
      write_file(data_dir.file("doc.ab"), other);
    } else {
      write_file(data_dir.file("other"), other);
      ASSERT_EQ(rename(data_dir.file("other").c_str(), data_dir.file("doc.ab").c_str()), 0);
    }
    headless_push_keys({headless_snapshot, key_enter});
    while (!doc_done) {
      load_segment();
      correct_teh();
      save_segment();
    }
    headless_set_snapshot(nullptr);
    EXPECT_EQ(read_file(data_dir.file("doc.wri")), "one the two ");
    EXPECT_EQ(read_file(data_dir.file("doc.ab")), other) << "never spliced, never replaced";
    EXPECT_TRUE(seen(rows, "doc.ab changed on disk while it was being corrected."));
    EXPECT_TRUE(seen(rows, "It is left as it was; the corrected text is in doc.ab.corrected."));
    if (!c.in_place) {
      EXPECT_EQ(read_file(data_dir.file("doc.ab.corrected")), corrected(content));
    }
    EXPECT_TRUE(file_exists(data_dir.file("doc.ab.corrected")));
    EXPECT_FALSE(file_exists(data_dir.file("tempxxx.~~~")));
    std::remove(data_dir.file("doc.ab.corrected").c_str());
  }
}

// The temporary file is checked against what was written before it
// replaces anything: another program's bytes in it keep the file as it was.
TEST_F(save_rules_test, a_temporary_file_written_to_by_another_program_replaces_nothing) {
  std::string content = teh_prose(3000, 11);
  write_file(data_dir.file("doc.wri"), content);
  static std::string temp;
  temp = data_dir.file("tempxxx.~~~");
  std::vector<std::string> rows;
  rows_seen = &rows;
  // While the save question waits, something appends to the copy.
  headless_set_snapshot([] {
    int fd = open(temp.c_str(), O_WRONLY | O_APPEND);
    if (fd >= 0 && write(fd, "junk", 4) == 4) close(fd);
  });
  start_document("doc", 1);
  menu_request = false;
  load_segment();
  correct_teh();
  menu_request = true;  // F2 after the correction
  headless_push_keys({headless_snapshot, 'Y', key_enter});
  save_segment();
  EXPECT_EQ(headless_keys_left(), 0u);
  headless_set_snapshot(nullptr);
  EXPECT_EQ(read_file(data_dir.file("doc.wri")), content);
  EXPECT_TRUE(headless_row_text(22).starts_with("Could not save doc.wri: tempxxx.~~~ was changed."))
      << headless_screen_text();
  EXPECT_TRUE(headless_row_text(23).starts_with("Press ENTER to continue."));
  EXPECT_FALSE(file_exists(temp));
}

// Between two loads another program puts a link (or a file of its own) in
// the temporary file's place: nothing is written through it, the file it
// names and the document stay as they were, and the thing is left alone.
TEST_F(save_rules_test, a_temporary_file_replaced_between_loads_is_never_written_through) {
  for (bool link : {true, false}) {
    SCOPED_TRACE(link ? "a link" : "another file");
    std::string content = teh_prose(20000, 13);
    write_file(data_dir.file("doc.wri"), content);
    temp_dir elsewhere;
    std::string outside = elsewhere.file("outside.txt");
    std::string theirs(30000, 'x');
    write_file(outside, theirs);
    start_document("doc", 1);
    load_segment();
    correct_teh();
    save_segment();  // the first load's copy is made
    std::string temp = data_dir.file("tempxxx.~~~");
    // Made first and renamed in, so that it cannot reuse the copy's inode.
    std::string made = data_dir.file("theirs");
    if (link) {
      ASSERT_EQ(symlink(outside.c_str(), made.c_str()), 0);
    } else {
      write_file(made, theirs);
    }
    ASSERT_EQ(rename(made.c_str(), temp.c_str()), 0);
    headless_push_keys({key_enter, key_f2, key_f2, key_f2});
    while (!doc_done) {
      load_segment();
      correct_teh();
      save_segment();
    }
    EXPECT_TRUE(read_file(outside) == theirs) << "the file the link names is not written";
    EXPECT_EQ(read_file(data_dir.file("doc.wri")), content);
    EXPECT_TRUE(read_file(temp) == theirs) << "left alone";
    EXPECT_TRUE(headless_row_text(22).starts_with("Could not save doc.wri: tempxxx.~~~ was changed."))
        << headless_screen_text();
    std::remove(temp.c_str());
  }
}

// A real read-only data disk (a directory the user may not write): the
// reason at once, and F2 keeps the file as it was. Root may write anywhere,
// so a root test run checks as the unprivileged user nobody.
TEST_F(save_rules_test, a_read_only_data_disk_says_why_at_once) {
  std::string content = teh_prose(3000, 12);
  write_file(data_dir.file("doc.wri"), content);
  ASSERT_EQ(chmod(data_dir.file("doc.wri").c_str(), 0644), 0);
  ASSERT_EQ(chmod(data_dir.path.c_str(), 0555), 0);
  pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    static std::string row;
    headless_set_snapshot([] { row = headless_row_text(22); });
    headless_push_keys({headless_snapshot, key_f2});
    start_document("doc", 1);
    menu_request = false;
    load_segment();
    correct_teh();
    save_segment();
    bool told = row.starts_with("Could not save doc.wri: permission denied.");
    _exit(told && menu_request && headless_keys_left() == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  chmod(data_dir.path.c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(data_dir.file("doc.wri")), content);
  EXPECT_FALSE(file_exists(data_dir.file("tempxxx.~~~")));
}

// A read that fails after its first 100 bytes is a failed read: the disk
// prompt, the read again, and the whole file is saved with its correction.
TEST_F(save_rules_test, a_read_failing_part_way_is_read_again_never_taken_as_the_end) {
  std::string content = teh_prose(1967, 7);
  for (long nth = 1; nth <= 6; ++nth) {
    SCOPED_TRACE(nth);
    write_file(data_dir.file("doc.wri"), content);
    start_document("doc", 1);
    headless_clear_keys();
    for (int i = 0; i < 4; ++i) headless_push_key(key_enter);
    platform_inject_file_fault(nth, dos_error_read_fault, 100);
    load_segment();
    platform_inject_file_fault(0, 0);
    EXPECT_EQ(segment(), content);
    correct_teh();
    save_segment();
    EXPECT_EQ(read_file(data_dir.file("doc.wri")), corrected(content));
  }
}

// A private file stays private, and a file that is a link stays a link to
// the corrected text, which is written where the link's file is.
TEST_F(save_rules_test, a_saved_file_keeps_its_mode_and_a_link_stays_a_link) {
  temp_dir elsewhere;
  std::string content = teh_prose(12000, 8);
  write_file(data_dir.file("doc.wri"), content);
  ASSERT_EQ(chmod(data_dir.file("doc.wri").c_str(), 0600), 0);
  write_file(elsewhere.file("chapter"), "the teh end ");
  ASSERT_EQ(chmod(elsewhere.file("chapter").c_str(), 0640), 0);
  ASSERT_EQ(symlink(elsewhere.file("chapter").c_str(), data_dir.file("doc.ab").c_str()), 0);
  start_document("doc", 2);
  correct_document();
  EXPECT_EQ(read_file(data_dir.file("doc.wri")), corrected(content));
  struct stat st;
  ASSERT_EQ(stat(data_dir.file("doc.wri").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(lstat(data_dir.file("doc.ab").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read_file(elsewhere.file("chapter")), "the the end ");
  ASSERT_EQ(stat(elsewhere.file("chapter").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The save of a changed file: its text written, flushed to the disk and the
// handle closed before the replace, and the directory flushed after it.
TEST_F(save_rules_test, a_save_writes_flushes_closes_replaces_and_flushes_the_directory_in_that_order) {
  write_file(data_dir.file("doc.wri"), teh_prose(9000, 9) + "\x1A" + "tail");
  start_document("doc", 1);
  load_segment();
  correct_teh();
  save_segment();
  load_segment();
  platform_trace_file_calls(true);
  save_segment();
  std::string trace = platform_file_call_trace();
  platform_trace_file_calls(false);
  std::vector<std::string> order = {"write tempxxx.~~~", "commit tempxxx.~~~", "close tempxxx.~~~",
                                    "replace tempxxx.~~~ doc.wri", "sync-directory"};
  size_t at = 0;
  for (const std::string& step : order) {
    size_t found = trace.find(step + "\n", at);
    ASSERT_NE(found, std::string::npos) << step << " in order in:\n" << trace;
    at = found + step.size();
  }
  EXPECT_EQ(trace.find("write tempxxx.~~~", trace.find("commit tempxxx.~~~")), std::string::npos)
      << "nothing is written after the flush:\n" << trace;
}

// SIGTERM while a file of several loads is half copied: the ending removes
// the temporary file through the power-off hook, the file stays as it was.
TEST_F(save_rules_test, a_terminating_signal_removes_the_half_written_temporary_file) {
  std::string content = teh_prose(30000, 10);
  write_file(data_dir.file("doc.wri"), content);
  pid_t child = fork();
  if (child == 0) {
    platform_set_power_off_hook(discard_unsaved_file);
    struct sigaction sa {};
    sa.sa_handler = [](int) {
      platform_power_off();
      _exit(143);
    };
    sigaction(SIGTERM, &sa, nullptr);
    start_document("doc", 1);
    load_segment();
    correct_teh();
    save_segment();
    load_segment();
    if (!file_exists(data_dir.file("tempxxx.~~~"))) _exit(1);
    raise(SIGTERM);
    _exit(2);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 143);
  EXPECT_FALSE(file_exists(data_dir.file("tempxxx.~~~")));
  EXPECT_EQ(read_file(data_dir.file("doc.wri")), content);
}

// A three-file document killed at each file call of its check in turn, each
// run followed by a normal one: after the kill every file is its old or its
// corrected form, after the normal run its corrected form, and no temporary
// file is left.
TEST_F(save_rules_test, a_kill_at_any_file_call_leaves_every_file_old_or_corrected) {
  const std::string old_files[3] = {teh_prose(9000, 21) + "\x1A" + std::string("after\0end", 9),
                                    teh_prose(4000, 22),
                                    teh_prose(17000, 23) + "\x1A\x1A"};
  const char* names[3] = {"doc.wri", "doc.ab", "doc.ac"};
  auto write_all = [&] {
    for (int k = 0; k < 3; ++k) write_file(data_dir.file(names[k]), old_files[k]);
  };
  auto expected = [&](int k) {
    size_t marker = old_files[k].find('\x1A');
    return marker == std::string::npos ? corrected(old_files[k])
                                       : corrected(old_files[k].substr(0, marker)) + old_files[k].substr(marker);
  };
  write_all();
  long start = platform_file_calls();
  start_document("doc", 3);
  correct_document();
  long calls = platform_file_calls() - start;
  for (int k = 0; k < 3; ++k) ASSERT_EQ(read_file(data_dir.file(names[k])), expected(k));
  ASSERT_GT(calls, 20);

  for (long n = 1; n <= calls; ++n) {
    SCOPED_TRACE("killed at file call " + std::to_string(n) + " of " + std::to_string(calls));
    write_all();
    pid_t child = fork();
    if (child == 0) {
      platform_kill_at_file_call(n);
      start_document("doc", 3);
      correct_document();
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    for (int k = 0; k < 3; ++k) {
      std::string now = read_file(data_dir.file(names[k]));
      EXPECT_TRUE(now == old_files[k] || now == expected(k)) << names[k];
    }
    start_document("doc", 3);
    correct_document();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(read_file(data_dir.file(names[k])), expected(k)) << names[k];
    EXPECT_FALSE(file_exists(data_dir.file("tempxxx.~~~")));
  }
}

// The same for a plain document of three files, two of several loads, its
// corrected text streamed to the temporary files load by load: killed at
// each file call in turn (its checks before the screen opens included),
// every file is its old or its corrected form; the next run makes each
// corrected and leaves no temporary file (a killed run's goes as soon as
// another run looks at the file). Each file's check also goes back once
// from its second load to its first.
TEST_F(save_rules_test, a_kill_at_any_file_call_of_a_plain_document_leaves_every_file_old_or_corrected) {
  for (bool going_back : {false, true}) {
    SCOPED_TRACE(going_back ? "going back to the first load" : "straight through");
    const std::string old_files[3] = {teh_prose(20000, 31), teh_prose(3000, 32), teh_prose(17000, 33)};
    std::vector<std::string> paths;
    for (const char* name : {"one.txt", "two.txt", "three.txt"}) paths.push_back(data_dir.file(name));
    std::vector<const char*> argv;
    for (const std::string& p : paths) argv.push_back(p.c_str());
    auto write_all = [&] {
      for (int k = 0; k < 3; ++k) write_file(paths[k], old_files[k]);
    };
    auto run_document = [&] {
      char reason[512];
      if (!open_plain_document(argv.data(), 3, reason, sizeof reason)) return false;
      start_document("plain", 3);
      if (going_back)
        correct_document_going_back();
      else
        correct_document();
      close_plain_document();
      return true;
    };
    write_all();
    long start = platform_file_calls();
    ASSERT_TRUE(run_document());
    long calls = platform_file_calls() - start;
    for (int k = 0; k < 3; ++k) ASSERT_EQ(read_file(paths[k]), corrected(old_files[k]));
    ASSERT_GT(calls, 30);

    for (long n = 1; n <= calls; ++n) {
      SCOPED_TRACE("killed at file call " + std::to_string(n) + " of " + std::to_string(calls));
      write_all();
      pid_t child = fork();
      if (child == 0) {
        platform_kill_at_file_call(n);
        run_document();
        _exit(0);
      }
      int status = 0;
      waitpid(child, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
      for (int k = 0; k < 3; ++k) {
        std::string now = read_file(paths[k]);
        EXPECT_TRUE(now == old_files[k] || now == corrected(old_files[k])) << paths[k];
      }
      ASSERT_TRUE(run_document());
      for (int k = 0; k < 3; ++k) EXPECT_EQ(read_file(paths[k]), corrected(old_files[k])) << paths[k];
      size_t entries = 0;
      for (const auto& e : std::filesystem::directory_iterator(data_dir.path)) {
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
        ++entries;
      }
      EXPECT_EQ(entries, 3u);
    }
  }
}

}  // namespace
