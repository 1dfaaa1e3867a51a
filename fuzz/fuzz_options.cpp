/*
 * Folds four arbitrary bytes into formatter settings by masks and remainders, so no byte value is
 * rejected.
 */
#include "fuzz/fuzz_options.h"

namespace korva {

namespace {

constexpr uint8_t kConvertWordsBit = 1;
constexpr uint8_t kKeepCompactBit = 2;
constexpr uint8_t kCommentColumnBit = 4;
constexpr uint8_t kWrapBit = 8;
constexpr unsigned kMaxIndentStep = 10;
constexpr unsigned kMinLineLength = 40;
constexpr unsigned kNoWrapping = 255;

}  // namespace

FormatOptions FuzzOptions(const uint8_t* bytes) {
  FormatOptions o;
  o.ConvertWords = (bytes[0] & kConvertWordsBit) != 0;
  o.KeepCompact = (bytes[0] & kKeepCompactBit) != 0;
  o.CommentColumnSet = (bytes[0] & kCommentColumnBit) != 0;
  o.IndentStep = static_cast<uint8_t>(bytes[1] % (kMaxIndentStep + 1));
  o.Structure = o.IndentStep != 0;  // -d:0 switches re-indentation off
  bool wraps = (bytes[0] & kWrapBit) != 0;
  // The remainder is 0 to 214, so a wrapped length is 40 to 254 and never equals kNoWrapping.
  o.LineLength = static_cast<uint8_t>(
      wraps ? kMinLineLength + bytes[2] % (kNoWrapping - kMinLineLength) : kNoWrapping);
  // Needs LineLength set first: at 40 or more, it is never a zero divisor.
  o.CommentColumn = static_cast<uint16_t>(1 + bytes[3] % o.LineLength);
  return o;
}

}  // namespace korva
