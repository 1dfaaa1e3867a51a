/*
 * Checks the built-in word tables and the text that ListWords prints from them. The first tests
 * read the tables directly: sizes, spellings at chosen indexes, length limits, duplicates and
 * overlaps. The later ones print a table into a string, split that into lines and compare the
 * wrapping with expected first words, then gather the printed words again and compare them with
 * the table. Both halves depend on table order, so a word added, removed or moved can change
 * sizes, indexes and line starts together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/console.h"
#include "words/builtin_tables.h"

namespace korva {
namespace {

// Copies a table into strings of its own, so that it compares directly with the words gathered
// from a listing.
std::vector<std::string> Entries(WordTable table) {
  return {table.begin(), table.end()};
}

// Spelling and position are both pinned, case included. The tables are not strictly alphabetical:
// "Assembler" stands before "Absolute" and "Byte" before "Boolean", so sorting them would fail
// here and change the listings.
TEST(BuiltinTablesTest, CountsAndLandmarkEntries) {
  EXPECT_EQ(ProcedureWords.size(), 138u);
  EXPECT_EQ(FunctionWords.size(), 85u);
  EXPECT_EQ(ReservedWords.size(), 62u);
  EXPECT_EQ(TypeWords.size(), 33u);
  EXPECT_EQ(VariableWords.size(), 226u);

  EXPECT_EQ(ProcedureWords.front(), "Append");
  EXPECT_EQ(ProcedureWords[7], "Blockwrite");
  EXPECT_EQ(ProcedureWords[94], "RestoreCtrMode");
  EXPECT_EQ(ProcedureWords.back(), "WriteLn");
  EXPECT_EQ(FunctionWords[15], "EoF");
  EXPECT_EQ(FunctionWords.back(), "WhereY");
  EXPECT_EQ(ReservedWords[0], "Assembler");
  EXPECT_EQ(ReservedWords[1], "Absolute");
  EXPECT_EQ(ReservedWords.back(), "XOr");
  EXPECT_EQ(TypeWords[1], "Byte");
  EXPECT_EQ(TypeWords[2], "Boolean");
  EXPECT_EQ(VariableWords[34], "CheckEOF");
  EXPECT_EQ(VariableWords.back(), "YStart");
}

TEST(BuiltinTablesTest, EntriesAreShortAlphanumericAndUniquePerTable) {
  // The number beside each table is an upper limit on entry length, not a length that some entry
  // must reach.
  const std::vector<std::pair<WordTable, size_t>> tables = {{ProcedureWords, 17},
                                                            {FunctionWords, 17},
                                                            {ReservedWords, 14},
                                                            {TypeWords, 16},
                                                            {VariableWords, 15}};
  size_t with_digits = 0;
  for (const auto& [table, max_length] : tables) {
    // A fresh set for each table: a word may stand in two tables, but not twice in one. The
    // comparison is by exact bytes, so two spellings that differ only in case would count as
    // different.
    std::set<std::string_view> seen;
    for (std::string_view entry : table) {
      EXPECT_FALSE(entry.empty());
      EXPECT_LE(entry.size(), max_length) << entry;
      // The character is taken as unsigned because isalnum and isdigit are undefined for negative
      // values other than EOF.
      EXPECT_TRUE(std::all_of(entry.begin(), entry.end(), [](unsigned char c) {
        return std::isalnum(c);
      })) << entry;
      EXPECT_TRUE(seen.insert(entry).second) << "twice: " << entry;
      // Counts entries, not digits: "ATT400C3" adds one. The total runs over all five tables.
      if (std::any_of(entry.begin(), entry.end(), [](unsigned char c) { return std::isdigit(c); }))
        ++with_digits;
    }
  }
  EXPECT_EQ(with_digits, 28u);
}

TEST(BuiltinTablesTest, SixWordsShareTwoTablesInTheSameForm) {
  // Returns the words of the first table that the second also has, compared with case, in the
  // order of the first. The expected lists below therefore follow that order.
  auto shared = [](WordTable a, WordTable b) {
    std::vector<std::string> both;
    for (std::string_view x : a)
      if (std::find(b.begin(), b.end(), x) != b.end()) both.emplace_back(x);
    return both;
  };
  EXPECT_EQ(shared(ProcedureWords, FunctionWords),
            (std::vector<std::string>{"GetDefaultPalette", "MsDos", "SetAspectRatio", "Sound"}));
  EXPECT_EQ(shared(FunctionWords, ReservedWords), (std::vector<std::string>{"Ptr", "Seg"}));
  EXPECT_TRUE(shared(ProcedureWords, VariableWords).empty());
}

// The console lines of one listing, split at CR LF; the text must end in a line end.
std::vector<std::string> Listing(WordTable table) {
  std::ostringstream out;
  ListWords(table, out);
  const std::string text = out.str();
  EXPECT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  std::vector<std::string> lines;
  // Each round takes the text up to the next CR LF and steps over those two characters. With
  // "\r\nAH, \r\nYear\r\n" the ends found are 0, 6 and 12, giving "", "AH, " and "Year"; start is
  // then 14, the size, so no empty line follows the last.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

struct ListingCase {
  const char* name;
  WordTable table;
  // The first word of each printed line, without the blank line that opens a listing.
  std::vector<std::string> line_starts;
  size_t last_line_entries;
  bool has_full_line;  // some line is exactly 79 characters wide
};

// GoogleTest finds this overload through the namespace of the type and uses it to show the
// parameter by name.
void PrintTo(const ListingCase& c, std::ostream* os) {
  *os << c.name;
}

class TableListingTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(TableListingTest, LayoutMatchesTheTable) {
  const ListingCase& c = GetParam();
  std::vector<std::string> lines = Listing(c.table);
  // Fatal on a mismatch, since the loop below indexes line_starts by line number; the extra one is
  // the blank first line.
  ASSERT_EQ(lines.size(), c.line_starts.size() + 1);
  EXPECT_EQ(lines[0], "");
  std::vector<std::string> printed;
  bool full_line = false;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // The width includes the comma and space that end a wrapped line.
    EXPECT_LE(line.size(), 79u) << line;
    full_line = full_line || line.size() == 79;
    // A line with one word has no comma; find then gives npos and substr the whole line.
    EXPECT_EQ(line.substr(0, line.find(',')), c.line_starts[i - 1]);
    bool last = i + 1 == lines.size();
    // Every line but the last must end in ", ", and the last must not. The size test comes first
    // so that the subtraction cannot wrap around on a short line.
    EXPECT_EQ(line.size() >= 2 && line.substr(line.size() - 2) == ", ", !last) << line;
    std::stringstream words(line);
    size_t count = 0;
    // Splitting "Ptr, Seg, " at commas gives "Ptr", " Seg" and " ": the lone space is skipped and
    // the leading one removed.
    for (std::string w; std::getline(words, w, ',');) {
      if (w.empty() || w == " ") continue;
      printed.push_back(w[0] == ' ' ? w.substr(1) : w);
      ++count;
    }
    if (last) {
      EXPECT_EQ(count, c.last_line_entries);
    }
  }
  // Equality of the whole sequence shows that wrapping neither lost, repeated nor reordered a
  // word.
  EXPECT_EQ(printed, Entries(c.table));
  EXPECT_EQ(full_line, c.has_full_line);
}

// A change in the length or number of words can move every later line break, so the starts and the
// last count must be worked out again. The names become part of the test names, so they must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    AllTables, TableListingTest,
    ::testing::Values(
        ListingCase{"Reserved",
                    ReservedWords,
                    {"Assembler", "Destructor", "Function", "Label", "Procedure", "Type"},
                    9,
                    false},
        ListingCase{"Types",
                    TypeWords,
                    {"ArcCoordsType", "File", "LongInt", "SearchRec", "TextSettingsType"},
                    3,
                    false},
        ListingCase{"Functions",
                    FunctionWords,
                    {"Abs", "DosExitCode", "FilePos", "GetDriverName", "GetModeName", "Hi",
                     "Length", "ParamCount", "SeekEoLn", "Succ"},
                    9,
                    true},
        ListingCase{"Procedures",
                    ProcedureWords,
                    {"Append",         "Circle",         "Delay",
                     "Exit",           "FreeMem",        "GetDefaultPalette",
                     "GetIntVec",      "GetVerify",      "InsLine",
                     "MoveRel",        "OvrInitEMS",     "PutImage",
                     "Reset",          "SetAllPalette",  "SetFAttr",
                     "SetGraphMode",   "SetTextJustify", "SetViewPort",
                     "TextBackground", "WriteLn"},
                    1,
                    true},
        ListingCase{"Variables",
                    VariableWords,
                    {"AH",
                     "ATT400C3",
                     "BottomText",
                     "CGAC3",
                     "ClipOff",
                     "CurrentDriver",
                     "Direction",
                     "EGA64Hi",
                     "EGAHi",
                     "EGALightMagenta",
                     "EGAWhite",
                     "FAuxiliary",
                     "FMOutput",
                     "GraphGetMemPtr",
                     "HercMonoHi",
                     "InOutRes",
                     "LightGray",
                     "LtBkSlashFill",
                     "MCGAC3",
                     "NotPut",
                     "OvrNoEMSDriver",
                     "OvrResult",
                     "ReadOnly",
                     "SolidFill",
                     "Thickness",
                     "UserCharSize",
                     "WindMax",
                     "Year"},
                    4,
                    true}),
    [](const ::testing::TestParamInfo<ListingCase>& info) { return info.param.name; });

// The edge of the wrapping rule: "Write, " brings its line to exactly 79 characters with the
// trailing space counted, and the one word left gets a line of its own.
TEST(ProcedureListingTest, EndsWithAFullLineAndWriteLnAlone) {
  std::vector<std::string> lines = Listing(ProcedureWords);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.back(), "WriteLn");
  const std::string& before = lines[lines.size() - 2];
  EXPECT_EQ(before.size(), 79u);
  EXPECT_EQ(before.substr(0, 16), "TextBackground, ");
  EXPECT_EQ(before.substr(before.size() - 7), "Write, ");
}

}  // namespace
}  // namespace korva
