// The DOS file and drive services over host directories.
#include "headless.h"
#include "platform.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Numbered words make a stretch taken from the wrong offset compare unequal. The loop overshoots
// and the resize cuts back to exactly n: for n = 8, "word0 word1 " becomes "word0 wo".
std::string prose_like(size_t n) {
  std::string out;
  for (size_t i = 0; out.size() < n; ++i) out += "word" + std::to_string(i) + " ";
  out.resize(n);
  return out;
}

// Drive 0 is a host directory that the tests also reach directly through disk.file, to set up
// files and to see what a DOS call really left there.
class DosFiles : public ::testing::Test {
 protected:
  temp_dir disk;
  void SetUp() override {
    headless_start();
    // The mapping follows the start, as it does again after platform_start in the read-ahead count
    // test; selecting the drive lets bare names resolve in it.
    platform_map_drive(0, disk.path.c_str());
    dos_select_disk(0);
  }
};

TEST_F(DosFiles, NamesResolveIgnoringCaseAndCreateKeepsTheGivenName) {
  ASSERT_TRUE(write_file(disk.file("maindict.huf"), "abc"));
  int h = dos_open("MAINDICT.HUF", dos_access_read);
  ASSERT_GE(h, 0);
  char buf[8] = {};
  EXPECT_EQ(dos_read(h, buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(dos_close(h), 0);
  // The first close gives the handle up, so a second close of the same number has to fail.
  EXPECT_EQ(dos_close(h), -1);

  h = dos_create("tempxxx.~~~");
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos_write(h, "xy", 2), 2);
  EXPECT_EQ(dos_close(h), 0);
  EXPECT_EQ(read_file(disk.file("tempxxx.~~~")), "xy");

  // Creating an existing file under another case truncates that file.
  h = dos_create("TEMPXXX.~~~");
  ASSERT_GE(h, 0);
  dos_close(h);
  EXPECT_EQ(read_file(disk.file("tempxxx.~~~")), "");
  // On a case-sensitive host both names could exist side by side; this shows that the create
  // reused the old file instead of adding a second.
  EXPECT_FALSE(file_exists(disk.file("TEMPXXX.~~~")));
}

TEST_F(DosFiles, NamesThatLeaveTheDriveAreRefused) {
  // Both separators, the DOS one and the host's, are tried, with a drive prefix, the dot names and
  // the empty name.
  for (const char* name : {"../x", "a/b", "..", ".", "", "C:X", "a\\b"}) {
    EXPECT_EQ(dos_create(name), -1) << name;
    EXPECT_EQ(dos_open(name, dos_access_read), -1) << name;
  }
}

TEST_F(DosFiles, DriveWithoutDiskFailsEveryCall) {
  // Selecting a drive that has no mapping succeeds; the failure comes from the file calls made on
  // it.
  dos_select_disk(1);
  EXPECT_EQ(dos_current_disk(), 1);
  EXPECT_EQ(dos_open("x", dos_access_read), -1);
  EXPECT_EQ(dos_create("x"), -1);
  uint8_t dta[43];
  dos_set_dta(dta);
  // A failed find returns a positive code where open and create return -1: 3 for a drive without a
  // disk, 18 for a name not found on a mapped one.
  EXPECT_EQ(dos_find_first("x", 0), 3);
  // Mapping the drive to a host directory that does not exist leaves it as unusable as no mapping.
  platform_map_drive(1, (disk.path + "/missing").c_str());
  EXPECT_EQ(dos_create("x"), -1);
}

TEST_F(DosFiles, FindFirstReportsTheSizeAtOffset26) {
  // 70000 does not fit in 16 bits, so the upper bytes of the size matter: the four bytes are 112,
  // 17, 1 and 0, and 112 + 17 * 256 + 65536 = 70000.
  ASSERT_TRUE(write_file(disk.file("essay.wri"), std::string(70000, 'a')));
  uint8_t dta[43] = {};
  dos_set_dta(dta);
  EXPECT_EQ(dos_find_first("ESSAY.WRI", 0), 0);
  // The size is stored low byte first. The top byte is widened to unsigned before its shift, since
  // a byte of 128 or more moved up 24 bits would not fit in an int.
  uint32_t size = dta[26] | dta[27] << 8 | dta[28] << 16 | static_cast<uint32_t>(dta[29]) << 24;
  EXPECT_EQ(size, 70000u);
  EXPECT_EQ(dos_find_first("other.wri", 0), 18);
}

TEST_F(DosFiles, RenameRefusesAnExistingTargetAndReplaceSwapsAtomically) {
  ASSERT_TRUE(write_file(disk.file("ESSAY.WRI"), "old"));
  ASSERT_TRUE(write_file(disk.file("tempxxx.~~~"), "new"));
  // The target is found although its case differs, so the rename refuses and both files stay for
  // the replace below, which keeps the name ESSAY.WRI as it was.
  EXPECT_EQ(dos_rename("tempxxx.~~~", "essay.wri"), -1);
  EXPECT_EQ(dos_replace("tempxxx.~~~", "essay.wri"), 0);
  EXPECT_EQ(read_file(disk.file("ESSAY.WRI")), "new");
  EXPECT_FALSE(file_exists(disk.file("tempxxx.~~~")));
  EXPECT_FALSE(file_exists(disk.file("essay.wri")));
}

TEST_F(DosFiles, InjectedFaultFailsExactlyTheNthCall) {
  ASSERT_TRUE(write_file(disk.file("a"), "1234"));
  // The count starts here: the open is call 1 and succeeds, the read is call 2 and fails.
  platform_fail_file_call(2);
  int h = dos_open("a", dos_access_read);
  ASSERT_GE(h, 0);
  char buf[4];
  EXPECT_EQ(dos_read(h, buf, 4), -1);
  // The fault strikes once and the failed read did not move the position, so the retry gets all
  // four bytes.
  EXPECT_EQ(dos_read(h, buf, 4), 4);
  EXPECT_EQ(dos_close(h), 0);
}

}  // namespace

