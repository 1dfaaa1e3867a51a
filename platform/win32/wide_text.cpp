/*
 * Converts names strictly in one direction and leniently in the other. Decoding takes one code
 * point at a time, checks it, and writes it as one UTF-16 unit or a surrogate pair; encoding joins
 * proper pairs and lets a lone surrogate through as three bytes. Both directions use the same
 * surrogate bounds, so a name encoded from UTF-16 decodes back to the same units.
 */
#include "platform/win32/wide_text.h"

#include <cstdint>

namespace korva {

namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kLowSurrogateFirst = 0xDC00;
constexpr char32_t kSurrogateEnd = 0xE000;

// The length of the sequence a lead byte opens, 0 for a byte that opens none.
int SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 could open only overlong forms, and leads above F4 only values past 10FFFF, so
  // neither opens a sequence.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The code point at `text[*pos]`, advancing `*pos`; false for a malformed or overlong one.
bool DecodeOne(std::string_view text, size_t* pos, char32_t* code) {
  uint8_t lead = static_cast<uint8_t>(text[*pos]);
  int length = SequenceLength(lead);
  // Checked before any continuation byte is read, so a text cut off inside a sequence fails
  // instead of being read past its end.
  if (length == 0 || *pos + length > text.size()) return false;
  constexpr uint8_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t value = lead & kLeadBits[length];
  for (int i = 1; i < length; ++i) {
    uint8_t next = static_cast<uint8_t>(text[*pos + i]);
    if ((next & 0xC0) != 0x80) return false;
    value = (value << 6) | (next & 0x3F);
  }
  // Indexed by length: E0 80 80 decodes to 0, below 0x800, and is refused as overlong. Single
  // surrogates pass here; the caller refuses pairs of them.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > kMaxCodePoint) return false;
  *pos += length;
  *code = value;
  return true;
}

void AppendUtf8(char32_t code, std::string* out) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

bool IsHighSurrogate(char32_t c) {
  return c >= kSurrogateFirst && c < kLowSurrogateFirst;
}
bool IsLowSurrogate(char32_t c) {
  return c >= kLowSurrogateFirst && c < kSurrogateEnd;
}

}  // namespace

bool WideFromUtf8(std::string_view text, std::wstring* wide) {
  wide->clear();
  size_t pos = 0;
  char32_t previous = 0;
  while (pos < text.size()) {
    char32_t code;
    if (!DecodeOne(text, &pos, &code)) return false;
    // A pair spelled as two three-byte forms would name the file of its four-byte form.
    if (IsLowSurrogate(code) && IsHighSurrogate(previous)) return false;
    // Saved before the subtraction below, which would turn U+1D800 into D800 and make it pass for
    // a high surrogate.
    previous = code;
    if (code < 0x10000) {
      wide->push_back(static_cast<wchar_t>(code));
    } else {
      code -= 0x10000;
      // U+1F600 leaves F600 after the subtraction, giving D83D here and DE00 next.
      wide->push_back(static_cast<wchar_t>(kSurrogateFirst + (code >> 10)));
      wide->push_back(static_cast<wchar_t>(kLowSurrogateFirst + (code & 0x3FF)));
    }
  }
  return true;
}

std::string Utf8FromWide(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t unit = static_cast<char16_t>(wide[i]);
    // A high surrogate that ends the text or lacks a low one after it is encoded alone.
    if (IsHighSurrogate(unit) && i + 1 < wide.size() &&
        IsLowSurrogate(static_cast<char16_t>(wide[i + 1]))) {
      char32_t low = static_cast<char16_t>(wide[++i]);
      AppendUtf8(0x10000 + ((unit - kSurrogateFirst) << 10) + (low - kLowSurrogateFirst), &out);
    } else {
      AppendUtf8(unit, &out);
    }
  }
  return out;
}

}  // namespace korva
