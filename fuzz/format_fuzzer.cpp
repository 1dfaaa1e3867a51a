// Formats arbitrary bytes in memory with settings taken from the first bytes, and checks
// what the corpus test checks on real code: nothing crashes, every character other than
// blanks, tabs and line breaks before the first Ctrl-Z reaches the output in order, the
// text settles within the bound of repeated runs, and a further run changes nothing. And the
// token guard holds: it reads a text as its own program, its reading of files agrees with its
// reading of texts, and a run writes only what it accepts (the filter's path is taken whole).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "formatter/engine.h"
#include "formatter/fixed_point.h"
#include "formatter/kept_regions.h"
#include "formatter/pass_run.h"
#include "formatter/token_guard.h"
#include "fuzz/fuzz_options.h"
#include "platform/disk_interface.h"
#include "support/builtin_words.h"
#include "support/kept_characters.h"
#include "words/dictionary.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The builtin words, in their listed case, as a run without an own-words file has them.
  korva::test::BuiltinWords();
  return 0;
}

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "token guard: %s\n", what);
  std::abort();
}

// The guard's verdicts are consistent wherever it reads from.
void CheckGuard(const std::string& text, const std::string& output) {
  if (!korva::CompareTokens(text, text).same) Fail("a text is not its own program");
  korva::TokenVerdict verdict = korva::CompareTokens(text, output);
  std::unique_ptr<korva::FileHandle> before = korva::MemoryReader(text);
  std::unique_ptr<korva::FileHandle> after = korva::MemoryReader(output);
  korva::TokenVerdict read = korva::CompareTokens(*before, *after);
  if (read.same != verdict.same || read.line != verdict.line)
    Fail("reading files and reading texts disagree");
  if (!verdict.same && verdict.line == 0) Fail("a refusal names no line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < korva::kFuzzOptionBytes) return 0;
  korva::FormatOptions options = korva::test::WithBuiltinWords(korva::FuzzOptions(data));
  std::string text(reinterpret_cast<const char*>(data) + korva::kFuzzOptionBytes,
                   size - korva::kFuzzOptionBytes);
  // A NUL byte makes a text no program, left as it is: the formatting is explored on the
  // other bytes.
  std::replace(text.begin(), text.end(), '\0', '\x01');
  // The engine that every mode uses.
  korva::Outcome result = korva::FormatWith(options, text, korva::LineEndForm::kDos);
  if (result.verdict == korva::Verdict::kUnsettled) {
    std::fprintf(stderr, "no fixed point within %d runs\n", korva::kMaxRuns);
    std::abort();
  }
  // A refused result is the guard at work; no text left to look at.
  if (result.verdict == korva::Verdict::kRefused) return 0;
  const std::string& output = result.verdict == korva::Verdict::kFormatted ? result.text : text;
  bool wraps = options.LineLength != 255;
  std::string lost = korva::test::LostCharacters(text, output, wraps);
  if (!lost.empty()) {
    std::fprintf(stderr, "characters lost: %s\n", lost.c_str());
    std::abort();
  }
  // A plain run of all passes, without the shortcut that settling takes, keeps the result.
  // A text with a region left alone settles with the region's own bytes, which may move its
  // end (a last line kept with its blanks): the engine itself must give it back.
  bool kept_again = korva::MayKeepRegions(output)
                        ? korva::FormatWith(options, output, korva::LineEndForm::kDos).verdict ==
                              korva::Verdict::kSame
                        : korva::FormatOnce(output, options) == output;
  if (!kept_again) {
    std::fprintf(stderr, "a further run changes the result\n");
    std::abort();
  }
  CheckGuard(text, output);
  return 0;
}
