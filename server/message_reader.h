// Reading the messages of the base protocol: header lines, an empty line, then a body of
// exactly Content-Length bytes.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>

namespace korva::lsp {

// One read from the input.
struct Frame {
  enum class Kind {
    kMessage,    // `body` holds the message's bytes
    kBadHeader,  // no usable Content-Length; the reader skipped to the next header
    kTooLarge,   // the body was over the limit and has been skipped
    kEnd,        // the input ended (inside a message too)
  };
  Kind kind = Kind::kEnd;
  std::string body;
};

class MessageReader {
 public:
  // Reads from `in`; a body of more than `max_body_bytes` bytes is skipped unread.
  MessageReader(std::istream& in, size_t max_body_bytes);

  // The next message, or what went wrong with it. After a bad header the following call
  // starts at the next "Content-Length:" of the input.
  Frame Next();

 private:
  static constexpr size_t kBadLength = static_cast<size_t>(-1);

  bool ReadLine(std::string& line);
  bool SkipToNextHeader();
  std::optional<size_t> ReadHeaders();
  Frame ReadBody(size_t length);

  std::istream& in_;
  size_t max_body_bytes_;
  bool resync_ = false;
  std::string carried_;  // the start of a header line that resynchronising consumed
};

}  // namespace korva::lsp
