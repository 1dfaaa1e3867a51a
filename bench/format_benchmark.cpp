// The in-memory format passes in bytes per second: one pass with the default settings, and
// the three passes of wrapping at 80 columns; and the token guard over a text and its
// formatted form, next to the exact lexer that only names the line of a difference.
#include <benchmark/benchmark.h>

#include "bench/bench_text.h"
#include "corpus/corpus_files.h"
#include "formatter/engine.h"
#include "formatter/pascal_lexer.h"
#include "formatter/token_guard.h"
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

// The texts the guard compares: corpus files and their formatted forms, each file one whose
// program its formatting keeps (a refused pair would end the comparison early).
const std::pair<std::string, std::string>& GuardTexts() {
  static const std::pair<std::string, std::string> texts = [] {
    std::pair<std::string, std::string> pair;
    FormatOptions options = test::WithBuiltinWords({});
    for (const test::CorpusFile& file :
         test::LoadCorpus(test::kCorpusRoot, test::CorpusKind::kTurboPascal, kTextBytes)) {
      std::string formatted = FormatText(file.text, options);
      if (!CompareTokens(file.text, formatted).same) continue;
      pair.first += file.text;
      pair.second += formatted;
    }
    return pair;
  }();
  return texts;
}

void RunGuard(benchmark::State& state, bool (*same)(std::string_view, std::string_view)) {
  const auto& [text, formatted] = GuardTexts();
  for (auto _ : state) benchmark::DoNotOptimize(same(text, formatted));
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * (text.size() + formatted.size())));
}

void BM_TokenGuard(benchmark::State& state) {
  RunGuard(state, [](std::string_view a, std::string_view b) { return CompareTokens(a, b).same; });
}

void BM_TokenGuardExactLexer(benchmark::State& state) {
  RunGuard(state, [](std::string_view a, std::string_view b) {
    constexpr TokenOptions kFreedoms{
        .fold_concatenation = true, .drop_comment_blanks = true, .keep_spelling = false};
    PascalLexer read_a(a, kFreedoms);
    PascalLexer read_b(b, kFreedoms);
    return FirstParting(read_a, read_b) == 0;
  });
}

BENCHMARK(BM_FormatOnePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatWrapped80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenGuard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenGuardExactLexer)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korva

BENCHMARK_MAIN();
