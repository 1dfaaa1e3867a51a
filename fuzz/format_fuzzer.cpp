// Formats arbitrary bytes in memory with settings taken from the first bytes, and checks
// what the corpus test checks on real code: nothing crashes, every character other than
// blanks, tabs and line breaks before the first Ctrl-Z reaches the output in order, the
// text settles within the bound of repeated runs, and a further run changes nothing.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "formatter/fixed_point.h"
#include "formatter/format_file.h"
#include "fuzz/fuzz_options.h"
#include "platform/disk_interface.h"
#include "support/builtin_words.h"
#include "support/kept_characters.h"
#include "words/dictionary.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The builtin words, in their listed case, as a run without an own-words file has them.
  korva::test::BuiltinWords();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < korva::kFuzzOptionBytes) return 0;
  korva::FormatOptions options = korva::test::WithBuiltinWords(korva::FuzzOptions(data));
  std::string text(reinterpret_cast<const char*>(data) + korva::kFuzzOptionBytes,
                   size - korva::kFuzzOptionBytes);
  korva::SettledText result = korva::FormatSettled(text, options);
  if (!result.settled) {
    std::fprintf(stderr, "no fixed point within %d runs\n", korva::kMaxRuns);
    std::abort();
  }
  const std::string& output = result.text;
  bool wraps = options.LineLength != 255;
  std::string lost = korva::test::LostCharacters(text, output, wraps);
  if (!lost.empty()) {
    std::fprintf(stderr, "characters lost: %s\n", lost.c_str());
    std::abort();
  }
  // A plain run of all passes, without the shortcut that settling takes, keeps the result.
  if (korva::FormatOnce(output, options) != output) {
    std::fprintf(stderr, "a further run changes the result\n");
    std::abort();
  }
  return 0;
}
