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

// The compiler command: no linking, assembler kept with source lines.
inline constexpr const char* kCompiler = "fpc";
inline constexpr const char* kCompilerOptions[] = {"-Cn", "-al"};

// The mode a text is compiled in: Turbo Pascal, or the one its own {$mode} directive names
// (the compiler's default where it names none).
enum class CompilerMode { kTurboPascal, kOwnDirective };

// True when the compiler can be run.
bool CompilerAvailable();

// Compiles the file `name` of `dir` on its own, then removes everything the compiler wrote.
// With `list_units` the log tells which units were loaded and what depends on what.
Compilation CompileAlone(const std::string& dir, const std::string& name,
                         CompilerMode mode = CompilerMode::kTurboPascal, bool list_units = false);

// True when a log of CompileAlone with `list_units` shows an installed unit that depends on
// the unit `name` itself: such a text compiles only as long as it matches the installed
// copy those units were built from, since any change to it makes the compiler want to
// rebuild them, and their sources are not there.
bool UsedByInstalledUnits(const std::string& log, const std::string& name);

// `text` without comments, .file and .loc lines, .Ll line labels and .debug sections, and
// with the line number an assertion passes to fpc_assert replaced by "$LINE": what is left
// does not depend on where lines begin.
std::string NormalizedAssembler(std::string_view text);

// The line number (from 1) of the first line where two normalized texts part, and both lines.
std::string FirstAssemblerDifference(const std::string& expected, const std::string& actual);

}  // namespace korva::test
