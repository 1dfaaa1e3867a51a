/*
 * Builds JSON-RPC response objects and, as a separate step, frames already serialized text on a
 * stream.
 */
#include "server/message_writer.h"

namespace korva::lsp {

void WriteMessage(std::ostream& out, std::string_view body) {
  // The length is in bytes, not characters: an "é" in UTF-8 adds 2.
  out << "Content-Length: " << body.size() << "\r\n\r\n" << body;
  out.flush();
}

nlohmann::json ResultMessage(const nlohmann::json& id, nlohmann::json result) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

nlohmann::json ErrorMessage(const nlohmann::json& id, int code, const std::string& message) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

}  // namespace korva::lsp
