// The host-level save rules: regular files only, exclusive creation,
// leftovers, links resolved to their target, attributes kept, identities.
#include "host_file.h"
#include "platform.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// A disk with one of each kind of entry that is not a plain file.
struct hostile_disk {
  temp_dir dir;
  hostile_disk() {
    // This file doubles as a witness: tests read it back after each round of refused calls, and
    // any other content would mean that a call had gone through "link" and changed the target.
    write_file(dir.file("outside"), "keep me");
    write_file(dir.file("plain"), "plain text");
    symlink(dir.file("outside").c_str(), dir.file("link").c_str());
    // "nowhere" is not created here, so this link has no target. If a file of that name turns up
    // later, some create followed the link.
    symlink(dir.file("nowhere").c_str(), dir.file("dangling").c_str());
    mkfifo(dir.file("fifo").c_str(), 0600);
    mkdir(dir.file("dir").c_str(), 0700);
  }
};

TEST(HostFile, OpenRegularRefusesEveryNonFileWithoutBlocking) {
  hostile_disk disk;
  struct refusal {
    const char* name;
    int flags;
    int error;
  };
  // The FIFO has no writer and no reader: a plain open would wait for ever.
  const refusal cases[] = {
      {"link", O_RDWR | O_TRUNC, ELOOP},   {"link", O_RDONLY, ELOOP},  {"dangling", O_RDONLY, ELOOP},
      {"fifo", O_RDONLY, ENXIO},           {"fifo", O_WRONLY, ENXIO},  {"dir", O_RDONLY, EISDIR},
      {"null-device", O_RDONLY, ENXIO},    {"missing", O_RDONLY, ENOENT},
  };
  for (const refusal& c : cases) {
    // "null-device" is a label, not an entry of the temporary directory: the device case uses the
    // system's own /dev/null, since making a device node needs privileges.
    std::string path = std::string(c.name) == "null-device" ? "/dev/null" : disk.dir.file(c.name);
    // Cleared for each case, so that an errno left by the case before cannot pass for this one's.
    errno = 0;
    EXPECT_EQ(host_open_regular(path.c_str(), c.flags), -1) << c.name;
    EXPECT_EQ(errno, c.error) << c.name;
    // The error codes fold into two answers for the user: ENOENT means nothing is there, while
    // ELOOP, ENXIO and EISDIR all mean that something other than a file holds the name.
    EXPECT_EQ(host_fault_of(errno), c.error == ENOENT ? host_fault_missing : host_fault_in_the_way) << c.name;
  }
  // The first case asked for O_TRUNC through "link". Had the link been followed before the
  // refusal, this would read back empty.
  EXPECT_EQ(read_file(disk.dir.file("outside")), "keep me");
  // O_CREAT is refused even though "plain" exists and is a regular file: this call opens what is
  // there, and making files is left to host_create_exclusive.
  EXPECT_EQ(host_open_regular(disk.dir.file("plain").c_str(), O_RDWR | O_CREAT), -1);

  int fd = host_open_regular(disk.dir.file("plain").c_str(), O_RDWR | O_TRUNC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "the descriptor blocks again once known to be a file";
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  close(fd);
  // The O_TRUNC that was refused on the link does take effect on a real file, so "plain text" is
  // gone.
  EXPECT_EQ(read_file(disk.dir.file("plain")), "");
}

TEST(HostFile, CreateExclusiveNeverTouchesWhatIsThere) {
  hostile_disk disk;
  // "plain" is in this list too: an ordinary file blocks the creation just as a link or a
  // directory does. For "dangling" the link itself counts as the existing entry, although its
  // target is absent.
  for (const char* name : {"link", "dangling", "fifo", "dir", "plain"}) {
    errno = 0;
    EXPECT_EQ(host_create_exclusive(disk.dir.file(name).c_str(), 0600), -1) << name;
    EXPECT_EQ(errno, EEXIST) << name;
  }
  EXPECT_EQ(read_file(disk.dir.file("outside")), "keep me");
  EXPECT_FALSE(file_exists(disk.dir.file("nowhere"))) << "a dangling link is not followed to create its target";
  EXPECT_EQ(read_file(disk.dir.file("plain")), "plain text");

  int fd = host_create_exclusive(disk.dir.file("new").c_str(), 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, "x", 1), 1);
  close(fd);
  EXPECT_EQ(read_file(disk.dir.file("new")), "x");
}

