/*
 * Defines the calling thread's failure state and words the refusal over changed tokens; a reset
 * clears that thread's three variables and leaves those of other threads alone.
 */
#include "common/error_codes.h"

namespace korva {

thread_local uint16_t IoErrorCode = 0;
thread_local int16_t DosError = 0;
thread_local bool FailureGoneOn = false;

std::string TokensChangedMessage(size_t open_literal_line) {
  std::string message(kTokensChangedMessage);
  if (open_literal_line != 0)
    message.append(" (a string literal opened on line ")
        .append(std::to_string(open_literal_line))
        .append(" does not close on its line)");
  return message;
}

void ResetErrorCodes() {
  IoErrorCode = 0;
  DosError = 0;
  FailureGoneOn = false;
}

}  // namespace korva
