// Small texts that the tests of files and runs format: a whole program with CR LF line
// ends, and another text with LF line ends.
#pragma once

#include <string>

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

}  // namespace korva::test
