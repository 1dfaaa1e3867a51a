#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "diff/unified_diff.h"
#include "frontend/reporter.h"
#include "support/faulty_disk.h"
#include "support/golden.h"
#include "support/korva_run.h"
#include "support/patch_tool.h"
#include "support/program_run.h"
#include "support/sample_texts.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

using test::DiskOp;
using Args = std::vector<std::string>;

using test::kOther;
using test::kSource;

Args With(Args options, std::initializer_list<std::string> more) {
  options.insert(options.end(), more);
  return options;
}

using CheckModeTest = test::RunTest;

TEST_F(CheckModeTest, ChangesNoByteOnDiskAndNamesTheFilesThatWouldChange) {
  dir_.WriteFile("A.PAS", kSource);
  dir_.WriteFile("B.PAS", test::FormattedText(kOther));  // already formatted
  dir_.WriteFile("C.PAS", kOther);
  dir_.WriteFile("C.BAK", "an old backup");
  dir_.MakeDir("SUB");
  dir_.WriteFile("SUB/D.PAS", kSource);
  auto before = test::TreeOf(dir_.path());
  for (const char* mode : {"--check", "--diff"}) {
    SCOPED_TRACE(mode);
    test::RunResult run = Run({mode, "*"});
    EXPECT_EQ(run.status, kExitChanges);
    EXPECT_EQ(test::TreeOf(dir_.path()), before);
    // The classic order (descending names), and only the files whose text would change.
    EXPECT_TRUE(run.after_banner.starts_with("\r\nC.PAS\r\n")) << run.after_banner;
    EXPECT_NE(run.after_banner.find("A.PAS\r\n"), std::string::npos);
    EXPECT_EQ(run.after_banner.find("B.PAS"), std::string::npos);
    EXPECT_EQ(run.after_banner.find("Bytes"), std::string::npos);
  }
  test::RunResult run = Run({"--check", "B"});
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_EQ(run.after_banner, "\r\n");
}

// Texts whose first run's result the rules would still move (a brace closing the text, a cut
// line that the third pass makes too long): one run settles them.
TEST_F(CheckModeTest, FindsNothingRightAfterARunEvenWhereTheRulesWouldMoveTheText) {
  const std::pair<Args, std::string> kMoving[] = {
      {{}, "x;\n{\n}"},
      {{"-s:42"},
       "begin\nfor i := 1 to 99 do a[i] := a[i - 1] * 1.0000001 + b[i + 1] * 9.9999999;\nend.\n"},
  };
  for (const auto& [options, text] : kMoving) {
    SCOPED_TRACE(text);
    dir_.WriteFile("PROG.PAS", text);
    ASSERT_EQ(Run(With(options, {"PROG"})).status, kExitSuccess);
    test::RunResult check = Run(With(options, {"--check", "PROG"}));
    EXPECT_EQ(check.status, kExitSuccess);
    EXPECT_EQ(check.after_banner, "\r\n");
  }
}

TEST_F(CheckModeTest, DiffFollowsTheNameLineOfEachFileThatWouldChange) {
  dir_.WriteFile("A.PAS", kSource);
  dir_.WriteFile("B.PAS", kOther);
  test::RunResult run = Run({"--diff", "*"});
  EXPECT_EQ(run.status, kExitChanges);
  std::string b_diff = UnifiedDiff(kOther, test::FormattedText(kOther), "B.PAS");
  std::string a_diff = UnifiedDiff(kSource, test::FormattedText(kSource), "A.PAS");
  EXPECT_TRUE(b_diff.starts_with("--- B.PAS\n+++ B.PAS\n@@ -1,4 +1,"));
  EXPECT_EQ(run.after_banner, "\r\nB.PAS\r\n" + b_diff + "A.PAS\r\n" + a_diff);
}

// What the in-place run would meet on a file it changes is reported as that run reports it;
// where that run goes on (an unchanged file writes no backup), the check goes on too.
TEST_F(CheckModeTest, PredictsTheFailuresOfTheInPlaceRun) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::string pattern;
    int status;  // of both runs; the check's is 1 where the in-place run's is 0
    std::string check;
  };
  const std::string kDenied = "\r\nFile access denied\r\n";
  const Case cases[] = {
      {"two sources, one backup name",
       {{"Prog.pas", kSource}, {"Prog.PAS", kSource}},
       "PROG",
       kExitFailure,
       "\r\nProg.pas\r\nProg.PAS\r\n" + kDenied},
      {"the second one unchanged",
       {{"Prog.pas", kSource}, {"Prog.PAS", test::FormattedText(kSource)}},
       "PROG",
       kExitSuccess,
       "\r\nProg.pas\r\n"},
      {"two extensions, one backup name",
       {{"TEST.PAS", kSource}, {"TEST.PAA", kOther}},
       "TEST.PA?",
       kExitFailure,
       "\r\nTEST.PAS\r\nTEST.PAA\r\n" + kDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, text] : c.files) dir_.WriteFile(name, text);
    auto before = test::TreeOf(dir_.path());
    test::RunResult check = Run({"--check", c.pattern});
    EXPECT_EQ(test::TreeOf(dir_.path()), before);
    EXPECT_EQ(check.after_banner, c.check);
    EXPECT_EQ(check.status, c.status == kExitSuccess ? kExitChanges : c.status);
    EXPECT_EQ(Run({c.pattern}).status, c.status);
    for (const std::string& name : dir_.List()) std::filesystem::remove(dir_.PathOf(name));
  }
}

