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
};

// A refusal as the console shows it; the token guard's names the document and the line
// where the program would change.
std::string RefusalText(const std::string& uri, const FormatOutcome& outcome) {
  if (outcome.line == 0) return outcome.message;
  std::string name = PathOfFileUri(uri).value_or(uri);
  return name + "(" + std::to_string(outcome.line) + "): " + outcome.message;
}

// The document of the request formatted whole; the request fails on an unknown document, a
// bad korva.cfg or a refusal of the formatter, and the buffer stays as it is.
Formatted FormatRequested(Session& session, const nlohmann::json& params) {
  const std::string& uri = params.at("textDocument").at("uri").get_ref<const std::string&>();
  const std::string* text = session.documents.Find(uri);
  if (text == nullptr) throw LspError{kRequestFailed, "unknown document " + uri};
  FoundStyle found = session.styles.StyleFor(PathOfFileUri(uri));
  if (found.style == nullptr) throw LspError{kRequestFailed, found.message};
  FormatOutcome outcome = FormatBuffer(*found.style, *text);
  if (!outcome.ok) throw LspError{kRequestFailed, RefusalText(uri, outcome)};
  return {text, std::move(outcome.text), PathOfFileUri(uri).value_or(uri)};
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
nlohmann::json CheckedEdits(const Formatted& formatted, std::optional<LineRange> range,
                            PositionEncoding encoding) {
  std::optional<nlohmann::json> edits =
      FormattingEdits(*formatted.old_text, formatted.new_text, range, encoding);
  if (!edits)
    throw LspError{kRequestFailed, formatted.name + ": " + std::string(kEditsUnverifiedMessage)};
  return std::move(*edits);
}

}  // namespace

nlohmann::json Formatting(Session& session, const nlohmann::json& params) {
  return CheckedEdits(FormatRequested(session, params), std::nullopt, session.encoding);
}

nlohmann::json RangeFormatting(Session& session, const nlohmann::json& params) {
  LineRange lines = LinesOf(params.at("range"));
  return CheckedEdits(FormatRequested(session, params), lines, session.encoding);
}

}  // namespace korva::lsp
