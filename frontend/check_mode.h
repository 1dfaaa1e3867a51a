// --check and --diff: the emitters that report instead of replacing; the texts are formatted
// in memory (a huge one in private files of the scratch directory): nothing beside the
// sources is written.
#pragma once

#include <string>

#include "formatter/style.h"
#include "frontend/in_place.h"
#include "frontend/long_options.h"

namespace korva {

// Formats `name` of the current directory; when its text would change, writes `shown_name`
// as its name line and, with --diff, the unified diff. Returns whether it would change. A
// failure, and one the in-place run would meet on a file it changes (its replacement plan's:
// a backup name it wrote already, `context.WrittenBackups` collects them; a source it cannot
// replace), is reported after the name line and ends the program; a text that does not
// settle, or whose tokens the formatting would change, is reported and the run goes on.
bool CheckFile(FormatContext& context, const std::string& name, const std::string& shown_name,
               const Style& style, const LongOptions& long_options);

}  // namespace korva