// The failures that the in-place run's plan knows in advance: --check names each as the run
// does, and neither changes a byte.
TEST_F(CheckModeTest, PredictsWhatTheReplacementPlanKnows) {
  struct Case {
    const char* what;
    std::string name;
    std::function<void(test::TempDir&)> setup;
  };
  const Case cases[] = {
      {"a directory under the backup name", "PROG.PAS",
       [](test::TempDir& dir) { dir.MakeDir("PROG.BAK"); }},
      {"a backup name too long for the directory", std::string(250, 'A') + ".PA",
       [](test::TempDir&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.WriteFile(c.name, kSource);
    c.setup(dir_);
    auto before = test::TreeOf(dir_.path());
    test::RunResult check = Run({"--check", c.name});
    test::RunResult run = Run({c.name});
    EXPECT_EQ(check.status, kExitFailure);
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(check.after_banner, "\r\n" + c.name + "\r\n\r\nFile access denied\r\n");
    EXPECT_EQ(run.after_banner, check.after_banner);
    EXPECT_EQ(test::TreeOf(dir_.path()), before);
    for (const std::string& name : dir_.List()) std::filesystem::remove_all(dir_.PathOf(name));
  }
}

TEST_F(CheckModeTest, ErrorsAreReportedWithStatusTwo) {
  dir_.WriteFile("PROG.PAS", kSource);
  EXPECT_EQ(Run({"--check", "NONE"}).status, kExitFailure);
  disk().Fail(DiskOp::kOpenRead, "PROG.PAS", 5);
  test::RunResult run = Run({"--diff", "PROG"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.after_banner, "\r\nPROG.PAS\r\n\r\nFile access denied\r\n");
  NewDisk();
  disk().FailReadsAfter(10, 100);
  run = Run({"--check", "PROG"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.after_banner, "\r\nPROG.PAS\r\n\r\nDisk read error\r\n");
  EXPECT_EQ(dir_.List(), std::vector<std::string>{"PROG.PAS"});
  // Its private files go to the scratch directory, and none stays there.
  for (const std::string& created : disk().NamesOf(DiskOp::kCreateExclusive)) {
    EXPECT_TRUE(created.starts_with(disk().ScratchDir())) << created;
    EXPECT_FALSE(std::filesystem::exists(created)) << created;
  }
}

// Every fixture and option set of the golden tests, and its formatted form once more: --check
// says "would change" exactly when the in-place run changes the file, and the diff of --diff,
// applied with patch, gives what the in-place run writes.
class CheckGoldenTest : public testing::TestWithParam<test::GoldenCase> {};

void ExpectCheckMatchesInPlace(const std::string& input, const Args& options, bool unix_ends) {
  Args format_options = unix_ends ? With(options, {"--unix"}) : options;
  std::string in_place = test::FormatWithKorva(input, format_options);
  test::TempDir dir;
  dir.WriteFile("FIXTURE.PAS", input);
  dir.Enter();
  test::FaultyDisk disk;
  test::RunResult run = test::RunKorvaOn(disk, With(format_options, {"--diff", "FIXTURE.PAS"}));
  dir.Leave();
  EXPECT_EQ(dir.ReadFile("FIXTURE.PAS"), input);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"FIXTURE.PAS"});
  EXPECT_EQ(run.status, in_place == input ? kExitSuccess : kExitChanges) << run.after_banner;
  if (in_place == input) return;
  std::string patched = test::ApplyPatch("FIXTURE.PAS", input, run.console);
  EXPECT_EQ(test::FirstDifference(in_place, patched), "");
}

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string WithLf(std::string text) {
  std::erase(text, '\r');
  return text;
}

const std::filesystem::path kFreePascal = "/usr/share/fpcsrc/3.2.2";

// Real files one after another, each one that the guard lets through (this is about the
// diff), as one program text of at least `bytes` with LF line ends; empty without them.
std::string RealFiles(size_t bytes) {
  std::vector<std::filesystem::path> names;
  if (std::filesystem::exists(kFreePascal / "rtl"))
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kFreePascal / "rtl"))
      if (std::set<std::string>{".pp", ".pas", ".inc"}.contains(entry.path().extension()))
        names.push_back(entry);
  std::sort(names.begin(), names.end());
  std::string files;
  for (const auto& name : names) {
    if (files.size() > bytes) break;
    std::string file = WithLf(FileBytes(name));
    if (test::RunProgram(".", {"--stdin", "--unix"}, {.input = file}).status == 0)
      files += test::JoinablePart(file);
  }
  return files;
}

