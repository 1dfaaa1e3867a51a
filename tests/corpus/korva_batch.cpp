#include "corpus/korva_batch.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>

#include "corpus/process.h"
#include "support/golden.h"
#include "support/temp_dir.h"

namespace korva::test {

namespace fs = std::filesystem;

namespace {

constexpr size_t kChunkSize = 250;     // files per run: the search lists the whole directory
constexpr size_t kConsoleShown = 600;  // characters of a failed run's console in a message

std::string NameOf(size_t i, const char* extension) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "F%05zu.%s", i, extension);
  return buffer;
}

std::string SourceName(size_t i) {
  return NameOf(i, "PAS");
}
std::string BackupName(size_t i) {
  return NameOf(i, "BAK");
}

std::string Tail(const std::string& text) {
  return text.size() <= kConsoleShown ? text : "..." + text.substr(text.size() - kConsoleShown);
}

constexpr std::string_view kRefusalText = "): Tokens would change; nothing written";

// The console's refusal line about file `i`, or "".
std::string RefusalOf(const std::string& console, size_t i) {
  std::string name = SourceName(i) + "(";
  for (size_t at = console.find(name); at != std::string::npos; at = console.find(name, at + 1)) {
    size_t end = console.find_first_of("\r\n", at);
    std::string line = console.substr(at, end - at);
    if (line.find(kRefusalText) != std::string::npos) return line;
  }
  return "";
}

// What is wrong with file `i` after a run: a refused file must be untouched and have no
// backup; any other must have a backup, unless its text was left as it was (an unchanged
// file is not touched). Counts the entries it should have left.
std::string FileLeftover(const std::string& dir, size_t i, std::string_view text, bool refused,
                         size_t& entries) {
  if (!fs::exists(dir + "/" + SourceName(i))) return "the formatted file is missing";
  bool backup = fs::exists(dir + "/" + BackupName(i));
  entries += backup ? 2 : 1;
  if (refused && backup) return "a refused file has a backup";
  if (!backup && ReadBytes(dir + "/" + SourceName(i)) != text)
    return refused ? "a refused file was changed" : "the backup is missing";
  return "";
}

// Formats texts[first, last) in one run in `dir`; "" when it succeeds.
std::string RunFiles(const std::string& dir, const std::vector<std::string_view>& texts,
                     size_t first, size_t last, const std::vector<std::string>& options,
                     const std::string& pattern, std::vector<FileRun>& runs) {
  for (size_t i = first; i < last; ++i)
    WriteBytes(dir + "/" + SourceName(i), std::string(texts[i]));
  std::vector<std::string> argv{KORVA_BINARY};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(pattern);
  ProcessResult run = RunProcess(argv, dir);
  std::string failure =
      "korva ended with status " + std::to_string(run.status) + ":\n" + Tail(run.output);
  size_t refused = 0;
  for (size_t i = first; i < last; ++i) {
    runs[i].refusal = RefusalOf(run.output, i);
    runs[i].refused = !runs[i].refusal.empty();
    refused += runs[i].refused ? 1 : 0;
  }
  if (run.status != (refused > 0 ? 2 : 0)) return failure;
  size_t expected = 0;
  for (size_t i = first; i < last; ++i)
    if (std::string problem = FileLeftover(dir, i, texts[i], runs[i].refused, expected);
        !problem.empty())
      return problem;
  auto entries =
      static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  if (entries != expected)
    return "the run left " + std::to_string(entries) + " entries where " +
           std::to_string(expected) + " belong";
  for (size_t i = first; i < last; ++i) {
    runs[i].output = ReadBytes(dir + "/" + SourceName(i));
    // Without a backup the text was left as it was, so the old text is the output itself.
    std::string backup = dir + "/" + BackupName(i);
    runs[i].backup = fs::exists(backup) ? ReadBytes(backup) : runs[i].output;
  }
  return "";
}

void RunChunk(const std::vector<std::string_view>& texts, size_t first, size_t last,
              const std::vector<std::string>& options, std::vector<FileRun>& runs) {
  TempDir chunk;
  if (RunFiles(chunk.path(), texts, first, last, options, "*.PAS", runs).empty()) return;
  // Which file fails: each on its own.
  for (size_t i = first; i < last; ++i) {
    TempDir single;
    runs[i].failure = RunFiles(single.path(), texts, i, i + 1, options, SourceName(i), runs);
  }
}

}  // namespace

std::vector<FileRun> FormatWithProgram(const std::vector<std::string_view>& texts,
                                       const std::vector<std::string>& options) {
  std::vector<FileRun> runs(texts.size());
  for (size_t first = 0; first < texts.size(); first += kChunkSize)
    RunChunk(texts, first, std::min(first + kChunkSize, texts.size()), options, runs);
  return runs;
}

}  // namespace korva::test
