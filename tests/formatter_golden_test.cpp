// Runs every golden fixture of testdata/ through the real program.
#include <gtest/gtest.h>

#include "support/golden.h"

namespace korva::test {

// Failure messages name the fixture instead of dumping its bytes.
void PrintTo(const GoldenCase& c, std::ostream* out) {
  *out << c.name;
}

namespace {

class GoldenTest : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTest, FormatsAsGolden) {
  const GoldenCase& c = GetParam();
  std::string actual = FormatWithKorva(c.input, c.options);
  std::string diff = FirstDifference(c.golden, actual);
  std::string actual_path = std::string(KORVA_TESTDATA_DIR) + "/" + c.name + ".actual";
  if (!diff.empty())
    WriteBytes(actual_path, actual);
  else
    std::remove(actual_path.c_str());
  EXPECT_EQ(diff, "") << c.name << ": see " << actual_path;
  // Every result is its own fixed point, whether the fixture says so or not.
  if (diff.empty()) {
    EXPECT_EQ(FirstDifference(c.golden, FormatWithKorva(c.golden, c.options)), "")
        << c.name << ": formatting the golden output again changed it";
  }
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoldenTest);
INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenTest,
                         testing::ValuesIn(LoadGoldenCases(KORVA_TESTDATA_DIR)),
                         [](const testing::TestParamInfo<GoldenCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace korva::test
