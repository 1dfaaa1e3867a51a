// The single way to complain: usage text, option and input complaints, and the
// messages of the I/O and DOS error codes. Every message ends the program.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "common/messages.h"
#include "platform/disk_interface.h"

namespace korva {

// Thrown by Report to end the program; caught only by the main sequence, which then
// runs the exit clean-up once.
struct ProgramEnd {
  int status;
};

// Writes the message of `kind` after one empty line and ends the program with `status`
// (kind 1 is a failure unless the user asked for the usage text). Kind 0 with neither
// error code set writes nothing and returns.
void Report(uint16_t kind, int status = kExitFailure);

// The same on `out` for kinds 1 to 4: what option parsing reports where it writes.
[[noreturn]] void Report(std::ostream& out, uint16_t kind, int status = kExitFailure);

// Writes `text` (a refusal's own console text) on the console and ends the program with
// `status`.
[[noreturn]] void EndWithText(const std::string& text, int status);

// Writes the message of I/O code `code` after one empty line, as kind 0 does, but lets the
// run go on; it then ends with the failure status.
void ReportAndGoOn(uint16_t code);

// Writes the token guard's refusal of the text `name`, whose tokens the formatter would
// change from line `line` on, with its cause when a literal opened on `open_literal_line`
// runs on (0: none known), after one empty line: nothing is written for that text, and the
// run goes on but ends with the failure status.
void ReportRefusal(const std::string& name, size_t line, size_t open_literal_line);

// Sets the code of a failed step for Report: running out of memory is a DOS code (as
// everywhere), any other failure an I/O code.
void SetFailureCode(uint16_t code);

// Writes that the diff of `name` would not rebuild its formatted text, so none is shown: the
// run goes on but ends with the failure status.
void ReportUnverifiedDiff(const std::string& name);

// Moves the pending I/O result of `disk` into IoErrorCode and reports a nonzero one.
void CheckIoResult(DiskInterface& disk);

}  // namespace korva
