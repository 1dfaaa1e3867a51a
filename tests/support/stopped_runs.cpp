/*
 * Builds the directory a run is stopped in and judges what the stop left there. PrepareStoppedRun
 * comes first; ExpectCompleteState then reads the same TempDir and compares whole contents. The
 * older backup has a text of its own, so a PROG.BAK not yet replaced can be told from a new one.
 */
#include "support/stopped_runs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace korva::test {

namespace {

bool IsTemporary(const std::string& name) {
  return name.starts_with("KORVA") && name.ends_with(".$$$");
}

}  // namespace

std::string StoppedRunSource(size_t size) {
  std::string text = "program p;\r\nbegin\r\n";
  // The length is tested before the closing line is added: size 0 gives just the empty program.
  while (text.size() < size)
    text += "if a<b then writeln('some text', 1+2) else c:=d*3; { a comment }\r\n";
  return text + "end.\r\n";
}

void PrepareStoppedRun(TempDir& dir, const std::string& source) {
  for (const std::string& name : dir.List()) std::filesystem::remove(dir.PathOf(name));
  dir.WriteFile("PROG.PAS", source);
  dir.WriteFile("PROG.BAK", kOlderBackup);
  dir.WriteFile("NOTES.TXT", kNotes);
}

void ExpectCompleteState(const TempDir& dir, const std::string& old_text,
                         const std::string& final_text) {
  std::vector<std::string> names;
  for (const std::string& name : dir.List())
    if (!IsTemporary(name)) names.push_back(name);
  // List sorts, so the expected names stand in byte order. ASSERT leaves the function here, before
  // a missing file is read.
  ASSERT_EQ(names, (std::vector<std::string>{"NOTES.TXT", "PROG.BAK", "PROG.PAS"}));
  std::string source = dir.ReadFile("PROG.PAS");
  std::string backup = dir.ReadFile("PROG.BAK");
  EXPECT_TRUE(source == old_text || source == final_text)
      << "the source holds an in-between text of " << source.size() << " bytes";
  if (source == final_text)
    EXPECT_TRUE(backup == old_text) << "the new text is in place without the old as backup";
  else
    EXPECT_TRUE(backup == old_text || backup == kOlderBackup);
  EXPECT_EQ(dir.ReadFile("NOTES.TXT"), kNotes);
}

}  // namespace korva::test
