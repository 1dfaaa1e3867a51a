// Styles from option words and configuration files: a style, or the refusal with the
// message and exit status that the program entry prints and ends with.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formatter/style.h"
#include "platform/disk_interface.h"
#include "style/settings.h"

namespace korva {

struct StyleOrError {
  std::optional<Style> style;  // set when the words make a style
  // Without a style: what the driver writes to the console instead, byte for byte (CR LF
  // line ends, an empty line first): a complaint, or the screen that -a, -b or -h asked for.
  std::string message;
  int exit_status = 0;  // without a style: the exit status of the driver (0 after a screen)
  std::string failed_file = {};  // the own-words file that could not be read, if that was the cause
};

// A style from option words as on the command line; a source name is a bad option.
StyleOrError StyleFromWords(const std::vector<std::string>& words, DiskInterface& disk);

// A style from the configuration file `path` (a host path, as -c:path would read it) and
// the option `words` after it, as "-c:path WORDS" gives it. With `words_dir`, a relative
// own-words name in the file is read from that directory (the file's own), wherever the
// process runs.
StyleOrError StyleFromConfigFile(const std::string& path, DiskInterface& disk,
                                 const std::string& words_dir = "",
                                 const std::vector<std::string>& words = {});

// The style of parsed settings: its dictionary is built here (the own-words file is read
// through `disk`). Failures come back as the message a run would print.
StyleOrError StyleFromSettings(const SettingsRecord& settings, DiskInterface& disk);

}  // namespace korva
