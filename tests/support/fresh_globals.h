// A test fixture whose program-wide state starts as at program start, with the console
// bound to a string stream for the test.
#pragma once

#include <gtest/gtest.h>

#include <sstream>

namespace korva::test {

class FreshGlobalsTest : public testing::Test {
 protected:
  // Resets the settings, the source name, the error codes, the word characters and the
  // dictionary, and binds the console to out_.
  void SetUp() override;
  // Binds the console to standard output again and empties the dictionary.
  void TearDown() override;

  std::ostringstream out_;
};

}  // namespace korva::test
