#include "formatter/engine.h"

#include <algorithm>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/error_codes.h"
#include "formatter/checks_beside.h"
#include "formatter/dialect.h"
#include "formatter/fixed_point.h"
#include "formatter/kept_regions.h"
#include "formatter/run_texts.h"

namespace korva {

namespace {

Outcome Failed(uint16_t code) {
  return {code == kTextUnsettled ? Verdict::kUnsettled : Verdict::kFailed, {}, 0, code, 0};
}

// What the checks beside the first run found, each about exactly the text that its step in
// turn would see.
struct FoundBeside {
  int next_run = 2;      // the run that settling makes next
  bool settled = false;  // a run gave its predecessor's output back: that is the text
  bool guarded = false;  // that text is the result, and holds the input's program
};

// The step RunPasses for a text in memory, with the runs that settle it and the guard
// beside the first: the same given-back answer, and kFirst holding the new text: the
// settled one, or the last run's when none settled. Where they could not run, the step is
// RunPasses itself.
uint16_t RunPassesWithChecksBeside(MemoryTexts& texts, const FormatOptions& options,
                                   LineEndForm form, bool* given_back, FoundBeside* found) {
  std::string_view program = texts.Current();
  // The guard's answer is about the result only where no notes, tail, region or line-end
  // form changes a run's output.
  size_t count = std::min(static_cast<size_t>(RunBound()), kRunsBeside);
  ChecksBeside checks = RunsWithChecksBeside(
      program, options, count,
      texts.WholeProgram() && !texts.MayKeepRegions() && form == LineEndForm::kDos);
  if (!checks.ran) return RunPasses(texts, options, given_back);
  std::vector<RunBeside>& runs = checks.runs;
  *given_back = runs[0].text == program;
  if (*given_back) return 0;
  // The first output that the next run gives back is the settled text.
  for (size_t r = 0; r + 1 < runs.size(); ++r)
    if (runs[r + 1].gives_back) {
      found->settled = true;
      found->guarded = runs[r].same_program;
      texts.Put(kFirst, std::move(runs[r].text));
      return 0;
    }
  texts.Put(kFirst, std::move(runs.back().text));
  found->next_run = static_cast<int>(runs.size()) + 1;
  return 0;
}

// The steps of every text, wherever it lives; `texts` holds the result when the outcome is
// kFormatted. `beside`: the same texts, when their checks go beside the first run.
Outcome RunEngine(RunTexts& texts, const FormatOptions& given, LineEndForm form,
                  const ChangeHook& on_change = {}, MemoryTexts* beside = nullptr) {
  if (uint16_t code = texts.SplitTail()) return Failed(code);
  // A binary file under a source name: blanks and line breaks would damage it.
  if (texts.HoldsNul()) return {Verdict::kNoProgram, {}, 0, kNotProgramText, 0};
  // Every run reads the text in the dialect its program is in, decided once (by the scan that
  // cut it).
  FormatOptions options = WithDecidedMode(given, texts.LaterDialect());
  // How columns count is decided once too, on the whole input.
  options.CountCharacters = texts.CountsCharacters();
  // Formatting is a function of the text: one that the first run gives back is settled.
  bool given_back = false;
  FoundBeside found;
  if (uint16_t code = beside != nullptr
                          ? RunPassesWithChecksBeside(*beside, options, form, &given_back, &found)
                          : RunPasses(texts, options, &given_back))
    return Failed(code);
  if (!given_back) {
    if (on_change) on_change();
    if (uint16_t code = texts.Advance()) return Failed(code);
    if (!found.settled)
      if (uint16_t code = Settle(texts, options, found.next_run)) return Failed(code);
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
  if (found.guarded) return {Verdict::kFormatted, {}, 0, 0};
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
    CoreLease spare(kCoresBeside);  // none while the other cores format other files
    // A bound of one run leaves no confirming run to put beside the first.
    bool beside = ChecksFitBeside(text.size(), spare) && RunBound() >= 2;
    Outcome outcome = RunEngine(texts, options, form, on_change, beside ? &texts : nullptr);
    if (outcome.verdict == Verdict::kFormatted) outcome.text = texts.TakeCurrent();
    return outcome;
  } catch (const std::bad_alloc&) {
    return Failed(kNotEnoughMemory);
  }
}

StreamedOutcome FormatStreamed(const FormatOptions& options, DiskInterface& disk,
                               const std::string& name, const std::string& dir, LineEndForm form,
                               std::unique_ptr<FileHandle> opened) {
  StreamedOutcome result;
  FileTexts texts(disk, name, dir, std::move(opened));
  result.outcome = RunEngine(texts, options, form);
  result.stamp = texts.stamp();
  if (result.outcome.verdict == Verdict::kFormatted)
    result.file = texts.TakeCurrent(&result.made, &result.result);
  result.source = texts.TakeSource();
  result.held = texts.TakeHold();
  return result;
}

uint16_t ReadAll(FileHandle& file, size_t expected, std::string* text) {
  // One byte more than expected: a read that fills it tells the file grew.
  text->resize(expected + 1);
  size_t got = 0;
  for (;;) {
    if (got == text->size()) text->resize(text->size() * 2);
    size_t asked = text->size() - got;
    long n = file.Read(text->data() + got, asked);
    if (n < 0) {
      text->clear();
      return static_cast<uint16_t>(-n);
    }
    got += static_cast<size_t>(n);
    // A read that falls short at the expected size or beyond ends the file at that instant.
    if (n == 0 || (got >= expected && static_cast<size_t>(n) < asked)) break;
  }
  text->resize(got);
  return 0;
}

uint16_t ReadSource(DiskInterface& disk, const std::string& name, int64_t bound,
                    SourceText* source) {
  std::unique_ptr<FileHandle> file = disk.OpenRead(name);
  if (file == nullptr) return disk.IoResultOr(kDiskReadError);
  source->stamp = file->Stamp();
  source->in_memory = !source->stamp.valid || source->stamp.size <= bound;
  source->text.clear();
  if (source->in_memory) {
    size_t expected = source->stamp.valid ? static_cast<size_t>(source->stamp.size) : 0;
    if (uint16_t code = ReadAll(*file, expected, &source->text)) {
      file->Close();
      return code;
    }
    return file->Close();
  }
  // Left open for the run that streams it: no later step opens the name again.
  source->file = std::move(file);
  return 0;
}

std::string FormatText(std::string_view text, const FormatOptions& options) {
  Outcome outcome = FormatWith(options, text, LineEndForm::kDos);
  return outcome.verdict == Verdict::kFormatted ? std::move(outcome.text) : std::string(text);
}

}  // namespace korva
