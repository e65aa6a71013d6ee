// A file written under a temporary name beside the name it is meant to have, and given that
// name only when it is complete: a capture that fails or is cut short never leaves a broken
// file under the user's name, nor harms a file already there.
#pragma once

#include <string>

namespace orvane::avi {

class PartialFile {
 public:
  PartialFile() = default;
  ~PartialFile() = default;  // a file not kept stays where it is: its owner decides

  // Creates an empty temporary file in the folder of `finalPath`. False with the system's
  // error number in `error` when the folder cannot take it (missing, read-only, full).
  bool Create(const std::string& finalPath, int* error);
  // The name the temporary file has for a capture that writes to `finalPath`.
  const std::string& TemporaryPath() const { return temporary_; }
  // Renames the temporary file to the final name; false with the error number.
  static bool Keep(const std::string& temporaryPath, const std::string& finalPath, int* error);
  // Removes the temporary file if it is still there.
  static void Discard(const std::string& temporaryPath);

 private:
  std::string temporary_;
};

}  // namespace orvane::avi
