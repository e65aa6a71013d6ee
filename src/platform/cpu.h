// Processor identification: the feature flags the decoder's transform choice depends on.
#pragma once

#include <cstdint>

namespace orvane::platform {

// EDX of cpuid leaf 1 (bit 15 conditional move, 23 MMX, 25 SSE, 26 SSE2); 0 where the
// processor has no cpuid, so that every choice falls back to portable code.
uint32_t CpuidLeaf1Edx();

}  // namespace orvane::platform