TEST(HostFile, OnlyOurOwnLeftoverIsRemoved) {
  hostile_disk disk;
  // "plain" is left out because a regular file with a single name is exactly what the call does
  // remove, as shown further down.
  for (const char* name : {"link", "dangling", "fifo", "dir"}) {
    errno = 0;
    EXPECT_EQ(host_remove_leftover(disk.dir.file(name).c_str()), -1) << name;
    EXPECT_EQ(errno, EEXIST) << name;
  }
  struct stat st;
  // lstat looks at the entry itself and does not follow it, so this proves that the link survived,
  // not merely its target.
  EXPECT_EQ(lstat(disk.dir.file("link").c_str(), &st), 0);
  EXPECT_EQ(lstat(disk.dir.file("fifo").c_str(), &st), 0);
  EXPECT_EQ(read_file(disk.dir.file("outside")), "keep me");

  // A second name for a file makes it someone's file, not a leftover.
  ASSERT_EQ(link(disk.dir.file("plain").c_str(), disk.dir.file("second").c_str()), 0);
  // The link count is 2 here, so the call refuses. Unlinking "second" brings it back to 1, and the
  // same call on the same path then succeeds.
  EXPECT_EQ(host_remove_leftover(disk.dir.file("plain").c_str()), -1);
  ASSERT_EQ(unlink(disk.dir.file("second").c_str()), 0);
  EXPECT_EQ(host_remove_leftover(disk.dir.file("plain").c_str()), 0);
  EXPECT_FALSE(file_exists(disk.dir.file("plain")));
  EXPECT_EQ(host_remove_leftover(disk.dir.file("plain").c_str()), 0) << "absent is as good as removed";
}

