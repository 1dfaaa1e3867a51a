// What the server holds between messages.
#pragma once

#include <optional>

#include "server/documents.h"
#include "server/positions.h"
#include "server/style_lookup.h"

namespace korva::lsp {

enum class Phase { kUninitialized, kRunning, kShutDown };

struct Session {
  explicit Session(DiskInterface& disk) : styles(disk) {}

  Phase phase = Phase::kUninitialized;
  PositionEncoding encoding = PositionEncoding::kUtf16;
  DocumentStore documents;
  StyleLookup styles;
  std::optional<int> exit_status;  // set by "exit": the server ends with it
};

}  // namespace korva::lsp
