// Regions that formatting leaves alone. The text from the end of a comment "{ korva: off }"
// (also "(* korva: off *)", "// korva: off") to the start of the next "{ korva: on }" keeps
// its bytes; without an "on" the region runs to the end of the program text. The passes
// still read a region, so the structure stack, and with it the layout after the region, is
// as without the comments; only their result inside it is replaced by the input's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formatter/format_options.h"

namespace korva {

class RunTexts;

// True when `text` may hold a region: a cheap test that no text with one fails.
bool MayKeepRegions(std::string_view text);

// The same test over a text read a block at a time, so that a text without a region is
// never held whole.
class RegionMarkerScan {
 public:
  void Feed(std::string_view block);
  bool found() const { return found_; }

 private:
  std::string carry_;  // the last bytes so far, which may begin a marker the next block ends
  bool found_ = false;
};

// `formatted`, the passes' result of `text` (a text with the same tokens, up to its first
// Ctrl-Z), with the bytes of each region of `text` in place of what the passes made of them.
// Comments pair up in order, as formatting never adds, drops or reorders one; `formatted`
// comes back as it is when they do not (its tokens differ, and the guard refuses it).
std::string WithKeptRegions(std::string_view text, std::string_view formatted);

// The engine's step after settling: the settled current text of `texts` gets the input's
// bytes in each region, and runs again until a run gives that text back (a region's bytes
// can move what follows it: a long line there shifts a cut). Only a text whose input may
// hold a region is read whole. Returns 0, kTextUnsettled, or the code of a failure.
uint16_t KeepRegions(RunTexts& texts, const FormatOptions& options);

}  // namespace korva
