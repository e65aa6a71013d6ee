/*
 * Checks DriveList against a fake machine built in a temporary directory: sysfs-like entries under
 * sys/block and empty files standing in for device nodes under dev. Fill reads that root, keeps
 * physical disks that have a node, numbers them in natural name order and makes one text line per
 * disk. Select and SelectedPath then choose which node a RecordingSource opens. MediaText and
 * DriveLine are also checked on their own.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "stream/drive_list.h"
#include "stream/recording_source.h"
#include "support/stream_fixture.h"
#include "support/temp_dir.h"

namespace orvane::stream {
namespace {

namespace fs = std::filesystem;

// A fake machine: ROOT/sys/block/NAME with the sysfs entries a disk has, and ROOT/dev/NAME
// as a regular file standing in for the device node.
struct FakeDisk {
  std::string name;
  // Always in 512-byte units, whatever logicalBlock says.
  uint64_t sectors512;       // sysfs size
  int removable;             // -1: no entry
  bool physical = true;      // has a `device` entry
  bool node = true;          // has a device node
  uint32_t logicalBlock = 512;
};

// For each disk it writes size and queue/logical_block_size, writes removable only when it is not
// -1, and adds the device directory and the dev node only when asked.
void MakeFakeMachine(const test::TempDir& root, const std::vector<FakeDisk>& disks) {
  for (const auto& d : disks) {
    const fs::path sys = root.Path() / "sys/block" / d.name;
    fs::create_directories(sys / "queue");
    if (d.physical) fs::create_directories(sys / "device");
    test::WriteText((sys / "size").string(), std::to_string(d.sectors512) + "\n");
    test::WriteText((sys / "queue/logical_block_size").string(), std::to_string(d.logicalBlock) + "\n");
    if (d.removable >= 0) test::WriteText((sys / "removable").string(), std::to_string(d.removable) + "\n");
    fs::create_directories(root.Path() / "dev");
    if (d.node) test::WriteFile((root.Path() / "dev" / d.name).string(), {});
  }
}

TEST(DriveList, LinesAndNumbers) {
  test::TempDir root;
  // The expected 238472 MB for sda is exactly 30401 cylinders of 255*63*512 bytes, so the extra
  // 5000 sectors are not counted. sdd's 244175 likewise fits whole cylinders of 255*63 blocks of
  // 4096 bytes, and disks under one cylinder show 0 MB.
  const uint64_t cyl = 30401;
  MakeFakeMachine(root, {
                            {"sda", cyl * 255 * 63 + 5000, 0},        // the classic 250 GB disk
                            {"sdb", 2048, 0, true, false},            // no device node: left out
                            {"sdc", 2048, 1},                         // too small for one cylinder
                            {"loop0", 4096, 0, false},                // not a physical disk
                            {"fd0", 2880, 1},
                            {"sdd", 500118192, -1, true, true, 4096},  // 4K sectors, no removable entry
                        });
  DriveList list;
  list.Fill(root.Path().string());
  // Numbered fd0, sda, sdb, sdc, sdd; loop0 is not a disk and sdb cannot be opened.
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Lines()[0], "DISK0  Floppy              0 MB");
  EXPECT_EQ(list.Lines()[1], "DISK1  Fixed          238472 MB");
  EXPECT_EQ(list.Lines()[2], "DISK3  Removable           0 MB");
  EXPECT_EQ(list.Lines()[3], "DISK4  Unknown        244175 MB");
  EXPECT_EQ(list.Numbers(), (std::vector<int>{0, 1, 3, 4}));

  // With no Select call, the first line is the selection.
  EXPECT_EQ(list.SelectedPath(), (root.Path() / "dev/fd0").string()) << "an untouched list opens the first line";
  list.Select(2);
  EXPECT_EQ(list.SelectedPath(), (root.Path() / "dev/sdc").string()) << "drive numbers are not renumbered";
  // There are only four lines, so index 4 is ignored and the selection stays at 2.
  list.Select(4);
  EXPECT_EQ(list.Selected(), 2) << "a selection past the list is ignored";
}

TEST(DriveList, NaturalOrderAndTheTenDriveLimit) {
  test::TempDir root;
  std::vector<FakeDisk> disks;
  // Twelve two-cylinder disks. Natural order puts nvme2n1 before nvme10n1 and sdaa after the
  // single-letter names, and only the first ten are listed.
  for (const char* n : {"sdaa", "sdb", "sda", "nvme10n1", "nvme2n1", "sdc", "sdd", "sde", "sdf", "sdg", "sdh", "sdi"})
    disks.push_back({n, 16065 * 2, 0});
  MakeFakeMachine(root, disks);
  DriveList list;
  list.Fill(root.Path().string());
  ASSERT_EQ(list.Count(), 10);
  list.Select(0);
  EXPECT_EQ(fs::path(list.SelectedPath()).filename().string(), "nvme2n1");
  list.Select(1);
  EXPECT_EQ(fs::path(list.SelectedPath()).filename().string(), "nvme10n1");
  list.Select(2);
  EXPECT_EQ(fs::path(list.SelectedPath()).filename().string(), "sda");
  list.Select(9);
  EXPECT_EQ(fs::path(list.SelectedPath()).filename().string(), "sdh") << "sdi and sdaa (after sdz) are past ten";
}

// On an empty machine the selected path is empty, and opening that path returns 0.
TEST(DriveList, EmptyMachine) {
  test::TempDir root;
  DriveList list;
  list.Fill(root.Path().string());
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.SelectedPath(), "");
  RecordingSource s;
  EXPECT_EQ(s.Open(list.SelectedPath(), 1), 0);
}

TEST(DriveList, MediaTexts) {
  struct Case {
    uint32_t type;
    const char* text;
  } cases[] = {{0, "Unknown"}, {1, "Floppy"}, {10, "Floppy"}, {11, "Removable"}, {12, "Fixed"}, {13, "Floppy"}};
  // Types 1 to 10 and 13 read Floppy, 11 Removable, 12 Fixed and 0 Unknown.
  for (const auto& c : cases) EXPECT_STREQ(MediaText(c.type), c.text) << c.type;
  // 2^40 bytes is exactly 1048576 MB, so this line shows the column layout without any cylinder
  // rounding.
  EXPECT_EQ(DriveLine(7, 12, uint64_t{1} << 40), "DISK7  Fixed         1048576 MB");
}

TEST(DriveList, AChosenDiskImagePlays) {
  test::TempDir root;
  MakeFakeMachine(root, {{"sda", 16065 * 4, 0}});
  std::mt19937 rng(2);
  const std::vector<test::TestFrame> frames = {test::Video(100, rng), test::Video(100, rng)};
  test::RecordingOptions o;
  o.wordSwapped = true;
  // The disk's node file is filled with two packed, word-swapped frames, so opening the listed
  // path reads real stream data.
  test::WriteFile((root.Path() / "dev/sda").string(), test::PackFrames(frames, o));
  DriveList list;
  list.Fill(root.Path().string());
  RecordingSource s;
  ASSERT_EQ(s.Open(list.SelectedPath(), 1), 1);
  std::vector<uint8_t> buf(kMaxFrameSize);
  // The first frame read back is 104 bytes for a frame built with test::Video(100, ...).
  EXPECT_EQ(s.ReadNext(buf.data()), 104u);
}

}  // namespace
}  // namespace orvane::stream
