// Every corpus file, formatted twice by the real program under each option set, keeps its
// tokens and its characters, or is refused by the token guard and left untouched; the
// second run gives back the first one's bytes, and the program neither fails nor leaves
// anything behind. A text with an open literal, which the compiler refuses, is compared up
// to that literal.
#include <gtest/gtest.h>

#include <cstdio>

#include "corpus/compiled_tokens.h"
#include "corpus/corpus_files.h"
#include "corpus/korva_batch.h"
#include "corpus/option_sets.h"
#include "support/golden.h"
#include "support/kept_characters.h"

namespace korva::test {
namespace {

constexpr size_t kFailuresShown = 20;  // further failures are only counted
constexpr double kMostRefused = 0.01;  // share of the files the guard may refuse

const std::vector<CorpusFile>& Corpus() {
  static const std::vector<CorpusFile> files = LoadCorpus(kCorpusRoot, CorpusKind::kEverySource);
  return files;
}

// What is wrong with one run from `before` to `run.output`, whose tokens it reads into
// `after`; "" when nothing is.
std::string RunProblem(std::string_view before, const CompiledText& read_before, const FileRun& run,
                       const OptionSet& set, CompiledText& after) {
  if (!run.failure.empty()) return run.failure;
  if (run.refused) return "";  // untouched, as the batch checked
  if (run.backup != before) return "the backup does not hold the text before the run";
  std::string problem = LostCharacters(before, run.output, set.wraps);
  if (!problem.empty()) return problem;
  after = ReadCompiled(run.output, set.wraps);
  problem = TokenDifference(read_before, after);
  if (problem.empty() && !set.converts_words) problem = SpellingDifference(read_before, after);
  return problem;
}

std::string FileProblem(const std::string& original, const CompiledText& read_original,
                        const FileRun& first, const FileRun& second, const OptionSet& set) {
  CompiledText read_first;
  std::string problem = RunProblem(original, read_original, first, set, read_first);
  if (!problem.empty()) return "first run: " + problem;
  CompiledText read_second;
  problem = RunProblem(first.output, read_first, second, set, read_second);
  if (!problem.empty()) return "second run, on the first run's output: " + problem;
  // One run reaches the fixed point: formatting the result again changes no byte.
  problem = FirstDifference(first.output, second.output);
  return problem.empty() ? "" : "the second run changed the first run's output: " + problem;
}

std::vector<std::string_view> Views(const std::vector<FileRun>& runs) {
  std::vector<std::string_view> views;
  for (const FileRun& run : runs) views.push_back(run.output);
  return views;
}

class CorpusTest : public testing::TestWithParam<OptionSet> {};

}  // namespace

void PrintTo(const OptionSet& set, std::ostream* out) {
  *out << set.name;
}

namespace {

TEST_P(CorpusTest, TwoRunsKeepEveryTokenAndTheSecondChangesNothing) {
  const std::vector<CorpusFile>& corpus = Corpus();
  if (corpus.empty()) GTEST_SKIP() << "no Free Pascal sources below " << kCorpusRoot;
  const OptionSet& set = GetParam();
  std::vector<std::string_view> originals;
  for (const CorpusFile& file : corpus) originals.push_back(file.text);
  std::vector<FileRun> first = FormatWithProgram(originals, set.args);
  std::vector<FileRun> second = FormatWithProgram(Views(first), set.args);
  size_t failures = 0;
  size_t open_literals = 0;
  std::vector<std::string> refusals;
  for (size_t i = 0; i < corpus.size(); ++i) {
    CompiledText original = ReadCompiled(corpus[i].text, set.wraps);
    open_literals += original.open_literal ? 1 : 0;
    if (first[i].refused || second[i].refused) {
      const FileRun& refused = first[i].refused ? first[i] : second[i];
      refusals.push_back(corpus[i].path + (first[i].refused ? "" : " (second run)") + ": " +
                         refused.refusal.substr(refused.refusal.find('(')));
    }
    std::string problem = FileProblem(corpus[i].text, original, first[i], second[i], set);
    if (problem.empty()) continue;
    if (++failures <= kFailuresShown) ADD_FAILURE() << corpus[i].path << ": " << problem;
  }
  std::printf(
      "corpus %-20s files %5zu  bytes %9zu  failures %zu  refused %zu  (open literal: %zu)\n",
      set.name.c_str(), corpus.size(), TotalBytes(corpus), failures, refusals.size(),
      open_literals);
  for (const std::string& refusal : refusals) std::printf("  refused %s\n", refusal.c_str());
  std::fflush(stdout);
  EXPECT_EQ(failures, 0u);
  EXPECT_LE(static_cast<double>(refusals.size()),
            kMostRefused * static_cast<double>(corpus.size()));
}

INSTANTIATE_TEST_SUITE_P(OptionSets, CorpusTest, testing::ValuesIn(CorpusOptionSets()),
                         [](const testing::TestParamInfo<OptionSet>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace korva::test
