/*
 * Runs the Pascal compiler on one text in a directory and reduces its assembler to a form that can
 * be compared between two layouts of the same program. CompileAlone starts the process, passes
 * each assembler file through NormalizedAssembler, joins the results and then empties the
 * directory around the source. Normalizing is one pass over trimmed lines that remembers whether
 * it is inside a debug section and where the last possible assertion line number was written. When
 * two such results differ, FirstAssemblerDifference locates the first differing line for a
 * message.
 */
#include "corpus/assembler.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "corpus/process.h"
#include "support/golden.h"

namespace korva::test {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSection = ".section";
constexpr std::string_view kDebugSection = ".debug";
// An assertion passes its line number as the third argument: an immediate into %edx.
constexpr std::string_view kAssertCall = "call\tfpc_assert";
constexpr std::string_view kLineArgument = ",%edx";
constexpr std::string_view kNeutralLine = "movl\t$LINE,%edx";

std::string_view Trimmed(std::string_view line) {
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  size_t end = line.find_last_not_of(" \t\r");
  return line.substr(start, end - start + 1);
}

// The minimum of five characters is the prefix, one digit and the colon; without it all_of would
// accept an empty digit part. ".Ll12:" gives "12".
bool IsLineLabel(std::string_view line) {
  if (!line.starts_with(".Ll") || !line.ends_with(':') || line.size() < 5) return false;
  std::string_view digits = line.substr(3, line.size() - 4);
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Lines that only say where the source lines are.
bool IsLineInformation(std::string_view line) {
  return line.empty() || line.starts_with('#') || line.starts_with(".file") ||
         line.starts_with(".loc") || IsLineLabel(line);
}

// Does `line` end the setting up of a call's arguments (a label, a jump or another call)?
bool EndsArguments(std::string_view line) {
  // Past such a line, a value loaded earlier no longer counts as an argument of the next call.
  return line.ends_with(':') || line.starts_with('j') || line.starts_with("call");
}

// "movl $<digits>,%edx": a line number put where fpc_assert takes it.
bool IsLineArgument(std::string_view line) {
  if (!line.starts_with("movl\t$") || !line.ends_with(kLineArgument)) return false;
  // 6 is the length of "movl\t$". "movl\t$120,%edx" has 14 characters, so 14 - 6 - 5 = 3 leaves
  // "120".
  std::string_view digits = line.substr(6, line.size() - 6 - kLineArgument.size());
  return !digits.empty() &&
         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The section a ".section" line opens, or "" for any other line.
std::string_view SectionName(std::string_view line) {
  if (!line.starts_with(kSection)) return {};
  return Trimmed(line.substr(kSection.size()));
}

std::vector<std::string> AssemblerFiles(const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".s") files.push_back(entry.path().string());
  // Directory iteration has no specified order, and the joined assembler must not depend on it.
  std::sort(files.begin(), files.end());
  return files;
}

// Leaves only `keep` in `dir`.
void RemoveOutputs(const std::string& dir, const std::string& keep) {
  // Collected first, so that nothing is removed while the directory is still being iterated.
  std::vector<fs::path> outputs;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename() != keep) outputs.push_back(entry.path());
  for (const fs::path& path : outputs) fs::remove_all(path);
}

std::string LineAt(const std::string& text, size_t number) {
  size_t start = 0;
  for (size_t n = 1; n < number && start != std::string::npos; ++n) {
    start = text.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos || start >= text.size()) return "(end)";
  return text.substr(start, text.find('\n', start) - start);
}

}  // namespace

bool CompilerAvailable() {
  return RunProcess({kCompiler, "-iV"}, ".").status == 0;
}

// `dir` must hold nothing else worth keeping: every .s file there is read as output, and
// everything but `name` is deleted, also when compiling fails.
Compilation CompileAlone(const std::string& dir, const std::string& name, CompilerMode mode,
                         bool list_units) {
  std::vector<std::string> argv{kCompiler};
  if (mode == CompilerMode::kTurboPascal) argv.push_back("-Mtp");
  if (list_units) argv.push_back("-vu");
  argv.insert(argv.end(), std::begin(kCompilerOptions), std::end(kCompilerOptions));
  argv.push_back(name);
  ProcessResult run = RunProcess(argv, dir);
  Compilation result;
  result.compiled = run.status == 0;
  result.log = run.output;
  for (const std::string& file : AssemblerFiles(dir))
    result.assembler +=
        "file " + fs::path(file).filename().string() + "\n" + NormalizedAssembler(ReadBytes(file));
  RemoveOutputs(dir, name);
  return result;
}

bool UsedByInstalledUnits(const std::string& log, const std::string& name) {
  std::string unit = fs::path(name).stem().string();
  std::transform(unit.begin(), unit.end(), unit.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // "(USER) Adding dependency: USER depends on UNIT", for every unit USER loads.
  const std::string marker = "Adding dependency: ";
  const std::string depends = " depends on " + unit + "\n";
  for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
    size_t user = at + marker.size();
    size_t end = log.find('\n', user);
    // The newline is kept, because `depends` ends with one: a unit whose name merely begins with
    // `unit` does not match.
    std::string line = log.substr(user, end == std::string::npos ? end : end - user + 1);
    size_t on = line.find(depends);
    if (on != std::string::npos && on + depends.size() == line.size() && line.substr(0, on) != unit)
      return true;
  }
  return false;
}

std::string NormalizedAssembler(std::string_view text) {
  std::string out;
  bool in_debug = false;
  size_t line_argument = std::string::npos;  // where in `out` the last candidate starts
  for (size_t start = 0; start < text.size();) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = Trimmed(text.substr(start, end - start));
    start = end + 1;
    std::string_view section = SectionName(line);
    if (!section.empty()) in_debug = section.starts_with(kDebugSection);
    // Skipped lines never reach the checks below, so a line label between an argument and its call
    // does not make the pass forget the argument.
    if (in_debug || IsLineInformation(line)) continue;
    // Must come before the EndsArguments check, since this call itself would clear the position. A
    // load of %edx that no assertion follows keeps its number.
    if (line == kAssertCall && line_argument != std::string::npos)
      out.replace(line_argument, out.find('\n', line_argument) - line_argument, kNeutralLine);
    if (EndsArguments(line)) line_argument = std::string::npos;
    // Taken before the line is appended, so it is the offset where the line will start.
    if (IsLineArgument(line)) line_argument = out.size();
    out.append(line).push_back('\n');
  }
  return out;
}

std::string FirstAssemblerDifference(const std::string& expected, const std::string& actual) {
  // Both texts agree before `at`, so one line number fits both. Where one text is a prefix of the
  // other, `at` is the shorter one's length.
  size_t at = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first -
              expected.begin();
  size_t line = 1 + std::count(expected.begin(), expected.begin() + at, '\n');
  return "assembler line " + std::to_string(line) + ":\n    original:  " + LineAt(expected, line) +
         "\n    formatted: " + LineAt(actual, line);
}

}  // namespace korva::test
