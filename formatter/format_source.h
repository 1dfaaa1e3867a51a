// The formatting API: a text and a style in, one outcome out. Everything that formats, from
// the command-line modes to the language server, goes through Format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "formatter/format_options.h"
#include "words/word_cases.h"

namespace korva {

class Dictionary;

// A style: everything a text is formatted with, built once and shared read-only.
struct Style {
  FormatOptions format;                     // the format settings; format.Words points at `words`
  WordCases cases;                          // the letter case of each category of builtin words
  std::shared_ptr<const Dictionary> words;  // builtin and own words; null: none converted
};

// How the formatted text ends its lines.
enum class LineEndForm {
  kDos,   // CR LF line breaks and the final Ctrl-Z, as in a formatted file
  kUnix,  // LF line breaks, no Ctrl-Z (as --unix)
};

// What became of a text.
enum class Verdict : uint8_t {
  kSame,       // the formatted text is the input, byte for byte
  kFormatted,  // `text` holds the formatted text, which differs from the input
  kUnsettled,  // repeated runs kept changing it: the input stays as it is
  kNoProgram,  // it holds a NUL byte before any Ctrl-Z, so it is no program: it stays as it is
  kRefused,    // the result's program differs from the input's from `line` on
  kFailed,     // an operation failed with `code`
};

struct Outcome {
  Verdict verdict = Verdict::kSame;
  std::string text;   // kFormatted: the formatted text; empty otherwise
  size_t line = 0;    // kRefused: the line of the first difference
  uint16_t code = 0;  // all but kSame and kFormatted: the result code (kTextUnsettled, ...)
  size_t open_literal_line = 0;  // kRefused: where a literal left open begins (its cause), or 0
};

// Formats `text` with `style`; touches no program-wide state; safe on many threads at once.
Outcome Format(const Style& style, std::string_view text, LineEndForm form);

// The outcome as an editor or a library wants it: the text, or why there is none.
struct FormatOutcome {
  bool ok = true;       // false: the text was refused; `text` is then empty
  std::string text;     // the formatted text (the input itself when it stays the same)
  std::string message;  // why it was refused: the message line the driver would print
  size_t line = 0;      // the line of the first difference when the token guard refused
  uint16_t code = 0;    // the result code of the refusal: kTextUnsettled, kNotEnoughMemory, ...
};

// Format, with the text in every case where there is one.
FormatOutcome FormatSource(const Style& style, std::string_view text, LineEndForm form);

// `text` with every CR LF turned into LF and the Ctrl-Z characters at its end dropped; a
// tail after the program text stays as it is, behind one Ctrl-Z.
std::string WithUnixLineEnds(std::string_view text);

}  // namespace korva
