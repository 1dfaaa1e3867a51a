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
  const std::string& uri = UriOf(params);
  for (const TextChange& change : changes) {
    ChangeResult result = session.documents.Change(uri, change, session.encoding);
    if (result == ChangeResult::kNotOpen) break;
    if (result == ChangeResult::kOutOfRange) {
      // The client's text is no longer known here: edits made from the server's would damage
      // the buffer, so the document is formatted no more until it is opened again.
      session.documents.Close(uri);
      std::string message = uri + ": a change lies outside the document's text; reopen it";
      ShowError(session, message);
      throw LspError{kInvalidParams, message};
    }
  }
  return nullptr;
}

nlohmann::json DidClose(Session& session, const nlohmann::json& params) {
  session.documents.Close(UriOf(params));
  return nullptr;
}

}  // namespace korva::lsp
