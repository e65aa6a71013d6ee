/*
 * Checks a chosen folder path against name rules, then makes sure the folder exists, asking
 * through FolderPrompts before creating missing levels. The three message helpers share one frame
 * around the path.
 */
#include "ui/dialogs/folder_validation.h"

#include <sys/stat.h>

#include <string_view>

namespace orvane::ui {

namespace {

bool NameValid(std::string_view name) {
  if (name.empty()) return false;
  const auto edge = [](char c) { return c == ' ' || c == '\t' || c == '.'; };
  // For example, " a" or "b." fails here.
  if (edge(name.front()) || edge(name.back())) return false;
  return name.find_first_of("\"*:<>?\\|") == std::string_view::npos;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Framed(const std::string& path, const char* tail) {
  return "The folder:\n\n" + path + "\n\n" + tail;
}

}  // namespace

bool FolderSyntaxValid(const std::string& path) {
  if (path.empty() || path.front() != '/') return false;
  if (path.size() == 1) return true;
  std::string_view rest(path);
  rest.remove_prefix(1);
  // Each pass checks the name before the next slash. An empty name, from "//" or a trailing "/",
  // fails: "/a/" leaves "" after "a".
  for (;;) {
    const size_t slash = rest.find('/');
    if (!NameValid(rest.substr(0, slash))) return false;
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
  }
}

std::string InvalidFolderMessage(const std::string& path) {
  return Framed(path, "is invalid. Please reenter.");
}
std::string CreateFolderQuestion(const std::string& path) {
  return Framed(path, "does not exist. Do you want the folder to be created?");
}
std::string CannotCreateFolderMessage(const std::string& path) {
  return Framed(path, "can not be created. Please double check.");
}

bool ValidateFolder(const std::string& path, FolderPrompts& prompts) {
  if (!FolderSyntaxValid(path)) {
    prompts.ShowWarning(InvalidFolderMessage(path));
    return false;
  }
  if (IsFolder(path)) return true;
  if (!prompts.AskYesNo(CreateFolderQuestion(path))) return false;
  // Each level from the root down, so that every missing parent is made before its child.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    ::mkdir(prefix.c_str(), 0777);
    if (!IsFolder(prefix)) {
      prompts.ShowWarning(CannotCreateFolderMessage(path));
      return false;
    }
    if (slash == std::string::npos) return true;
  }
}

}  // namespace orvane::ui
