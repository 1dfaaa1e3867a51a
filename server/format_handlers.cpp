#include "common/case_routines.h"
#include "common/char_sets.h"
#include "server/buffer_format.h"
#include "server/file_uri.h"
#include "server/handlers.h"
#include "server/lsp_errors.h"
#include "server/text_edits.h"

namespace korva::lsp {

namespace {

struct Formatted {
  const std::string* old_text;
  std::string new_text;
  std::string name;  // the document as messages name it
  std::string uri;
};

constexpr int kErrorMessageType = 1;
constexpr int kErrorSeverity = 1;

nlohmann::json Notification(const char* method, nlohmann::json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

void PublishDiagnostics(Session& session, const std::string& uri, nlohmann::json diagnostics) {
  session.notifications.push_back(Notification(
      "textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", std::move(diagnostics)}}));
}

// A refusal reaches the user three ways: the request fails with it (a save path may show
// nothing of that), a message, and a diagnostic at the refused line (1-based, 0 for none).
[[noreturn]] void Refuse(Session& session, const std::string& uri, const std::string& message,
                         size_t line) {
  ShowError(session, message);
  nlohmann::json at = {{"line", line > 0 ? line - 1 : 0}, {"character", 0}};
  PublishDiagnostics(session, uri,
                     nlohmann::json::array({{{"range", {{"start", at}, {"end", at}}},
                                             {"severity", kErrorSeverity},
                                             {"source", "korva"},
                                             {"message", message}}}));
  session.diagnosed.insert(uri);
  throw LspError{kRequestFailed, message};
}

// The document formats again: the diagnostic of an earlier refusal goes.
void ClearRefusal(Session& session, const std::string& uri) {
  auto found = session.diagnosed.find(uri);
  if (found == session.diagnosed.end()) return;
  session.diagnosed.erase(found);
  PublishDiagnostics(session, uri, nlohmann::json::array());
}

// The document of the request formatted whole; the request fails on an unknown document, a
// bad korva.cfg or a refusal of the formatter, and the buffer stays as it is. A refusal by
// the token guard names the document and the line where the program would change.
Formatted FormatRequested(Session& session, const nlohmann::json& params) {
  const std::string& uri = params.at("textDocument").at("uri").get_ref<const std::string&>();
  const std::string* text = session.documents.Find(uri);
  if (text == nullptr) throw LspError{kRequestFailed, "unknown document " + uri};
  std::string name = PathOfFileUri(uri).value_or(uri);
  FoundStyle found = session.styles.StyleFor(PathOfFileUri(uri));
  if (found.style == nullptr) Refuse(session, uri, found.message, 0);
  Style style = *found.style;
  style.format.Mode = session.mode;  // the server's --mode, as a run's holds for every file
  FormatOutcome outcome = FormatBuffer(style, *text);
  if (!outcome.ok) {
    std::string where = outcome.line == 0 ? "" : name + "(" + std::to_string(outcome.line) + "): ";
    Refuse(session, uri, where + outcome.message, outcome.line);
  }
  ClearRefusal(session, uri);
  return {text, std::move(outcome.text), std::move(name), uri};
}

// The lines a range covers: one that ends at the start of a line leaves that line out, as a
// selection of whole lines does.
LineRange LinesOf(const nlohmann::json& range) {
  size_t first = range.at("start").at("line").get<size_t>();
  size_t last = range.at("end").at("line").get<size_t>();
  size_t end_character = range.at("end").at("character").get<size_t>();
  if (last < first) throw LspError{kInvalidParams, "the range ends before it starts"};
  if (end_character == 0 && last > first) --last;
  return {first, last};
}

// The edits, checked: edits that would not give the formatted text are never sent.
nlohmann::json CheckedEdits(Session& session, const Formatted& formatted,
                            std::optional<LineRange> range, PositionEncoding encoding) {
  std::optional<nlohmann::json> edits =
      FormattingEdits(*formatted.old_text, formatted.new_text, range, encoding);
  if (!edits)
    Refuse(session, formatted.uri, formatted.name + ": " + std::string(kEditsUnverifiedMessage), 0);
  return std::move(*edits);
}

// True when the word before `position` is END: its last letter was just typed.
bool EndsWithEnd(Session& session, const nlohmann::json& params, Position position) {
  const std::string* text =
      session.documents.Find(params.at("textDocument").at("uri").get_ref<const std::string&>());
  if (text == nullptr) return false;
  LineIndex index(*text);
  size_t at = index.OffsetOf(position, session.encoding), start = index.LineStart(position.line);
  if (at < start + 3 || UpperCase(text->substr(at - 3, 3)) != "END") return false;
  return at == start + 3 || !(IdentChars.Has((*text)[at - 4]) || IsDigit((*text)[at - 4]));
}

}  // namespace

void ShowError(Session& session, const std::string& message) {
  session.notifications.push_back(Notification(
      "window/showMessage", {{"type", kErrorMessageType}, {"message", "korva: " + message}}));
}

nlohmann::json Formatting(Session& session, const nlohmann::json& params) {
  return CheckedEdits(session, FormatRequested(session, params), std::nullopt, session.encoding);
}

nlohmann::json OnTypeFormatting(Session& session, const nlohmann::json& params) {
  Position position{params.at("position").at("line").get<size_t>(),
                    params.at("position").at("character").get<size_t>()};
  const std::string& typed = params.at("ch").get_ref<const std::string&>();
  size_t line = position.line;
  if (typed == "\n") {
    // Enter ended the line above: that is the one just typed.
    if (line == 0) return nlohmann::json::array();
    --line;
  } else if (typed == "d" || typed == "D") {
    if (!EndsWithEnd(session, params, position)) return nlohmann::json::array();
  } else if (typed != ";") {
    return nlohmann::json::array();  // not a character the server asked for
  }
  Formatted formatted = FormatRequested(session, params);
  return IndentEdits(*formatted.old_text, formatted.new_text, line, session.encoding);
}

nlohmann::json RangeFormatting(Session& session, const nlohmann::json& params) {
  LineRange lines = LinesOf(params.at("range"));
  return CheckedEdits(session, FormatRequested(session, params), lines, session.encoding);
}

}  // namespace korva::lsp
