// The open documents: their text as the client last sent it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "server/positions.h"

namespace korva::lsp {

// One change of didChange: a replaced range, or the whole text when `range` is empty.
struct TextChange {
  struct Range {
    Position start;
    Position end;
  };
  std::optional<Range> range;
  std::string text;
};

// How a change of didChange went.
enum class ChangeResult {
  kApplied,
  kNotOpen,     // the document is not open: nothing changed
  kOutOfRange,  // a position of its range lies past the text's last line: nothing changed
};

class DocumentStore {
 public:
  // Opens (or reopens) `uri` with `text`.
  void Open(const std::string& uri, std::string text);
  // Applies `change` to `uri`'s text. A character past its line's end stops there, as the
  // protocol says; a line past the last one is no place in the text.
  ChangeResult Change(const std::string& uri, const TextChange& change, PositionEncoding encoding);
  // Forgets `uri`; closing a document that is not open does nothing.
  void Close(const std::string& uri);
  // The text of `uri`, or null when it is not open.
  const std::string* Find(const std::string& uri) const;

 private:
  std::map<std::string, std::string, std::less<>> texts_;
};

}  // namespace korva::lsp
