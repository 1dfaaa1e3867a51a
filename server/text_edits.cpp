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

// A place in a text where an edit may begin or end: not inside a UTF-8 sequence, which
// no position can name, nor between the CR and LF of one line end (a client may read the
// lone CR left on either side as a line break of its own).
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
  while (prefix > 0 && !(Boundary(old_text, begin + prefix) && Boundary(replacement, prefix)))
    --prefix;
  limit -= prefix;
  size_t suffix =
      std::mismatch(old_part.rbegin(), old_part.rbegin() + limit, replacement.rbegin()).first -
      old_part.rbegin();
  while (suffix > 0 &&
         !(Boundary(old_text, end - suffix) && Boundary(replacement, replacement.size() - suffix)))
    --suffix;
  return {begin + prefix, end - suffix,
          replacement.substr(prefix, replacement.size() - prefix - suffix)};
}

// The old lines with the hunks' new lines in their place: what the edits must give.
std::string Intended(const std::vector<std::string_view>& old_lines,
                     const std::vector<std::string_view>& new_lines,
                     const std::vector<Hunk>& hunks) {
  std::string text;
  size_t old_at = 0;
  for (const Hunk& hunk : hunks) {
    text += Joined(old_lines, old_at, hunk.old_begin);
    text += Joined(new_lines, hunk.new_begin, hunk.new_end);
    old_at = hunk.old_end;
  }
  return text + Joined(old_lines, old_at, old_lines.size());
}

size_t LineEndLength(std::string_view line) {
  if (line.ends_with("\r\n")) return 2;
  return line.ends_with('\n') || line.ends_with('\r') ? 1 : 0;
}

// True when `hunk` changes lines one for one, each keeping its line end, and holds a CR
// that a whole-stretch edit would carry.
bool KeepsLineEnds(const std::vector<std::string_view>& old_lines,
                   const std::vector<std::string_view>& new_lines, const Hunk& hunk,
                   std::string_view replacement) {
  if (replacement.find('\r') == std::string_view::npos ||
      hunk.old_end - hunk.old_begin != hunk.new_end - hunk.new_begin)
    return false;
  for (size_t k = 0; k < hunk.old_end - hunk.old_begin; ++k) {
    std::string_view a = old_lines[hunk.old_begin + k], b = new_lines[hunk.new_begin + k];
    if (a.substr(a.size() - LineEndLength(a)) != b.substr(b.size() - LineEndLength(b)))
      return false;
  }
  return true;
}

bool Same(Position a, Position b) {
  return a.line == b.line && a.character == b.character;
}

bool Before(Position a, Position b) {
  return a.line < b.line || (a.line == b.line && a.character < b.character);
}

}  // namespace

std::optional<std::string> AppliedEdits(std::string_view text, const std::vector<TextEdit>& edits,
                                        PositionEncoding encoding) {
  LineIndex index(text);
  std::string result;
  size_t at = 0;
  for (size_t k = 0; k < edits.size(); ++k) {
    const TextEdit& edit = edits[k];
    if (Before(edit.end, edit.start) || (k > 0 && Before(edit.start, edits[k - 1].end)))
      return std::nullopt;
    size_t begin = index.OffsetOf(edit.start, encoding), end = index.OffsetOf(edit.end, encoding);
    // A position that the text has no place for would be moved by the client.
    if (!Same(index.PositionOf(begin, encoding), edit.start) ||
        !Same(index.PositionOf(end, encoding), edit.end) || begin < at)
      return std::nullopt;
    result.append(text.substr(at, begin - at));
    result += edit.new_text;
    at = end;
  }
  return result.append(text.substr(at));
}

std::optional<nlohmann::json> FormattingEdits(std::string_view old_text, std::string_view new_text,
                                              std::optional<LineRange> range,
                                              PositionEncoding encoding) {
  nlohmann::json json = nlohmann::json::array();
  if (old_text == new_text) return json;
  LineIndex index(old_text);
  std::vector<std::string_view> old_lines = SplitLines(old_text, index);
  std::vector<std::string_view> new_lines = SplitLines(new_text);
  std::vector<Hunk> hunks = LineHunks(old_lines, new_lines);
  if (range) hunks = CutToRange(hunks, *range, old_lines, new_lines);
  std::vector<TextEdit> edits;
  auto add = [&](size_t begin, size_t end, std::string_view replacement) {
    Narrowed edit = Narrow(old_text, begin, end, replacement);
    edits.push_back({index.PositionOf(edit.begin, encoding), index.PositionOf(edit.end, encoding),
                     std::string(edit.text)});
  };
  for (const Hunk& hunk : hunks) {
    std::string replacement = Joined(new_lines, hunk.new_begin, hunk.new_end);
    if (!KeepsLineEnds(old_lines, new_lines, hunk, replacement)) {
      add(index.LineStart(hunk.old_begin), index.LineStart(hunk.old_end), replacement);
      continue;
    }
    // Line by line, each up to its line end: a client that turns every CR LF of an edit into
    // its own line end (Neovim does) cannot change the buffer's mixed line ends.
    for (size_t k = 0; k < hunk.old_end - hunk.old_begin; ++k) {
      std::string_view line = new_lines[hunk.new_begin + k];
      add(index.LineStart(hunk.old_begin + k), index.LineContentEnd(hunk.old_begin + k),
          line.substr(0, line.size() - LineEndLength(line)));
    }
  }
  std::optional<std::string> applied = AppliedEdits(old_text, edits, encoding);
  if (!applied || *applied != (range ? Intended(old_lines, new_lines, hunks) : new_text))
    return std::nullopt;
  for (const TextEdit& edit : edits) json.push_back(EditJson(edit.start, edit.end, edit.new_text));
  return json;
}

nlohmann::json IndentEdits(std::string_view old_text, std::string_view new_text, size_t line,
                           PositionEncoding encoding) {
  nlohmann::json json = nlohmann::json::array();
  LineIndex index(old_text);
  std::vector<std::string_view> old_lines = SplitLines(old_text, index);
  std::vector<std::string_view> new_lines = SplitLines(new_text);
  if (line >= old_lines.size()) return json;
  std::vector<Hunk> cut =
      CutToRange(LineHunks(old_lines, new_lines), {line, line}, old_lines, new_lines);
  if (cut.empty() || cut[0].new_begin == cut[0].new_end) return json;
  auto indent = [](std::string_view text) { return text.substr(0, text.find_first_not_of(" \t")); };
  std::string_view old_indent = indent(old_lines[line]);
  std::string_view new_indent = indent(new_lines[cut[0].new_begin]);
  std::string_view rest = old_lines[line].substr(old_indent.size());
  if (rest.empty() || rest[0] == '\r' || rest[0] == '\n' || old_indent == new_indent) return json;
  size_t start = index.LineStart(line);
  json.push_back(EditJson(index.PositionOf(start, encoding),
                          index.PositionOf(start + old_indent.size(), encoding), new_indent));
  return json;
}

}  // namespace korva::lsp
