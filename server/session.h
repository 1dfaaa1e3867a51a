// What the server holds between messages.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/documents.h"
#include "server/positions.h"
#include "style/style_lookup.h"

namespace korva::lsp {

enum class Phase { kUninitialized, kRunning, kShutDown };

struct Session {
  explicit Session(DiskInterface& disk) : styles(disk) {}

  Phase phase = Phase::kUninitialized;
  PositionEncoding encoding = PositionEncoding::kUtf16;
  DocumentStore documents;
  StyleLookup styles;
  Dialect mode = Dialect::kAuto;                 // --lsp --mode=M: every document's dialect
  std::optional<int> exit_status;                // set by "exit": the server ends with it
  std::vector<nlohmann::json> notifications;     // to send before the reply of the message
  std::set<std::string, std::less<>> diagnosed;  // documents shown a refusal, not yet cleared
};

}  // namespace korva::lsp
