// What a stopped run leaves: the source, an older backup and a file of another kind, and
// the check that the source name holds a complete text.
#pragma once

#include <string>

#include "support/temp_dir.h"

namespace korva::test {

inline const std::string kOlderBackup = "an older backup\r\n";
inline const std::string kNotes = "not Pascal, never touched\r\n";

// A source of about `size` bytes with work for every pass.
std::string StoppedRunSource(size_t size);

// Empties `dir`, then writes PROG.PAS with `source`, PROG.BAK with kOlderBackup and NOTES.TXT.
void PrepareStoppedRun(TempDir& dir, const std::string& source);

// What a stopped run may leave: the old or the final text under the source name, the old
// text as the backup when the final one is there, nothing else changed (its temporary files
// aside: a killed process cannot erase them).
void ExpectCompleteState(const TempDir& dir, const std::string& old_text,
                         const std::string& final_text);

}  // namespace korva::test
