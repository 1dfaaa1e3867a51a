#include "frontend/stdin_mode.h"

#include <iterator>

#include "common/error_codes.h"
#include "formatter/token_guard.h"
#include "frontend/driver.h"
#include "frontend/line_ends.h"
#include "frontend/options.h"
#include "frontend/reporter.h"
#include "frontend/settings.h"

namespace korva {

namespace {

// The name of the text in the guard's message.
constexpr const char* kStdinName = "stdin";

void ParseFilterOptions(const std::vector<std::string>& words, DiskInterface& disk,
                        const LongOptions& long_options) {
  // A filter has no files to search or to compare.
  if (long_options.CheckOnly() || long_options.Recursive) Report(kReportBadOption);
  for (const std::string& word : words) {
    ParseOption(word, disk);
    if (!SourceSpec.empty()) Report(kReportBadOption);  // the text comes from `in`
  }
  // As on the command line: after all words, so -y and -s may come in either order.
  if (!Settings.InfoOnly && Settings.CommentColumnSet &&
      Settings.LineLength < Settings.CommentColumn)
    Report(kReportBadOption);
}

std::string ReadAll(std::istream& in) {
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) IoErrorCode = kDiskReadError;
  Report(kReportCodes);
  return text;
}

void WriteAll(std::ostream& out, const std::string& text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  if (!out) IoErrorCode = kDiskWriteError;
  Report(kReportCodes);
}

}  // namespace

void FilterText(const std::vector<std::string>& words, std::istream& in, std::ostream& out,
                DiskInterface& disk, const LongOptions& long_options) {
  ParseFilterOptions(words, disk, long_options);
  if (Settings.InfoOnly) return;
  BuildDictionaryFromSettings(disk);
  std::string text = ReadAll(in);
  SettledText formatted = OutputText(text, OptionsFromSettings(), long_options.Unix);
  // Standard output gets nothing rather than a text whose program changed.
  if (TokenVerdict verdict = CompareTokens(text, formatted.text); !verdict.same)
    return ReportRefusal(kStdinName, verdict.line);
  // A text that does not settle goes out as it came in.
  WriteAll(out, formatted.text);
  if (!formatted.settled) ReportAndGoOn(kTextUnsettled);
}

}  // namespace korva
