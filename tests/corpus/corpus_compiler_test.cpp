// The compiler as the judge: every sample program and corpus file that compiles on its own
// (a Turbo Pascal text in Turbo Pascal mode, one of a later dialect in the mode its {$mode}
// directive names) compiles, after formatting, to the same assembler. A difference is allowed only
// where undoing a change that leaves a Turbo Pascal program as it is gives the same assembler
// again: joining cut literals (Name + 'ab' + 'cd' is computed in two steps where
// Name + 'abcd' took one), and restoring the letter case of converted words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "corpus/assembler.h"
#include "corpus/compilable_texts.h"
#include "corpus/corpus_files.h"
#include "corpus/korva_batch.h"
#include "corpus/option_sets.h"
#include "corpus/parallel.h"
#include "corpus/undo_formatting.h"
#include "support/golden.h"
#include "support/temp_dir.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;

constexpr size_t kFailuresShown = 20;  // further failures are only counted

enum class Verdict { kIdentical, kSameOnceJoined, kSameOnceRespelled, kFailed };

struct Judgement {
  Verdict verdict = Verdict::kFailed;
  std::string why;
};

// The programs of the suite: the bundled sample and the whole programs among the fixtures.
std::vector<NamedText> Samples() {
  std::vector<NamedText> texts;
  for (const char* dir : {KORVA_EXAMPLES_DIR, KORVA_TESTDATA_DIR})
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (entry.path().extension() == ".pas")
        texts.push_back({entry.path().filename().string(), entry.path().string(),
                         ReadBytes(entry.path().string())});
  std::sort(texts.begin(), texts.end(),
            [](const NamedText& a, const NamedText& b) { return a.origin < b.origin; });
  return texts;
}

// The samples, then the Turbo Pascal texts of the corpus.
std::vector<NamedText> Candidates() {
  std::vector<NamedText> texts = Samples();
  for (CorpusFile& file : LoadCorpus(kCorpusRoot, CorpusKind::kTurboPascal))
    texts.push_back({fs::path(file.path).filename().string(), file.path, std::move(file.text)});
  return texts;
}

// Does the text define a macro that stands for a line comment ({$define X := //})? Where
// it is used, the rest of the line is a comment only after the compiler expands it, so a
// line cut there puts code back into the program; the formatter cannot expand macros.
bool DefinesCommentMacro(const std::string& text) {
  static const std::regex kCommentMacro(R"(\{\$define\s+\w+\s*:=\s*//)", std::regex::icase);
  return std::regex_search(text, kCommentMacro);
}

// The texts of the corpus that are written for a later dialect.
std::vector<NamedText> DialectCandidates() {
  std::vector<NamedText> texts;
  for (CorpusFile& file : LoadCorpus(kCorpusRoot, CorpusKind::kEverySource))
    if (!IsTurboPascalText(file.text))
      texts.push_back({fs::path(file.path).filename().string(), file.path, std::move(file.text)});
  return texts;
}

// Compiles `text` as the one file of `dir`.
Compilation CompileText(const TempDir& dir, const std::string& name, const std::string& text,
                        CompilerMode mode) {
  WriteBytes(dir.PathOf(name), text);
  return CompileAlone(dir.path(), name, mode);
}

// Where the assembler differs, undoes what a Turbo Pascal program cannot tell apart: the
// cut literals, then the letter case of words (this compiler keeps the spelling of some
// declared names, such as the parameters of a procedural type, in its type information).
Judgement JudgeUndone(const TempDir& dir, const NamedText& original, std::string text,
                      const Compilation& before, Compilation after, const OptionSet& set,
                      CompilerMode mode) {
  if (set.wraps) {
    std::optional<std::string> joined = JoinCutLiterals(original.text, text);
    if (!joined) return {Verdict::kFailed, "the tokens part other than at cut literals"};
    text = std::move(*joined);
    after = CompileText(dir, original.name, text, mode);
    if (after.assembler == before.assembler) return {Verdict::kSameOnceJoined, ""};
  }
  if (set.converts_words) {
    std::optional<std::string> respelled = RestoreSpelling(original.text, text);
    if (!respelled) return {Verdict::kFailed, "the tokens part"};
    after = CompileText(dir, original.name, *respelled, mode);
    if (!after.compiled) return {Verdict::kFailed, "respelled, it does not compile:\n" + after.log};
    if (after.assembler == before.assembler) return {Verdict::kSameOnceRespelled, ""};
  }
  return {Verdict::kFailed,
          "even undone, " + FirstAssemblerDifference(before.assembler, after.assembler)};
}

Judgement Judge(const TempDir& dir, const NamedText& original, const std::string& formatted,
                const Compilation& before, const OptionSet& set, CompilerMode mode) {
  Compilation after = CompileText(dir, original.name, formatted, mode);
  if (!after.compiled)
    return {Verdict::kFailed, "the formatted text does not compile:\n" + after.log};
  if (after.assembler == before.assembler) return {Verdict::kIdentical, ""};
  Judgement undone = JudgeUndone(dir, original, formatted, before, after, set, mode);
  if (undone.verdict == Verdict::kFailed)
    undone.why +=
        "\n  as formatted, " + FirstAssemblerDifference(before.assembler, after.assembler);
  return undone;
}

