/*
 * Turns numeric codes and report kinds into console text, held in constant tables. I/O and DOS
 * codes go through one shared lookup, each with its own table and its own fallback wording, so the
 * same number can read differently in the two. Reports are built line by line as a returned
 * string; nothing here prints or reads the global error codes.
 */
#include "common/messages.h"

#include <array>

#include "common/error_codes.h"

namespace korva {

namespace {

struct CodeMessage {
  int code;
  std::string_view text;
};

// The size is written out and must match the entries: a larger one would add a zero entry at the
// end, and code 0 would then find an empty message.
constexpr std::array<CodeMessage, 11> kIoMessages{{
    {2, "File not found"},
    {3, "Path not found"},
    {5, "File access denied"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {150, "Disk is write-protected"},
    {152, "Drive not ready"},
    {203, "Heap overflow error"},
    {kTextUnsettled, kTextUnsettledMessage},
    {kChangedMeanwhile, "File changed meanwhile, left as it was"},
    {kNotProgramText, kNotProgramTextMessage},
}};

// Kept apart from the I/O table because the sets differ: 8 has a text only here, 5 and 101 only
// there, and 152 is worded differently.
constexpr std::array<CodeMessage, 7> kDosMessages{{
    {2, "File not found"},
    {3, "Path not found"},
    {kNotEnoughMemory, kNotEnoughMemoryMessage},
    {100, "Disk read error"},
    {150, "Disk is write-protected"},
    {152, "Disk not ready"},
    {203, "Heap overflow error"},
}};

constexpr std::array<std::string_view, 19> kUsageText{
    "Usage: KORVA [options] source[.PAS]",
    "options:",
    "-a       : about KORVA",
    "-b:<f|p|r|t|v> : (one of them) show builtin",
    "           functions or procedures or reserved words or types or variables",
    "-c:file  : get options from a file, separators are <CrLf(EoLn), ,EoF>",
    "           all options are allowed except -a, -b:<f|p|r|t|v> and -c:file",
    "-d:n     : n=depth of loops, default=2, max=10, n=0 => no structuring loops",
    "-f:<u|l> : functions in upper or lower case, default is mixed case",
    "-k       : keep source compact",
    "-o:file  : file=collection of own words, length of words 1-20 character(s)",
    "           contents of line from # ignored, builtin words will be overwritten",
    "-p:<u|l> : procedures in upper or lower case, default is mixed case",
    "-r:<u|l> : reserved words in upper or lower case, default is mixed case",
    "-s:m     : m=length of line in the source, default(max)=255, min=40",
    "-t:<u|l> : types in upper or lower case, default is mixed case",
    "-v:<u|l> : variables in upper or lower case, default is mixed case",
    "-w       : no converting builtin keywords",
    "-y:z     : z=position of lines beginning with { or (*, default is structured",
};

// The two lines of kinds 2 to 4.
constexpr std::array<std::array<std::string_view, 2>, 3> kComplaints{{
    {"Bad option!", "KORVA -h for help"},
    {"Bad input!", "No .BAK, .COM, .EXE, .OBJ or .TPU files!"},
    {"Not allowed option in the config file!", "KORVA -h for help"},
}};

// Scans in table order, so the first entry with the code wins. A code without an entry is appended
// to `other`: I/O code 4 gives "IO Error Code 4".
template <size_t N>
std::string Lookup(const std::array<CodeMessage, N>& table, int code, std::string_view other) {
  for (const CodeMessage& m : table)
    if (m.code == code) return std::string(m.text);
  return std::string(other) + std::to_string(code);
}

}  // namespace

std::string IoMessage(uint16_t code) {
  return Lookup(kIoMessages, code, "IO Error Code ");
}

std::string DosMessage(int16_t code) {
  return Lookup(kDosMessages, code, "DOS Error Code ");
}

// A kind outside 1 to 4, kReportCodes included, yields just the empty line.
std::string ReportText(uint16_t kind) {
  std::string text = "\r\n";
  auto add = [&text](std::string_view line) { text.append(line).append("\r\n"); };
  if (kind == kReportUsage) {
    for (std::string_view line : kUsageText) add(line);
  } else if (kind >= kReportBadOption && kind <= kReportConfigOption) {
    // The table starts at kind 2, so kReportBadInput (3) picks row 1; the range test above keeps
    // the index within its three rows.
    for (std::string_view line : kComplaints[kind - kReportBadOption]) add(line);
  }
  return text;
}

}  // namespace korva
