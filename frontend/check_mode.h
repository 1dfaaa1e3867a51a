// --check and --diff: every pass into private files of the scratch directory, compared with
// the source as they stream; nothing beside the sources is written.
#pragma once

#include <string>

#include "formatter/format_file.h"
#include "formatter/style.h"
#include "frontend/long_options.h"
#include "platform/disk_interface.h"

namespace korva {

// Formats `name` of the current directory into a private file; when its text would change,
// writes `shown_name` as its name line and, with --diff, the unified diff. Returns whether it
// would change. A failure, and one the in-place run would meet on a file it changes (a backup
// name it wrote already: `context.WrittenBackups` collects them; a source it cannot replace),
// is reported after the name line and ends the program; a text that does not settle, or whose
// tokens the formatting would change, is reported and the run goes on.
bool CheckFile(FormatContext& context, const std::string& name, const std::string& shown_name,
               const Style& style, const LongOptions& long_options);

}  // namespace korva
