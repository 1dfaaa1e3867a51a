// Formatting repeated on its own result until it stops changing, so that a text formatted
// once is formatted: a second run with the same options changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formatter/format_state.h"
#include "platform/disk_interface.h"

namespace korva {

// The most runs of all passes that one text gets; a text that a run still changes after
// them has not settled.
inline constexpr int kMaxRuns = 10;

// For tests: the bound of runs becomes `runs` (kMaxRuns again when it is 0), so that a text
// that settles only after more runs shows how an unsettled one is handled.
void SetRunBoundForTesting(int runs);

// A text formatted until it settled.
struct SettledText {
  std::string text;      // the settled result, or the input when it did not settle
  bool settled = false;  // a further run gives `text` back
};

// Formats `text` in memory, repeating all passes on the result until a run gives back its
// input, at most kMaxRuns runs. A text whose first result is stable gets exactly that.
SettledText FormatSettled(std::string_view text, const FormatOptions& options);

// The same on file: `name`, a private file, holds the first run's result; each further run
// goes through the private files `temp` and `spare` and replaces `name` only when it changes
// the text. Returns 0 once `name` holds a text that a run gives back,
// kTextUnsettled when it does not within kMaxRuns runs, or the code of a failed operation.
uint16_t SettleInPlace(DiskInterface& disk, const std::string& name, const FormatOptions& options,
                       const std::string& temp, const std::string& spare);

}  // namespace korva
