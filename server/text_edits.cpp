#include "server/text_edits.h"

namespace korva::lsp {

namespace {

nlohmann::json PositionJson(Position position) {
  return {{"line", position.line}, {"character", position.character}};
}

std::string Joined(const std::vector<std::string_view>& lines, size_t begin, size_t end) {
  std::string text;
  for (size_t line = begin; line < end; ++line) text += lines[line];
  return text;
}

}  // namespace

nlohmann::json FormattingEdits(std::string_view old_text, std::string_view new_text,
                               std::optional<LineRange> range, PositionEncoding encoding) {
  nlohmann::json edits = nlohmann::json::array();
  if (old_text == new_text) return edits;
  std::vector<std::string_view> old_lines = SplitLines(old_text);
  std::vector<std::string_view> new_lines = SplitLines(new_text);
  std::vector<Hunk> hunks = LineHunks(old_lines, new_lines);
  if (range) hunks = CutToRange(hunks, *range, old_lines, new_lines);
  LineIndex index(old_text);
  for (const Hunk& hunk : hunks) {
    Position start = index.PositionOf(index.LineStart(hunk.old_begin), encoding);
    Position end = index.PositionOf(index.LineStart(hunk.old_end), encoding);
    edits.push_back({{"range", {{"start", PositionJson(start)}, {"end", PositionJson(end)}}},
                     {"newText", Joined(new_lines, hunk.new_begin, hunk.new_end)}});
  }
  return edits;
}

}  // namespace korva::lsp
