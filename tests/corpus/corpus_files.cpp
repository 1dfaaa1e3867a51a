/*
 * Finds Pascal sources below a directory and reads them into memory. LoadCorpus gathers relative
 * paths, sorts them, then reads file by file, drops texts outside the requested kind and stops at
 * the byte limit. Directives and extensions are compared in upper case, since their letter case
 * carries no meaning.
 */
#include "corpus/corpus_files.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

#include "common/case_routines.h"

namespace korva::test {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 4> kExtensions{".PAS", ".PP", ".INC", ".LPR"};
constexpr std::array<std::string_view, 2> kForeignModes{"OBJFPC", "DELPHI"};
constexpr std::string_view kModeDirective = "{$MODE";

bool IsBlankChar(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Does a "{$mode" directive at `at` of the upper-cased text name one of `modes`?
template <size_t N>
bool NamesMode(std::string_view upper, size_t at, const std::array<std::string_view, N>& modes) {
  size_t name = at + kModeDirective.size();
  // A blank must follow the directive's name: in "{$MODESWITCH" the next character is S, so that
  // directive is not taken for a mode.
  if (name >= upper.size() || !IsBlankChar(upper[name])) return false;
  while (name < upper.size() && IsBlankChar(upper[name])) ++name;
  // Only the start of the name is compared, so a longer name such as DELPHIUNICODE also counts as
  // DELPHI.
  return std::any_of(modes.begin(), modes.end(),
                     [&](std::string_view mode) { return upper.substr(name).starts_with(mode); });
}

template <size_t N>
bool AnyModeDirective(std::string_view text, const std::array<std::string_view, N>& modes) {
  std::string upper = UpperCase(text);
  for (size_t at = upper.find(kModeDirective); at != std::string::npos;
       at = upper.find(kModeDirective, at + 1))
    if (NamesMode(upper, at, modes)) return true;
  return false;
}

bool OfKind(std::string_view text, CorpusKind kind) {
  switch (kind) {
    case CorpusKind::kTurboPascal:
      return IsTurboPascalText(text);
    case CorpusKind::kEverySource:
    default:
      return true;
  }
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  // The stream opens at its end, so tellg gives the size. It gives -1 for a file that did not
  // open, which the maximum turns into an empty text.
  std::string bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

bool HasPascalExtension(const fs::path& path) {
  std::string ext = UpperCase(path.extension().string());
  return std::find(kExtensions.begin(), kExtensions.end(), ext) != kExtensions.end();
}

}  // namespace

bool IsTurboPascalText(std::string_view text) {
  return text.find("//") == std::string_view::npos && !AnyModeDirective(text, kForeignModes);
}

std::vector<CorpusFile> LoadCorpus(const std::string& root, CorpusKind kind, size_t enough) {
  std::vector<std::string> paths;  // relative to the root
  std::error_code error;
  if (fs::is_directory(root, error)) {
    for (const auto& entry : fs::recursive_directory_iterator(root, error))
      if (entry.is_regular_file() && HasPascalExtension(entry.path()))
        paths.push_back(fs::relative(entry.path(), root).string());
  }
  // Directory iteration has no fixed order; sorting first makes a limited load take the same files
  // each time.
  std::sort(paths.begin(), paths.end());
  std::vector<CorpusFile> files;
  size_t bytes = 0;
  for (std::string& path : paths) {
    // Tested before reading, so the last text may carry the total past the limit. Skipped texts do
    // not count.
    if (bytes >= enough) break;
    std::string text = FileBytes(root + "/" + path);
    if (!OfKind(text, kind)) continue;
    bytes += text.size();
    files.push_back({std::move(path), std::move(text)});
  }
  return files;
}

size_t TotalBytes(const std::vector<CorpusFile>& files) {
  size_t total = 0;
  for (const CorpusFile& f : files) total += f.text.size();
  return total;
}

}  // namespace korva::test
