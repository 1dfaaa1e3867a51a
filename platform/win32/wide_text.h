// Names between the program's UTF-8 and the UTF-16 of the Win32 API. A Windows name may hold
// an unpaired surrogate; it travels as its three-byte form, so every name Windows gives can be
// handed back to it unchanged.
#pragma once

#include <string>
#include <string_view>

namespace korva {

// Decodes `text` into `*wide`; false (and `*wide` unspecified) when `text` is no UTF-8:
// such a name cannot reach the host, and must never reach it as another name.
bool WideFromUtf8(std::string_view text, std::wstring* wide);

// Encodes `wide` as UTF-8 (unpaired surrogates in their three-byte form).
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace korva
