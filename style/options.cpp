#include "style/options.h"

#include <array>
#include <optional>
#include <string_view>

#include "common/case_routines.h"
#include "common/char_sets.h"
#include "common/messages.h"
#include "words/builtin_tables.h"
#include "words/list_file_reader.h"

namespace korva {

namespace {

constexpr size_t kAnyLength = std::string_view::npos;

// Ends the parse: `text` goes to p.out, and the caller ends the run with `status`.
[[noreturn]] void EndParse(OptionParse& p, const std::string& text, int status) {
  p.out << text;
  p.out.flush();
  throw ParseEnd{status};
}

[[noreturn]] void Refuse(OptionParse& p, uint16_t kind, int status = kExitFailure) {
  EndParse(p, ReportText(kind), status);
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

// The value as a number within [low, high]; anything else is a bad option.
long NumberInRange(OptionParse& p, std::string_view value, long low, long high) {
  std::optional<long> n = ParseInteger(value);
  if (!n || *n < low || *n > high) BadOption(p);
  return *n;
}

void SetCase(OptionParse& p, CaseMode& field, std::string_view value) {
  char letter = UpCaseChar(value[0]);
  if (letter == 'U') {
    field = kUpperCase;
  } else if (letter == 'L') {
    field = kLowerCase;
  } else {
    BadOption(p);
  }
}

void ShowAbout(OptionParse& p, std::string_view) {
  WriteAboutScreen(p.out);
  p.settings.InfoOnly = true;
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

void ShowListing(OptionParse& p, std::string_view value) {
  for (const Listing& listing : kListings) {
    if (listing.letter != UpCaseChar(value[0])) continue;
    ListWords(*listing.table, p.out);
    p.out << "\r\n";
    p.settings.InfoOnly = true;
    return;
  }
  BadOption(p);
}

// Inside a configuration file the information screens and nested files are refused.
constexpr CharSet kNotInConfigFile{"aAbBcC"};

void ParseConfigWord(OptionParse& p, const std::string& word) {
  if (word.size() >= 2 && word[0] == '-' && kNotInConfigFile.Has(word[1]))
    Refuse(p, kReportConfigOption);
  ParseOption(word, p);
}

void ReadConfigFile(OptionParse& p, std::string_view value) {
  ApplyConfigFile(std::string(value), p);
}

// A failure left pending in the disk interface ends the program with its message.
void CheckIo(OptionParse& p) {
  if (uint16_t code = p.disk.IoResult(); code != 0)
    EndParse(p, "\r\n" + IoMessage(code) + "\r\n", kExitFailure);
}

void SetIndentStep(OptionParse& p, std::string_view value) {
  long n = NumberInRange(p, value, 0, kMaxIndentStep);
  p.settings.IndentStep = static_cast<uint8_t>(n);
  if (n == 0) p.settings.Structure = false;  // for good: nothing switches it back on
}

// Bounded by the length in force, so a later -s can only shorten the lines.
void SetLineLength(OptionParse& p, std::string_view value) {
  p.settings.LineLength =
      static_cast<uint8_t>(NumberInRange(p, value, kMinLineLength, p.settings.LineLength));
}

void SetCommentColumn(OptionParse& p, std::string_view value) {
  long n = NumberInRange(p, value, 1, 255);
  p.settings.CommentColumnSet = true;
  p.settings.CommentColumn = static_cast<uint16_t>(n);
}

using Apply = void (*)(OptionParse& p, std::string_view value);

// The accepted form of an option: lengths count the whole argument, "-" included; every
// option longer than two characters has its ":" at the third place.
struct OptionRule {
  char letter;  // upper case
  size_t min_length;
  size_t max_length;
  Apply apply;  // value: after the ":"
};

constexpr std::array<OptionRule, 15> kOptions{{
    {'A', 2, 2, ShowAbout},
    {'B', 4, 4, ShowListing},
    {'C', 4, kAnyLength, ReadConfigFile},
    {'D', 4, 5, SetIndentStep},
    {'F', 4, 4,
     [](OptionParse& p, std::string_view v) { SetCase(p, p.settings.Cases.Function, v); }},
    {'H', 2, 2, [](OptionParse& p, std::string_view) { Refuse(p, kReportUsage, kExitSuccess); }},
    {'K', 2, 2, [](OptionParse& p, std::string_view) { p.settings.KeepCompact = true; }},
    {'O', 4, kAnyLength,
     [](OptionParse& p, std::string_view v) { p.settings.OwnWordsFile = std::string(v); }},
    {'P', 4, 4,
     [](OptionParse& p, std::string_view v) { SetCase(p, p.settings.Cases.Procedure, v); }},
    {'R', 4, 4,
     [](OptionParse& p, std::string_view v) { SetCase(p, p.settings.Cases.Reserved, v); }},
    {'S', 4, 6, SetLineLength},
    {'T', 4, 4, [](OptionParse& p, std::string_view v) { SetCase(p, p.settings.Cases.Type, v); }},
    {'V', 4, 4,
     [](OptionParse& p, std::string_view v) { SetCase(p, p.settings.Cases.Variable, v); }},
    {'W', 2, 2, [](OptionParse& p, std::string_view) { p.settings.ConvertWords = false; }},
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

void SetSourceName(OptionParse& p, const std::string& arg) {
  if (!p.source.empty()) BadOption(p);
  p.source = arg;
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

void BadOption(OptionParse& p) {
  Refuse(p, kReportBadOption);
}

std::optional<int> ParseCommandLine(const std::vector<std::string>& args, OptionParse& p) {
  try {
    if (args.empty() || args[0] == "?") Refuse(p, kReportUsage, kExitSuccess);
    p.source.clear();
    // -a and -b do not stop the walk: every argument is still checked.
    for (const std::string& arg : args) ParseOption(arg, p);
    if (p.settings.InfoOnly) return std::nullopt;
    if (p.source.empty()) Refuse(p, kReportUsage);
    CheckCommentColumn(p);
  } catch (const ParseEnd& end) {
    return end.status;
  }
  return std::nullopt;
}

void CheckCommentColumn(OptionParse& p) {
  const SettingsRecord& s = p.settings;
  if (!s.InfoOnly && s.CommentColumnSet && s.LineLength < s.CommentColumn) BadOption(p);
}

void ParseOption(const std::string& arg, OptionParse& p) {
  if (arg.empty() || NoArgumentStart.Has(arg[0])) BadOption(p);
  if (arg[0] != '-') return SetSourceName(p, arg);
  const OptionRule* rule = MatchRule(arg);
  if (rule == nullptr) BadOption(p);
  rule->apply(p, std::string_view(arg).substr(rule->min_length > 2 ? 3 : 2));
}

// The file's words act as if they stood on the command line in place of the -c option.
void ApplyConfigFile(const std::string& path, OptionParse& p) {
  p.settings.ConfigFile = path;
  ListFile file(p.disk);
  file.OpenRead(HostPath(path));
  CheckIo(p);
  std::string line;
  while (ReadListLine(file, line))
    for (std::string word = p.config_words.Next(line, 2); !word.empty();
         word = p.config_words.Next(line, 2))
      ParseConfigWord(p, word);
  p.settings.WideWordChars = p.config_words.Widened();
  file.Close();
  // A read failure would leave the options half applied: report it.
  CheckIo(p);
}

void WriteAboutScreen(std::ostream& out) {
  out << "\r\nUse it only on your own risk!\r\n\r\n";
  for (std::string_view line : kContactLines) out << line << "\r\n";
  out << "\r\nKORVA 1.01 recognizes following builtin keywords:\r\n";
  for (const TableCount& count : kTableCounts)
    out << Column5(count.table->size()) << count.label << "\r\n";
}

}  // namespace korva
