// Test paths for the Win32 API.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/wide_text.h"

namespace korva::test {

// `text` in UTF-16; text that is no UTF-8 fails the test.
inline std::wstring WideOrFail(const std::string& text) {
  std::wstring wide;
  if (!WideFromUtf8(text, &wide)) ADD_FAILURE() << "no UTF-8: " << text;
  return wide;
}

}  // namespace korva::test
