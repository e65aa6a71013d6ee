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

// Whatever the program does not own comes back byte for byte: only the line of a value that
// changed is rewritten, and a new key goes after the last entry of its section.
TEST(ProfileFile, SetRewritesOnlyWhatChanged) {
  const std::string longLine = "blob=" + std::string(ProfileFile::kMaxLineBytes + 100, 'L');
  const struct {
    const char* what;
    std::string before;
    std::string after;  // after setting [Mine] k=2 and [Mine] n=new
  } cases[] = {
      {"comments and keys before the first section",
       "; notes\nstray = 1\n# more\n[Mine]\n  k =  1 ; not a comment\n; inside\n\n[Other]\nx=1\n",
       "; notes\nstray = 1\n# more\n[Mine]\n  k =2\nn=new\n; inside\n\n[Other]\nx=1\n"},
      {"a long line in another section, kept whole", "[Other]\n" + longLine + "\n[Mine]\nk=1\n",
       "[Other]\n" + longLine + "\n[Mine]\nk=2\nn=new\n"},
      {"a long line in our section, never read", "[Mine]\nk=1\n" + longLine + "\n",
       "[Mine]\nk=2\nn=new\n" + longLine + "\n"},
      {"carriage returns stay, new lines get them", "[Mine]\r\nk=1\r\n[Other]\r\nx=1\r\n",
       "[Mine]\r\nk=2\r\nn=new\r\n[Other]\r\nx=1\r\n"},
      {"no line feed at the end", "[Other]\nx=1", "[Other]\nx=1\n[Mine]\nk=2\nn=new\n"},
      {"the same value keeps its spelling", "[MINE]\nK = 2\nN=new\n", "[MINE]\nK = 2\nN=new\n"},
      {"a second section of our name is not ours", "[Mine]\nk=1\n[Other]\n[mine]\nn=old\n",
       "[Mine]\nk=2\nn=new\n[Other]\n[mine]\nn=old\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileFile p;
    p.Parse(c.before);
    p.SetInt("Mine", "k", 2);
    p.SetString("Mine", "n", "new");
    EXPECT_EQ(p.Serialise(), c.after);
    ProfileFile back;
    back.Parse(p.Serialise());
    EXPECT_EQ(back.GetInt("mine", "k", 0), 2);
    EXPECT_EQ(back.GetString("mine", "n", ""), "new");
  }
}

// A file the reader could not take whole is left alone: saving it would lose what the reader
// never saw.
TEST(ProfileFile, AFileTooLargeOrUnreadableIsNeverRewritten) {
  test::TempDir dir;
  const std::string large = dir.File("large.ini");
  std::string text = "[Mine]\nk=1\n" + std::string(ProfileFile::kMaxFileBytes, ';') + "\n[Other]\nx=1\n";
  test::WriteText(large, text);
  ProfileFile p;
  ASSERT_TRUE(p.Load(large));
  EXPECT_EQ(p.GetInt("Mine", "k", 0), 1) << "what lies within the limit is still read";
  EXPECT_EQ(p.Blocked(), ProfileFile::SaveBlock::kTooLarge);
  p.SetInt("Mine", "k", 2);
  EXPECT_FALSE(p.Save(large));
  EXPECT_EQ(test::ReadAll(large), text);

  // Exactly the limit is still a whole file.
  const std::string exact = dir.File("exact.ini");
  std::string full = "[Mine]\nk=1\n";
  full += std::string(ProfileFile::kMaxFileBytes - full.size() - 1, ';') + "\n";
  test::WriteText(exact, full);
  ASSERT_TRUE(p.Load(exact));
  EXPECT_EQ(p.Blocked(), ProfileFile::SaveBlock::kSavable);

  // A cut at the limit never reads half a line as a value.
  const std::string cut = dir.File("cut.ini");
  test::WriteText(cut, "[Mine]\n" + std::string(ProfileFile::kMaxFileBytes - 10, ';') + "\nk=123456789\n");
  ASSERT_TRUE(p.Load(cut));
  EXPECT_FALSE(p.Has("Mine", "k"));

  // Something that is there but is not a file to read; a missing file may be made.
  EXPECT_FALSE(p.Load(dir.Path().string()));
  EXPECT_EQ(p.Blocked(), ProfileFile::SaveBlock::kUnreadable);
  EXPECT_FALSE(p.Load(dir.File("missing.ini")));
  EXPECT_EQ(p.Blocked(), ProfileFile::SaveBlock::kSavable);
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
