// Whether the columns of a text count characters or bytes. An editor sends UTF-8, so in a text
// that is valid UTF-8 and holds a character of several bytes, each character counts as one
// column (its continuation bytes count none); in any other text (ASCII, CP437, Latin-1) each
// byte is a column. Decided once for the whole text, so that its passes agree.
#pragma once

#include <cstdint>
#include <string_view>

namespace korva {

// Whether `c` is a byte that continues a UTF-8 character (10xxxxxx).
inline bool IsUtf8Continuation(char c) {
  return (static_cast<uint8_t>(c) & 0xC0) == 0x80;
}

// The verdict over a text fed in consecutive parts, as a text that streams is read.
class CharColumnCheck {
 public:
  void Feed(std::string_view part);
  // True when everything fed so far, as one text, is valid UTF-8 (no overlong form, no
  // surrogate, nothing past U+10FFFF, no character cut at the end) and holds a character of
  // several bytes.
  bool CountsCharacters() const { return multi_byte_ && !invalid_ && left_ == 0; }

 private:
  uint8_t left_ = 0;     // continuation bytes that the current character still needs
  uint8_t low_ = 0x80;   // the range of the next continuation byte
  uint8_t high_ = 0xBF;  //
  bool multi_byte_ = false;
  bool invalid_ = false;
};

// CharColumnCheck's verdict on `text` whole.
bool CountsCharacters(std::string_view text);

}  // namespace korva
