// The real code the formatter is proved on: the Free Pascal sources, all of them or those
// that a Turbo Pascal compiler could read. Free of GoogleTest, so the benchmark can use it
// too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korva::test {

// Where the Free Pascal sources are installed.
inline constexpr const char* kCorpusRoot = "/usr/share/fpcsrc";

struct CorpusFile {
  std::string path;  // relative to the root
  std::string text;  // the exact bytes
};

// True for a text that holds no "//" (a line comment, which Turbo Pascal does not know) and
// no "{$mode objfpc}" or "{$mode delphi}" (letters in any case).
bool IsTurboPascalText(std::string_view text);

enum class CorpusKind {
  kTurboPascal,  // the texts that IsTurboPascalText
  kEverySource,  // every Pascal source
};

// The .pas, .pp, .inc and .lpr files below `root` of `kind`, sorted by path; empty when
// `root` does not exist. Stops once the texts hold `enough` bytes.
std::vector<CorpusFile> LoadCorpus(const std::string& root,
                                   CorpusKind kind = CorpusKind::kTurboPascal,
                                   size_t enough = SIZE_MAX);

// The total size of the texts.
size_t TotalBytes(const std::vector<CorpusFile>& files);

}  // namespace korva::test
