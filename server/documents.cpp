/*
 * Keeps each open document's text under its URI, replacing it whole or splicing a range into it as
 * changes arrive.
 */
#include "server/documents.h"

#include <algorithm>

namespace korva::lsp {

void DocumentStore::Open(const std::string& uri, std::string text) {
  texts_[uri] = std::move(text);
}

ChangeResult DocumentStore::Change(const std::string& uri, const TextChange& change,
                                   PositionEncoding encoding) {
  auto found = texts_.find(uri);
  if (found == texts_.end()) return ChangeResult::kNotOpen;
  std::string& text = found->second;
  if (!change.range) {
    text = change.text;
    return ChangeResult::kApplied;
  }
  // Built anew for each ranged change, since the change before it may have moved the line starts.
  LineIndex index(text);
  if (std::max(change.range->start.line, change.range->end.line) >= index.LineCount())
    return ChangeResult::kOutOfRange;
  size_t start = index.OffsetOf(change.range->start, encoding);
  // A range given end first still names the same stretch of text.
  size_t end = std::max(start, index.OffsetOf(change.range->end, encoding));
  // With equal offsets this is a plain insertion; "X" over offsets 1 to 3 of "abcd" gives "aXd".
  text.replace(start, end - start, change.text);
  return ChangeResult::kApplied;
}

void DocumentStore::Close(const std::string& uri) {
  texts_.erase(uri);
}

const std::string* DocumentStore::Find(const std::string& uri) const {
  auto found = texts_.find(uri);
  return found == texts_.end() ? nullptr : &found->second;
}

}  // namespace korva::lsp
