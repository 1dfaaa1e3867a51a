/*
 * Pins down what the reporter writes to the console and the status it ends with, for pending
 * codes, complaints, the usage text and a failure held by a disk. Report reads the globals
 * IoErrorCode and DosError, so the fixture resets them around each test and sends the console into
 * a string stream. Report ends the program by throwing ProgramEnd; ReportEnds catches it so that a
 * test can compare status and text.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/error_codes.h"
#include "frontend/console.h"
#include "frontend/reporter.h"
#include "support/faulty_disk.h"

namespace korva {
namespace {

// Splits console text at CR LF; fails the test on a bare LF or a missing final line end.
std::vector<std::string> ConsoleLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Each round resumes two characters past a line end: "a\r\nb\r\n" gives "a" and "b" and leaves
  // start at 6, the size of the text. Empty text gives no lines and passes the check below.
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "console text does not end with CR LF";
  for (const std::string& line : lines) EXPECT_EQ(line.find('\n'), std::string::npos);
  return lines;
}

class ReporterTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetErrorCodes();
    SetConsole(out_);
  }
  // out_ goes away with the fixture, so the console must leave it here; codes left set would reach
  // the next test.
  void TearDown() override {
    ResetErrorCodes();
    SetConsole(std::cout);
  }

  // Runs Report(kind) and expects it to end the program; gives the exit status.
  int ReportEnds(uint16_t kind, int status = kExitFailure) {
    try {
      Report(kind, status);
    } catch (const ProgramEnd& end) {
      return end.status;
    }
    // ADD_FAILURE records the failure but does not leave the function, so a value is still needed.
    ADD_FAILURE() << "Report(" << kind << ") returned";
    return -1;
  }

  std::ostringstream out_;
};

TEST_F(ReporterTest, NothingSetWritesNothingAndReturns) {
  Report(kReportCodes);
  EXPECT_EQ(out_.str(), "");
  DosError = -1;  // only a positive DOS code is an error
  // Called directly, since returning is the wanted result; a ProgramEnd thrown here would fail the
  // test.
  Report(kReportCodes);
  EXPECT_EQ(out_.str(), "");
}

TEST_F(ReporterTest, BothCodesSetWritesOnlyTheIoMessage) {
  IoErrorCode = 101;
  // DOS code 8 has a text of its own, "Not enough memory"; its absence shows that the I/O code
  // goes first.
  DosError = 8;
  EXPECT_EQ(ReportEnds(kReportCodes), kExitFailure);
  EXPECT_EQ(out_.str(), "\r\nDisk write error\r\n");
  EXPECT_EQ(IoErrorCode, 101);  // never cleared by the reporter
  EXPECT_EQ(DosError, 8);
}

TEST_F(ReporterTest, CodeMessagesFollowTheirOwnTable) {
  struct Case {
    uint16_t io;
    int16_t dos;
    const char* message;
  };
  // Each row sets one code. A code without a text in its table falls back to its number: 8 has a
  // text only as a DOS code, 5 and 101 only as I/O codes. 65535 and 32767 are the largest values
  // of the two field types.
  const Case cases[] = {
      {2, 0, "File not found"},
      {3, 0, "Path not found"},
      {5, 0, "File access denied"},
      {100, 0, "Disk read error"},
      {101, 0, "Disk write error"},
      {150, 0, "Disk is write-protected"},
      {152, 0, "Drive not ready"},
      {203, 0, "Heap overflow error"},
      {4, 0, "IO Error Code 4"},
      {8, 0, "IO Error Code 8"},
      {15, 0, "IO Error Code 15"},
      {65535, 0, "IO Error Code 65535"},
      {0, 2, "File not found"},
      {0, 3, "Path not found"},
      {0, 8, "Not enough memory"},
      {0, 100, "Disk read error"},
      {0, 150, "Disk is write-protected"},
      {0, 152, "Disk not ready"},
      {0, 203, "Heap overflow error"},
      {0, 5, "DOS Error Code 5"},
      {0, 101, "DOS Error Code 101"},
      {0, 18, "DOS Error Code 18"},
      {0, 32767, "DOS Error Code 32767"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The stream and both codes carry over between rows, so all three are set anew: an I/O code
    // left from an earlier row would hide a later DOS code.
    out_.str("");
    IoErrorCode = c.io;
    DosError = c.dos;
    EXPECT_EQ(ReportEnds(kReportCodes), kExitFailure);
    EXPECT_EQ(out_.str(), std::string("\r\n") + c.message + "\r\n");
  }
}

TEST_F(ReporterTest, ComplaintsAreTwoLinesAfterOneEmptyLine) {
  struct Case {
    uint16_t kind;
    const char* text;
  };
  const Case cases[] = {
      {kReportBadOption, "\r\nBad option!\r\nKORVA -h for help\r\n"},
      {kReportBadInput, "\r\nBad input!\r\nNo .BAK, .COM, .EXE, .OBJ or .TPU files!\r\n"},
      {kReportConfigOption, "\r\nNot allowed option in the config file!\r\nKORVA -h for help\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    out_.str("");
    EXPECT_EQ(ReportEnds(c.kind), kExitFailure);
    EXPECT_EQ(out_.str(), c.text);
  }
}

TEST_F(ReporterTest, ComplaintIgnoresPendingCodes) {
  // With kReportCodes this code would print "File access denied"; here the kind alone picks the
  // text.
  IoErrorCode = 5;
  EXPECT_EQ(ReportEnds(kReportBadOption), kExitFailure);
  EXPECT_EQ(out_.str(), "\r\nBad option!\r\nKORVA -h for help\r\n");
}

TEST_F(ReporterTest, UsageTextHasNineteenLinesOfTheGivenLengths) {
  EXPECT_EQ(ReportEnds(kReportUsage, kExitSuccess), kExitSuccess);
  std::vector<std::string> lines = ConsoleLines(out_.str());
  // Fatal, since the checks below index up to lines[19]: one empty line, then nineteen of text.
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0], "");
  const size_t lengths[] = {35, 8,  22, 43, 74, 69, 72, 75, 66, 30,
                            74, 77, 67, 71, 67, 62, 66, 41, 76};
  // The table leaves out the empty first line, so lengths[0], 35, belongs to lines[1].
  for (size_t i = 0; i < 19; ++i)
    EXPECT_EQ(lines[i + 1].size(), lengths[i]) << "usage line " << i + 1 << ": " << lines[i + 1];
  EXPECT_EQ(lines[1], "Usage: KORVA [options] source[.PAS]");
  EXPECT_EQ(lines[2], "options:");
  EXPECT_EQ(lines[4], "-b:<f|p|r|t|v> : (one of them) show builtin");
  EXPECT_EQ(lines[5], "           functions or procedures or reserved words or types or variables");
  EXPECT_EQ(lines[19],
            "-y:z     : z=position of lines beginning with { or (*, default is structured");
  for (const std::string& line : lines) EXPECT_EQ(line.find("-h"), std::string::npos) << line;
}

TEST_F(ReporterTest, UsageThatWasNotAskedForIsAFailure) {
  EXPECT_EQ(ReportEnds(kReportUsage), kExitFailure);
  EXPECT_EQ(ConsoleLines(out_.str()).size(), 20u);
}

TEST_F(ReporterTest, CheckIoResultMovesThePendingCodeAndReportsIt) {
  test::FaultyDisk disk;
  IoErrorCode = 7;
  CheckIoResult(disk);  // nothing pending: the old code is overwritten with 0
  EXPECT_EQ(IoErrorCode, 0);
  EXPECT_EQ(out_.str(), "");

  // Code 3 moves from the disk to IoErrorCode, where it stays after the throw.
  disk.SetPending(3);
  try {
    CheckIoResult(disk);
    ADD_FAILURE() << "CheckIoResult returned on a pending failure";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, kExitFailure);
  }
  EXPECT_EQ(IoErrorCode, 3);
  EXPECT_FALSE(disk.Pending());
  EXPECT_EQ(out_.str(), "\r\nPath not found\r\n");
}

TEST(MessageTablesTest, FiveAndOneHundredOneHaveTextOnlyAsIoCodes) {
  EXPECT_EQ(IoMessage(5), "File access denied");
  EXPECT_EQ(DosMessage(5), "DOS Error Code 5");
  EXPECT_EQ(IoMessage(101), "Disk write error");
  EXPECT_EQ(DosMessage(101), "DOS Error Code 101");
  EXPECT_EQ(IoMessage(8), "IO Error Code 8");
  EXPECT_EQ(DosMessage(8), "Not enough memory");
  EXPECT_EQ(IoMessage(152), "Drive not ready");
  EXPECT_EQ(DosMessage(152), "Disk not ready");
}

}  // namespace
}  // namespace korva
