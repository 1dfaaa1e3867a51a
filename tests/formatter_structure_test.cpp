// Indentation by the structure stack for every indentation step, formatted in memory (a step
// of 0 with structuring on cannot be asked for on the command line).
#include <gtest/gtest.h>

#include <string>

#include "formatter/engine.h"
#include "formatter/pass_run.h"

namespace korva::test {
namespace {

TEST(StructureStackTest, EveryIndentStepFromZeroToTen) {
  const std::string source = "begin\nif x then\nbegin\ny;\nend;\nend.";
  const std::string record = "type\nR = record\na: t;\nend;";
  for (uint8_t step = 0; step <= 10; ++step) {
    FormatOptions options;
    options.ConvertWords = false;
    options.IndentStep = step;
    std::string pad(step, ' ');
    EXPECT_EQ(FormatText(source, options), "begin\r\n" + pad + "if x then\r\n" + pad + "begin\r\n" +
                                               pad + pad + "y;\r\n" + pad + "end;\r\nend.")
        << "step " << int(step);
    // The fields go one step in from the column of RECORD, its END under the keyword.
    std::string column(step + 4, ' ');
    EXPECT_EQ(FormatText(record, options),
              "type\r\n" + pad + "R = record\r\n" + column + pad + "a: t;\r\n" + column + "end;")
        << "step " << int(step);
  }
}

// Conditionals nested deeper than are followed act on nothing, and their directives still
// pair up: the innermost ELSE leaves the record it follows open, and the ELSE of the outermost
// puts back the section its IFDEF found, so the second heading of R opens no second entry.
TEST(StructureStackTest, ConditionalsNestedTooDeepActOnNothing) {
  std::string source = "type\n{$ifdef A}\nR = record\n";
  for (int i = 0; i < 40; ++i) source += "{$ifdef B}\n";
  source += "S = record\n{$else}\n";
  for (int i = 0; i < 40; ++i) source += "{$endif}\n";
  source += "x: t;\nend;\n{$else}\nR = record\n{$endif}\na: t;\nend;\nb: t;";
  FormatOptions options;
  options.ConvertWords = false;
  std::string out = FormatText(source, options);
  EXPECT_NE(out.find("\r\n              x: t;\r\n            end;\r\n"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("\r\n        a: t;\r\n      end;\r\n  b: t;")) << out;
}

}  // namespace
}  // namespace korva::test
