// The layout of each construct, one fixture per construct under testdata/layout/: NAME.pas
// is the input, NAME.SET.golden the exact result with the option set SET, in place (in memory
// and streamed) and through --stdin alike. Every result is its own fixed point and no line of
// it ends in a blank or a tab. KORVA_REGENERATE=1 writes the results as the new goldens, to
// be reviewed with `git diff` before they are committed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "formatter/engine.h"
#include "frontend/korva.h"
#include "support/faulty_disk.h"
#include "support/golden.h"

namespace korva::test {
namespace {

const std::string kLayoutDir = std::string(KORVA_TESTDATA_DIR) + "/layout";

struct OptionSet {
  const char* name;
  std::vector<std::string> options;
};

const OptionSet kOptionSets[] = {
    {"default", {}},
    {"d4", {"-d:4"}},
    {"s60", {"-s:60"}},
};

std::vector<std::string> LayoutFixtures() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(kLayoutDir))
    if (entry.path().extension() == ".pas") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ThroughStdin(const std::string& input, std::vector<std::string> options) {
  options.insert(options.begin(), "--stdin");
  std::istringstream in(input);
  std::ostringstream out, err;
  FaultyDisk disk;
  EXPECT_EQ(RunKorva(options, in, out, err, disk), 0) << err.str();
  return out.str();
}

// The first line that ends in a blank or a tab, 0 when none does.
size_t LineEndingInBlank(const std::string& text) {
  size_t line = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if ((c == '\r' || c == '\n' || c == '\x1a') && i > 0 &&
        (text[i - 1] == ' ' || text[i - 1] == '\t'))
      return line;
    if (c == '\n') ++line;
  }
  return !text.empty() && (text.back() == ' ' || text.back() == '\t') ? line : 0;
}

class LayoutTest : public testing::TestWithParam<std::string> {};

TEST_P(LayoutTest, LaysOutAsGolden) {
  const std::string& name = GetParam();
  std::string input = ReadBytes(kLayoutDir + "/" + name + ".pas");
  bool regenerate = std::getenv("KORVA_REGENERATE") != nullptr;
  for (const OptionSet& set : kOptionSets) {
    SCOPED_TRACE(set.name);
    std::string golden_path = kLayoutDir + "/" + name + "." + set.name + ".golden";
    std::string in_place = FormatWithKorva(input, set.options);
    if (regenerate) WriteBytes(golden_path, in_place);
    std::string golden = ReadBytes(golden_path);
    EXPECT_EQ(FirstDifference(golden, in_place), "") << golden_path;
    EXPECT_EQ(FirstDifference(golden, ThroughStdin(input, set.options)), "") << "--stdin";
    // A text above the in-memory bound streams through private files by the same steps.
    SetInMemoryBoundForTesting(0);
    std::string streamed = FormatWithKorva(input, set.options);
    SetInMemoryBoundForTesting(-1);
    EXPECT_EQ(FirstDifference(golden, streamed), "") << "streamed";
    EXPECT_EQ(LineEndingInBlank(in_place), 0u) << "a line ends in a blank";
    EXPECT_EQ(FirstDifference(golden, FormatWithKorva(golden, set.options)), "")
        << "formatting the result again changed it";
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LayoutTest, testing::ValuesIn(LayoutFixtures()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace korva::test
