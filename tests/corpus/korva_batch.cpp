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

// Runs Korva in `dir` on `pattern`; "" when it succeeds.
std::string RunIn(const std::string& dir, const std::vector<std::string>& options,
                  const std::string& pattern) {
  std::vector<std::string> argv{KORVA_BINARY};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(pattern);
  ProcessResult run = RunProcess(argv, dir);
  if (run.status == 0) return "";
  return "korva ended with status " + std::to_string(run.status) + ":\n" + Tail(run.output);
}

// A successful run leaves each source, the backup of each one it changed (an unchanged file
// is not touched), and nothing else.
std::string Leftovers(const std::string& dir, const std::vector<std::string_view>& texts,
                      size_t first, size_t last) {
  auto entries =
      static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  size_t expected = 0;
  for (size_t i = first; i < last; ++i) {
    if (!fs::exists(dir + "/" + SourceName(i))) return "the formatted file is missing";
    bool backup = fs::exists(dir + "/" + BackupName(i));
    if (!backup && ReadBytes(dir + "/" + SourceName(i)) != texts[i]) return "the backup is missing";
    expected += backup ? 2 : 1;
  }
  if (entries == expected) return "";
  return "the run left " + std::to_string(entries - expected) + " further entries";
}

// Formats texts[first, last) in one run in `dir`; "" when it succeeds.
std::string RunFiles(const std::string& dir, const std::vector<std::string_view>& texts,
                     size_t first, size_t last, const std::vector<std::string>& options,
                     const std::string& pattern, std::vector<FileRun>& runs) {
  for (size_t i = first; i < last; ++i)
    WriteBytes(dir + "/" + SourceName(i), std::string(texts[i]));
  std::string failure = RunIn(dir, options, pattern);
  if (failure.empty()) failure = Leftovers(dir, texts, first, last);
  if (!failure.empty()) return failure;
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
