// Styles from option words and configuration files, with the refusals and messages of the
// command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formatter/style.h"
#include "frontend/settings.h"
#include "platform/disk_interface.h"

namespace korva {

struct StyleOrError {
  std::optional<Style> style;  // set when the words make a style
  // Without a style: what the driver writes to the console instead, byte for byte (CR LF
  // line ends, an empty line first): a complaint, or the screen that -a, -b or -h asked for.
  std::string message;
  int exit_status = 0;  // without a style: the exit status of the driver (0 after a screen)
};

// A style from option words as on the command line; a source name is a bad option.
StyleOrError StyleFromWords(const std::vector<std::string>& words, DiskInterface& disk);

// A style from the configuration file `path` (a host path, as -c:path would read it).
StyleOrError StyleFromConfigFile(const std::string& path, DiskInterface& disk);

// The style of parsed settings: its dictionary is built here (the own-words file is read
// through `disk`). Failures come back as the message a run would print.
StyleOrError StyleFromSettings(const SettingsRecord& settings, DiskInterface& disk);

// The style, or (without one) its message written on the console and the program ended
// with its exit status.
Style StyleOrEnd(StyleOrError loaded);

}  // namespace korva
