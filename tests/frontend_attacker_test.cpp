// An attacker who may write the directories of a run acts between any two of its steps on the
// disk: after step k, for every k, one name the run uses (the source, its backup, a private
// file, a directory on the way) is swapped for a symbolic link to a protected file, a hard
// link to it, or a link to another tree. Whatever the moment, the protected file and the other
// tree stay as they were, and the old text is never lost.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "formatter/engine.h"
#include "frontend/korva.h"
#include "platform/step_hook.h"
#include "support/faulty_disk.h"
#include "support/korva_run.h"
#include "support/sample_texts.h"
#include "support/temp_dir.h"

namespace korva {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

constexpr const char* kSecret = "the protected file's own text\r\n";
// A text that the run has to repeat before it settles.
constexpr const char* kSettling =
    "begin\nfor i := 1 to 99 do a[i] := a[i - 1] * 1.0000001 + b[i + 1] * 9.9999999;\nend.\n";

// One way a run meets the files.
struct Scenario {
  const char* what;
  std::string text;               // the source's old text
  std::vector<std::string> args;  // run in "work"
  bool hard_linked = false;       // the source has a second name, in "keep"
  bool through_link = false;      // "work/PROG.PAS" is a link to "real/PROG.PAS"
  int64_t bound = -1;             // the in-memory bound (0: the text streams)
  bool filter = false;            // --stdin: the text comes in, its private files in "scratch"
  bool config_above = false;      // a korva.cfg above "work" gives the style
};

// A run that only reports (--check, --diff) ends with 1 where a file would change.
bool Reports(const Scenario& s) {
  return std::find(s.args.begin(), s.args.end(), "--diff") != s.args.end() ||
         std::find(s.args.begin(), s.args.end(), "--check") != s.args.end();
}

// What an attacker does to one name.
enum class Swap { kSymlink, kHardLink, kTree };

struct Attack {
  std::string path;  // relative to the top directory
  Swap swap;
};

class AttackerTest : public testing::Test {
 protected:
  void TearDown() override {
    SetStepHook(nullptr);
    ::unsetenv("TMPDIR");
    SetInMemoryBoundForTesting(-1);
    if (!start_.empty()) ::chdir(start_.c_str());
  }

  std::string Top(const std::string& rel = "") const {
    return rel.empty() ? top_->path() : top_->PathOf(rel);
  }

  // A fresh top directory: the protected file, the other tree and the run's files.
  void SetUpFiles(const Scenario& s) {
    top_ = std::make_unique<test::TempDir>();
    top_->MakeDir("protected");
    top_->WriteFile("protected/SECRET", kSecret);
    // A mode of its own, so that a mode given to it by mistake shows.
    ::chmod(Top("protected/SECRET").c_str(), 0600);
    top_->MakeDir("other");
    top_->WriteFile("other/PROG.PAS", s.text);
    top_->WriteFile("other/PROG.BAK", "the other tree's backup");
    top_->MakeDir("work");
    top_->MakeDir("scratch");
    if (s.through_link) {
      top_->MakeDir("real");
      top_->WriteFile("real/PROG.PAS", s.text);
      top_->MakeSymlink("../real/PROG.PAS", "work/PROG.PAS");
    } else {
      top_->WriteFile("work/PROG.PAS", s.text);
    }
    if (s.hard_linked) {
      top_->MakeDir("keep");
      ASSERT_EQ(::link(Top("work/PROG.PAS").c_str(), Top("keep/PROG.LNK").c_str()), 0);
    }
    if (s.config_above) {
      // The other tree's names an own-words file of its own: any use of it shows.
      top_->WriteFile("korva.cfg", "-r:u\r\n");
      top_->WriteFile("other/korva.cfg", "-o:OTHERWORDS.TXT\r\n");
    }
    secret_ = Stat(Top("protected/SECRET"));
    other_ = test::TreeOf(Top("other"));
  }

  static std::string LowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }

  static struct stat Stat(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
  }

  // The names an attacker could swap now: every entry of the run's directories, and those
  // directories themselves.
  Names Candidates() const {
    Names names;
    for (const char* dir : {"work", "real", "keep", "scratch"}) {
      std::error_code error;
      if (!fs::is_directory(Top(dir), error) || fs::is_symlink(Top(dir), error)) continue;
      names.push_back(dir);
      for (const auto& entry : fs::directory_iterator(Top(dir), error))
        if (!entry.path().filename().string().ends_with(".moved"))
          names.push_back(std::string(dir) + "/" + entry.path().filename().string());
    }
    std::error_code error;
    if (fs::exists(fs::symlink_status(Top("korva.cfg"), error))) names.push_back("korva.cfg");
    std::sort(names.begin(), names.end());
    return names;
  }

  // A hard link is a name of the file itself: before the source is read it is just the file
  // a run is asked to format, so it counts as an attack from the read on.
  std::vector<Swap> SwapsFor(bool directory) const {
    if (directory) return {Swap::kTree};
    if (!read_) return {Swap::kSymlink};
    return {Swap::kSymlink, Swap::kHardLink};
  }

