/*
 * Reads fixture pairs from a directory, formats text with the whole program in a temporary
 * directory, and describes where two byte strings part. Files are read and written in binary mode,
 * so CR LF and Ctrl-Z reach the comparisons unchanged. LoadGoldenCases yields the options and
 * input that FormatWithKorva takes, and FirstDifference turns a mismatch into a message.
 */
#include "support/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frontend/korva.h"
#include "support/temp_dir.h"

namespace korva::test {

namespace {

std::vector<std::string> SplitWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

}  // namespace

// A file that cannot be opened reads as "", the same as an empty one, so a fixture without its
// .golden file loads with an empty expectation.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::vector<GoldenCase> LoadGoldenCases(const std::string& dir) {
  std::vector<GoldenCase> cases;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".input") continue;
    GoldenCase c;
    c.name = entry.path().stem().string();
    std::string raw = ReadBytes(entry.path().string());
    size_t eol = raw.find('\n');
    // Without an LF, eol is npos and the whole file is the header. The CR of a CR LF header stays
    // here, but SplitWords drops it as white space.
    std::string header = raw.substr(0, eol);
    c.input = eol == std::string::npos ? "" : raw.substr(eol + 1);
    if (header.starts_with("korva:")) header = header.substr(6);
    size_t bar = header.find('|');
    if (bar != std::string::npos) {
      c.idempotent = header.find("idempotent", bar) != std::string::npos;
      header = header.substr(0, bar);
    }
    c.options = SplitWords(header);
    c.golden = ReadBytes((entry.path().parent_path() / (c.name + ".golden")).string());
    cases.push_back(std::move(c));
  }
  // The order of directory_iterator is unspecified; sorting makes it the same on every run.
  std::sort(cases.begin(), cases.end(),
            [](const GoldenCase& a, const GoldenCase& b) { return a.name < b.name; });
  return cases;
}

std::string FormatWithKorva(const std::string& input, const std::vector<std::string>& options) {
  TempDir dir;
  dir.WriteFile("FIXTURE.PAS", input);
  dir.Enter();
  std::vector<std::string> args = options;
  args.push_back("FIXTURE.PAS");
  std::ostringstream console;
  int status = RunKorva(args, console);
  dir.Leave();
  EXPECT_EQ(status, 0) << console.str();
  return dir.ReadFile("FIXTURE.PAS");
}

std::string UnixForm(const std::string& text) {
  size_t first = text.find('\x1a');
  // For "a", two Ctrl-Z and "b", first is 1 and tail is 3: the program part loses its Ctrl-Z
  // characters and the result is "a", one Ctrl-Z, "b". When nothing follows the Ctrl-Z characters,
  // tail is npos and the whole text is program.
  size_t tail = first == std::string::npos ? first : text.find_first_not_of('\x1a', first);
  std::string program = text.substr(0, tail);
  std::string out;
  for (size_t i = 0; i < program.size(); ++i)
    if (!(program[i] == '\r' && i + 1 < program.size() && program[i + 1] == '\n'))
      out += program[i];
  while (!out.empty() && out.back() == '\x1a') out.pop_back();
  return tail == std::string::npos ? out : out + '\x1a' + text.substr(tail);
}

std::string FirstDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "";
  size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
  size_t line = 1 + std::count(expected.begin(), expected.begin() + i, '\n');
  size_t line_start = expected.rfind('\n', i == 0 ? 0 : i - 1);
  size_t column = line_start == std::string::npos ? i + 1 : i - line_start;
  std::ostringstream msg;
  msg << "line " << line << ", column " << column << ": expected "
      << (i < expected.size() ? "byte " + std::to_string(static_cast<unsigned char>(expected[i]))
                              : std::string("end of text"))
      << ", got "
      << (i < actual.size() ? "byte " + std::to_string(static_cast<unsigned char>(actual[i]))
                            : std::string("end of text"));
  return msg.str();
}

}  // namespace korva::test
