// The runs of all passes, and settling: formatting repeated on its own result until it stops
// changing, so that a text formatted once is formatted (a second run changes nothing).
#pragma once

#include <cstdint>
#include <memory>

#include "formatter/format_options.h"
#include "formatter/run_texts.h"

namespace korva {

// The most runs of all passes that one text gets; a text that a run still changes after
// them has not settled.
inline constexpr int kMaxRuns = 10;

#ifdef KORVA_TEST_HOOKS
// For tests: the bound of runs becomes `runs` (kMaxRuns again when it is 0), so that a text
// that settles only after more runs shows how an unsettled one is handled.
void SetRunBoundForTesting(int runs);
#endif

// How many runs one text gets at most: kMaxRuns, unless a test lowered it.
int RunBound();

// One run of all passes over the current text, its output compared with that text as it
// comes: `*given_back` tells whether the run gave the text back (then nothing was written),
// and when not, kFirst holds the new text. Returns 0 or the code of a failure.
uint16_t RunPasses(RunTexts& texts, const FormatOptions& options, bool* given_back);

// Runs again on the current text until a run gives it back, up to kMaxRuns runs in all
// (the first run counts; run `from_run` comes next); each new text becomes the current one.
// Returns 0, kTextUnsettled, or the code of a failure.
uint16_t Settle(RunTexts& texts, const FormatOptions& options, int from_run = 2);

// A handle that compares what is written with the text that `expected` opens, as it comes,
// and writes only from the first difference on: the whole output, to the handle that
// `make_copy` gives. Once it is closed, `*same` tells whether both texts were equal.
std::unique_ptr<FileHandle> ComparingSink(TextOpener expected, TextOpener make_copy, bool* same);

}  // namespace korva
