// The DOS file and drive services over host directories.
#include "headless.h"
#include "platform.h"
#include "program_run.h"

#include <gtest/gtest.h>

namespace {

class DosFiles : public ::testing::Test {
 protected:
  temp_dir disk;
  void SetUp() override {
    headless_start();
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
  EXPECT_FALSE(file_exists(disk.file("TEMPXXX.~~~")));
}

TEST_F(DosFiles, NamesThatLeaveTheDriveAreRefused) {
  for (const char* name : {"../x", "a/b", "..", ".", "", "C:X", "a\\b"}) {
    EXPECT_EQ(dos_create(name), -1) << name;
    EXPECT_EQ(dos_open(name, dos_access_read), -1) << name;
  }
}

TEST_F(DosFiles, DriveWithoutDiskFailsEveryCall) {
  dos_select_disk(1);
  EXPECT_EQ(dos_current_disk(), 1);
  EXPECT_EQ(dos_open("x", dos_access_read), -1);
  EXPECT_EQ(dos_create("x"), -1);
  uint8_t dta[43];
  dos_set_dta(dta);
  EXPECT_EQ(dos_find_first("x", 0), 3);
  platform_map_drive(1, (disk.path + "/missing").c_str());
  EXPECT_EQ(dos_create("x"), -1);
}

TEST_F(DosFiles, FindFirstReportsTheSizeAtOffset26) {
  ASSERT_TRUE(write_file(disk.file("essay.wri"), std::string(70000, 'a')));
  uint8_t dta[43] = {};
  dos_set_dta(dta);
  EXPECT_EQ(dos_find_first("ESSAY.WRI", 0), 0);
  uint32_t size = dta[26] | dta[27] << 8 | dta[28] << 16 | static_cast<uint32_t>(dta[29]) << 24;
  EXPECT_EQ(size, 70000u);
  EXPECT_EQ(dos_find_first("other.wri", 0), 18);
}

TEST_F(DosFiles, RenameRefusesAnExistingTargetAndReplaceSwapsAtomically) {
  ASSERT_TRUE(write_file(disk.file("ESSAY.WRI"), "old"));
  ASSERT_TRUE(write_file(disk.file("tempxxx.~~~"), "new"));
  EXPECT_EQ(dos_rename("tempxxx.~~~", "essay.wri"), -1);
  EXPECT_EQ(dos_replace("tempxxx.~~~", "essay.wri"), 0);
  EXPECT_EQ(read_file(disk.file("ESSAY.WRI")), "new");
  EXPECT_FALSE(file_exists(disk.file("tempxxx.~~~")));
  EXPECT_FALSE(file_exists(disk.file("essay.wri")));
}

TEST_F(DosFiles, InjectedFaultFailsExactlyTheNthCall) {
  ASSERT_TRUE(write_file(disk.file("a"), "1234"));
  platform_fail_file_call(2);
  int h = dos_open("a", dos_access_read);
  ASSERT_GE(h, 0);
  char buf[4];
  EXPECT_EQ(dos_read(h, buf, 4), -1);
  EXPECT_EQ(dos_read(h, buf, 4), 4);
  EXPECT_EQ(dos_close(h), 0);
}

}  // namespace
