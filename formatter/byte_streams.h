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

// Copies the rest of `in` to `out` (without a last Ctrl-Z when notes follow), then the rest
// of `notes`, then, when there is a `tail`, a Ctrl-Z unless what went before ends with one,
// and the rest of `tail`. Null: none; either, when given, must not be empty.
uint16_t CopyJoined(FileHandle& in, FileHandle& out, FileHandle* notes, FileHandle* tail);

}  // namespace korva
