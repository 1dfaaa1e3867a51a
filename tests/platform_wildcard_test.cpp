#include <gtest/gtest.h>

#include "platform/disk_interface.h"

namespace korva {
namespace {

struct WildcardCase {
  const char* pattern;
  const char* name;
  bool matches;
};

class WildcardTest : public testing::TestWithParam<WildcardCase> {};

TEST_P(WildcardTest, Matches) {
  const WildcardCase& c = GetParam();
  EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.matches)
      << "pattern \"" << c.pattern << "\", name \"" << c.name << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Table, WildcardTest,
    testing::Values(
        // Case does not matter, on either side; only ASCII letters fold.
        WildcardCase{"PROG.PAS", "prog.pas", true}, WildcardCase{"prog.pas", "PROG.PAS", true},
        WildcardCase{"PROG.PAS", "Prog.Pas", true}, WildcardCase{"\xC4.PAS", "\xE4.pas", false},
        WildcardCase{"PROG.PAS", "PROG.PA", false}, WildcardCase{"PROG.PAS", "PROGS.PAS", false},
        // "*" matches any run within its part, the empty run included.
        WildcardCase{"*.PAS", "prog.pas", true}, WildcardCase{"*.PAS", ".pas", true},
        WildcardCase{"*.PAS", "prog.bak", false}, WildcardCase{"*.PAS", "prog", false},
        WildcardCase{"P*G.PAS", "PG.PAS", true}, WildcardCase{"P*G.PAS", "PROGRAMMING.PAS", true},
        WildcardCase{"P*G.PAS", "PROGS.PAS", false}, WildcardCase{"A*B*C.X", "aXbYbZc.x", true},
        WildcardCase{"A*B*C.X", "aXcYb.x", false}, WildcardCase{"*.*", "noext", true},
        WildcardCase{"*.P*", "a.pas", true}, WildcardCase{"*.P*", "a.bas", false},
        // Several full stops: the split is at the last one, so the name part keeps the rest.
        WildcardCase{"*.PAS", "a.b.pas", true}, WildcardCase{"*.PAS", "prog.pas.bak", false},
        WildcardCase{"A.B.*", "a.b.c", true}, WildcardCase{"A.*", "a.b.c", false},
        // "?" is one character, or nothing once its part has ended.
        WildcardCase{"TEST????.PAS", "TEST.PAS", true},
        WildcardCase{"TEST????.PAS", "TEST12.PAS", true},
        WildcardCase{"TEST????.PAS", "TEST1234.PAS", true},
        WildcardCase{"TEST????.PAS", "TEST12345.PAS", false},
        WildcardCase{"?EST.PAS", "EST.PAS", false}, WildcardCase{"T?ST.PAS", "TST.PAS", false},
        WildcardCase{"TEST.???", "test.pa", true}, WildcardCase{"TEST.???", "test", true},
        WildcardCase{"TEST.???", "test.pasx", false},
        // A lone trailing full stop (or none at all) asks for names without extension.
        WildcardCase{"TEST.", "test", true}, WildcardCase{"TEST.", "test.pas", false},
        WildcardCase{"*.", "README", true}, WildcardCase{"*.", "notes.txt", false},
        WildcardCase{"*.", "dir.", true}, WildcardCase{"TEST", "test", true},
        WildcardCase{"TEST", "test.pas", false}));

}  // namespace
}  // namespace korva
