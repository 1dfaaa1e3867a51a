#include "server/text_edits.h"

#include <algorithm>

namespace korva::lsp {

namespace {

// Built member by member: the library's initializer lists copy every value, which for
// thousands of edits costs more than formatting the text.
nlohmann::json PositionJson(Position position) {
  nlohmann::json json(nlohmann::json::value_t::object);
  json["line"] = position.line;
  json["character"] = position.character;
  return json;
}

nlohmann::json EditJson(Position start, Position end, std::string_view new_text) {
  nlohmann::json range(nlohmann::json::value_t::object);
  range["start"] = PositionJson(start);
  range["end"] = PositionJson(end);
  nlohmann::json edit(nlohmann::json::value_t::object);
  edit["range"] = std::move(range);
  edit["newText"] = new_text;
  return edit;
}

std::string Joined(const std::vector<std::string_view>& lines, size_t begin, size_t end) {
  std::string text;
  for (size_t line = begin; line < end; ++line) text += lines[line];
  return text;
}

// A place in the old text where an edit may begin or end: not inside a UTF-8 sequence, which
// no position can name, nor between the CR and LF of one line end.
bool Boundary(std::string_view text, size_t at) {
  if (at == 0 || at >= text.size()) return true;
  if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) return false;
  return !(text[at - 1] == '\r' && text[at] == '\n');
}

// The bytes [begin, end) of `old_text` that become `replacement`, narrowed to the part that
// really changes: a re-indented line becomes the insertion of its new blanks, so the
// cursor and marks on the rest of it stay.
struct Narrowed {
  size_t begin, end;
  std::string_view text;
};

Narrowed Narrow(std::string_view old_text, size_t begin, size_t end, std::string_view replacement) {
  std::string_view old_part = old_text.substr(begin, end - begin);
  size_t limit = std::min(old_part.size(), replacement.size());
  size_t prefix =
      std::mismatch(old_part.begin(), old_part.begin() + limit, replacement.begin()).first -
      old_part.begin();
  while (prefix > 0 && !Boundary(old_text, begin + prefix)) --prefix;
  limit -= prefix;
  size_t suffix =
      std::mismatch(old_part.rbegin(), old_part.rbegin() + limit, replacement.rbegin()).first -
      old_part.rbegin();
  while (suffix > 0 && !Boundary(old_text, end - suffix)) --suffix;
  return {begin + prefix, end - suffix,
          replacement.substr(prefix, replacement.size() - prefix - suffix)};
}

}  // namespace

nlohmann::json FormattingEdits(std::string_view old_text, std::string_view new_text,
                               std::optional<LineRange> range, PositionEncoding encoding) {
  nlohmann::json edits = nlohmann::json::array();
  if (old_text == new_text) return edits;
  LineIndex index(old_text);
  std::vector<std::string_view> old_lines = SplitLines(old_text, index);
  std::vector<std::string_view> new_lines = SplitLines(new_text);
  std::vector<Hunk> hunks = LineHunks(old_lines, new_lines);
  if (range) hunks = CutToRange(hunks, *range, old_lines, new_lines);
  for (const Hunk& hunk : hunks) {
    std::string replacement = Joined(new_lines, hunk.new_begin, hunk.new_end);
    Narrowed edit = Narrow(old_text, index.LineStart(hunk.old_begin), index.LineStart(hunk.old_end),
                           replacement);
    Position start = index.PositionOf(edit.begin, encoding);
    Position end = index.PositionOf(edit.end, encoding);
    edits.push_back(EditJson(start, end, edit.text));
  }
  return edits;
}

}  // namespace korva::lsp