// All option sets for one text, compiled in one directory: the original first.
std::vector<Judgement> JudgeText(const NamedText& original, const std::vector<std::string>& outputs,
                                 CompilerMode mode) {
  const std::vector<OptionSet>& sets = CorpusOptionSets();
  TempDir dir;
  Compilation before = CompileText(dir, original.name, original.text, mode);
  std::vector<Judgement> judgements;
  for (size_t s = 0; s < sets.size(); ++s) {
    if (!before.compiled)
      judgements.push_back({Verdict::kFailed, "the original no longer compiles:\n" + before.log});
    else
      judgements.push_back(Judge(dir, original, outputs[s], before, sets[s], mode));
  }
  return judgements;
}

// The formatted texts, by option set, then by text.
std::vector<std::vector<std::string>> FormatAll(const std::vector<const NamedText*>& texts) {
  std::vector<std::string_view> views;
  for (const NamedText* t : texts) views.push_back(t->text);
  std::vector<std::vector<std::string>> outputs(texts.size());
  for (const OptionSet& set : CorpusOptionSets()) {
    std::vector<FileRun> runs = FormatWithProgram(views, set.args);
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].failure, "") << texts[i]->origin << " with " << set.name;
      outputs[i].push_back(std::move(runs[i].output));
    }
  }
  return outputs;
}

void Summarize(const char* what, const std::vector<const NamedText*>& texts,
               const std::vector<std::vector<Judgement>>& judgements) {
  const std::vector<OptionSet>& sets = CorpusOptionSets();
  size_t shown = 0;
  for (size_t s = 0; s < sets.size(); ++s) {
    size_t counts[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < texts.size(); ++i) {
      const Judgement& j = judgements[i][s];
      ++counts[static_cast<size_t>(j.verdict)];
      if (j.verdict == Verdict::kFailed && ++shown <= kFailuresShown)
        ADD_FAILURE() << texts[i]->origin << " with " << sets[s].name << ": " << j.why;
    }
    std::printf(
        "compiler %s %-20s files %4zu  identical %4zu  same once literals joined %3zu, once "
        "words respelled %3zu  failures %zu\n",
        what, sets[s].name.c_str(), texts.size(), counts[0], counts[1], counts[2], counts[3]);
  }
  std::fflush(stdout);
}

// Samples the compiler refuses as they stand (16-bit assembler, fixtures made to test the
// layout only) cannot be judged; they are named, not passed over in silence.
void ReportRefusedSamples(const std::vector<const NamedText*>& compiled) {
  std::string refused;
  for (const NamedText& sample : Samples()) {
    bool found = std::any_of(compiled.begin(), compiled.end(),
                             [&](const NamedText* t) { return t->origin == sample.origin; });
    if (!found) refused += " " + sample.name;
  }
  std::printf("compiler: samples refused as they stand:%s\n",
              refused.empty() ? " none" : refused.c_str());
}

// Formats and judges the texts, each alone in a directory, spread over the processors.
void FormatAndJudge(const char* what, const std::vector<const NamedText*>& texts,
                    CompilerMode mode) {
  std::vector<std::vector<std::string>> outputs = FormatAll(texts);
  std::vector<std::vector<Judgement>> judgements(texts.size());
  ParallelFor(texts.size(),
              [&](size_t i) { judgements[i] = JudgeText(*texts[i], outputs[i], mode); });
  Summarize(what, texts, judgements);
}

TEST(CompilerTest, FormattedTextsCompileToTheSameAssembler) {
  if (!CompilerAvailable()) GTEST_SKIP() << "no Pascal compiler (" << kCompiler << ")";
  std::vector<NamedText> candidates = Candidates();
  std::vector<const NamedText*> texts;
  for (size_t i : CompilableTexts(candidates, KORVA_CORPUS_CACHE)) texts.push_back(&candidates[i]);
  ASSERT_FALSE(texts.empty());
  ReportRefusedSamples(texts);
  FormatAndJudge("TP", texts, CompilerMode::kTurboPascal);
}

// The later dialects' texts keep their own cache, so that both tests may run at once.
TEST(CompilerTest, FormattedDialectTextsCompileToTheSameAssembler) {
  if (!CompilerAvailable()) GTEST_SKIP() << "no Pascal compiler (" << kCompiler << ")";
  std::vector<NamedText> candidates = DialectCandidates();
  std::vector<const NamedText*> texts;
  std::string left_out;
  for (size_t i :
       CompilableTexts(candidates, KORVA_CORPUS_CACHE ".dialects", CompilerMode::kOwnDirective)) {
    if (DefinesCommentMacro(candidates[i].text))
      left_out += " " + candidates[i].origin;
    else
      texts.push_back(&candidates[i]);
  }
  ASSERT_FALSE(texts.empty());
  std::printf("compiler: dialect texts left out for a macro that stands for \"//\":%s\n",
              left_out.empty() ? " none" : left_out.c_str());
  FormatAndJudge("dialect", texts, CompilerMode::kOwnDirective);
}

}  // namespace
}  // namespace korva::test
