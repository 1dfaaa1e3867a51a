// Whole files as byte streams, in fixed-size chunks: memory stays flat whatever their size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/disk_interface.h"

namespace korva {

// Compares the rest of `a` with the rest of `b`; sets `*same`. Returns 0 or the read code.
uint16_t CompareStreams(FileHandle& a, FileHandle& b, bool* same);

// Copies the rest of `in` to `out` with every CR LF turned into LF and the Ctrl-Z characters at
// its end dropped (a tail after the program text stays as it is); 0 or the read or write code.
uint16_t CopyUnixLineEnds(FileHandle& in, FileHandle& out);

// Copies the rest of `in` to `out` (without a last Ctrl-Z when notes follow), then `notes`,
// then, when `tail` is not empty, a Ctrl-Z unless what went before ends with one, and `tail`.
uint16_t CopyJoined(FileHandle& in, FileHandle& out, std::string_view notes, std::string_view tail);

}  // namespace korva
