#include "frontend/check_mode.h"

#include "common/error_codes.h"
#include "formatter/format_source.h"
#include "frontend/console.h"
#include "frontend/file_bytes.h"
#include "frontend/reporter.h"
#include "frontend/unified_diff.h"

namespace korva {

bool CheckFile(DiskInterface& disk, const std::string& name, const std::string& shown_name,
               const Style& style, const LongOptions& long_options) {
  std::string text;
  IoErrorCode = ReadFileBytes(disk, name, &text);
  // As in a classic run, the message follows the name of the file it concerns.
  if (IoErrorCode != 0) WriteLine(shown_name);
  Report(kReportCodes);
  LineEndForm form = long_options.Unix ? LineEndForm::kUnix : LineEndForm::kDos;
  FormatOutcome formatted = FormatSource(style, text, form);
  // A text the guard refuses is reported as refused, not as one that would change.
  if (!formatted.ok && formatted.code == kTokensChanged) {
    ReportRefusal(shown_name, formatted.line);
    return false;
  }
  if (!formatted.ok && formatted.code != kTextUnsettled) ReportMessage(formatted.message);
  if (!formatted.ok) {
    // As in place: the name, then the message; the run goes on.
    WriteLine(shown_name);
    ReportAndGoOn(kTextUnsettled);
    return false;
  }
  if (formatted.text == text) return false;
  WriteLine(shown_name);
  // The diff keeps its own LF line ends, so that patch(1) reads the CR LF lines of the
  // texts as they are.
  if (long_options.Diff) WriteText(UnifiedDiff(text, formatted.text, shown_name));
  return true;
}

}  // namespace korva
