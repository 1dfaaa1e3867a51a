#include "frontend/options.h"

#include <array>
#include <optional>
#include <string_view>

#include "common/case_routines.h"
#include "common/char_sets.h"
#include "frontend/console.h"
#include "frontend/reporter.h"
#include "frontend/settings.h"
#include "words/builtin_tables.h"
#include "words/list_file_reader.h"

namespace korva {

namespace {

constexpr size_t kMaxText = 255;
constexpr size_t kAnyLength = std::string_view::npos;

void BadOption() {
  Report(kReportBadOption);
}

int DigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  char upper = UpCaseChar(c);
  return (upper >= 'A' && upper <= 'F') ? upper - 'A' + 10 : -1;
}

// An optional sign, then decimal digits or "$" and hexadecimal digits; nothing else.
std::optional<long> ParseInteger(std::string_view text) {
  bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  int base = 10;
  if (!text.empty() && text[0] == '$') {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  long value = 0;
  for (char c : text) {
    int digit = DigitValue(c);
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * base + digit;
  }
  return negative ? -value : value;
}

// The value as a number within [low, high], or nothing after reporting a bad option.
std::optional<long> NumberInRange(std::string_view value, long low, long high) {
  std::optional<long> n = ParseInteger(value);
  if (!n || *n < low || *n > high) {
    BadOption();
    return std::nullopt;
  }
  return n;
}

void SetCase(CaseMode& field, std::string_view value) {
  char letter = UpCaseChar(value[0]);
  if (letter == 'U') {
    field = kUpperCase;
  } else if (letter == 'L') {
    field = kLowerCase;
  } else {
    BadOption();
  }
}

void ShowAbout(std::string_view, DiskInterface&) {
  WriteAboutScreen();
  Settings.InfoOnly = true;
}

struct Listing {
  char letter;  // upper case
  const WordTable* table;
};

constexpr std::array<Listing, 5> kListings{{
    {'F', &FunctionWords},
    {'P', &ProcedureWords},
    {'R', &ReservedWords},
    {'T', &TypeWords},
    {'V', &VariableWords},
}};

void ShowListing(std::string_view value, DiskInterface&) {
  for (const Listing& listing : kListings) {
    if (listing.letter != UpCaseChar(value[0])) continue;
    ListWords(*listing.table);
    WriteLine();
    Settings.InfoOnly = true;
    return;
  }
  BadOption();
}

// Inside a configuration file the information screens and nested files are refused.
constexpr CharSet kNotInConfigFile{"aAbBcC"};

void ParseConfigWord(const std::string& word, DiskInterface& disk) {
  if (word.size() >= 2 && word[0] == '-' && kNotInConfigFile.Has(word[1]))
    Report(kReportConfigOption);
  ParseOption(word, disk);
}

void ReadConfigFile(std::string_view value, DiskInterface& disk) {
  ApplyConfigFile(std::string(value.substr(0, kMaxText)), disk);
}

void SetIndentStep(std::string_view value, DiskInterface&) {
  if (std::optional<long> n = NumberInRange(value, 0, kMaxIndentStep)) {
    Settings.IndentStep = static_cast<uint8_t>(*n);
    if (*n == 0) Settings.Structure = false;  // for good: nothing switches it back on
  }
}

// Bounded by the length in force, so a later -s can only shorten the lines.
void SetLineLength(std::string_view value, DiskInterface&) {
  if (std::optional<long> n = NumberInRange(value, kMinLineLength, Settings.LineLength))
    Settings.LineLength = static_cast<uint8_t>(*n);
}

void SetCommentColumn(std::string_view value, DiskInterface&) {
  if (std::optional<long> n = NumberInRange(value, 1, 255)) {
    Settings.CommentColumnSet = true;
    Settings.CommentColumn = static_cast<uint16_t>(*n);
  }
}

// The accepted form of an option: lengths count the whole argument, "-" included; every
// option longer than two characters has its ":" at the third place.
struct OptionRule {
  char letter;  // upper case
  size_t min_length;
  size_t max_length;
  void (*apply)(std::string_view value, DiskInterface& disk);  // value: after the ":"
};

constexpr std::array<OptionRule, 15> kOptions{{
    {'A', 2, 2, ShowAbout},
    {'B', 4, 4, ShowListing},
    {'C', 4, kAnyLength, ReadConfigFile},
    {'D', 4, 5, SetIndentStep},
    {'F', 4, 4, [](std::string_view v, DiskInterface&) { SetCase(Settings.FunctionCase, v); }},
    {'H', 2, 2, [](std::string_view, DiskInterface&) { Report(kReportUsage, kExitSuccess); }},
    {'K', 2, 2, [](std::string_view, DiskInterface&) { Settings.KeepCompact = true; }},
    {'O', 4, kAnyLength,
     [](std::string_view v, DiskInterface&) {
       Settings.OwnWordsFile = std::string(v.substr(0, kMaxText));
     }},
    {'P', 4, 4, [](std::string_view v, DiskInterface&) { SetCase(Settings.ProcedureCase, v); }},
    {'R', 4, 4, [](std::string_view v, DiskInterface&) { SetCase(Settings.ReservedCase, v); }},
    {'S', 4, 6, SetLineLength},
    {'T', 4, 4, [](std::string_view v, DiskInterface&) { SetCase(Settings.TypeCase, v); }},
    {'V', 4, 4, [](std::string_view v, DiskInterface&) { SetCase(Settings.VariableCase, v); }},
    {'W', 2, 2, [](std::string_view, DiskInterface&) { Settings.ConvertWords = false; }},
    {'Y', 4, 6, SetCommentColumn},
}};

// The rule whose letter and form `arg` matches, or null.
const OptionRule* MatchRule(std::string_view arg) {
  if (arg.size() < 2) return nullptr;
  for (const OptionRule& rule : kOptions) {
    if (rule.letter != UpCaseChar(arg[1])) continue;
    if (arg.size() < rule.min_length || arg.size() > rule.max_length) return nullptr;
    if (rule.min_length > 2 && arg[2] != ':') return nullptr;
    return &rule;
  }
  return nullptr;
}

void SetSourceName(const std::string& arg) {
  if (!SourceSpec.empty()) return BadOption();
  SourceSpec = arg.substr(0, kMaxText);
}

constexpr std::array<std::string_view, 2> kContactLines{
    "Korva is written and looked after by the Korva developers.",
    "Please send questions and bug reports to the Korva project.",
};

struct TableCount {
  const WordTable* table;
  std::string_view label;
};

constexpr std::array<TableCount, 5> kTableCounts{{
    {&FunctionWords, " functions"},
    {&ProcedureWords, " procedures"},
    {&ReservedWords, " reserved words"},
    {&TypeWords, " types"},
    {&VariableWords, " variables and constants"},
}};

// `n` right-aligned in five columns.
std::string Column5(size_t n) {
  std::string digits = std::to_string(n);
  return std::string(digits.size() < 5 ? 5 - digits.size() : 0, kBlank) + digits;
}

}  // namespace

void ParseCommandLine(const std::vector<std::string>& args, DiskInterface& disk) {
  if (args.empty() || args[0] == "?") Report(kReportUsage, kExitSuccess);
  SourceSpec.clear();
  // -a and -b do not stop the walk: every argument is still checked.
  for (const std::string& arg : args) ParseOption(arg, disk);
  if (Settings.InfoOnly) return;
  if (SourceSpec.empty()) Report(kReportUsage);
  // Checked after all arguments, so -y and -s may come in either order.
  if (Settings.CommentColumnSet && Settings.LineLength < Settings.CommentColumn)
    Report(kReportBadOption);
}

void ParseOption(const std::string& arg, DiskInterface& disk) {
  if (arg.empty() || !ArgStartChars.Has(arg[0])) return BadOption();
  if (arg[0] != '-') return SetSourceName(arg);
  const OptionRule* rule = MatchRule(arg);
  if (rule == nullptr) return BadOption();
  rule->apply(std::string_view(arg).substr(rule->min_length > 2 ? 3 : 2), disk);
}

// The file's words act as if they stood on the command line in place of the -c option.
void ApplyConfigFile(const std::string& path, DiskInterface& disk) {
  Settings.ConfigFile = path;
  ListFile file(disk);
  file.OpenRead(HostPath(path));
  CheckIoResult(disk);
  std::string line;
  while (ReadListLine(file, line))
    for (std::string word = NextListWord(line, 2); !word.empty(); word = NextListWord(line, 2))
      ParseConfigWord(word, disk);
  file.Close();
  // A read failure would leave the options half applied: report it.
  CheckIoResult(disk);
}

void WriteAboutScreen() {
  WriteLine();
  WriteLine("Use it only on your own risk!");
  WriteLine();
  for (std::string_view line : kContactLines) WriteLine(line);
  WriteLine();
  WriteLine("KORVA 1.01 recognizes following builtin keywords:");
  for (const TableCount& count : kTableCounts)
    WriteLine(Column5(count.table->size()) + std::string(count.label));
}

}  // namespace korva