TEST(HostFile, LinkTargetIsTheFileALinkFinallyNames) {
  temp_dir disk, elsewhere;
  write_file(elsewhere.file("text"), "t");
  symlink(elsewhere.file("text").c_str(), elsewhere.file("hop").c_str());
  // A relative link is resolved from the directory that holds it. With the two directories at
  // /tmp/a and /tmp/b, the text becomes "../b/hop", which works because both share one parent.
  std::string relative = "../" + elsewhere.path.substr(elsewhere.path.rfind('/') + 1) + "/hop";
  symlink(relative.c_str(), disk.file("doc").c_str());
  symlink(disk.file("nowhere").c_str(), disk.file("dangling").c_str());
  // The link names itself, so following it never reaches a file and the system gives up with
  // ELOOP.
  symlink(disk.file("loop").c_str(), disk.file("loop").c_str());
  write_file(disk.file("plain"), "p");

  std::string target;
  ASSERT_EQ(host_link_target(disk.file("plain").c_str(), &target), 0);
  EXPECT_EQ(target, disk.file("plain")) << "a file that is not a link is itself";
  ASSERT_EQ(host_link_target(disk.file("doc").c_str(), &target), 0);
  // The expected value goes through realpath because the temporary directory's own path may
  // contain links, and a resolved target has none. The plain file above is compared with the path
  // just as it was passed in.
  char real[PATH_MAX];
  ASSERT_NE(realpath(elsewhere.file("text").c_str(), real), nullptr);
  EXPECT_EQ(target, real) << "a relative link through a second link";
  EXPECT_EQ(host_directory_of(target), host_directory_of(real));
  EXPECT_EQ(host_link_target(disk.file("dangling").c_str(), &target), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(host_link_target(disk.file("loop").c_str(), &target), -1);
  EXPECT_EQ(errno, ELOOP);

  // Without a slash the directory is the current one. For "/name" the slash must stay, as cutting
  // in front of it would leave an empty string instead of the root.
  EXPECT_EQ(host_directory_of("name"), ".");
  EXPECT_EQ(host_directory_of("/name"), "/");
  EXPECT_EQ(host_directory_of("a/b/c"), "a/b");
}

TEST(HostFile, ReplacementKeepsModeOwnerAndGroup) {
  temp_dir disk;
  std::string original = disk.file("doc");
  write_file(original, "old");
  ASSERT_EQ(chmod(original.c_str(), 0640), 0);
  // Root may give the file away; any other user keeps its own uid, which is
  // then what the original has too.
  uid_t owner = geteuid() == 0 ? 65534 : geteuid();
  gid_t group = geteuid() == 0 ? 65534 : getegid();
  ASSERT_EQ(chown(original.c_str(), owner, group), 0);
  // Taken after chmod and chown, because host_keep_attributes is handed this identity and it must
  // already hold the mode and owners to be kept.
  host_file_identity id;
  ASSERT_EQ(host_identity_of_path(original.c_str(), &id), 0);

  // Under this mask an ordinary create with 0666 yields 0644, which is not the original's 0640, so
  // a match below has to come from host_keep_attributes. The mask belongs to the whole process and
  // is put back at once.
  mode_t old_mask = umask(022);
  int fd = host_create_exclusive(disk.file("temp").c_str(), 0666);
  umask(old_mask);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(host_keep_attributes(fd, original.c_str(), id), 0);
  host_file_identity copy;
  ASSERT_EQ(host_identity_of_fd(fd, &copy), 0);
  close(fd);
  // The identity's mode carries the permission bits without the file type: 0640, not 0100640.
  EXPECT_EQ(copy.mode, 0640u);
  EXPECT_EQ(copy.owner, static_cast<uint32_t>(owner));
  EXPECT_EQ(copy.group, static_cast<uint32_t>(group));
  // Equal attributes do not make two files the same one.
  EXPECT_FALSE(host_same_file(copy, id));
}

// An access ACL (here: user nobody may read, in the kernel's xattr form) goes
// with the replacement. A file system without ACLs has none to keep.
TEST(HostFile, ReplacementKeepsTheAccessAcl) {
  temp_dir disk;
  std::string original = disk.file("doc");
  write_file(original, "old");
  // Each entry takes 2 + 2 + 4 = 8 bytes, and the whole value 4 + 5 * 8 = 44. The kernel reads
  // these bytes by position, so the layout must have no padding.
  struct [[gnu::packed]] entry {
    uint16_t tag, perm;
    uint32_t id;
  };
  struct [[gnu::packed]] acl {
    uint32_t version;
    entry entries[5];
  } value = {2, {{0x01, 6, 0xFFFFFFFFu}, {0x02, 4, 65534}, {0x04, 4, 0xFFFFFFFFu}, {0x10, 4, 0xFFFFFFFFu},
                 {0x20, 0, 0xFFFFFFFFu}}};
  if (setxattr(original.c_str(), "system.posix_acl_access", &value, sizeof value, 0) != 0)
    GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
  host_file_identity id;
  ASSERT_EQ(host_identity_of_path(original.c_str(), &id), 0);
  int fd = host_create_exclusive(disk.file("temp").c_str(), 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(host_keep_attributes(fd, original.c_str(), id), 0);
  acl copy = {};
  ssize_t n = fgetxattr(fd, "system.posix_acl_access", &copy, sizeof copy);
  close(fd);
  // Checked before the bytes are compared: a missing attribute gives -1 here, and a shorter list a
  // smaller count.
  ASSERT_EQ(n, static_cast<ssize_t>(sizeof value));
  EXPECT_EQ(std::memcmp(&copy, &value, sizeof value), 0);
}

TEST(HostFile, IdentityChangesWithSizeTimeOrReplacement) {
  temp_dir disk;
  std::string path = disk.file("doc");
  write_file(path, "one");
  host_file_identity first, again;
  ASSERT_EQ(host_identity_of_path(path.c_str(), &first), 0);
  ASSERT_EQ(host_identity_of_path(path.c_str(), &again), 0);
  EXPECT_TRUE(host_same_file(first, again));
  EXPECT_EQ(first.size, 3);

  // Same size, new time.
  struct timespec times[2] = {{0, UTIME_OMIT}, {first.mtime_sec + 10, 0}};
  // The access time is omitted and the modification time moves ten seconds ahead, far more than a
  // coarse file system clock could round away.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  ASSERT_EQ(host_identity_of_path(path.c_str(), &again), 0);
  EXPECT_FALSE(host_same_file(first, again));

  // Same size and time, another file under the name.
  write_file(disk.file("other"), "two");
  // "two" is three bytes long like "one", and the time is copied down to the nanosecond. Neither
  // size nor modification time can then tell the files apart.
  struct timespec same[2] = {{0, UTIME_OMIT}, {first.mtime_sec, first.mtime_nsec}};
  ASSERT_EQ(utimensat(AT_FDCWD, disk.file("other").c_str(), same, 0), 0);
  ASSERT_EQ(rename(disk.file("other").c_str(), path.c_str()), 0);
  ASSERT_EQ(host_identity_of_path(path.c_str(), &again), 0);
  EXPECT_EQ(again.size, first.size);
  EXPECT_EQ(again.mtime_sec, first.mtime_sec);
  EXPECT_FALSE(host_same_file(first, again));

  EXPECT_EQ(host_sync_directory(disk.path.c_str()), 0);
  EXPECT_EQ(host_sync_directory(path.c_str()), -1);
}

TEST(HostFile, FaultsReadAsTheUserIsTold) {
  struct row {
    int error;
    host_fault fault;
  };
  // Different errors may share one answer: a full disk and an exhausted quota both read as no
  // space, EACCES and EPERM both as no permission. Zero is no fault at all.
  const row rows[] = {{EROFS, host_fault_read_only},     {ENOSPC, host_fault_no_space},
                      {EDQUOT, host_fault_no_space},     {EACCES, host_fault_no_permission},
                      {EPERM, host_fault_no_permission}, {EEXIST, host_fault_in_the_way},
                      {EIO, host_fault_failed},          {0, host_fault_none},
                      {ENAMETOOLONG, host_fault_name_too_long}};
  for (const row& r : rows) EXPECT_EQ(host_fault_of(r.error), r.fault) << r.error;
  EXPECT_STREQ(host_fault_text(host_fault_no_space), "the disk is full");
  EXPECT_STREQ(host_fault_text(host_fault_name_too_long), "the name is too long for the disk");
}

// Waits up to a minute for the bytes of a value on fd.
template <typename T>
bool read_value(int fd, T* value) {
  // The timeout matters because the parent keeps its own copy of the pipe's write end: a child
  // that dies early causes no end of file, and a bare read would hang. A short read counts as
  // failure.
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 60000) == 1 && read(fd, value, sizeof *value) == static_cast<ssize_t>(sizeof *value);
}

// Unique temporary names: each new one another name, all of the prefix's
// form. A live run's (its process holds it locked) is never taken for a
// leftover; once that process is dead, however it died, it is. Names of
// another form, and the prefix alone (an older run's name), are judged the
// same way or left alone.
TEST(HostFile, OnlyADeadRunsTemporaryFileIsALeftover) {
  temp_dir disk;
  std::string first, second;
  int a = host_create_unique(disk.path, ".doc.orthova~", 0600, &first);
  int b = host_create_unique(disk.path, ".doc.orthova~", 0600, &second);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(first, second);
  // The generated part is six characters, so ".doc.orthova~" with its 13 makes names of 19.
  EXPECT_EQ(first.size(), disk.file(".doc.orthova~").size() + 6);
  close(a);
  close(b);
  // Removed by hand so that the counts below see the child's file alone.
  unlink(first.c_str());
  unlink(second.c_str());

  // The child reports on "ready" once its file exists, then blocks reading "done". Nothing is
  // written there, so it stays alive with the file open until it is killed.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t live = fork();
  if (live == 0) {
    std::string made;
    int fd = host_create_unique(disk.path, ".doc.orthova~", 0600, &made);
    char byte = fd >= 0 ? 'y' : 'n';
    (void)!write(ready[1], &byte, 1);
    (void)!read(done[0], &byte, 1);
    // _exit skips the destructors and exit handlers the child copied from the parent, which would
    // otherwise run on the parent's test state.
    _exit(0);
  }
  char byte = 0;
  ASSERT_TRUE(read_value(ready[0], &byte));
  ASSERT_EQ(byte, 'y');
  // These three are held by no process, so their names decide: the bare prefix counts as a
  // leftover, "notours" has seven characters after the prefix instead of six, and the last has
  // another prefix.
  write_file(disk.file(".doc.orthova~"), "an older run's");
  write_file(disk.file(".doc.orthova~notours"), "someone's");
  write_file(disk.file(".other.orthova~abcdef"), "another file's");
  host_remove_dead_leftovers(disk.path, ".doc.orthova~");
  std::vector<std::string> left;
  for (const char* name : {".doc.orthova~", ".doc.orthova~notours", ".other.orthova~abcdef"})
    if (file_exists(disk.file(name))) left.push_back(name);
  EXPECT_EQ(left, (std::vector<std::string>{".doc.orthova~notours", ".other.orthova~abcdef"}))
      << "the unlocked file of the prefix alone goes; other forms stay";
  // Generated names are told by length: 19 characters, against 20 for the "notours" file and 21
  // for the other prefix's.
  int live_ones = 0;
  for (const auto& e : std::filesystem::directory_iterator(disk.path))
    if (e.path().filename().string().size() == std::string(".doc.orthova~").size() + 6) ++live_ones;
  EXPECT_EQ(live_ones, 1) << "the live run's file stays";

  // SIGKILL cannot be caught, so the child gets no chance to tidy up: its file stays on disk and
  // the kernel drops the lock.
  kill(live, SIGKILL);
  int status = 0;
  // Waiting comes before the second sweep, as the child's descriptors, and the lock with them, are
  // surely gone only once it has ended.
  waitpid(live, &status, 0);
  host_remove_dead_leftovers(disk.path, ".doc.orthova~");
  live_ones = 0;
  for (const auto& e : std::filesystem::directory_iterator(disk.path))
    if (e.path().filename().string().size() == std::string(".doc.orthova~").size() + 6) ++live_ones;
  EXPECT_EQ(live_ones, 0) << "the dead run's file goes";
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

// An entry swapped for another regular file between the look and the open
// (the process held at its open meanwhile): the open fails, so what is
// opened is always what was looked at.
TEST(HostFile, OpenRegularRefusesAFileSwappedBeforeItsOpen) {
  temp_dir disk;
  std::string path = disk.file("doc");
  write_file(path, "looked at");
  write_file(disk.file("swap"), "swapped in");
  int held[2], release[2], result[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(release), 0);
  ASSERT_EQ(pipe(result), 0);
  pid_t child = fork();
  if (child == 0) {
    // Set after the fork, in the child alone, so the parent's own file calls are not held.
    platform_hold_at_file_call("open", held[1], release[0]);
    int fd = host_open_regular(path.c_str(), O_RDONLY);
    // The result and errno travel in one write, before any other call in the child can change
    // errno.
    int outcome[2] = {fd, errno};
    (void)!write(result[1], outcome, sizeof outcome);
    _exit(0);
  }
  pid_t pid = 0;
  ASSERT_TRUE(read_value(held[0], &pid));
  // The child now stands between its look and its open, so the name changes hands at just that
  // moment. Renaming earlier would let it look at the new file and open it without complaint.
  ASSERT_EQ(rename(disk.file("swap").c_str(), path.c_str()), 0);
  ASSERT_EQ(write(release[1], "r", 1), 1);
  int outcome[2] = {0, 0};
  ASSERT_TRUE(read_value(result[0], &outcome));
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(outcome[0], -1);
  // Both files are regular, so the refusal is about the change and not the kind of entry. EAGAIN
  // sets it apart from the ELOOP, ENXIO and EISDIR of the other refusals.
  EXPECT_EQ(outcome[1], EAGAIN);
  for (int fd : {held[0], held[1], release[0], release[1], result[0], result[1]}) close(fd);
}

// Names are cut to fit without splitting a UTF-8 sequence.
TEST(HostFile, CutNamesKeepWholeCharacters) {
  EXPECT_EQ(host_cut_name("short", 10), "short");
  EXPECT_EQ(host_cut_name("abcdef", 3), "abc");
  // The limit counts bytes. This name has four, and a cut at three would keep the lone lead byte
  // C3, so the cut moves back to two.
  EXPECT_EQ(host_cut_name("ab\xC3\xA9", 3), "ab") << "not the first byte of the two of e-acute";
  // Five bytes: "a", a sequence of three, "z". A cut at three falls inside the sequence, so all of
  // it goes and one byte is left.
  EXPECT_EQ(host_cut_name("a\xE2\x80\x93z", 3), "a");
  EXPECT_EQ(host_base_name("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(host_base_name("c.txt"), "c.txt");
}

}  // namespace
