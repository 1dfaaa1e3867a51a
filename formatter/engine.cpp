#include "formatter/engine.h"

#include <new>

#include "common/error_codes.h"
#include "formatter/dialect.h"
#include "formatter/fixed_point.h"
#include "formatter/kept_regions.h"
#include "formatter/run_texts.h"

namespace korva {

namespace {

Outcome Failed(uint16_t code) {
  return {code == kTextUnsettled ? Verdict::kUnsettled : Verdict::kFailed, {}, 0, code, 0};
}

// The steps of every text, wherever it lives; `texts` holds the result when the outcome is
// kFormatted.
Outcome RunEngine(RunTexts& texts, const FormatOptions& given, LineEndForm form,
                  const ChangeHook& on_change = {}) {
  if (uint16_t code = texts.SplitTail()) return Failed(code);
  // Every run reads the text in the dialect its program is in, decided once.
  FormatOptions options = given;
  if (uint16_t code = DecideDialect(texts.Read(kCurrent), texts.disk(), &options))
    return Failed(code);
  // How columns count is decided once too, on the whole input.
  options.CountCharacters = texts.CountsCharacters();
  // Formatting is a function of the text: one that the first run gives back is settled.
  bool given_back = false;
  if (uint16_t code = RunPasses(texts, options, &given_back)) return Failed(code);
  if (!given_back) {
    if (on_change) on_change();
    if (uint16_t code = texts.Advance()) return Failed(code);
    if (uint16_t code = Settle(texts, options)) return Failed(code);
    // The passes read the regions left alone for the layout after them; their bytes come back
    // only now.
    if (uint16_t code = KeepRegions(texts, options)) return Failed(code);
  }
  // The line-end form treats the notes as the rest of the text and keeps the tail.
  if (uint16_t code = texts.PutTailBack()) return Failed(code);
  if (form == LineEndForm::kUnix)
    if (uint16_t code = texts.ToUnixLineEnds()) return Failed(code);
  // The input itself needs no guard.
  bool same = false;
  if (uint16_t code = texts.SameAsInput(&same)) return Failed(code);
  if (same) return {};
  // No text leaves whose program differs from the input's.
  TokenVerdict verdict = texts.Guard();
  if (verdict.io_error != 0) return Failed(verdict.io_error);
  if (!verdict.same)
    return {Verdict::kRefused, {}, verdict.line, kTokensChanged, verdict.open_literal_line};
  return {Verdict::kFormatted, {}, 0, 0};
}

#ifdef KORVA_TEST_HOOKS
int64_t in_memory_bound = kInMemoryBound;
#else
constexpr int64_t in_memory_bound = kInMemoryBound;
#endif

}  // namespace

int64_t InMemoryBound() {
  return in_memory_bound;
}

#ifdef KORVA_TEST_HOOKS
void SetInMemoryBoundForTesting(int64_t bytes) {
  in_memory_bound = bytes < 0 ? kInMemoryBound : bytes;
}
#endif

Outcome FormatWith(const FormatOptions& options, std::string_view text, LineEndForm form,
                   const ChangeHook& on_change) {
  try {
    MemoryTexts texts(text);
    Outcome outcome = RunEngine(texts, options, form, on_change);
    if (outcome.verdict == Verdict::kFormatted) outcome.text = texts.TakeCurrent();
    return outcome;
  } catch (const std::bad_alloc&) {
    return Failed(kNotEnoughMemory);
  }
}

StreamedOutcome FormatStreamed(const FormatOptions& options, DiskInterface& disk,
                               const std::string& name, const std::string& dir, LineEndForm form) {
  StreamedOutcome result;
  FileTexts texts(disk, name, dir);
  result.outcome = RunEngine(texts, options, form);
  result.stamp = texts.stamp();
  if (result.outcome.verdict == Verdict::kFormatted) result.file = texts.TakeCurrent();
  return result;
}

uint16_t ReadSource(DiskInterface& disk, const std::string& name, int64_t bound,
                    SourceText* source) {
  std::unique_ptr<FileHandle> file = disk.OpenRead(name);
  if (file == nullptr) return disk.IoResultOr(kDiskReadError);
  source->stamp = file->Stamp();
  source->in_memory = !source->stamp.valid || source->stamp.size <= bound;
  std::string& text = source->text;
  text.clear();
  if (source->in_memory) {
    // One byte more than the stamp gives: a read that fills it tells the file grew.
    size_t expected = source->stamp.valid ? static_cast<size_t>(source->stamp.size) : 0;
    text.resize(expected + 1);
    size_t got = 0;
    for (;;) {
      if (got == text.size()) text.resize(text.size() * 2);
      size_t asked = text.size() - got;
      long n = file->Read(text.data() + got, asked);
      if (n < 0) {
        file->Close();
        text.clear();
        return static_cast<uint16_t>(-n);
      }
      got += static_cast<size_t>(n);
      // A read that falls short at the stamp's size or beyond ends the file at that instant.
      if (n == 0 || (got >= expected && static_cast<size_t>(n) < asked)) break;
    }
    text.resize(got);
  }
  return file->Close();
}

std::string FormatText(std::string_view text, const FormatOptions& options) {
  Outcome outcome = FormatWith(options, text, LineEndForm::kDos);
  return outcome.verdict == Verdict::kFormatted ? std::move(outcome.text) : std::string(text);
}

}  // namespace korva
