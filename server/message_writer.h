// Writing messages of the base protocol.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string_view>

namespace korva::lsp {

// Writes the message `body` with its Content-Length header and flushes, so the client sees it
// at once.
void WriteMessage(std::ostream& out, std::string_view body);

// A response to the request `id` with `result`.
nlohmann::json ResultMessage(const nlohmann::json& id, nlohmann::json result);
// An error response to `id` (null when the request's id could not be read).
nlohmann::json ErrorMessage(const nlohmann::json& id, int code, const std::string& message);

}  // namespace korva::lsp
