/*
 * Runs DosCodeFromErrno over a table in which each row gives a host errno, whether the failed call
 * was writing, and the DOS code it must become.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/disk_interface.h"

namespace korva {
namespace {

// The direction is part of the key because one errno can give two codes: EIO is 100 for a read and
// 101 for a write.
struct ErrnoCase {
  int err;
  bool writing;
  uint16_t code;
};

class ErrnoMapTest : public testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoMapTest, MapsToDosCode) {
  const ErrnoCase& c = GetParam();
  // The message names the errno and direction, since the generated test name carries only the
  // row's index.
  EXPECT_EQ(DosCodeFromErrno(c.err, c.writing), c.code)
      << "errno " << c.err << (c.writing ? " writing" : " reading");
}

INSTANTIATE_TEST_SUITE_P(Table, ErrnoMapTest,
                         testing::Values(ErrnoCase{ENOENT, false, 2}, ErrnoCase{ENOTDIR, false, 3},
                                         ErrnoCase{EACCES, false, 5}, ErrnoCase{EPERM, true, 5},
                                         ErrnoCase{EISDIR, false, 5}, ErrnoCase{EEXIST, true, 5},
                                         ErrnoCase{EMFILE, false, 4}, ErrnoCase{ENFILE, false, 4},
                                         ErrnoCase{EROFS, true, 150}, ErrnoCase{EIO, false, 100},
                                         ErrnoCase{EIO, true, 101}, ErrnoCase{ENOSPC, true, 101},
                                         ErrnoCase{EFBIG, true, 101}, ErrnoCase{EDQUOT, true, 101},
                                         // Everything the table does not name is "access denied".
                                         ErrnoCase{EINVAL, false, 5}, ErrnoCase{ELOOP, false, 5},
                                         ErrnoCase{ENAMETOOLONG, true, 5}));

}  // namespace
}  // namespace korva