// Texts of megabytes with thousands of changes, where no line is unique (one real unit
// repeated 120 times) or most are (real files one after another): the diff, applied by
// patch, gives exactly the in-place result.
TEST(CheckBigTextTest, DiffOfMegabytesAppliesExactly) {
  std::string files = RealFiles(2'000'000);
  if (files.empty()) GTEST_SKIP() << "no Free Pascal sources";
  std::string unit =
      test::JoinablePart(WithLf(FileBytes(kFreePascal / "packages/fcl-xml/src/xmlconf.pp")));
  std::string repeated;
  for (int copy = 0; copy < 120; ++copy) repeated += unit;
  std::cout << repeated.size() << " and " << files.size() << " bytes\n";
  for (const std::string* text : {&repeated, &files}) ExpectCheckMatchesInPlace(*text, {}, true);
}

std::string Trimmed(const std::string& line) {
  size_t begin = line.find_first_not_of(" \t");
  return begin == line.npos ? "" : line.substr(begin);
}

// Random stretches of real files, some of a megabyte, with random mutations (lines dropped,
// doubled, joined, re-indented), random options and line ends: the diff of --diff, applied
// by patch, gives exactly what the in-place run writes.
TEST(CheckBigTextTest, DiffOfRandomMutationsAppliesExactly) {
  std::string files = RealFiles(3'000'000);
  if (files.empty()) GTEST_SKIP() << "no Free Pascal sources";
  std::vector<std::string> lines;
  for (size_t at = 0, end; at < files.size(); at = end + 1) {
    end = files.find('\n', at);
    lines.push_back(files.substr(at, end - at));
  }
  const Args option_sets[] = {{}, {"-s:60"}, {"-s:40", "-y:30", "-d:3"}, {"-k", "-d:4"}, {"-r:u"}};
  std::mt19937 random(20);
  auto below = [&](size_t n) { return static_cast<size_t>(random() % n); };
  int compared = 0;
  for (int round = 0; round < 24; ++round) {
    size_t count = std::min(lines.size() / 2, 200 + below(round % 8 == 0 ? 30'000 : 3'000));
    size_t start = below(lines.size() - count);
    std::vector<std::string> piece(lines.begin() + start, lines.begin() + start + count);
    for (size_t k = 0; k < piece.size() / 20; ++k) {
      size_t at = below(piece.size() - 1);
      switch (below(4)) {
        case 0:
          piece.erase(piece.begin() + at);
          break;
        case 1:
          piece.insert(piece.begin() + at, piece[at]);
          break;
        case 2:
          piece[at] += " " + piece[at + 1];
          piece.erase(piece.begin() + at + 1);
          break;
        default:
          piece[at] = "   " + Trimmed(piece[at]);
      }
    }
    std::string line_end = below(2) == 0 ? "\r\n" : "\n";
    std::string text;
    for (const std::string& line : piece) text += line + line_end;
    const Args& options = option_sets[below(std::size(option_sets))];
    SCOPED_TRACE("round " + std::to_string(round));
    // A stretch that the guard refuses has no diff.
    if (test::RunProgram(".", With(options, {"--stdin"}), {.input = text}).status != 0) continue;
    ++compared;
    ExpectCheckMatchesInPlace(text, options, below(2) == 0);
  }
  std::cout << compared << " of 24 random texts compared\n";
  EXPECT_GE(compared, 12);
}

TEST_P(CheckGoldenTest, CheckAndDiffAgreeWithTheInPlaceRun) {
  const test::GoldenCase& c = GetParam();
  for (bool unix_ends : {false, true}) {
    SCOPED_TRACE(unix_ends ? "--unix" : "CR LF");
    ExpectCheckMatchesInPlace(c.input, c.options, unix_ends);
    ExpectCheckMatchesInPlace(c.golden, c.options, unix_ends);
  }
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CheckGoldenTest);
INSTANTIATE_TEST_SUITE_P(Fixtures, CheckGoldenTest,
                         testing::ValuesIn(test::LoadGoldenCases(KORVA_TESTDATA_DIR)),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace korva
