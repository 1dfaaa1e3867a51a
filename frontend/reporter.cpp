/*
 * Writes messages to the console and either ends the run by throwing ProgramEnd or sets
 * FailureGoneOn and returns. Failures that stop the run leave their code in IoErrorCode or
 * DosError, which Report then turns into text. Both codes are globals, so a stale one would be
 * reported by a later call.
 */
#include "frontend/reporter.h"

#include "common/error_codes.h"
#include "frontend/console.h"

namespace korva {

namespace {

// DosError is signed, and a negative value does not count as an error.
bool ErrorSet() {
  return DosError > 0 || IoErrorCode != 0;
}

}  // namespace

void Report(uint16_t kind, int status) {
  if (kind == kReportCodes && !ErrorSet()) return;
  // This overload throws, so the lines below serve kReportCodes alone, where `status` is ignored.
  if (kind != kReportCodes) Report(Console(), kind, status);
  WriteLine();
  WriteLine(IoErrorCode != 0 ? IoMessage(IoErrorCode) : DosMessage(DosError));
  Console().flush();
  throw ProgramEnd{kExitFailure};
}

void Report(std::ostream& out, uint16_t kind, int status) {
  out << ReportText(kind);
  out.flush();
  throw ProgramEnd{status};
}

void EndWithText(const std::string& text, int status) {
  WriteText(text);
  Console().flush();
  throw ProgramEnd{status};
}

void ReportAndGoOn(uint16_t code) {
  WriteLine();
  WriteLine(IoMessage(code));
  FailureGoneOn = true;
}

void ReportRefusal(const std::string& name, size_t line, size_t open_literal_line) {
  WriteLine();
  WriteLine(name + "(" + std::to_string(line) + "): " + TokensChangedMessage(open_literal_line));
  FailureGoneOn = true;
}

void SetFailureCode(uint16_t code) {
  if (code == kNotEnoughMemory)
    DosError = static_cast<int16_t>(code);
  else
    IoErrorCode = code;
}

void ReportUnverifiedDiff(const std::string& name) {
  WriteLine(name + ": " + std::string(kDiffUnverifiedMessage));
  FailureGoneOn = true;
}

void CheckIoResult(DiskInterface& disk) {
  IoErrorCode = disk.IoResult();
  if (IoErrorCode != 0) Report(kReportCodes);
}

}  // namespace korva
