#include "common/error_codes.h"

namespace korva {

uint16_t IoErrorCode = 0;
int16_t DosError = 0;
bool FailureGoneOn = false;

void ResetErrorCodes() {
  IoErrorCode = 0;
  DosError = 0;
  FailureGoneOn = false;
}

}  // namespace korva
