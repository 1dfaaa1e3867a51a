// The long options: additions for today's editors, pipes and CI. The classic syntax reads
// every word that begins with "--" as a bad option, so none of them changes a classic run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formatter/format_options.h"

namespace korva {

struct LongOptions {
  bool Check = false;       // --check: report the files that would change, write nothing
  bool Diff = false;        // --diff: as --check, and show each change as a unified diff
  bool Stdin = false;       // --stdin: standard input to standard output
  bool Recursive = false;   // --recursive: the subdirectories below the source's directory too
  bool Unix = false;        // --unix: LF line breaks and no final Ctrl-Z
  bool Help = false;        // --help: the usage text and the long options
  bool Version = false;     // --version: the banner
  bool Lsp = false;         // --lsp: the language server (served by the program's entry alone)
  bool NoConfig = false;    // --no-config: no korva.cfg is looked for
  bool ShowConfig = false;  // --show-config: --check and --diff name the korva.cfg used
  bool Verbose = false;     // --verbose: --recursive names each symbolic link it leaves out
  std::string StdinName;    // --stdin-name=PATH: the file that --stdin's text comes from
  // --mode=tp|fpc|delphi|auto: the dialect the texts are read in (auto: each text's own).
  Dialect Mode = Dialect::kAuto;
  bool ModeGiven = false;

  // True when any long option was given.
  bool Any() const;
  // True when files are only read and compared (--check or --diff).
  bool CheckOnly() const { return Check || Diff; }
};

// Takes the known long options out of `words`; every other word stays, in order, for the
// classic parser (an unknown "--x" too, which it refuses as a bad option).
LongOptions TakeLongOptions(std::vector<std::string>& words);

// True when the run's texts take their style from the nearest korva.cfg: a mode for editors
// and CI, without --no-config, and no -c option among the classic `words`.
bool FindsConfig(const LongOptions& options, const std::vector<std::string>& words);

// The dialect of a language server's run, when `words` (the whole command line) ask for one:
// "--lsp" alone or with --mode=M, which then holds for every document as it does for every
// file of a run; nothing for any other command line.
std::optional<Dialect> LanguageServerMode(std::vector<std::string> words);

// Writes the lines that describe the long options and the exit status.
void WriteLongOptionHelp();

}  // namespace korva
