// Files formatted on a pool of threads: what a run prints, writes and returns is what the
// same run gives taking the files one after another.
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif
//
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frontend/driver.h"
#include "frontend/file_pool.h"
#include "frontend/korva.h"
#include "platform/cpu_cores.h"
#include "support/korva_run.h"
#include "support/sample_texts.h"
#include "support/temp_dir.h"
#ifdef _WIN32
#include "support/win32/wide_or_fail.h"
#endif

namespace korva {
namespace {

using Args = std::vector<std::string>;

// A literal left open on its line: the token guard refuses the text.
const std::string kRefused =
    "begin\r\n  writeln(': can't open ', x);\r\n  s := 'writeln';\r\nend.\r\n";
// A NUL byte: no program text, left as it is.
const std::string kBinary = std::string("begin\0end.\r\n", 12);

// Gives the file `existing` the further name `name`; false when the host refuses.
bool HardLink(const std::string& existing, const std::string& name) {
#ifdef _WIN32
  return ::CreateHardLinkW(test::WideOrFail(name).c_str(), test::WideOrFail(existing).c_str(),
                           nullptr);
#else
  return ::link(existing.c_str(), name.c_str()) == 0;
#endif
}

struct RunSeen {
  int status = -1;
  std::string console;  // the times of the statistics lines left out
  std::map<std::string, std::string> tree;
};

class FilePoolTest : public testing::Test {
 protected:
  void SetUp() override { dir_.Enter(); }
  void TearDown() override { SetPoolThreadsForTesting(0); }

  // Under `root`/T: ten directories of texts that change, that stay, that are refused and
  // that are no program, pairs of files with one backup name (the first, the second or
  // neither changing) and two names of one file; in directory `fatal_at` (-1: none) a pair
  // whose both texts change, so that the second's backup cannot be written and the run ends.
  void MakeTree(const std::string& root, int fatal_at) {
    std::string formatted = test::FormattedText(test::kSource);
    std::string top = root + "/T";
    dir_.MakeDir(root);
    dir_.MakeDir(top);
    for (int d = 0; d < 10; ++d) {
      std::string sub = d == 0 ? top : top + "/S" + std::to_string(d);
      if (d == 3) sub = top + "/S2/DEEP";
      if (d != 0) dir_.MakeDir(sub);
      std::string tag = std::to_string(d);
      dir_.WriteFile(sub + "/A" + tag + ".PAS", test::WorkloadSource(2000 + 300 * d, 'a'));
      dir_.WriteFile(sub + "/B.PAS", formatted);
      dir_.WriteFile(sub + "/C.PAS", test::kOther);
      dir_.WriteFile(sub + "/R.PAS", kRefused);
      dir_.WriteFile(sub + "/N.PAS", kBinary);
      dir_.WriteFile(sub + "/X.PAS", test::kSource);  // changes, X.DAT stays: both go on
      dir_.WriteFile(sub + "/X.DAT", formatted);
      dir_.WriteFile(sub + "/Y.PAS", formatted);  // stays, Y.DAT changes and gets Y.BAK
      dir_.WriteFile(sub + "/Y.DAT", test::kSource);
      dir_.WriteFile(sub + "/H1.PAS", test::kOther);
      ASSERT_TRUE(HardLink(dir_.PathOf(sub + "/H1.PAS"), dir_.PathOf(sub + "/H2.PAS")));
      if (d == fatal_at) {
        dir_.WriteFile(sub + "/M.PAS", test::kSource);
        dir_.WriteFile(sub + "/M.DAT", test::kOther);
      }
    }
  }

  RunSeen RunWith(unsigned threads, const std::string& root, const Args& options, int fatal_at) {
    MakeTree(root, fatal_at);
    SetPoolThreadsForTesting(threads);
    Args args = options;
    args.push_back(root + "/T/*.?A?");
    std::istringstream in;
    std::ostringstream out, err;
    RealDiskInterface disk;
    RunSeen run;
    run.status = RunKorva(args, in, out, err, disk);
    static const std::regex kTime(" in +[0-9.]+ seconds\\)");
    run.console = std::regex_replace(out.str(), kTime, " in T seconds)");
    run.tree = test::TreeOf(dir_.PathOf(root));
    // The two names stay one file.
    for (const char* sub : {"/T", "/T/S5", "/T/S9"})
      EXPECT_EQ(dir_.Inode(root + sub + "/H1.PAS"), dir_.Inode(root + sub + "/H2.PAS"));
    return run;
  }

  test::TempDir dir_;
};

TEST_F(FilePoolTest, ThePoolPrintsWritesAndEndsAsOneFileAfterAnother) {
  struct Case {
    Args options;
    int fatal_at;  // the directory of the pair that ends the run; -1: none
    std::string last_name;
  };
  const std::vector<Case> cases = {
      {{"--recursive"}, -1, ""},
      {{"--recursive"}, 5, "S5/M.DAT"},
      {{"--recursive", "-s:60"}, -1, ""},
      {{"--recursive", "--check"}, -1, ""},
      {{"--recursive", "--check"}, 5, "S5/M.DAT"},
      {{"--recursive", "--diff"}, -1, ""},
      {{}, -1, ""},
      {{}, 0, "M.DAT"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string shown = testing::PrintToString(c.options) + " " + c.last_name;
    SCOPED_TRACE(shown);
    std::string at = "case" + std::to_string(n++);
    dir_.MakeDir(at);
    RunSeen alone = RunWith(1, at + "/one", c.options, c.fatal_at);
    for (unsigned threads : {2u, 7u}) {
      RunSeen pool =
          RunWith(threads, at + "/pool" + std::to_string(threads), c.options, c.fatal_at);
      EXPECT_EQ(pool.status, alone.status) << threads;
      EXPECT_EQ(pool.console, alone.console) << threads;
      EXPECT_EQ(pool.tree, alone.tree) << threads;
    }
    // What the case is about happened: refusals, no-program texts, the end at the pair.
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.console.find("R.PAS(3): Tokens would change"), std::string::npos);
    EXPECT_NE(alone.console.find("Text holds a NUL byte"), std::string::npos);
    if (!c.last_name.empty()) {
      EXPECT_TRUE(alone.console.ends_with(c.last_name + "\r\n\r\nFile access denied\r\n"))
          << alone.console;
    }
  }
}

// The threads that find no job left give their cores back while the last job still runs:
// its checks may go beside it.
TEST(FilePoolCoresTest, ThreadsWithoutAJobGiveTheirCoresBack) {
  if (UsableCores() < 4) GTEST_SKIP() << "needs 4 CPUs";
  CoreLease pool_cores(UsableCores() - 1);
  ASSERT_EQ(CoreLease(1).count(), 0u);
  bool got_one = false;
  auto make = [&](size_t) {
    PoolJob job;
    job.prepare = [&] {
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!got_one && std::chrono::steady_clock::now() < until) {
        got_one = CoreLease(1).count() == 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
    job.finish = [] {};
    return job;
  };
  RunPool(
      1, 3, make, [](size_t) { return int64_t{0}; }, &pool_cores);
  EXPECT_TRUE(got_one);
}

}  // namespace
}  // namespace korva
