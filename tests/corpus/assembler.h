// The Pascal compiler as the judge: what it generates for a text, without what depends only
// on line numbers.
#pragma once

#include <string>
#include <string_view>

namespace korva::test {

struct Compilation {
  bool compiled = false;  // the compiler accepted the text
  std::string assembler;  // the generated assembler files, normalized; "" when there is none
  std::string log;        // what the compiler wrote
};

// The compiler command: Turbo Pascal mode, no linking, assembler kept with source lines.
inline constexpr const char* kCompiler = "fpc";
inline constexpr const char* kCompilerOptions[] = {"-Mtp", "-Cn", "-al"};

// True when the compiler can be run.
bool CompilerAvailable();

// Compiles the file `name` of `dir` on its own, then removes everything the compiler wrote.
Compilation CompileAlone(const std::string& dir, const std::string& name);

// `text` without comments, .file and .loc lines, .Ll line labels and .debug sections: what
// is left does not depend on where lines begin.
std::string NormalizedAssembler(std::string_view text);

// The line number (from 1) of the first line where two normalized texts part, and both lines.
std::string FirstAssemblerDifference(const std::string& expected, const std::string& actual);

}  // namespace korva::test
