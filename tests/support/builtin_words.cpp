#include "support/builtin_words.h"

#include "platform/disk_interface.h"

namespace korva::test {

const Dictionary& BuiltinWords() {
  static const Dictionary* words = [] {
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

}  // namespace korva::test
