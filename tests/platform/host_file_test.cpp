// The host-level save rules: regular files only, exclusive creation,
// leftovers, links resolved to their target, attributes kept, identities.
#include "host_file.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// A disk with one of each kind of entry that is not a plain file.
struct hostile_disk {
  temp_dir dir;
  hostile_disk() {
    write_file(dir.file("outside"), "keep me");
    write_file(dir.file("plain"), "plain text");
    symlink(dir.file("outside").c_str(), dir.file("link").c_str());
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
    std::string path = std::string(c.name) == "null-device" ? "/dev/null" : disk.dir.file(c.name);
    errno = 0;
    EXPECT_EQ(host_open_regular(path.c_str(), c.flags), -1) << c.name;
    EXPECT_EQ(errno, c.error) << c.name;
    EXPECT_EQ(host_fault_of(errno), c.error == ENOENT ? host_fault_missing : host_fault_in_the_way) << c.name;
  }
  EXPECT_EQ(read_file(disk.dir.file("outside")), "keep me");
  EXPECT_EQ(host_open_regular(disk.dir.file("plain").c_str(), O_RDWR | O_CREAT), -1);

  int fd = host_open_regular(disk.dir.file("plain").c_str(), O_RDWR | O_TRUNC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "the descriptor blocks again once known to be a file";
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  close(fd);
  EXPECT_EQ(read_file(disk.dir.file("plain")), "");
}

TEST(HostFile, CreateExclusiveNeverTouchesWhatIsThere) {
  hostile_disk disk;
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
  for (const char* name : {"link", "dangling", "fifo", "dir"}) {
    errno = 0;
    EXPECT_EQ(host_remove_leftover(disk.dir.file(name).c_str()), -1) << name;
    EXPECT_EQ(errno, EEXIST) << name;
  }
  struct stat st;
  EXPECT_EQ(lstat(disk.dir.file("link").c_str(), &st), 0);
  EXPECT_EQ(lstat(disk.dir.file("fifo").c_str(), &st), 0);
  EXPECT_EQ(read_file(disk.dir.file("outside")), "keep me");

  // A second name for a file makes it someone's file, not a leftover.
  ASSERT_EQ(link(disk.dir.file("plain").c_str(), disk.dir.file("second").c_str()), 0);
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
  std::string relative = "../" + elsewhere.path.substr(elsewhere.path.rfind('/') + 1) + "/hop";
  symlink(relative.c_str(), disk.file("doc").c_str());
  symlink(disk.file("nowhere").c_str(), disk.file("dangling").c_str());
  symlink(disk.file("loop").c_str(), disk.file("loop").c_str());
  write_file(disk.file("plain"), "p");

  std::string target;
  ASSERT_EQ(host_link_target(disk.file("plain").c_str(), &target), 0);
  EXPECT_EQ(target, disk.file("plain")) << "a file that is not a link is itself";
  ASSERT_EQ(host_link_target(disk.file("doc").c_str(), &target), 0);
  char real[PATH_MAX];
  ASSERT_NE(realpath(elsewhere.file("text").c_str(), real), nullptr);
  EXPECT_EQ(target, real) << "a relative link through a second link";
  EXPECT_EQ(host_directory_of(target), host_directory_of(real));
  EXPECT_EQ(host_link_target(disk.file("dangling").c_str(), &target), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(host_link_target(disk.file("loop").c_str(), &target), -1);
  EXPECT_EQ(errno, ELOOP);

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
  host_file_identity id;
  ASSERT_EQ(host_identity_of_path(original.c_str(), &id), 0);

  mode_t old_mask = umask(022);
  int fd = host_create_exclusive(disk.file("temp").c_str(), 0666);
  umask(old_mask);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(host_keep_attributes(fd, original.c_str(), id), 0);
  host_file_identity copy;
  ASSERT_EQ(host_identity_of_fd(fd, &copy), 0);
  close(fd);
  EXPECT_EQ(copy.mode, 0640u);
  EXPECT_EQ(copy.owner, static_cast<uint32_t>(owner));
  EXPECT_EQ(copy.group, static_cast<uint32_t>(group));
  EXPECT_FALSE(host_same_file(copy, id));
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
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  ASSERT_EQ(host_identity_of_path(path.c_str(), &again), 0);
  EXPECT_FALSE(host_same_file(first, again));

  // Same size and time, another file under the name.
  write_file(disk.file("other"), "two");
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
  const row rows[] = {{EROFS, host_fault_read_only},     {ENOSPC, host_fault_no_space},
                      {EDQUOT, host_fault_no_space},     {EACCES, host_fault_no_permission},
                      {EPERM, host_fault_no_permission}, {EEXIST, host_fault_in_the_way},
                      {EIO, host_fault_failed},          {0, host_fault_none}};
  for (const row& r : rows) EXPECT_EQ(host_fault_of(r.error), r.fault) << r.error;
  EXPECT_STREQ(host_fault_text(host_fault_no_space), "the disk is full");
}

}  // namespace
