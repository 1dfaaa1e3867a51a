// Golden fixtures: testdata/<behaviour>.input holds a header line with the options, then the
// input bytes; <behaviour>.golden holds the exact bytes Korva must write.
#pragma once

#include <string>
#include <vector>

namespace korva::test {

struct GoldenCase {
  std::string name;                  // the behaviour, the file name without extension
  std::vector<std::string> options;  // command-line options
  bool idempotent = false;           // formatting the golden output again must keep it
  std::string input;                 // input bytes after the header line
  std::string golden;                // expected bytes
};

// Every fixture in `dir`, by name. The header line reads "korva: OPTIONS" or
// "korva: OPTIONS | idempotent" and ends at the first LF.
std::vector<GoldenCase> LoadGoldenCases(const std::string& dir);

// Formats `input` as the file FIXTURE.PAS in a temporary directory with the real program and
// `options`; returns the file's bytes afterwards (the run must succeed).
std::string FormatWithKorva(const std::string& input, const std::vector<std::string>& options);

// `text` as --unix writes it, worked out on its own: CR LF to LF and the final Ctrl-Z
// characters dropped; a tail after the Ctrl-Z characters that end the program text stays
// as it is, behind one Ctrl-Z.
std::string UnixForm(const std::string& text);

// "" when equal; otherwise where the first difference is, as "line L, column C: ...".
std::string FirstDifference(const std::string& expected, const std::string& actual);

// The exact bytes of a file.
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

}  // namespace korva::test
