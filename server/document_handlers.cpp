#include "server/handlers.h"
#include "server/lsp_errors.h"

namespace korva::lsp {

namespace {

Position PositionFrom(const nlohmann::json& position) {
  return {position.at("line").get<size_t>(), position.at("character").get<size_t>()};
}

TextChange ChangeFrom(const nlohmann::json& change) {
  TextChange result;
  result.text = change.at("text").get<std::string>();
  if (change.contains("range")) {
    const nlohmann::json& range = change.at("range");
    result.range =
        TextChange::Range{PositionFrom(range.at("start")), PositionFrom(range.at("end"))};
  }
  return result;
}

const std::string& UriOf(const nlohmann::json& params) {
  return params.at("textDocument").at("uri").get_ref<const std::string&>();
}

}  // namespace

nlohmann::json DidOpen(Session& session, const nlohmann::json& params) {
  session.documents.Open(UriOf(params), params.at("textDocument").at("text").get<std::string>());
  return nullptr;
}

nlohmann::json DidChange(Session& session, const nlohmann::json& params) {
  // All changes are read before any is applied: a bad one leaves the text as it was.
  const nlohmann::json& list = params.at("contentChanges");
  if (!list.is_array()) throw LspError{kInvalidParams, "contentChanges must be an array"};
  std::vector<TextChange> changes;
  for (const nlohmann::json& change : list) changes.push_back(ChangeFrom(change));
  for (const TextChange& change : changes)
    if (!session.documents.Change(UriOf(params), change, session.encoding)) break;
  return nullptr;
}

nlohmann::json DidClose(Session& session, const nlohmann::json& params) {
  session.documents.Close(UriOf(params));
  return nullptr;
}

}  // namespace korva::lsp
