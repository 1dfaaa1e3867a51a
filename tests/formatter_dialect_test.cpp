// Which texts are read in a later dialect: the first mark decides, read as the compiler reads
// it, so a mark inside a comment or a literal is none.
#include <gtest/gtest.h>

#include "formatter/dialect.h"
#include "formatter/text_tail.h"

namespace korva {
namespace {

TEST(DialectTest, TheFirstMarkOutsideCommentsAndLiteralsDecides) {
  struct Case {
    const char* text;
    bool later;
  };
  const Case cases[] = {
      {"begin x := 1 end.", false},
      {"{$mode objfpc}{$H+} unit u;", true},
      {"(*$MODE Delphi*) unit u;", true},
      {"{$mode delphiunicode} unit u;", true},
      {"{$mode tp} x := 1; // later", false},
      {"{$mode fpc} unit u;", false},
      {"{$modeswitch objectivec1} unit u;", false},
      {"x := 1; // a comment", true},
      {"{ // in a comment } '//' (* // *) begin end.", false},
      {"x += 1;", true},
      {"x := a >< b;", true},
      {"x := %101;", true},
      {"x := &17;", true},
      {"&begin := 1;", true},
      {"x := a - -1; y := a * (b); { += }", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsLaterDialect(c.text), c.later) << c.text;
}

// A long comment or literal before the first mark streams through the reading of a file,
// whose cut decides the dialect; so does the cut of a text in memory.
TEST(DialectTest, TheFirstMarkAfterALongPieceDecides) {
  const std::string piece(300000, 'c');
  const std::pair<std::string, bool> cases[] = {
      {"{" + piece + "} x += 1;", true},
      {"(*" + piece + "*) {$mode delphi}", true},
      {"s := '" + piece + "'; {$mode tp} x += 1;", false},
      {"{$I " + piece + "} x := 1;", false},
  };
  for (const auto& [text, later] : cases) {
    std::unique_ptr<FileHandle> source = ViewReader(text);
    TextCuts cuts;
    EXPECT_EQ(FindCuts(*source, &cuts), 0);
    EXPECT_EQ(cuts.later_dialect, later) << text.substr(0, 40);
    EXPECT_EQ(SplitText(text).later_dialect, later) << text.substr(0, 40);
    EXPECT_EQ(IsLaterDialect(text), later) << text.substr(0, 40);
  }
}

// Notes after the closing END are no program text: a mark there decides nothing.
TEST(DialectTest, OnlyTheProgramPartsMarksDecide) {
  const std::pair<std::string, bool> cases[] = {
      {"begin end.\r\nx += 1; // notes", false},
      {"begin x += 1 end.\r\n{$mode tp} notes", true},
      {"begin end.\x1a// tail", false},
      {"begin end;\r\n// no closing END", true},
  };
  for (const auto& [text, later] : cases) {
    std::unique_ptr<FileHandle> source = ViewReader(text);
    TextCuts cuts;
    EXPECT_EQ(FindCuts(*source, &cuts), 0);
    EXPECT_EQ(cuts.later_dialect, later) << text;
    EXPECT_EQ(SplitText(text).later_dialect, later) << text;
  }
}

TEST(DialectTest, AModeTheUserGaveStays) {
  FormatOptions options;
  EXPECT_EQ(DecidedFor("// x", options).Mode, Dialect::kLater);
  EXPECT_EQ(DecidedFor("x", options).Mode, Dialect::kTurboPascal);
  options.Mode = Dialect::kTurboPascal;
  EXPECT_EQ(DecidedFor("// x", options).Mode, Dialect::kTurboPascal);
  options.Mode = Dialect::kLater;
  EXPECT_EQ(DecidedFor("x", options).Mode, Dialect::kLater);
}

}  // namespace
}  // namespace korva
