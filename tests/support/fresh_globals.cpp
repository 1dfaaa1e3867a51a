/*
 * Puts program-wide state back to its defaults around a test and lends the console out_, which
 * TearDown must take back before the fixture and its stream are destroyed.
 */
#include "support/fresh_globals.h"

#include <iostream>

#include "common/error_codes.h"
#include "frontend/console.h"
#include "frontend/settings.h"
#include "words/dictionary.h"
#include "words/list_file_reader.h"

namespace korva::test {

void FreshGlobalsTest::SetUp() {
  Settings = SettingsRecord{};
  SourceSpec.clear();
  ResetWordChars();
  ClearDictionary();
  ResetErrorCodes();
  out_.str("");
  SetConsole(out_);
}

void FreshGlobalsTest::TearDown() {
  SetConsole(std::cout);
  ClearDictionary();
  ResetWordChars();
}

}  // namespace korva::test
