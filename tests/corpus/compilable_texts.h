// Which texts the compiler accepts on their own, asked once and remembered.
#pragma once

#include <string>
#include <vector>

#include "corpus/assembler.h"

namespace korva::test {

struct NamedText {
  std::string name;    // the file name it is compiled under
  std::string origin;  // where it comes from, for messages
  std::string text;
};

// The indices of the texts that compile on their own, each alone in a directory. A text
// without a final "end." cannot be a program or unit and is not compiled. The answer for
// each text is kept in `cache_file` and reused while its name, its bytes, `mode` and the
// compiler are the same.
std::vector<size_t> CompilableTexts(const std::vector<NamedText>& texts,
                                    const std::string& cache_file,
                                    CompilerMode mode = CompilerMode::kTurboPascal);

}  // namespace korva::test
