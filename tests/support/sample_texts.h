// Small texts that the tests of files and runs format: a whole program with CR LF line
// ends, and another text with LF line ends.
#pragma once

#include <string>

namespace korva::test {

inline const std::string kSource = "program p;\r\nbegin\r\nwriteln(1+2);\r\nend.\r\n";
inline const std::string kOther = "begin\nif a then\nb:=1\nend.\n";

}  // namespace korva::test
