#include "server/message_reader.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>

#include "common/case_routines.h"

namespace korva::lsp {

namespace {

constexpr std::string_view kLengthHeader = "Content-Length:";
// Header lines are short; a longer one is garbage, not a reason to fill memory.
constexpr size_t kMaxHeaderLine = 4096;

// The value of the Content-Length header in `line`, nothing when the line has none.
// The header is looked for anywhere in the line: after a body shorter than its stated length
// the next header follows the rest of it on the same line.
std::optional<size_t> LengthIn(std::string_view line, bool& bad) {
  std::string upper = UpperCase(line);
  size_t at = upper.find(UpperCase(kLengthHeader));
  // Part of a longer header name (X-Content-Length) is not the header.
  while (at != std::string::npos && at > 0 &&
         (std::isalnum(static_cast<unsigned char>(upper[at - 1])) || upper[at - 1] == '-'))
    at = upper.find(UpperCase(kLengthHeader), at + 1);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view value = line.substr(at + kLengthHeader.size());
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  size_t length = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
  bad = value.empty() || error != std::errc() || end != value.data() + value.size();
  if (bad) return std::nullopt;
  return length;
}

}  // namespace

MessageReader::MessageReader(std::istream& in, size_t max_body_bytes)
    : in_(in), max_body_bytes_(max_body_bytes) {}

// One header line without its LF or CR LF; false at the end of the input. An overlong line
// is cut, which makes it a bad header.
bool MessageReader::ReadLine(std::string& line) {
  line = std::move(carried_);
  carried_.clear();
  std::streambuf& buffer = *in_.rdbuf();
  for (int c; (c = buffer.sbumpc()) != std::char_traits<char>::eof();) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    if (line.size() < kMaxHeaderLine) line += static_cast<char>(c);
  }
  return false;
}

// Skips to just after the next "Content-Length:", kept as the start of the next line.
bool MessageReader::SkipToNextHeader() {
  std::streambuf& buffer = *in_.rdbuf();
  size_t matched = 0;
  for (int c; (c = buffer.sbumpc()) != std::char_traits<char>::eof();) {
    // The name holds its first letter once, so a failed match can restart at this byte.
    if (c == kLengthHeader[matched]) {
      ++matched;
    } else {
      matched = c == kLengthHeader[0] ? 1 : 0;
    }
    if (matched == kLengthHeader.size()) {
      carried_ = kLengthHeader;
      return true;
    }
  }
  return false;
}

// The header block up to its empty line: the body's length, kBadLength without a usable
// Content-Length, nothing at the end of the input.
std::optional<size_t> MessageReader::ReadHeaders() {
  std::optional<size_t> length;
  bool bad = false, any = false;  // a Content-Length with a bad value; some header seen
  for (std::string line;;) {
    if (!ReadLine(line)) return std::nullopt;
    if (line.empty()) {
      if (any) break;
      continue;  // a stray line end between messages
    }
    any = true;
    // Other headers (Content-Type) carry nothing the server needs.
    if (std::optional<size_t> value = LengthIn(line, bad)) length = value;
  }
  return bad || !length ? kBadLength : *length;
}

Frame MessageReader::ReadBody(size_t length) {
  auto wanted = static_cast<std::streamsize>(length);
  if (length > max_body_bytes_) {
    // Answered at once, and the body skipped by finding the next header: a claimed length
    // far beyond what a client sends would otherwise stall the server while it waits.
    resync_ = true;
    return {Frame::Kind::kTooLarge, ""};
  }
  std::string body(length, '\0');
  in_.read(body.data(), wanted);
  if (in_.gcount() < wanted) return {};
  return {Frame::Kind::kMessage, std::move(body)};
}

Frame MessageReader::Next() {
  if (resync_ && !SkipToNextHeader()) return {};
  resync_ = false;
  std::optional<size_t> length = ReadHeaders();
  if (!length) return {};
  if (*length == kBadLength) {
    resync_ = true;
    return {Frame::Kind::kBadHeader, ""};
  }
  return ReadBody(*length);
}

}  // namespace korva::lsp
