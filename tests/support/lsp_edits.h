// Applying a language server's answers to a text, as an editor would.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "server/positions.h"

namespace korva::test {

// `text` with the TextEdit array `edits` applied (positions counted in `encoding`); edits
// that overlap or are out of order fail the test.
std::string ApplyEdits(const std::string& text, const nlohmann::json& edits,
                       lsp::PositionEncoding encoding);

// A message of the base protocol: `message` with its Content-Length header.
std::string Framed(const nlohmann::json& message);

}  // namespace korva::test
