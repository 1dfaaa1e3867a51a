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

constexpr std::array<LongOptionRule, 11> kLongOptions{{
    {"--check", &LongOptions::Check},
    {"--diff", &LongOptions::Diff},
    {"--stdin", &LongOptions::Stdin},
    {"--recursive", &LongOptions::Recursive},
    {"--unix", &LongOptions::Unix},
    {"--help", &LongOptions::Help},
    {"--version", &LongOptions::Version},
    {"--lsp", &LongOptions::Lsp},
    {"--no-config", &LongOptions::NoConfig},
    {"--show-config", &LongOptions::ShowConfig},
    {"--verbose", &LongOptions::Verbose},
}};

// The values of --mode=: Free Pascal's objfpc and delphi modes and Delphi share their block
// forms, so fpc and delphi read a text alike.
struct ModeValue {
  std::string_view word;
  Dialect mode;
};
constexpr std::string_view kModePrefix = "--mode=";
constexpr std::array<ModeValue, 4> kModeValues{{
    {"auto", Dialect::kAuto},
    {"tp", Dialect::kTurboPascal},
    {"fpc", Dialect::kLater},
    {"delphi", Dialect::kLater},
}};

// The one long option with a value, written "--stdin-name=PATH".
constexpr std::string_view kStdinNamePrefix = "--stdin-name=";

// In the layout of the usage text: the option padded before ": ".
constexpr std::array<std::string_view, 20> kLongOptionHelp{
    "long options:",
    "--check     : show the files that formatting would change, change nothing",
    "--diff      : as --check, and show each change as a unified diff",
    "--stdin     : format standard input to standard output, no source name",
    "--recursive : also search every subdirectory below the source's directory",
    "--unix      : LF line breaks and no Ctrl-Z at the end of the text",
    "--help      : this text",
    "--version   : show the version",
    "--lsp       : language server on standard input and output (no word but --mode=M)",
    "--no-config : with --check, --diff, --stdin, --recursive: look for no korva.cfg",
    "--show-config : with --check or --diff: name the korva.cfg each file is formatted with",
    "--verbose   : with --recursive: name each symbolic link that is not followed",
    "--stdin-name=PATH : with --stdin: the text's file, for its korva.cfg and messages",
    "--mode=M    : read the texts as Turbo Pascal (tp) or a later dialect (fpc, delphi);",
    "              auto, the default, reads each text in the dialect it shows",
    "each file's style: the korva.cfg of its directory or the nearest above; -c:file wins",
    "exit status:",
    "  0 done (with --check or --diff: nothing would change)",
    "  1 with --check or --diff: some file would change",
    "  2 a message told of an error",
};

// The mode that `word` gives, or null when it is no --mode= of ours (an unknown value
// stays for the classic parser, which refuses it).
const ModeValue* FindMode(const std::string& word) {
  if (!word.starts_with(kModePrefix)) return nullptr;
  std::string_view value = std::string_view(word).substr(kModePrefix.size());
  for (const ModeValue& mode : kModeValues)
    if (value == mode.word) return &mode;
  return nullptr;
}

// The rule of `word`, or null when it is not a long option of ours.
const LongOptionRule* FindLongOption(const std::string& word) {
  for (const LongOptionRule& rule : kLongOptions)
    if (word == rule.name) return &rule;
  return nullptr;
}

}  // namespace

bool LongOptions::Any() const {
  return !StdinName.empty() || ModeGiven ||
         std::any_of(kLongOptions.begin(), kLongOptions.end(),
                     [this](const LongOptionRule& rule) { return this->*rule.flag; });
}

bool FindsConfig(const LongOptions& options, const std::vector<std::string>& words) {
  bool modern = options.Check || options.Diff || options.Stdin || options.Recursive;
  bool config_given = std::any_of(words.begin(), words.end(), [](const std::string& word) {
    return word.size() > 1 && word[0] == '-' && (word[1] == 'c' || word[1] == 'C');
  });
  return modern && !options.NoConfig && !config_given;
}

LongOptions TakeLongOptions(std::vector<std::string>& words) {
  LongOptions options;
  std::erase_if(words, [&options](const std::string& word) {
    if (const ModeValue* mode = FindMode(word)) {
      options.Mode = mode->mode;
      options.ModeGiven = true;
      return true;
    }
    // An empty name names no file: the word stays, a bad option.
    if (word.starts_with(kStdinNamePrefix) && word.size() > kStdinNamePrefix.size()) {
      options.StdinName = word.substr(kStdinNamePrefix.size());
      return true;
    }
    const LongOptionRule* rule = FindLongOption(word);
    if (rule != nullptr) options.*rule->flag = true;
    return rule != nullptr;
  });
  return options;
}

std::optional<Dialect> LanguageServerMode(std::vector<std::string> words) {
  LongOptions options = TakeLongOptions(words);
  if (!options.Lsp || !words.empty()) return std::nullopt;
  Dialect mode = options.Mode;
  options.Lsp = options.ModeGiven = false;
  if (options.Any()) return std::nullopt;
  return mode;
}

void WriteLongOptionHelp() {
  for (std::string_view line : kLongOptionHelp) WriteLine(line);
}

}  // namespace korva
