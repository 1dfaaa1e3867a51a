/*
 * Supplies the builtin words and ready option sets for formatting tests; the dictionary is built
 * on first use, and options that convert words point at that one copy.
 */
#include "support/builtin_words.h"

#include "platform/disk_interface.h"

namespace korva::test {

const Dictionary& BuiltinWords() {
  static const Dictionary* words = [] {
    // Never deleted, so options that point at it stay valid until the process ends.
    auto* built = new Dictionary;
    RealDiskInterface disk;
    built->Build(disk, true, "", WordCases{});
    return built;
  }();
  return *words;
}

FormatOptions WithBuiltinWords(FormatOptions options) {
  if (options.ConvertWords) options.Words = &BuiltinWords();
  return options;
}

std::vector<FormatOptions> PlainWrappedNarrow() {
  const FormatOptions plain = WithBuiltinWords({});
  FormatOptions wrapped = plain;
  wrapped.LineLength = 60;
  FormatOptions narrow = plain;
  narrow.LineLength = 40;
  narrow.CommentColumnSet = true;
  narrow.CommentColumn = 30;
  narrow.IndentStep = 3;
  return {plain, wrapped, narrow};
}

}  // namespace korva::test
