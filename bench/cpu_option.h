// The `--cpu LEVEL` option every benchmark takes: it masks the processor's features before any
// kernel table is filled, so one machine can time every level (none, mmx, sse, sse2, auto or a
// number; ORVANE_CPU_MASK in the environment does the same).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cpu.h"

namespace orvane::bench {

// Takes `--cpu` out of argv (argc shrinks), or exits 2 with one line for a bad value.
inline void TakeCpuOptionOrExit(int* argc, char** argv) {
  std::vector<std::string> args(argv, argv + *argc);
  std::string error;
  if (!platform::TakeCpuOption(args, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
    std::exit(2);
  }
  // What is left is a subsequence of argv: move its pointers down in order.
  int out = 0;
  for (int in = 0; in < *argc && out < static_cast<int>(args.size()); ++in)
    if (args[static_cast<size_t>(out)] == argv[in]) argv[out++] = argv[in];
  *argc = out;
}

}  // namespace orvane::bench

// BENCHMARK_MAIN with the `--cpu` option.
#define ORVANE_BENCHMARK_MAIN()                                      \
  int main(int argc, char** argv) {                                  \
    orvane::bench::TakeCpuOptionOrExit(&argc, argv);                 \
    benchmark::Initialize(&argc, argv);                              \
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
    benchmark::RunSpecifiedBenchmarks();                             \
    benchmark::Shutdown();                                           \
    return 0;                                                        \
  }
