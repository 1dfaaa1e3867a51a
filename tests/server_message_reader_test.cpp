// The reader gives each framed message once, and after a bad frame finds the next one.
#include <gtest/gtest.h>

#include <sstream>

#include "server/message_reader.h"

namespace korva::lsp {
namespace {

using Kind = Frame::Kind;

// Calls Next() until it gives kEnd, which is itself left out of the list, so input cut off inside
// a frame shows up as an empty list. The loop ends only if the reader reaches kEnd after every
// kind of fault.
std::vector<std::pair<Kind, std::string>> ReadAll(const std::string& input, size_t limit = 100) {
  std::istringstream in(input);
  MessageReader reader(in, limit);
  std::vector<std::pair<Kind, std::string>> frames;
  for (Frame frame = reader.Next(); frame.kind != Kind::kEnd; frame = reader.Next())
    frames.emplace_back(frame.kind, frame.body);
  return frames;
}

using Frames = std::vector<std::pair<Kind, std::string>>;

TEST(MessageReader, ReadsFramesWithOtherHeadersAndEitherLineEnd) {
  // The literals join into one stream, so each length must match its body exactly: after "{}" the
  // next byte already belongs to the second header. The third frame follows a stray empty line and
  // ends its header lines in LF alone.
  EXPECT_EQ(ReadAll("Content-Length: 2\r\n\r\n{}"
                    "content-length:3\r\nContent-Type: x\r\n\r\n[1]"
                    "\r\nContent-Length: 1\n\n7"),
            (Frames{{Kind::kMessage, "{}"}, {Kind::kMessage, "[1]"}, {Kind::kMessage, "7"}}));
}

TEST(MessageReader, BadFramesAreReportedAndTheNextIsFound) {
  // A frame that is not a kMessage is expected with an empty body. With a length of 1 for "{}",
  // the "}" left over lands in front of the next Content-Length, which must still be recognised,
  // whereas "X-Content-Length" must not be.
  const struct {
    const char* name;
    std::string input;
    Frames frames;
  } cases[] = {
      {"no length",
       "Content-Type: x\r\n\r\n{}Content-Length: 1\r\n\r\n1",
       {{Kind::kBadHeader, ""}, {Kind::kMessage, "1"}}},
      {"bad number",
       "Content-Length: -4\r\n\r\n{}Content-Length: 1\r\n\r\n1",
       {{Kind::kBadHeader, ""}, {Kind::kMessage, "1"}}},
      {"too short: the rest runs into the next header",
       "Content-Length: 1\r\n\r\n{}Content-Length: 1\r\n\r\n1",
       {{Kind::kMessage, "{"}, {Kind::kMessage, "1"}}},
      {"over the limit",
       "Content-Length: 101\r\n\r\n" + std::string(101, 'x') + "Content-Length: 1\r\n\r\n1",
       {{Kind::kTooLarge, ""}, {Kind::kMessage, "1"}}},
      {"garbage line",
       std::string(10000, 'g') + "\r\n\r\nContent-Length: 1\r\n\r\n1",
       {{Kind::kBadHeader, ""}, {Kind::kMessage, "1"}}},
      {"ends in the body", "Content-Length: 10\r\n\r\n{}", {}},
      {"ends in the header", "Content-Len", {}},
      // answered before its bytes come, which may be never
      {"an oversized body", "Content-Length: 200\r\n\r\nxx", {{Kind::kTooLarge, ""}}},
      {"a length of a terabyte",
       "Content-Length: 1000000000000\r\n\r\nxxContent-Length: 1\r\n\r\n1",
       {{Kind::kTooLarge, ""}, {Kind::kMessage, "1"}}},
      {"another header's name holds it",
       "X-Content-Length: 3\r\n\r\n{}Content-Length: 1\r\n\r\n1",
       {{Kind::kBadHeader, ""}, {Kind::kMessage, "1"}}},
  };
  // Uses the default limit of 100, so the declared length of 101 is the smallest that is refused.
  for (const auto& c : cases) EXPECT_EQ(ReadAll(c.input), c.frames) << c.name;
}

}  // namespace
}  // namespace korva::lsp
