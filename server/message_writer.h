// Writing messages of the base protocol.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>

namespace korva::lsp {

// Writes `message` with its Content-Length header and flushes, so the client sees it at once.
// Bytes that are not UTF-8 (a text in a DOS code page) go out as U+FFFD rather than failing.
void WriteMessage(std::ostream& out, const nlohmann::json& message);

// A response to the request `id` with `result`.
nlohmann::json ResultMessage(const nlohmann::json& id, nlohmann::json result);
// An error response to `id` (null when the request's id could not be read).
nlohmann::json ErrorMessage(const nlohmann::json& id, int code, const std::string& message);

}  // namespace korva::lsp
