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

}  // namespace
}  // namespace korva::test
