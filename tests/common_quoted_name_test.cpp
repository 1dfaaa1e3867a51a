#include "common/quoted_name.h"

#include <gtest/gtest.h>

#include <string>

namespace korva {
namespace {

TEST(QuotedNameTest, QuotesOnlyNamesThatCouldForgeOutput) {
  const std::pair<std::string, std::string> cases[] = {
      {"PROG.PAS", "PROG.PAS"},
      {"my prog.pas", "my prog.pas"},
      {"\xC3\xA4pfel.pas", "\xC3\xA4pfel.pas"},          // UTF-8 stays readable
      {"\xF0\x9F\x98\x80.pas", "\xF0\x9F\x98\x80.pas"},  // four bytes
      {"a\nb.pas", "\"a\\nb.pas\""},
      {"a\r\t.pas", "\"a\\r\\t.pas\""},
      {"\x1b[2J.pas", "\"\\033[2J.pas\""},
      {"say\"hi\".pas", "\"say\\\"hi\\\".pas\""},
      {"x\\y.pas", "\"x\\\\y.pas\""},
      {"del\x7f.pas", "\"del\\177.pas\""},
      {std::string("nul\0.pas", 8), "\"nul\\000.pas\""},
      {"bad\xff.pas", "\"bad\\377.pas\""},  // no UTF-8 at all
      {"cut\xC3", "\"cut\\303\""},          // a sequence cut short
      {"csi\xC2\x9B"
       "2J",
       "\"csi\\302\\2332J\""},                        // a C1 control character
      {"over\xC0\xAF", "\"over\\300\\257\""},         // an overlong form
      {"sur\xED\xA0\x80", "\"sur\\355\\240\\200\""},  // a surrogate
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(QuotedName(name), shown) << shown;
}

}  // namespace
}  // namespace korva
