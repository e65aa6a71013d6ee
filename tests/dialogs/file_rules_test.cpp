// File names and folders the viewer makes itself, and the rules a chosen folder must pass.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "ui/dialogs/file_naming.h"
#include "ui/dialogs/folder_validation.h"

namespace orvane::ui {
namespace {

namespace fs = std::filesystem;

TEST(FileNaming, JoiningAFolderAndANameAndTheTimeNames) {
  const struct {
    const char* folder;
    const char* path;
  } cases[] = {
      {"/home/u/Capture", "/home/u/Capture/x.bmp"},
      {"/home/u/Capture/", "/home/u/Capture/x.bmp"},
      {"/", "/x.bmp"},
      {"ab", "ab/x.bmp"},  // two characters already make a folder
      {"a", "x.bmp"},      // shorter: the bare name, in the current folder
      {"", "x.bmp"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinFolderAndName(c.folder, "x.bmp"), c.path) << c.folder;

  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 4;
  t.tm_hour = 5;
  t.tm_min = 6;
  t.tm_sec = 7;
  EXPECT_EQ(LocalRecordingName(t), "20260304-050607.QRF");
  EXPECT_EQ(StillCaptureName(t), "20260304-050607.bmp");
}

class ScriptedPrompts : public FolderPrompts {
 public:
  void ShowWarning(const std::string& text) override { shown.push_back(text); }
  bool AskYesNo(const std::string& text) override {
    shown.push_back(text);
    return yes;
  }
  std::vector<std::string> shown;
  bool yes = true;
};

TEST(FolderValidation, Syntax) {
  const struct {
    const char* path;
    bool valid;
  } cases[] = {
      {"/", true},
      {"/home", true},
      {"/home/a.b", true},  // a dot inside a name
      {"/home/u/", false},  // trailing separator
      {"/home//u", false},  // doubled separator
      {"//", false},
      {"/home/ u", false},  // leading space
      {"/home/u ", false},
      {"/home/\tu", false},
      {"/home/u.", false},  // trailing dot
      {"/home/.u", false},
      {"home/u", false},  // not absolute
      {"", false},
      {"/a:b", false},
      {"/a*b", false},
      {"/a?b", false},
      {"/a\"b", false},
      {"/a<b", false},
      {"/a>b", false},
      {"/a|b", false},
      {"/a\\b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FolderSyntaxValid(c.path), c.valid) << '"' << c.path << '"';
}

TEST(FolderValidation, AcceptCreateOrStay) {
  test::TempDir dir;
  ScriptedPrompts prompts;
  EXPECT_TRUE(ValidateFolder("/", prompts)) << "the root exists";
  EXPECT_TRUE(ValidateFolder(dir.Path().string(), prompts));
  EXPECT_TRUE(prompts.shown.empty()) << "an existing folder is taken without a question";

  const std::string bad = dir.Path().string() + "/x/";
  EXPECT_FALSE(ValidateFolder(bad, prompts));
  EXPECT_EQ(prompts.shown, std::vector<std::string>{"The folder:\n\n" + bad + "\n\nis invalid. Please reenter."});

  // Three levels of which the first exists: No creates nothing; Yes creates the rest.
  const std::string deep = dir.Path().string() + "/one/two/three";
  prompts.shown.clear();
  prompts.yes = false;
  EXPECT_FALSE(ValidateFolder(deep, prompts));
  EXPECT_FALSE(fs::exists(dir.Path() / "one"));
  prompts.yes = true;
  EXPECT_TRUE(ValidateFolder(deep, prompts));
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_EQ(prompts.shown, std::vector<std::string>(
                               2, "The folder:\n\n" + deep + "\n\ndoes not exist. Do you want the folder to be created?"));

  // A level that cannot be made: a file stands where a folder should be.
  std::ofstream(dir.File("file")) << "x";
  const std::string blocked = dir.Path().string() + "/file/sub";
  prompts.shown.clear();
  EXPECT_FALSE(ValidateFolder(blocked, prompts));
  ASSERT_EQ(prompts.shown.size(), 2u);
  EXPECT_EQ(prompts.shown[1], "The folder:\n\n" + blocked + "\n\ncan not be created. Please double check.");
}

}  // namespace
}  // namespace orvane::ui
