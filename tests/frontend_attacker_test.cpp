// An attacker who may write the directories of a run acts between any two of its steps on the
// disk: after step k, for every k, one name the run uses (the source, its backup, a private
// file, a directory on the way) is swapped for a symbolic link to a protected file, a hard
// link to it, or a link to another tree. Whatever the moment, the protected file and the other
// tree stay as they were, and the old text is never lost.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "formatter/engine.h"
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
};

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
    secret_ = Stat(Top("protected/SECRET"));
    other_ = test::TreeOf(Top("other"));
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
    for (const char* dir : {"work", "real", "keep"}) {
      std::error_code error;
      if (!fs::is_directory(Top(dir), error) || fs::is_symlink(Top(dir), error)) continue;
      names.push_back(dir);
      for (const auto& entry : fs::directory_iterator(Top(dir), error))
        if (!entry.path().filename().string().ends_with(".moved"))
          names.push_back(std::string(dir) + "/" + entry.path().filename().string());
    }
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

  // Runs the scenario's command line in "work", with the step hook set; clears the hook.
  void RunInWork(const Scenario& s) {
    start_ = test::CurrentDir();
    ::chdir(Top("work").c_str());
    test::FaultyDisk disk;
    result_ = test::RunKorvaOn(disk, s.args);
    ::chdir(start_.c_str());
    SetStepHook(nullptr);
  }

  // Runs the scenario with attack `n` after step `k` (counted from the first step that holds
  // a directory, as the source is planned and read); returns the steps the run made, and
  // in `*attacked` whether attack `n` was possible.
  int RunWithAttack(const Scenario& s, int k, size_t n, bool* attacked) {
    SetUpFiles(s);
    SetInMemoryBoundForTesting(s.bound);
    int steps = 0;
    bool counting = false;
    *attacked = false;
    read_ = false;
    SetStepHook([&](const char* step) {
      if (!counting && std::string(step) != "hold") return;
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
    EXPECT_TRUE(result_.status == 0 || result_.status == 2) << result_.console;
    // The old text is somewhere still: under its name, as the backup, or where the attacker
    // put the file aside.
    EXPECT_FALSE(FilesHolding(s.text).empty()) << result_.console;
    EXPECT_EQ(test::TempFilesBelow(Top()), Names{});
  }

  void RunEveryAttack(const Scenario& s) {
    bool attacked = false;
    int steps = RunWithAttack(s, 0, 0, &attacked);
    ASSERT_EQ(result_.status, 0) << result_.console;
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

TEST_F(AttackerTest, HardLinkedSourceRewrittenInPlace) {
  RunEveryAttack({"hard-linked", test::kSource, {"PROG"}, true});
}

TEST_F(AttackerTest, SourceThroughASymbolicLink) {
  RunEveryAttack({"through a link", test::kSource, {"PROG"}, false, true});
}

// A streamed text is read by several steps, all through the one open of the source: an
// attacker who puts another file under the name while they read, and the source back before
// the last look, hands them nothing of it. The text formatted and installed is the source's.
TEST_F(AttackerTest, AStreamedSourceSwappedAndSwappedBackIsReadThroughItsOneOpen) {
  Scenario s{"streamed", kSettling, {"-s:42", "PROG"}, false, false, 0};
  SetUpFiles(s);
  SetInMemoryBoundForTesting(0);
  int opens = 0;
  std::string source = Top("work/PROG.PAS"), aside = source + ".moved";
  SetStepHook([&](const char* step) {
    if (std::string(step) != "open") return;
    ++opens;
    if (opens == 1) {  // the source is open: another file under its name for the later reads
      std::rename(source.c_str(), aside.c_str());
      fs::create_hard_link(Top("protected/SECRET"), source);
    } else if (opens == 3) {
      fs::remove(source);
      std::rename(aside.c_str(), source.c_str());
    }
  });
  start_ = test::CurrentDir();
  ::chdir(Top("work").c_str());
  test::FaultyDisk disk;
  result_ = test::RunKorvaOn(disk, s.args);
  SetStepHook(nullptr);
  ASSERT_GE(opens, 3);
  EXPECT_EQ(result_.status, 0) << result_.console;
  FormatOptions narrow;
  narrow.LineLength = 42;
  EXPECT_EQ(top_->ReadFile("work/PROG.PAS"), test::FormattedText(kSettling, narrow));
  EXPECT_EQ(top_->ReadFile("work/PROG.BAK"), kSettling);
  CheckNothingTaken(s);
}

// --diff of a streamed text reads the source once more, by its name, to show it: another file
// put under the name by then (a hard link to the protected file) is refused, never shown.
TEST_F(AttackerTest, AStreamedDiffShowsNoOtherFileUnderTheName) {
  Scenario s{"streamed diff", kSettling, {"--diff", "-s:42", "PROG"}, false, false, 0};
  int opens = 0, swap_after = 0;
  auto run = [&] {
    SetUpFiles(s);
    SetInMemoryBoundForTesting(0);
    opens = 0;
    std::string source = Top("work/PROG.PAS");
    SetStepHook([&](const char* step) {
      if (std::string(step) != "open" || ++opens != swap_after) return;
      std::rename(source.c_str(), (source + ".moved").c_str());
      fs::create_hard_link(Top("protected/SECRET"), source);
    });
    RunInWork(s);
  };
  run();
  ASSERT_EQ(result_.status, 1) << result_.console;
  // The diff's last two reads: the source, then the formatted text.
  swap_after = opens - 2;
  run();
  EXPECT_EQ(result_.status, 2) << result_.console;
  EXPECT_EQ(result_.console.find("protected"), std::string::npos) << result_.console;
  EXPECT_NE(result_.console.find("File changed meanwhile"), std::string::npos) << result_.console;
  EXPECT_EQ(top_->ReadFile("protected/SECRET"), kSecret);
}

}  // namespace
}  // namespace korva
