// The dictionary of a run without options, for tests that format with FormatOptions.
#pragma once

#include <vector>

#include "formatter/format_state.h"
#include "words/dictionary.h"

namespace korva::test {

// The builtin words in their listed case; built once, shared read-only.
const Dictionary& BuiltinWords();

// `options` with the builtin words when they convert words.
FormatOptions WithBuiltinWords(FormatOptions options);

// The defaults with the builtin words, the same wrapped at 60, and wrapped at 40 with the
// comment column at 30 and a step of 3: a few option sets that reach every pass.
std::vector<FormatOptions> PlainWrappedNarrow();

}  // namespace korva::test
