// The rules a folder chosen in the folder browser must pass before the browser closes: an
// absolute path of well-formed names, which exists or which the user agrees to create.
#pragma once

#include <string>

namespace orvane::ui {

// "/" alone, or "/" followed by names separated by single "/" with none at the end. A name is
// non-empty, neither begins nor ends with a space, a tab or ".", and holds none of
// " * : < > ? \ |.
bool FolderSyntaxValid(const std::string& path);

// The three messages, with the path in them.
std::string InvalidFolderMessage(const std::string& path);
std::string CreateFolderQuestion(const std::string& path);
std::string CannotCreateFolderMessage(const std::string& path);

// What the validation asks of the user; the browser shows message boxes, tests answer.
class FolderPrompts {
 public:
  virtual ~FolderPrompts() = default;
  virtual void ShowWarning(const std::string& text) = 0;
  // Yes (true) or No.
  virtual bool AskYesNo(const std::string& text) = 0;
};

// True when the browser may close with `path`; false when it stays open (the user has been
// told why, or answered No).
bool ValidateFolder(const std::string& path, FolderPrompts& prompts);

}  // namespace orvane::ui
