// The recorder's video stream flavours and their tags.
#pragma once

#include <optional>
#include <string_view>

namespace orvane::stream {

enum VideoFormat : int {
  kKq4 = 0,
  kKq9 = 1,
  kKqn = 2,   // the live network stream
  kKqt = 3,
  kKqt2 = 4,
  kKqt3 = 5,  // the format this build records and plays
  kKqc = 6,   // block header fields stored big-endian
};

inline constexpr int kVideoFormatCount = 7;
inline constexpr std::string_view kVideoFormatTags[kVideoFormatCount] = {
    "KQ_KQ4", "KQ_KQ9", "KQ_KQN", "KQ_KQT", "KQ_KQT2", "KQ_KQT3", "KQ_KQC"};

inline constexpr bool IsValidVideoFormat(int format) { return format >= 0 && format < kVideoFormatCount; }

inline std::optional<int> VideoFormatFromTag(std::string_view tag) {
  for (int i = 0; i < kVideoFormatCount; ++i)
    if (kVideoFormatTags[i] == tag) return i;
  return std::nullopt;
}

}  // namespace orvane::stream
