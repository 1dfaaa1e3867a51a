// The in-memory format passes in bytes per second: one pass with the default settings, and
// the three passes of wrapping at 80 columns.
#include <benchmark/benchmark.h>

#include "bench/bench_text.h"
#include "formatter/format_file.h"
#include "support/builtin_words.h"

namespace korva {
namespace {

constexpr size_t kTextBytes = 5'000'000;
constexpr uint8_t kWrapColumns = 80;

const std::string& Text() {
  static const std::string text = BenchText(kTextBytes);
  return text;
}

void RunFormat(benchmark::State& state, FormatOptions options) {
  options = test::WithBuiltinWords(options);
  const std::string& text = Text();
  for (auto _ : state) {
    std::string output = FormatText(text, options);
    benchmark::DoNotOptimize(output.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_FormatOnePass(benchmark::State& state) {
  RunFormat(state, FormatOptions{});
}

void BM_FormatWrapped80(benchmark::State& state) {
  FormatOptions options;
  options.LineLength = kWrapColumns;
  RunFormat(state, options);
}

BENCHMARK(BM_FormatOnePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatWrapped80)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korva

BENCHMARK_MAIN();