// ---- Files that are not plain files, names in the way, read-ahead ----

namespace {

// Puts obstacles under names the tests then ask for: a link to a file outside the drive, a FIFO, a
// directory and a dangling link. The elsewhere directory is never mapped, so a change there means
// a call reached through a link.
class DosHostile : public DosFiles {
 protected:
  temp_dir elsewhere;
  void SetUp() override {
    DosFiles::SetUp();
    ASSERT_TRUE(write_file(elsewhere.file("outside"), "outside text"));
    symlink(elsewhere.file("outside").c_str(), disk.file("tempxxx.~~~").c_str());
    mkfifo(disk.file("doc.ab").c_str(), 0600);
    mkdir(disk.file("doc.ac").c_str(), 0700);
    symlink(disk.file("nowhere").c_str(), disk.file("doc.ad").c_str());
  }
};

TEST_F(DosHostile, NothingIsCreatedOrTruncatedThroughALink) {
  EXPECT_EQ(dos_create("tempxxx.~~~"), -1);
  // The extended error is read straight after the failing call, before another file call can
  // replace it.
  EXPECT_EQ(dos_extended_error(), dos_error_file_exists);
  EXPECT_EQ(dos_create_new("TEMPXXX.~~~"), -1);
  EXPECT_EQ(dos_create_temporary("tempxxx.~~~"), -1);
  EXPECT_EQ(dos_extended_error(), dos_error_file_exists);
  EXPECT_EQ(dos_create("doc.ad"), -1) << "a dangling link is not followed to create its target";
  EXPECT_FALSE(file_exists(disk.file("nowhere")));
  EXPECT_EQ(read_file(elsewhere.file("outside")), "outside text");
  struct stat st;
  // lstat looks at the link itself; stat would follow it and report the outside file.
  ASSERT_EQ(lstat(disk.file("tempxxx.~~~").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "what is in the way is left alone";
}

TEST_F(DosHostile, FifosDirectoriesAndDevicesAreRefusedAtOnce) {
  // doc.ab is a FIFO without a writer: an open that waited would hang here.
  for (const char* name : {"doc.ab", "DOC.AB", "doc.ac", "doc.ad"}) {
    for (int access : {dos_access_read, dos_access_write, dos_access_read_write})
      EXPECT_EQ(dos_open(name, access), -1) << name << " " << access;
    EXPECT_EQ(dos_create(name), -1) << name;
    EXPECT_EQ(dos_create_temporary(name), -1) << name;
  }
  uint8_t dta[43];
  dos_set_dta(dta);
  EXPECT_EQ(dos_find_first("doc.ab", 0), 18);
  EXPECT_EQ(dos_find_first("doc.ac", 0), 18);
  // Real character devices, which the host itself would open without complaint, must be refused by
  // their kind.
  platform_map_drive(2, "/dev");
  dos_select_disk(2);
  EXPECT_EQ(dos_open("null", dos_access_read), -1);
  EXPECT_EQ(dos_open("zero", dos_access_read), -1);
}

TEST_F(DosHostile, TemporaryFileReplacesOnlyOurOwnLeftover) {
  // The link from SetUp has to go first, because a link under this name makes the call fail.
  ASSERT_EQ(unlink(disk.file("tempxxx.~~~").c_str()), 0);
  ASSERT_TRUE(write_file(disk.file("TEMPXXX.~~~"), "left over from a crash"));
  int h = dos_create_temporary("tempxxx.~~~");
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos_close(h), 0);
  // The leftover is found ignoring case and removed, and the new file takes the case that was
  // asked for.
  EXPECT_FALSE(file_exists(disk.file("TEMPXXX.~~~")));
  EXPECT_EQ(read_file(disk.file("tempxxx.~~~")), "");
  struct stat st;
  ASSERT_EQ(stat(disk.file("tempxxx.~~~").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "private while it is written";

  // A file with a second name is somebody's file.
  ASSERT_EQ(link(disk.file("tempxxx.~~~").c_str(), elsewhere.file("kept").c_str()), 0);
  ASSERT_TRUE(write_file(elsewhere.file("kept"), "someone's"));
  EXPECT_EQ(dos_create_temporary("tempxxx.~~~"), -1);
  EXPECT_EQ(read_file(disk.file("tempxxx.~~~")), "someone's");
}

// Reading follows a link that ends at a plain file, unlike creating. Replacing through it changes
// the file at the far end and leaves the link standing.
TEST_F(DosHostile, ALinkToAFileOpensItsTextAndAReplaceKeepsTheLink) {
  symlink(elsewhere.file("outside").c_str(), disk.file("doc.wri").c_str());
  ASSERT_EQ(chmod(elsewhere.file("outside").c_str(), 0600), 0);
  int h = dos_open("doc.wri", dos_access_read);
  ASSERT_GE(h, 0);
  char buf[32] = {};
  EXPECT_EQ(dos_read(h, buf, sizeof buf), 12);
  EXPECT_STREQ(buf, "outside text");
  dos_close(h);

  // Frees the temporary name from the link that SetUp put there, or the create below would be
  // refused.
  ASSERT_EQ(unlink(disk.file("tempxxx.~~~").c_str()), 0);
  h = dos_create_temporary("tempxxx.~~~");
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos_write(h, "corrected", 9), 9);
  dos_close(h);
  ASSERT_EQ(dos_replace("tempxxx.~~~", "doc.wri"), 0);
  struct stat st;
  ASSERT_EQ(lstat(disk.file("doc.wri").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read_file(elsewhere.file("outside")), "corrected");
  ASSERT_EQ(stat(elsewhere.file("outside").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_FALSE(file_exists(disk.file("tempxxx.~~~")));
}

TEST_F(DosFiles, ReplaceKeepsModeOwnerAndGroup) {
  // 0600 is also the temporary file's own mode, so it would pass even if nothing were carried
  // over; 0640 and 0755 show that the old file's mode is really put on the new one.
  for (unsigned mode : {0600u, 0640u, 0755u}) {
    ASSERT_TRUE(write_file(disk.file("doc.wri"), "old"));
    ASSERT_EQ(chmod(disk.file("doc.wri").c_str(), mode), 0);
    // Giving a file to another owner takes root, so for other users only the mode and the text are
    // checked.
    if (geteuid() == 0) {
      ASSERT_EQ(chown(disk.file("doc.wri").c_str(), 65534, 65534), 0);
    }
    int h = dos_create_temporary("tempxxx.~~~");
    ASSERT_GE(h, 0);
    dos_write(h, "new", 3);
    dos_close(h);
    ASSERT_EQ(dos_replace("tempxxx.~~~", "doc.wri"), 0);
    struct stat st;
    ASSERT_EQ(stat(disk.file("doc.wri").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    if (geteuid() == 0) {
      EXPECT_EQ(st.st_uid, 65534u);
      EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_EQ(read_file(disk.file("doc.wri")), "new");
  }
}

TEST_F(DosFiles, ALinkIntoAnotherFileSystemIsReplacedThroughACopyBesideItsFile) {
  struct stat tmp_st, shm_st;
  // A rename cannot cross file systems, and the test means something only if the link and its
  // target are on different ones; equal device numbers skip it.
  if (stat("/dev/shm", &shm_st) != 0 || stat(disk.path.c_str(), &tmp_st) != 0 || shm_st.st_dev == tmp_st.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  char pattern[] = "/dev/shm/orthova-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string target = std::string(pattern) + "/essay";
  ASSERT_TRUE(write_file(target, "old"));
  ASSERT_EQ(chmod(target.c_str(), 0604), 0);
  symlink(target.c_str(), disk.file("doc.wri").c_str());
  int h = dos_create_temporary("tempxxx.~~~");
  ASSERT_GE(h, 0);
  dos_write(h, "new text", 8);
  dos_close(h);
  EXPECT_EQ(dos_replace("tempxxx.~~~", "doc.wri"), 0);
  EXPECT_EQ(read_file(target), "new text");
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  // The copy made beside the target must not be left behind, nor the temporary file on the drive.
  EXPECT_FALSE(file_exists(target + ".~~~"));
  EXPECT_FALSE(file_exists(disk.file("tempxxx.~~~")));
  ASSERT_EQ(lstat(disk.file("doc.wri").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // This directory was made by hand with mkdtemp, and rmdir needs it empty, so the file goes
  // first.
  unlink(target.c_str());
  rmdir(pattern);
}

// Two names that differ only in case can both exist on the host. ESSAY.WRI matches neither exactly
// and gets "capital", because E sorts before e in byte order.
TEST_F(DosFiles, AnExactCaseMatchWinsOverOtherCases) {
  ASSERT_TRUE(write_file(disk.file("Essay.wri"), "capital"));
  ASSERT_TRUE(write_file(disk.file("essay.wri"), "small"));
  struct row {
    const char* asked;
    const char* text;
  };
  // Without an exact match the first name in sorted order is taken.
  for (const row& r : {row{"essay.wri", "small"}, row{"Essay.wri", "capital"}, row{"ESSAY.WRI", "capital"}}) {
    int h = dos_open(r.asked, dos_access_read);
    ASSERT_GE(h, 0) << r.asked;
    char buf[16] = {};
    dos_read(h, buf, sizeof buf - 1);
    dos_close(h);
    EXPECT_STREQ(buf, r.text) << r.asked;
  }
}

// Counts the read-ahead fills through the machine's busy hook.
int fills = 0;
void count_fill() { ++fills; }
uint16_t no_key() { return 0; }
void no_terminate(int) {}
// The key and terminate hooks do nothing and two more are null, so the count in the busy hook is
// the one effect this machine has.
const platform_machine counting_machine = {no_key, nullptr, nullptr, no_terminate, count_fill};

TEST_F(DosFiles, ReadAheadGivesTheSameBytesPositionsAndErrorsAsSingleReads) {
  std::string content;
  // Adding i / 13 shifts the pattern as it goes on: i = 0 gives a and i = 26 gives c, so a read
  // that is off by one round of the alphabet is noticed.
  for (int i = 0; i < 200000; ++i) content += static_cast<char>('a' + (i * 7 + i / 13) % 26);
  ASSERT_TRUE(write_file(disk.file("big"), content));
  int h = dos_open("big", dos_access_read);
  // A second handle on the same file, so that writes can change bytes that h may already have read
  // ahead.
  int w = dos_open("big", dos_access_read_write);
  ASSERT_GE(h, 0);
  ASSERT_GE(w, 0);
  // A model of the file and of h's position, checked after every step of a
  // fixed random walk of reads, seeks and writes through the other handle.
  long pos = 0;
  unsigned state = 7;
  for (int step = 0; step < 3000; ++step) {
    // The unsigned arithmetic wraps by design and the seed is fixed, so a failing step number
    // comes up again on the next run.
    state = state * 1103515245u + 12345u;
    unsigned what = (state >> 16) % 10;
    // Out of ten, 0 to 5 read, 6 and 7 seek from the start or from the current position, 8 writes
    // through w, and 9 asks for the position and then seeks from the end.
    if (what < 6) {
      size_t count = what == 0 ? 70000 : (state >> 8) % 5000;
      std::string got(count, '\0');
      long n = dos_read(h, got.data(), count);
      size_t expected = pos >= static_cast<long>(content.size()) ? 0 : std::min(count, content.size() - pos);
      ASSERT_EQ(n, static_cast<long>(expected)) << step;
      ASSERT_EQ(got.substr(0, expected), content.substr(pos, expected)) << step;
      pos += n;
    } else if (what < 8) {
      long to = static_cast<long>((state >> 4) % (content.size() + 100));
      int origin = what == 6 ? dos_origin_start : dos_origin_current;
      // Both origins must land on the same place: with pos 500 and to 200, the offset is 200 from
      // the start or -300 from the current position.
      long offset = origin == dos_origin_start ? to : to - pos;
      ASSERT_EQ(dos_seek(h, offset, origin), to) << step;
      pos = to;
    } else if (what == 8) {
      long at = static_cast<long>((state >> 4) % content.size());
      std::string bytes(1 + (state >> 12) % 300, static_cast<char>('A' + step % 26));
      // Cut at the end of the file so that its size never changes: at 199990 of 200000, at most 10
      // bytes are written.
      bytes.resize(std::min(bytes.size(), content.size() - at));
      ASSERT_EQ(dos_seek(w, at, dos_origin_start), at);
      ASSERT_EQ(dos_write(w, bytes.data(), bytes.size()), static_cast<long>(bytes.size()));
      // The model changes at once, so the next read through h fails the test if it returns older
      // bytes from its buffer.
      content.replace(at, bytes.size(), bytes);
    } else {
      // A seek by zero reports the position the caller has reached, not how far the read-ahead has
      // gone.
      ASSERT_EQ(dos_seek(h, 0, dos_origin_current), pos) << step;
      ASSERT_EQ(dos_seek(h, -5, dos_origin_end), static_cast<long>(content.size()) - 5);
      pos = static_cast<long>(content.size()) - 5;
    }
  }
  dos_close(w);
  dos_close(h);
  EXPECT_EQ(read_file(disk.file("big")), content);
}

TEST_F(DosFiles, ByteAtATimeReadsCostOneFillPerBuffer) {
  ASSERT_TRUE(write_file(disk.file("userdict.txt"), std::string(1 << 20, 'w')));
  platform_start(&counting_machine);
  platform_map_drive(0, disk.path.c_str());
  // Reset after the start and the mapping, so that only the open, the reads and the close are
  // counted.
  fills = 0;
  int h = dos_open("USERDICT.TXT", dos_access_read);
  ASSERT_GE(h, 0);
  long total = 0;
  char c;
  while (dos_read(h, &c, 1) == 1) ++total;
  dos_close(h);
  EXPECT_EQ(total, 1 << 20);
  // 1048576 / 4096 + 2 allows 258 fills for over a million reads of one byte.
  EXPECT_LE(fills, (1 << 20) / 4096 + 2) << "far fewer host reads than bytes";
  // Puts the headless machine back in place of the counting one.
  headless_start();
}

TEST_F(DosFiles, AReadFailingAfterSomeBytesFailsWholeAndLeavesThePosition) {
  std::string content = prose_like(2000);
  ASSERT_TRUE(write_file(disk.file("doc.wri"), content));
  int h = dos_open("doc.wri", dos_access_read);
  ASSERT_GE(h, 0);
  char buf[3000];
  ASSERT_EQ(dos_read(h, buf, 50), 50);
  // The next file call fails with this error after 100 bytes have come through; the caller must
  // see neither those bytes as a count nor a moved position.
  platform_inject_file_fault(1, dos_error_read_fault, 100);
  EXPECT_EQ(dos_read(h, buf, 1000), -1) << "never a short read";
  EXPECT_EQ(dos_extended_error(), dos_error_read_fault);
  EXPECT_EQ(dos_seek(h, 0, dos_origin_current), 50);
  // More is asked for than is left: 2000 - 50 = 1950 bytes come back, which also shows that the
  // fault is over.
  ASSERT_EQ(dos_read(h, buf, sizeof buf), 1950);
  EXPECT_EQ(std::string(buf, 1950), content.substr(50));
  dos_close(h);

  // A write on a disk that fills up after some bytes says how many it wrote.
  h = dos_create("out");
  ASSERT_GE(h, 0);
  platform_inject_file_fault(1, dos_error_disk_full, 10);
  // Unlike a read, a write cut short returns the 10 bytes that reached the file; the caller learns
  // the reason from the extended error.
  EXPECT_EQ(dos_write(h, content.data(), 100), 10);
  EXPECT_EQ(dos_extended_error(), dos_error_disk_full);
  dos_close(h);
  EXPECT_EQ(read_file(disk.file("out")), content.substr(0, 10));
  EXPECT_STREQ(dos_error_text(dos_error_disk_full), "the disk is full");
}

TEST_F(DosFiles, AFileLockShutsOutAnotherProgramUntilItEndsAnyhow) {
  ASSERT_TRUE(write_file(disk.file("avdisk"), "lock me"));
  std::string path = disk.file("avdisk");
  int other = open(path.c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  // A flock belongs to the open file, not to the process, so this separate open stands in for
  // another program.
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  int h = dos_open("AVDISK", dos_access_read);
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos_lock_file(h), -1);
  EXPECT_EQ(dos_extended_error(), dos_error_lock_violation);
  close(other);
  EXPECT_EQ(dos_lock_file(h), 0);
  EXPECT_EQ(dos_lock_file(h), 0) << "held already";
  // The directory's own locks (the program disk's hold) are another matter.
  int dir = open(disk.path.c_str(), O_RDONLY | O_DIRECTORY);
  EXPECT_EQ(flock(dir, LOCK_SH | LOCK_NB), 0);
  close(dir);

  // While we hold it, another program is shut out; a close or a kill frees it.
  auto other_gets_it = [&] {
    pid_t child = fork();
    if (child == 0) {
      // The child opens the file anew, since a descriptor inherited over fork would share the
      // parent's lock and prove nothing. Its _exit drops the lock again and skips the parent's
      // cleanup code.
      int fd = open(path.c_str(), O_RDONLY);
      _exit(flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WEXITSTATUS(status) == 0;
  };
  EXPECT_FALSE(other_gets_it());
  dos_close(h);
  EXPECT_TRUE(other_gets_it());

  pid_t child = fork();
  if (child == 0) {
    dos_lock_file(dos_open("avdisk", dos_access_read));
    // SIGKILL leaves the child no chance to unlock; the kernel closes its files, and the lock goes
    // with them.
    raise(SIGKILL);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(other_gets_it());
}

TEST_F(DosFiles, APreparedDiscardRemovesOnlyThatFile) {
  int h = dos_create_temporary("tempxxx.~~~");
  ASSERT_GE(h, 0);
  dos_close(h);
  ASSERT_EQ(dos_prepare_discard("tempxxx.~~~"), 0);
  dos_discard_prepared();
  EXPECT_FALSE(file_exists(disk.file("tempxxx.~~~")));

  h = dos_create_temporary("tempxxx.~~~");
  dos_close(h);
  ASSERT_EQ(dos_prepare_discard("tempxxx.~~~"), 0);
  // Renamed into place, then another file of the name: neither is removed.
  ASSERT_EQ(rename(disk.file("tempxxx.~~~").c_str(), disk.file("doc.wri").c_str()), 0);
  ASSERT_TRUE(write_file(disk.file("tempxxx.~~~"), "another"));
  dos_discard_prepared();
  EXPECT_TRUE(file_exists(disk.file("doc.wri")));
  EXPECT_EQ(read_file(disk.file("tempxxx.~~~")), "another");
  EXPECT_EQ(dos_prepare_discard("missing"), -1);
}

TEST_F(DosFiles, KillAndTraceAtTheNthCall) {
  platform_trace_file_calls(true);
  int h = dos_create_temporary("t");
  dos_write(h, "x", 1);
  dos_commit(h);
  dos_close(h);
  ASSERT_TRUE(write_file(disk.file("d"), "old"));
  dos_replace("t", "d");
  // The file "d" was written by the host helper and does not appear; dos_replace accounts for the
  // last two lines, the replace and the directory sync after it.
  EXPECT_STREQ(platform_file_call_trace(),
               "create-temporary t\nwrite t\ncommit t\nclose t\nreplace t d\nsync-directory\n");
  platform_trace_file_calls(false);

  // The kill takes the whole process, so it happens in a child. The create is call 1 and the write
  // call 2; reaching _exit would mean no kill came, and the signal check below would fail.
  pid_t child = fork();
  if (child == 0) {
    platform_kill_at_file_call(2);
    int k = dos_create("k");
    dos_write(k, "never", 5);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(read_file(disk.file("k")), "") << "killed before the write";
}

}  // namespace
