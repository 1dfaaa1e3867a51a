// Small texts that the tests of files and runs format: a whole program with CR LF line
// ends, and another text with LF line ends.
#pragma once

#include <string>
#include <string_view>

#include "formatter/text_tail.h"

namespace korva::test {

inline const std::string kSource = "program p;\r\nbegin\r\nwriteln(1+2);\r\nend.\r\n";
inline const std::string kOther = "begin\nif a then\nb:=1\nend.\n";

// A program of about `size` bytes with work for every pass, its literals holding `tag`.
inline std::string WorkloadSource(size_t size, char tag) {
  std::string text = "program p;\r\nbegin\r\n";
  while (text.size() < size)
    text += std::string("if a<b then writeln('") + tag + "', 1+2) else c:=d*3;\r\n";
  return text + "end.\r\n";
}

// `source` as a part of a text that joins sources one after another, ended by `line_end`: its
// program text, a closing "END." ending with ";" instead; empty for a source with notes after
// its END. or a tail after its Ctrl-Z. In a joined text, what follows the first closing END.
// would be notes, which no pass reads.
inline std::string JoinablePart(std::string_view source, std::string_view line_end = "\n") {
  TextParts parts = SplitText(source);
  size_t end = parts.program.find_last_not_of(" \t\r\n\x1a");
  if (!parts.notes.empty() || !parts.tail.empty() || end == std::string_view::npos) return "";
  std::string part(parts.program.substr(0, end + 1));
  if (part.back() == '.') part.back() = ';';
  return part + std::string(line_end);
}

}  // namespace korva::test