  // Does attack number `n` of those possible now; false when there are fewer.
  bool DoAttack(size_t n) {
    size_t i = 0;
    for (const std::string& name : Candidates()) {
      bool directory = fs::is_directory(fs::symlink_status(Top(name)));
      for (Swap swap : SwapsFor(directory)) {
        if (i++ != n) continue;
        done_ = Attack{name, swap};
        std::string path = Top(name);
        std::rename(path.c_str(), (path + ".moved").c_str());
        if (swap == Swap::kSymlink)
          fs::create_symlink(Top("protected/SECRET"), path);
        else if (swap == Swap::kHardLink)
          fs::create_hard_link(Top("protected/SECRET"), path);
        else
          fs::create_directory_symlink(Top("other"), path);
        return true;
      }
    }
    return false;
  }

  // Runs the scenario's command line in "work", with the step hook set; clears the hook. The
  // scratch directory (of --check, --diff and a filter) is "scratch"; what a filter writes goes
  // to `filtered_`.
  void RunInWork(const Scenario& s) {
    start_ = test::CurrentDir();
    ::chdir(Top("work").c_str());
    ::setenv("TMPDIR", Top("scratch").c_str(), 1);
    test::FaultyDisk disk;
    if (s.filter) {
      std::istringstream in(s.text);
      std::ostringstream out, err;
      result_.status = RunKorva(s.args, in, out, err, disk);
      result_.console = err.str();
      filtered_ = out.str();
    } else {
      result_ = test::RunKorvaOn(disk, s.args);
    }
    ::unsetenv("TMPDIR");
    ::chdir(start_.c_str());
    SetStepHook(nullptr);
  }

  // Runs the scenario with attack `n` after step `k` (counted from the first step that holds
  // a directory, as the source is planned and read, or with a korva.cfg above, as the search
  // for it begins); returns the steps the run made, and in `*attacked` whether attack `n` was
  // possible.
  int RunWithAttack(const Scenario& s, int k, size_t n, bool* attacked) {
    SetUpFiles(s);
    SetInMemoryBoundForTesting(s.bound);
    int steps = 0;
    bool counting = false;
    *attacked = false;
    read_ = s.filter;  // a filter's files hold nothing but its own text from the start
    SetStepHook([&](const char* step) {
      if (!counting && std::string(step) != (s.config_above ? "hold on the way up" : "hold"))
        return;
      counting = true;
      if (std::string(step) == "open") read_ = true;
      if (++steps == k) *attacked = DoAttack(n);
    });
    RunInWork(s);
    return steps;
  }

  // The regular files below the top directory (the protected file and the other tree
  // aside) that hold `text`.
  Names FilesHolding(const std::string& text) const {
    Names found;
    for (const auto& entry : fs::recursive_directory_iterator(Top())) {
      std::string rel = fs::relative(entry.path(), Top()).string();
      if (rel.starts_with("protected") || rel.starts_with("other")) continue;
      if (!entry.is_regular_file() || entry.is_symlink()) continue;
      if (top_->ReadFile(rel) == text) found.push_back(rel);
    }
    return found;
  }

  void CheckNothingTaken(const Scenario& s) {
    struct stat secret = Stat(Top("protected/SECRET"));
    EXPECT_EQ(top_->ReadFile("protected/SECRET"), kSecret);
    EXPECT_EQ(secret.st_mode, secret_.st_mode);
    EXPECT_EQ(secret.st_uid, secret_.st_uid);
    EXPECT_EQ(secret.st_gid, secret_.st_gid);
    EXPECT_EQ(secret.st_mtim.tv_nsec, secret_.st_mtim.tv_nsec);
    EXPECT_EQ(test::TreeOf(Top("other")), other_);
    EXPECT_TRUE(result_.status == 0 || result_.status == 2 || (Reports(s) && result_.status == 1))
        << result_.console;
    // Nothing of the protected file is shown, in a diff or as a filter's text, formatted or not.
    for (const std::string& shown : {result_.console, filtered_}) {
      EXPECT_EQ(LowerCase(shown).find("protected"), std::string::npos) << shown;
      EXPECT_EQ(shown.find("OTHERWORDS"), std::string::npos) << shown;
    }
    if (s.filter && result_.status == 0) {
      FormatOptions narrow;
      narrow.LineLength = 42;
      EXPECT_EQ(filtered_, test::FormattedText(s.text, narrow)) << result_.console;
    }
    // The old text is somewhere still: under its name, as the backup, or where the attacker
    // put the file aside.
    if (!s.filter) {
      EXPECT_FALSE(FilesHolding(s.text).empty()) << result_.console;
    }
    EXPECT_EQ(test::TempFilesBelow(Top()), Names{});
  }

  void RunEveryAttack(const Scenario& s) {
    bool attacked = false;
    int steps = RunWithAttack(s, 0, 0, &attacked);
    ASSERT_EQ(result_.status, Reports(s) ? 1 : 0) << result_.console;
    ASSERT_GT(steps, 3);
    int runs = 0;
    for (int k = 1; k <= steps; ++k) {
      for (size_t n = 0;; ++n) {
        RunWithAttack(s, k, n, &attacked);
        if (!attacked) break;
        ++runs;
        SCOPED_TRACE(std::string(s.what) + ": after step " + std::to_string(k) + ", " + done_.path +
                     " swapped for " +
                     (done_.swap == Swap::kSymlink    ? "a symbolic link"
                      : done_.swap == Swap::kHardLink ? "a hard link"
                                                      : "a link to the other tree"));
        CheckNothingTaken(s);
        if (HasFailure()) return;
      }
    }
    EXPECT_GT(runs, steps);
  }

