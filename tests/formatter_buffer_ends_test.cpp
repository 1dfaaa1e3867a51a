// The passes take runs, lines and word keys straight out of the input buffer: where the
// reads of a file happen to end must not change a byte of the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "formatter/dialect.h"
#include "formatter/engine.h"
#include "formatter/pass_run.h"
#include "support/block_reader.h"
#include "support/builtin_words.h"
#include "words/dictionary.h"

namespace korva {
namespace {

std::string FormatInChunks(const std::string& text, const FormatOptions& options, size_t chunk) {
  std::string current = text;
  uint8_t passes = options.LineLength == 255 ? 1 : 3;
  for (uint8_t pass = 1; pass <= passes; ++pass)
    current = RunPassOnHandle(std::make_unique<test::BlockReader>(current, chunk), options, pass);
  return current;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  text.erase(std::remove(text.begin(), text.end(), '\x1a'), text.end());
  return text;
}

// Every fixture and sample, again and again, each round shifted by one more blank, to well
// past several buffers: long and deep lines, comments and literals of all kinds, so that
// reads end inside each of them somewhere.
std::string ManyTexts() {
  std::string round;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(KORVA_TESTDATA_DIR)) {
    std::string extension = entry.path().extension().string();
    if (extension == ".input" || extension == ".pas") round += ReadFile(entry.path()) + "\r\n";
  }
  std::string text;
  for (size_t shift = 0; text.size() < 200'000; ++shift)
    text += std::string(shift % 50, ' ') + round;
  return text;
}

TEST(BufferEndsTest, OutputDoesNotDependOnWhereReadsEnd) {
  const std::string text = ManyTexts();
  ASSERT_GE(text.size(), 200'000u);
  for (const FormatOptions& given : test::PlainWrappedNarrow()) {
    // The passes alone read the text in the dialect that a run decides for it.
    const FormatOptions options = DecidedFor(text, given);
    std::string whole = FormatProgramOnce(text, options);
    for (size_t chunk : {1u, 2u, 7u, 61u, 4093u})
      EXPECT_EQ(FormatInChunks(text, options, chunk), whole)
          << "reads of " << chunk << ", line length " << int{options.LineLength};
  }
}

}  // namespace
}  // namespace korva
