// G.711 A-law: the recorder's audio. The encoder is ours; the expansion is here so that
// tests can check the pair against each other and against other tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane::codec::encode {

// Compresses a 16-bit linear sample (only its top 13 bits count) to an A-law byte.
uint8_t LinearToAlaw(int16_t sample);
// Expands an A-law byte to the 16-bit linear value in the middle of its interval.
int16_t AlawToLinear(uint8_t code);

// A-law samples of a sine tone: `count` samples from sample index `first`, at `rate` samples
// per second, with a peak of `amplitude` (16-bit scale).
void MakeAlawTone(double frequency, double amplitude, int rate, uint64_t first, size_t count, uint8_t* out);

// Appends an audio frame: 00 00 01 (FA + kind), two bytes that readers skip, the samples.
// No sample sequence may read as a start code prefix (00 00 01), so a sample that would
// complete one is moved to the neighbouring A-law level: 01 becomes 06, the next quieter
// level of the same segment (00, the louder neighbour, could start another such prefix).
// Returns the number of samples changed that way.
size_t AppendAudioFrame(int kind, const uint8_t* samples, size_t count, std::vector<uint8_t>* out);

}  // namespace orvane::codec::encode
