// Columns count characters on real code: every corpus file in a one-byte code page (CP437,
// Latin-1), as an editor sends it in UTF-8, gets the layout that the file's own bytes get,
// character for character. Before, 115 of 252 such files that `korva -s:60` had formatted
// changed again when formatted in an editor.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "common/char_columns.h"
#include "corpus/corpus_files.h"
#include "corpus/parallel.h"
#include "formatter/engine.h"
#include "support/builtin_words.h"

namespace korva::test {
namespace {

constexpr size_t kShown = 10;

// Each byte read as the Latin-1 character of its code, in UTF-8.
std::string Latin1AsUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    auto b = static_cast<uint8_t>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

bool HasHighByte(std::string_view text) {
  for (char c : text)
    if (static_cast<uint8_t>(c) >= 0x80) return true;
  return false;
}

TEST(CorpusCharColumnsTest, OneByteFilesSentAsUtf8GetTheSameLayout) {
  std::vector<CorpusFile> files = LoadCorpus(kCorpusRoot, CorpusKind::kEverySource);
  std::erase_if(
      files, [](const CorpusFile& f) { return !HasHighByte(f.text) || CountsCharacters(f.text); });
  if (files.empty()) GTEST_SKIP() << "no corpus at " << kCorpusRoot;
  const std::vector<FormatOptions> option_sets = PlainWrappedNarrow();
  std::atomic<size_t> changed = 0;
  std::mutex lock;
  std::vector<std::string> differing;
  ParallelFor(files.size(), [&](size_t i) {
    const CorpusFile& file = files[i];
    std::string sent = Latin1AsUtf8(file.text);
    for (const FormatOptions& options : option_sets) {
      Outcome own = FormatWith(options, file.text, LineEndForm::kDos);
      Outcome editor = FormatWith(options, sent, LineEndForm::kDos);
      if (own.verdict == Verdict::kFormatted) ++changed;
      if (editor.verdict == own.verdict && editor.text == Latin1AsUtf8(own.text)) continue;
      std::lock_guard<std::mutex> hold(lock);
      differing.push_back(file.path + " at line length " + std::to_string(options.LineLength));
    }
  });
  std::cout << files.size() << " files in a one-byte code page, " << changed
            << " formattings that change them\n";
  for (size_t i = 0; i < differing.size() && i < kShown; ++i) ADD_FAILURE() << differing[i];
  EXPECT_EQ(differing.size(), 0u);
}

}  // namespace
}  // namespace korva::test
