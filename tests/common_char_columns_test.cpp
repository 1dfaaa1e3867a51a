#include "common/char_columns.h"

#include <gtest/gtest.h>

#include <string>

namespace korva {
namespace {

struct ColumnCase {
  const char* what;
  std::string text;
  bool counts_characters;
};

const ColumnCase kCases[] = {
    {"empty", "", false},
    {"ASCII", "begin x := 1 end.", false},
    {"two bytes", "'\xC3\xA9'", true},
    {"three bytes", "{\xE2\x82\xAC}", true},
    {"four bytes", "{\xF0\x9F\x98\x80}", true},
    {"C1 control", "\xC2\x85", true},
    {"highest character", "\xF4\x8F\xBF\xBF", true},
    {"Latin-1", "'\xE9t\xE9'", false},
    {"CP437 box", "{\xC9\xCD\xCD\xBB}", false},
    {"stray continuation", "\x80", false},
    {"overlong two bytes", "\xC0\x80", false},
    {"overlong three bytes", "\xE0\x9F\xBF", false},
    {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
    {"surrogate", "\xED\xA0\x80", false},
    {"past U+10FFFF", "\xF4\x90\x80\x80", false},
    {"lead F5", "\xF5\x80\x80\x80", false},
    {"cut at the end", "ok \xE2\x82", false},
    {"cut by ASCII", "\xE2\x82x", false},
    {"valid, then one bad byte", "\xC3\xA9 ... \xE9", false},
};

// A text streams in blocks: any cut between two parts gives the verdict of the whole, also
// behind runs of ASCII that are read sixteen and eight bytes at a time.
TEST(CharColumnCheckTest, ValidUtf8WithACharacterOfSeveralBytes) {
  for (const ColumnCase& c : kCases)
    for (const std::string& prefix : {std::string(), std::string(13, 'a'), std::string(37, 'a')}) {
      std::string text = prefix + c.text;
      EXPECT_EQ(CountsCharacters(text), c.counts_characters) << c.what;
      for (size_t cut = 0; cut <= text.size(); ++cut) {
        CharColumnCheck check;
        check.Feed(std::string_view(text).substr(0, cut));
        check.Feed(std::string_view(text).substr(cut));
        EXPECT_EQ(check.CountsCharacters(), c.counts_characters) << c.what << " cut at " << cut;
      }
    }
}

}  // namespace
}  // namespace korva
