#include <benchmark/benchmark.h>

// The one entry point of KelvoBenchmarks; every other file in this folder only registers benchmarks.
BENCHMARK_MAIN();
