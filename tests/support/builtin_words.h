// The dictionary of a run without options, for tests that format with FormatOptions.
#pragma once

#include "formatter/format_state.h"
#include "words/dictionary.h"

namespace korva::test {

// The builtin words in their listed case; built once, shared read-only.
const Dictionary& BuiltinWords();

// `options` with the builtin words when they convert words.
FormatOptions WithBuiltinWords(FormatOptions options);

}  // namespace korva::test
