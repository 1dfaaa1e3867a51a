/*
 * Builds the edited text in one pass, copying the stretches between edits from the original, so
 * positions refer to the text before any edit.
 */
#include "support/lsp_edits.h"

#include <gtest/gtest.h>

namespace korva::test {

namespace {

lsp::Position PositionFrom(const nlohmann::json& position) {
  return {position.at("line").get<size_t>(), position.at("character").get<size_t>()};
}

}  // namespace

std::string ApplyEdits(const std::string& text, const nlohmann::json& edits,
                       lsp::PositionEncoding encoding) {
  lsp::LineIndex index(text);
  std::string out;
  size_t at = 0;
  for (const nlohmann::json& edit : edits) {
    size_t start = index.OffsetOf(PositionFrom(edit.at("range").at("start")), encoding);
    size_t end = index.OffsetOf(PositionFrom(edit.at("range").at("end")), encoding);
    EXPECT_LE(at, start) << "edits overlap or are out of order";
    EXPECT_LE(start, end);
    // The checks above do not stop the function, and start - at would wrap around below zero.
    if (start < at || end < start) return text;
    out += text.substr(at, start - at);
    out += edit.at("newText").get<std::string>();
    // "abc" with 1 to 2 replaced by "X" gives "a", "X" and then "c" from at = 2.
    at = end;
  }
  return out + text.substr(at);
}

std::string Framed(const nlohmann::json& message) {
  std::string body = message.dump();
  // The length counts bytes, not characters.
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace korva::test
