#include "frontend/long_options.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "frontend/console.h"

namespace korva {

namespace {

struct LongOptionRule {
  std::string_view name;
  bool LongOptions::*flag;
};

constexpr std::array<LongOptionRule, 8> kLongOptions{{
    {"--check", &LongOptions::Check},
    {"--diff", &LongOptions::Diff},
    {"--stdin", &LongOptions::Stdin},
    {"--recursive", &LongOptions::Recursive},
    {"--unix", &LongOptions::Unix},
    {"--help", &LongOptions::Help},
    {"--version", &LongOptions::Version},
    {"--lsp", &LongOptions::Lsp},
}};

// In the layout of the usage text: the option padded before ": ".
constexpr std::array<std::string_view, 13> kLongOptionHelp{
    "long options:",
    "--check     : show the files that formatting would change, change nothing",
    "--diff      : as --check, and show each change as a unified diff",
    "--stdin     : format standard input to standard output, no source name",
    "--recursive : also search every subdirectory below the source's directory",
    "--unix      : LF line breaks and no Ctrl-Z at the end of the text",
    "--help      : this text",
    "--version   : show the version",
    "--lsp       : language server on standard input and output, alone",
    "exit status:",
    "  0 done (with --check or --diff: nothing would change)",
    "  1 with --check or --diff: some file would change",
    "  2 a message told of an error",
};

// The rule of `word`, or null when it is not a long option of ours.
const LongOptionRule* FindLongOption(const std::string& word) {
  for (const LongOptionRule& rule : kLongOptions)
    if (word == rule.name) return &rule;
  return nullptr;
}

}  // namespace

bool LongOptions::Any() const {
  return std::any_of(kLongOptions.begin(), kLongOptions.end(),
                     [this](const LongOptionRule& rule) { return this->*rule.flag; });
}

LongOptions TakeLongOptions(std::vector<std::string>& words) {
  LongOptions options;
  std::erase_if(words, [&options](const std::string& word) {
    const LongOptionRule* rule = FindLongOption(word);
    if (rule != nullptr) options.*rule->flag = true;
    return rule != nullptr;
  });
  return options;
}

void WriteLongOptionHelp() {
  for (std::string_view line : kLongOptionHelp) WriteLine(line);
}

}  // namespace korva