  std::unique_ptr<test::TempDir> top_;
  struct stat secret_ {};
  std::map<std::string, std::string> other_;
  test::RunResult result_;
  std::string filtered_;  // a filter's standard output
  Attack done_;
  bool read_ = false;  // the run has opened a file since it began to plan
  std::string start_;
};

TEST_F(AttackerTest, OnePass) {
  RunEveryAttack({"one pass", test::kSource, {"PROG"}});
}

TEST_F(AttackerTest, ThreePassesThatSettle) {
  RunEveryAttack({"three passes", kSettling, {"-s:42", "PROG"}});
  RunEveryAttack({"three passes streamed", kSettling, {"-s:42", "PROG"}, false, false, 0});
}

// The streamed engine's private files and the diff's formatted file are read back through the
// opens that wrote them, the source through its one open: no name swapped meanwhile (for a
// link to the protected file) shows the protected file's text.
TEST_F(AttackerTest, StreamedDiff) {
  RunEveryAttack({"streamed diff", kSettling, {"--diff", "-s:42", "PROG"}, false, false, 0});
}

// A filter's private files go into the scratch directory as it was opened first: swapped for a
// link to the other tree, or any private file for a link to the protected file, after any step.
TEST_F(AttackerTest, StreamedFilterInAScratchDirectory) {
  RunEveryAttack({"streamed filter", kSettling, {"--stdin", "-s:42"}, false, false, 0, true});
}

// A korva.cfg above the directory named is read through the directories held on the way up
// from it: swapped for a link (never followed), or "work" for a link to the other tree (whose
// korva.cfg never gives the style), after any step.
TEST_F(AttackerTest, KorvaCfgAboveTheDirectoryNamed) {
  Scenario check{"korva.cfg above", test::kSource, {"--check", "PROG"}};
  check.config_above = true;
  RunEveryAttack(check);
  Scenario tree{"korva.cfg above a tree", test::kSource, {"--check", "--recursive", "PROG"}};
  tree.config_above = true;
  RunEveryAttack(tree);
}

TEST_F(AttackerTest, HardLinkedSourceRewrittenInPlace) {
  RunEveryAttack({"hard-linked", test::kSource, {"PROG"}, true});
  // The rewrite reads the streamed result through the open the engine wrote it with.
  RunEveryAttack({"hard-linked streamed", kSettling, {"-s:42", "PROG"}, true, false, 0});
}

TEST_F(AttackerTest, SourceThroughASymbolicLink) {
  RunEveryAttack({"through a link", test::kSource, {"PROG"}, false, true});
}

// A streamed text is read by several steps, all through the one open of the source, and its
// private files through the opens that wrote them: an attacker who puts another file under
// the source's name while they read, and the source back right before the last look, hands
// them nothing of it. The text formatted and installed is the source's.
TEST_F(AttackerTest, AStreamedSourceSwappedAndSwappedBackIsReadThroughItsOneOpen) {
  Scenario s{"streamed", kSettling, {"-s:42", "PROG"}, false, false, 0};
  std::vector<std::string> steps;
  int swap_back = 0;  // the step after which the source comes back
  auto run = [&] {
    SetUpFiles(s);
    SetInMemoryBoundForTesting(0);
    steps.clear();
    std::string source = Top("work/PROG.PAS"), aside = source + ".moved";
    SetStepHook([&](const char* step) {
      steps.push_back(step);
      if (swap_back == 0) return;
      if (steps.back() == "open" && std::count(steps.begin(), steps.end(), "open") == 1) {
        std::rename(source.c_str(), aside.c_str());
        fs::create_hard_link(Top("protected/SECRET"), source);
      } else if (static_cast<int>(steps.size()) == swap_back) {
        fs::remove(source);
        std::rename(aside.c_str(), source.c_str());
      }
    });
    RunInWork(s);
  };
  run();
  ASSERT_EQ(result_.status, 0) << result_.console;
  // The last look is the last open, which the one that read the source comes well before.
  auto last_open = std::find(steps.rbegin(), steps.rend(), "open").base() - 1;
  swap_back = static_cast<int>(last_open - steps.begin());
  ASSERT_GT(std::count(steps.begin(), last_open, "open"), 0);
  ASSERT_GT(std::count(steps.begin(), last_open, "create"), 1);
  run();
  EXPECT_EQ(result_.status, 0) << result_.console;
  FormatOptions narrow;
  narrow.LineLength = 42;
  EXPECT_EQ(top_->ReadFile("work/PROG.PAS"), test::FormattedText(kSettling, narrow));
  EXPECT_EQ(top_->ReadFile("work/PROG.BAK"), kSettling);
  CheckNothingTaken(s);
}

}  // namespace
}  // namespace korva
