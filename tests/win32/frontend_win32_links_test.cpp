// Links and held directories on Windows: a walk of a tree never enters a junction or a
// directory link, planted before the run or swapped in between two of its steps, and the
// steps on one file work in the directory they hold, whatever is renamed meanwhile.
#include <windows.h>
//
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "formatter/engine.h"
#include "frontend/reporter.h"
#include "platform/step_hook.h"
#include "support/faulty_disk.h"
#include "support/korva_run.h"
#include "support/sample_texts.h"
#include "support/temp_dir.h"
#include "support/win32/plant_link.h"
#include "support/win32/wide_or_fail.h"

namespace korva {
namespace {

using test::kOther;
using test::kSource;
using test::WideOrFail;

// Runs Korva in `dir` over the real disk with `hook` after each of its steps on the disk; the
// hook sees the calls made so far.
void RunWithHook(test::TempDir& dir, const std::vector<std::string>& args,
                 std::function<void(const test::FaultyDisk&)> hook) {
  test::FaultyDisk disk;
  disk.QueueTimes(std::vector<double>(32, 0.0));
  SetStepHook([&](const char*) { hook(disk); });
  dir.Enter();
  test::RunKorvaOn(disk, args);
  dir.Leave();
  SetStepHook(nullptr);
}

bool Rename(const std::string& from, const std::string& to) {
  return ::MoveFileW(WideOrFail(from).c_str(), WideOrFail(to).c_str());
}

class Win32LinksTest : public test::RunTest {
 protected:
  void MakeTree() {
    for (const char* sub : {"OUT", "SRC", "SRC\\a"}) dir_.MakeDir(sub);
    dir_.WriteFile("OUT\\q.pas", kSource);
    dir_.WriteFile("SRC\\a\\p.pas", kSource);
  }
};

TEST_F(Win32LinksTest, TreeWalkLeavesOutLinksToDirectories) {
  MakeTree();
  if (!test::PlantLink(dir_.PathOf("OUT"), dir_.PathOf("SRC\\L"), true))
    GTEST_SKIP() << "this host lets a test make no directory link";
  auto outside = test::TreeOf(dir_.PathOf("OUT"));
  test::RunResult run = Run({"--recursive", "--verbose", "SRC\\*"});
  EXPECT_EQ(run.status, kExitSuccess) << run.after_banner;
  EXPECT_EQ(run.after_banner.find("L/"), std::string::npos) << run.after_banner;
  EXPECT_TRUE(run.after_banner.starts_with("L: symbolic link, not followed\r\n"))
      << run.after_banner;
  EXPECT_EQ(dir_.ReadFile("SRC\\a\\p.pas"), test::FormattedText(kSource));
  EXPECT_EQ(test::TreeOf(dir_.PathOf("OUT")), outside);
  EXPECT_TRUE(test::RemoveLink(dir_.PathOf("SRC\\L"), true));
}

TEST_F(Win32LinksTest, TreeWalkLeavesOutLinksToFiles) {
  // Wine shows a host link to a file as the file itself, to every call: there it is read.
  if (test::UnderWine()) GTEST_SKIP() << "Wine shows a link to a file as the file";
  MakeTree();
  if (!test::PlantLink(dir_.PathOf("OUT\\q.pas"), dir_.PathOf("SRC\\q.pas"), false))
    GTEST_SKIP() << "this host lets a test make no symbolic link";
  auto outside = test::TreeOf(dir_.PathOf("OUT"));
  test::RunResult run = Run({"--recursive", "--diff", "SRC\\*"});
  EXPECT_EQ(run.after_banner.find("q.pas"), std::string::npos) << run.after_banner;
  EXPECT_EQ(test::TreeOf(dir_.PathOf("OUT")), outside);
  EXPECT_TRUE(test::RemoveLink(dir_.PathOf("SRC\\q.pas"), false));
}

// An attacker who may write the tree swaps, after the k-th step of a run on the disk, for
// every k, a directory of the tree for a link to another tree (a directory the run holds
// cannot be renamed): nothing outside the tree is read or written, and no temporary file is
// left.
TEST(Win32TreeAttackTest, NoSwapBetweenTwoStepsLeadsOutOfTheTree) {
  test::TempDir other;
  other.MakeDir("a");
  other.WriteFile("a\\p.pas", kSource);
  auto protected_tree = test::TreeOf(other.path());
  for (std::string swapped : {"SRC\\a", "SRC\\a\\b"}) {
    bool fired = true;
    for (int k = 1; fired; ++k) {
      SCOPED_TRACE(swapped + " after step " + std::to_string(k));
      test::TempDir tree;
      for (const char* sub : {"SRC", "SRC\\a", "SRC\\a\\b", "SRC\\z"}) {
        tree.MakeDir(sub);
        tree.WriteFile(std::string(sub) + "\\p.pas", kSource);
      }
      std::string path = tree.PathOf(swapped);
      fired = false;
      bool linked = false;
      int steps = 0;
      RunWithHook(tree, {"--recursive", "SRC\\*"}, [&](const test::FaultyDisk&) {
        if (++steps != k) return;
        fired = true;
        linked = Rename(path, path + ".moved") && test::PlantLink(other.PathOf("a"), path, true);
      });
      EXPECT_EQ(test::TreeOf(other.path()), protected_tree);
      EXPECT_EQ(test::TempFilesBelow(tree.path()), std::vector<std::string>{});
      if (linked) {
        EXPECT_TRUE(test::RemoveLink(path, true));
      }
    }
  }
}

// The same for one file: after the k-th step, for every k, one name in its directory (the
// source, its backup, a private file) is swapped for a hard link to a protected file, once
// the source was read (before, a hard link is just a file with two names to format). The
// protected file stays as it was, and the old text is never lost.
TEST(Win32FileAttackTest, NoSwapBetweenTwoStepsReachesAProtectedFile) {
  struct Scenario {
    std::vector<std::string> args;
    int64_t bound;
  } scenarios[] = {{{"work\\prog"}, -1}, {{"-s:40", "work\\prog"}, 0}};
  for (const Scenario& scenario : scenarios) {
    SetInMemoryBoundForTesting(scenario.bound);
    bool fired = true;
    for (int k = 1; fired; ++k) {
      fired = false;
      for (size_t n = 0;; ++n) {
        SCOPED_TRACE(scenario.args[0] + ": name " + std::to_string(n) + " after step " +
                     std::to_string(k));
        test::TempDir top;
        top.MakeDir("work");
        top.WriteFile("work\\PROG.PAS", kSource);
        top.WriteFile("protected.pas", kOther);
        bool named = false;
        int steps = 0;
        RunWithHook(top, scenario.args, [&](const test::FaultyDisk& disk) {
          if (++steps != k) return;
          fired = true;
          bool read = std::any_of(disk.calls().begin(), disk.calls().end(), [](const auto& call) {
            return call.op == test::DiskOp::kOpenRead;
          });
          std::vector<std::string> names = top.List("work");
          named = read && n < names.size();
          if (!named) return;
          std::string path = top.PathOf("work\\" + names[n]);
          if (Rename(path, top.PathOf(names[n] + ".moved")))
            ::CreateHardLinkW(WideOrFail(path).c_str(),
                              WideOrFail(top.PathOf("protected.pas")).c_str(), nullptr);
        });
        EXPECT_EQ(top.ReadFile("protected.pas"), kOther);
        // The old text is somewhere still: under its name, as the backup, or where the
        // attacker put the file aside.
        auto files = test::TreeOf(top.path());
        EXPECT_TRUE(std::any_of(files.begin(), files.end(),
                                [](const auto& file) { return file.second == kSource; }));
        // No private file of the run is left. A step on an open file erases that file, not
        // the name the attacker has put in its place meanwhile: such a name may stay.
        for (const std::string& name : test::TempFilesBelow(top.PathOf("work")))
          EXPECT_EQ(top.ReadFile("work\\" + name), kOther) << name;
        if (!named) break;
      }
    }
  }
  SetInMemoryBoundForTesting(-1);
}

// The directory of a file is held from the plan on: renaming it away after any step and
// putting another directory with a text of its own under its name never sends one text into
// the other directory. Before the hold the name leads to the new directory, whose text is
// formatted; afterwards Windows refuses the rename.
TEST(Win32HeldDirectoryTest, ADirectoryRenamedBetweenTwoStepsKeepsEachTextInItsOwn) {
  bool fired = true;
  int refused = 0;
  for (int k = 1; fired; ++k) {
    SCOPED_TRACE("after step " + std::to_string(k));
    test::TempDir top;
    top.MakeDir("work");
    top.WriteFile("work\\PROG.PAS", kSource);
    fired = false;
    bool moved = false;
    int steps = 0;
    RunWithHook(top, {"work\\prog"}, [&](const test::FaultyDisk&) {
      if (++steps != k) return;
      fired = true;
      moved = Rename(top.PathOf("work"), top.PathOf("work.moved"));
      if (!moved) {
        ++refused;
        return;
      }
      top.MakeDir("work");
      top.WriteFile("work\\PROG.PAS", kOther);
    });
    // Each directory holds its own text, formatted or not, and a backup only of its own.
    std::vector<std::pair<std::string, std::string>> texts = {{"work", moved ? kOther : kSource}};
    if (moved) texts.emplace_back("work.moved", kSource);
    for (const auto& [dir, text] : texts) {
      std::string now = top.ReadFile(dir + "\\PROG.PAS");
      EXPECT_TRUE(now == text || now == test::FormattedText(text)) << dir;
      std::vector<std::string> names = top.List(dir);
      if (std::find(names.begin(), names.end(), "PROG.BAK") != names.end()) {
        EXPECT_EQ(top.ReadFile(dir + "\\PROG.BAK"), text) << dir;
      }
    }
    if (!moved) {
      EXPECT_EQ(top.ReadFile("work\\PROG.PAS"), test::FormattedText(kSource));
    }
    EXPECT_EQ(test::TempFilesBelow(top.path()), std::vector<std::string>{});
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace korva
