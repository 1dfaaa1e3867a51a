#include "frontend/check_mode.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "common/error_codes.h"
#include "diff/unified_diff.h"
#include "frontend/console.h"
#include "frontend/reporter.h"

namespace korva {

namespace {

// The source and the formatted text of a streamed file, each read through the open the run
// made, so no other file can be shown; the source must still be as it was formatted. A host
// without readers of their own reads both by name: the source must then still be the file
// that was formatted, so the text of another one put there meanwhile is never shown.
uint16_t ReadStreamed(DiskInterface& disk, const ReplacementPlan& plan, FormattedFile& f,
                      std::string* text, std::string* formatted) {
  std::unique_ptr<FileHandle> source = f.source ? f.source->ReadAgain() : nullptr;
  std::unique_ptr<FileHandle> result = f.streamed ? f.streamed->ReadAgain() : nullptr;
  if (source != nullptr && result != nullptr) {
    uint16_t code = ReadAll(*source, static_cast<size_t>(std::max<int64_t>(f.stamp.size, 0)), text);
    if (code == 0 && !source->Stamp().SameFile(f.stamp)) code = kChangedMeanwhile;
    return code != 0 ? code : ReadAll(*result, 0, formatted);
  }
  constexpr int64_t kWhole = INT64_MAX;
  SourceText before, after;
  uint16_t code = ReadSource(disk, plan.target, kWhole, &before);
  if (code == 0 && !before.stamp.SameFile(f.stamp)) code = kChangedMeanwhile;
  if (code == 0) code = ReadSource(disk, f.file, kWhole, &after);
  *text = std::move(before.text);
  *formatted = std::move(after.text);
  return code;
}

// The diff holds both texts, and only while it is made.
void WriteDiff(DiskInterface& disk, const ReplacementPlan& plan, FormattedFile& f,
               const std::string& shown_name) {
  std::string text = std::move(f.input);
  std::string formatted = std::move(f.outcome.text);
  if (!f.file.empty()) {
    IoErrorCode = ReadStreamed(disk, plan, f, &text, &formatted);
    DropFormattedFile(disk, f);
    Report(kReportCodes);
  }
  // The diff keeps its own LF line ends, so that patch(1) reads the CR LF lines of the
  // texts as they are.
  if (!WriteUnifiedDiff(text, formatted, shown_name,
                        [](const std::string& piece) { WriteText(piece); }))
    ReportUnverifiedDiff(shown_name);
}

}  // namespace

bool CheckFile(FormatContext& context, const std::string& name, const std::string& shown_name,
               const Style& style, const LongOptions& long_options) {
  ReplacementPlan plan;
  uint16_t planned = PlanReplacement(context, name, &plan);
  if (planned != 0) WriteLine(shown_name);
  IoErrorCode = planned;
  Report(kReportCodes);
  FormattedFile f = FormatTarget(context, plan, style.format, context.ScratchDir);
  const Outcome& outcome = f.outcome;
  switch (outcome.verdict) {
    case Verdict::kSame:
      return false;
    case Verdict::kUnsettled:
    case Verdict::kNoProgram:
      // As in place: the name, then the message; the run goes on.
      WriteLine(shown_name);
      ReportAndGoOn(outcome.code);
      return false;
    case Verdict::kRefused:
      ReportRefusal(shown_name, outcome.line, outcome.open_literal_line);
      return false;
    case Verdict::kFailed:
      WriteLine(shown_name);
      SetFailureCode(outcome.code);
      Report(kReportCodes);
      return false;
    case Verdict::kFormatted:
      break;
  }
  WriteLine(shown_name);
  // The in-place run's own plan: the failure it would meet is the one reported here.
  IoErrorCode = plan.blocked;
  context.WrittenBackups.insert(plan.backup);
  if (IoErrorCode != 0) DropFormattedFile(context.Disk, f);
  Report(kReportCodes);
  if (long_options.Diff) WriteDiff(context.Disk, plan, f, shown_name);
  DropFormattedFile(context.Disk, f);
  return true;
}

}  // namespace korva
