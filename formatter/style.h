// A style: everything a text is formatted with, built once and shared read-only.
#pragma once

#include <memory>

#include "formatter/format_state.h"
#include "words/dictionary.h"

namespace korva {

struct Style {
  FormatOptions format;                     // the format settings; format.Words points at `words`
  WordCases cases;                          // the letter case of each category of builtin words
  std::shared_ptr<const Dictionary> words;  // builtin and own words; null: none converted
};

}  // namespace korva
