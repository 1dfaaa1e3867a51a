// The letter case that each category of builtin words is written in.
#pragma once

#include "common/case_routines.h"

namespace korva {

// The letter case of each category of builtin words.
struct WordCases {
  CaseMode Function = kMixedCase;
  CaseMode Procedure = kMixedCase;
  CaseMode Reserved = kMixedCase;
  CaseMode Type = kMixedCase;
  CaseMode Variable = kMixedCase;
};

}  // namespace korva
