// korva --lsp: the language server's main loop over a pair of streams.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>

#include "formatter/format_options.h"
#include "platform/disk_interface.h"

namespace korva::lsp {

// Messages larger than this are refused: 64 MiB holds a source file far larger than any
// Turbo Pascal program, escaped, many times over.
inline constexpr size_t kMaxMessageBytes = 64u << 20;

// Serves the messages of `in` and writes the responses to `out` until "exit" or the end of
// the input; returns the exit status: 0 when shutdown came first, else 1. Every document is
// read in the dialect `mode` (auto: each in its own), whichever korva.cfg gives its style.
int RunLanguageServer(std::istream& in, std::ostream& out, DiskInterface& disk,
                      size_t max_message_bytes = kMaxMessageBytes, Dialect mode = Dialect::kAuto);

}  // namespace korva::lsp
