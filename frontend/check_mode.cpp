#include "frontend/check_mode.h"

#include "common/error_codes.h"
#include "formatter/token_guard.h"
#include "frontend/console.h"
#include "frontend/file_bytes.h"
#include "frontend/line_ends.h"
#include "frontend/reporter.h"
#include "frontend/unified_diff.h"

namespace korva {

bool CheckFile(DiskInterface& disk, const std::string& name, const std::string& shown_name,
               const FormatOptions& options, const LongOptions& long_options) {
  std::string text;
  IoErrorCode = ReadFileBytes(disk, name, &text);
  // As in a classic run, the message follows the name of the file it concerns.
  if (IoErrorCode != 0) WriteLine(shown_name);
  Report(kReportCodes);
  SettledText formatted = OutputText(text, options, long_options.Unix);
  if (formatted.text == text) {
    // As in place: the name, then the message; the run goes on.
    if (!formatted.settled) {
      WriteLine(shown_name);
      ReportAndGoOn(kTextUnsettled);
    }
    return false;
  }
  // A text the guard refuses is reported as refused, not as one that would change.
  if (TokenVerdict verdict = CompareTokens(text, formatted.text); !verdict.same) {
    ReportRefusal(shown_name, verdict.line);
    return false;
  }
  WriteLine(shown_name);
  // The diff keeps its own LF line ends, so that patch(1) reads the CR LF lines of the
  // texts as they are.
  if (long_options.Diff) WriteText(UnifiedDiff(text, formatted.text, shown_name));
  return true;
}

}  // namespace korva
