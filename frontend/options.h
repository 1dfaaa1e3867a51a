// Option parsing: the words of the command line and of configuration files become the
// settings and the source name of a run.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "frontend/settings.h"
#include "platform/disk_interface.h"
#include "words/list_file_reader.h"

namespace korva {

// What option words give, and where parsing writes the screens they ask for.
struct OptionParse {
  // The defaults and no source name; screens and complaints go to `out`.
  OptionParse(std::ostream& out, DiskInterface& disk) : out(out), disk(disk) {}

  SettingsRecord settings;      // starts as the defaults
  std::string source;           // the source name or pattern as written; empty until one is given
  std::ostream& out;            // the about screen, the listings, the usage text and complaints
  DiskInterface& disk;          // configuration files are read through it
  ListWordReader config_words;  // splits configuration lines; widened by the first one read
};

// Walks the (already re-split) command-line words into `p`, or writes a complaint on p.out
// and ends the program (ProgramEnd). On return without InfoOnly, p.source is not empty.
void ParseCommandLine(const std::vector<std::string>& args, OptionParse& p);

// Applies one argument or configuration-file word, or ends the program as above.
void ParseOption(const std::string& arg, OptionParse& p);

// Applies the words of the configuration file `path` (the value of -c, cut already), or
// ends the program as above.
void ApplyConfigFile(const std::string& path, OptionParse& p);

// After all words, so that -y and -s may come in either order: a comment column beyond the
// line length is a bad option.
void CheckCommentColumn(OptionParse& p);

// Writes the about screen (-a) on `out`.
void WriteAboutScreen(std::ostream& out);

}  // namespace korva
