// The option sets every corpus file is formatted with.
#pragma once

#include <string>
#include <vector>

namespace korva::test {

struct OptionSet {
  std::string name;               // a test name: letters, digits and underscores
  std::vector<std::string> args;  // the command-line options
  bool wraps = false;             // -s: lines are wrapped, cut literals become concatenations
  bool converts_words = true;     // builtin words change their letter case (no -w)
};

// Defaults; every case option; compact with a wide step; no indentation and no word
// conversion; wrapping alone; wrapping narrow with a comment column and an odd step.
inline const std::vector<OptionSet>& CorpusOptionSets() {
  static const std::vector<OptionSet> sets{
      {"Defaults", {}, false, true},
      {"Cases", {"-r:u", "-f:l", "-p:u", "-t:l", "-v:u"}, false, true},
      {"CompactStep4", {"-k", "-d:4"}, false, true},
      {"NoIndentNoWords", {"-d:0", "-w"}, false, false},
      {"Wrap60", {"-s:60"}, true, true},
      {"Wrap40Column30Step3", {"-s:40", "-y:30", "-d:3"}, true, true},
  };
  return sets;
}

}  // namespace korva::test
