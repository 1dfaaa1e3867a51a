#include "frontend/stdin_mode.h"

#include <iterator>

#include "common/error_codes.h"
#include "formatter/format_source.h"
#include "frontend/options.h"
#include "frontend/reporter.h"
#include "frontend/style_loader.h"

namespace korva {

namespace {

// The name of the text in the guard's message.
constexpr const char* kStdinName = "stdin";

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
  // A filter has no files to search or to compare.
  if (long_options.CheckOnly() || long_options.Recursive) Report(kReportBadOption);
  StyleOrError loaded = StyleFromWords(words, disk);
  // The screens that -a, -b and -h ask for end the run as well.
  if (!loaded.style) StyleOrEnd(std::move(loaded));
  std::string text = ReadAll(in);
  LineEndForm form = long_options.Unix ? LineEndForm::kUnix : LineEndForm::kDos;
  FormatOutcome formatted = FormatSource(*loaded.style, text, form);
  if (formatted.ok) return WriteAll(out, formatted.text);
  // Standard output gets nothing rather than a text whose program changed.
  if (formatted.code == kTokensChanged) return ReportRefusal(kStdinName, formatted.line);
  if (formatted.code != kTextUnsettled) ReportMessage(formatted.message);
  // A text that does not settle goes out as it came in.
  WriteAll(out, text);
  ReportAndGoOn(kTextUnsettled);
}

}  // namespace korva
