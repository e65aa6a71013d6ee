#include "platform/profile_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <string>

#include "support/run_command.h"
#include "support/temp_dir.h"

namespace orvane::platform {
namespace {

long EntriesIn(const std::filesystem::path& dir) {
  return std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator());
}

TEST(ProfileFile, NamesIgnoreCaseAndValuesAreTrimmed) {
  ProfileFile p;
  p.Parse("; comment\n[My Section]\r\n  Some Key =  a value \r\nother=x\n[second]\nk=1\n");
  EXPECT_EQ(p.GetString("my section", "SOME KEY", "-"), "a value");
  EXPECT_EQ(p.GetString("MY SECTION", "Other", "-"), "x");
  EXPECT_EQ(p.GetString("Second", "K", "-"), "1");
  EXPECT_EQ(p.GetString("second", "missing", "fallback"), "fallback");
  EXPECT_EQ(p.GetString("nowhere", "k", "fallback"), "fallback");
}

TEST(ProfileFile, IntegersAreDecimalOrTheDefault) {
  const struct {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"0", 0},          {"42", 42},       {" 7 ", 7},          {"-3", -3},           {"+5", 5},
      {"2147483647", 2147483647},          {"-2147483648", INT32_MIN},              {"2147483648", -99},
      {"99999999999999999999", -99},       {"", -99},           {"-", -99},           {"12abc", -99},
      {"abc", -99},      {"0x10", -99},    {"1.5", -99},
  };
  for (const auto& c : cases) {
    ProfileFile p;
    p.Parse(std::string("[s]\nk=") + c.text + "\n");
    EXPECT_EQ(p.GetInt("s", "k", -99), c.expected) << c.text;
  }
}

TEST(ProfileFile, DamagedInputIsSkippedNotFatal) {
  std::string junk;
  for (int i = 0; i < 5000; ++i) junk += static_cast<char>((i * 131) & 0xFF);
  const std::string huge(100000, 'x');
  ProfileFile p;
  // Junk, a key before any section, a line far too long, a header without its bracket: none
  // of it is read, and the good entry after it still is.
  p.Parse("k=before\n" + junk + "\n[s]\nbig=" + huge + "\n[broken\nlost=1\n[s2]\ngood=5\n");
  EXPECT_FALSE(p.Has("s", "big"));
  EXPECT_FALSE(p.Has("broken", "lost"));
  EXPECT_EQ(p.GetInt("s2", "good", 0), 5);

  // A file with nothing but a huge line or binary bytes, and one that is no regular file.
  test::TempDir dir;
  test::WriteText(dir.File("huge.ini"), std::string(3 << 20, 'y'));
  EXPECT_TRUE(p.Load(dir.File("huge.ini")));
  EXPECT_EQ(p.Serialise(), "");
  EXPECT_FALSE(p.Load(dir.Path().string()));
  EXPECT_FALSE(p.Load(dir.File("missing.ini")));
}

TEST(ProfileFile, SetKeepsPlacesAndKeepsEntriesOnOneLine) {
  ProfileFile p;
  p.Parse("[A]\nx=1\ny=2\n[B]\nz=3\n");
  p.SetInt("a", "X", 10);
  p.SetString("b", "new", "two\nlines\r");
  p.SetString("C", "k", "v");
  EXPECT_EQ(p.Serialise(), "[A]\nx=10\ny=2\n[B]\nz=3\nnew=two lines \n[C]\nk=v\n");
  ProfileFile back;
  back.Parse(p.Serialise());
  EXPECT_EQ(back.GetString("B", "new", ""), "two lines");
  EXPECT_FALSE(back.Has("B", "lines"));
}

TEST(ProfileFile, SaveReplacesTheFileWholeAndCreatesItsFolder) {
  test::TempDir dir;
  const std::string path = dir.File("deeper/still/settings.ini");
  ProfileFile p;
  p.SetString("S", "k", "first");
  ASSERT_TRUE(p.Save(path));
  p.SetString("S", "k", "second");
  ASSERT_TRUE(p.Save(path));
  EXPECT_EQ(test::ReadAll(path), "[S]\nk=second\n");
  // Only the file itself is left: no temporary file next to it.
  EXPECT_EQ(EntriesIn(dir.Path() / "deeper/still"), 1);
}

TEST(ProfileFile, SaveThroughALinkReplacesTheFileItPointsTo) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.Path() / "dotfiles");
  const std::string target = dir.File("dotfiles/settings.ini");
  const std::string link = dir.File("settings.ini");
  test::WriteText(target, "[S]\nk=old\n");
  std::filesystem::create_symlink(target, link);
  ProfileFile p;
  p.SetString("S", "k", "new");
  ASSERT_TRUE(p.Save(link));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(test::ReadAll(target), "[S]\nk=new\n");
}

TEST(ProfileFile, SaveThatRunsOutOfRoomLeavesTheOldFile) {
  test::TempDir dir;
  const std::string path = dir.File("settings.ini");
  test::WriteText(path, "[S]\nk=old\n");
  ProfileFile p;
  p.SetString("S", "k", std::string(64 * 1024, 'n'));
  // A file size limit stands in for a full disk: the write is cut short.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = p.Save(path);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved);
  EXPECT_EQ(test::ReadAll(path), "[S]\nk=old\n");
  EXPECT_EQ(EntriesIn(dir.Path()), 1);
}

}  // namespace
}  // namespace orvane::platform
