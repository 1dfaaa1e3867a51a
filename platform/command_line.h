// What the host hands the program at start: its command-line words and standard streams.
#pragma once

#include <string>
#include <vector>

namespace korva {

// The command-line words after the program name, in UTF-8, as the host gives them (`argc` and
// `argv` are main's; a host with a wide command line reads that instead).
std::vector<std::string> CommandLineWords(int argc, char** argv);

// Puts standard input, output and error in byte mode, so that the CR LF line ends Korva writes
// and the texts of --stdin pass through unchanged; a console window shows UTF-8 names.
void UseBinaryStandardStreams();

}  // namespace korva
