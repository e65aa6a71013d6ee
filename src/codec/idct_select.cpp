// Choosing the inverse transform from the processor's feature flags.
#include "codec/idct.h"

namespace orvane::codec {

IdctKind SelectIdctKind(uint32_t edx) {
  IdctKind kind = IdctKind::Portable;
  if (edx & (1u << 23)) kind = IdctKind::Mmx;
  if (edx & (1u << 15)) {
    if (edx & (1u << 25)) kind = IdctKind::Sse;
    if (edx & (1u << 26)) kind = IdctKind::Sse2;
  }
  return kind;
}

std::string_view IdctName(IdctKind kind) {
  switch (kind) {
    case IdctKind::Portable:
      return "portable";
    case IdctKind::Mmx:
      return "mmx";
    case IdctKind::Sse:
      return "sse";
    case IdctKind::Sse2:
      return "sse2";
  }
  return "portable";
}

std::optional<IdctKind> IdctKindFromName(std::string_view name) {
  for (IdctKind k : {IdctKind::Portable, IdctKind::Mmx, IdctKind::Sse, IdctKind::Sse2})
    if (IdctName(k) == name) return k;
  return std::nullopt;
}

IdctFn IdctFunction(IdctKind kind) {
  switch (kind) {
    case IdctKind::Portable:
      return IdctPortable;
    default:
      return nullptr;  // the processor-specific transforms are added per architecture
  }
}

IdctKind SelectDecoder() {
  (void)IdctClipTable();
  // Without a processor check in this build the portable transform is in force.
  return IdctKind::Portable;
}

}  // namespace orvane::codec
