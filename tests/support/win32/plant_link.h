// Links planted in a test's files on Windows, as an attacker who may write a directory makes
// them.
#pragma once

#include <string>

namespace korva::test {

// Makes `link` (a whole path) lead to the directory or file `target`; false when this host
// lets a test make no such link. Windows makes a junction for a directory (no privilege
// needed) and a symbolic link for a file (where developer mode allows it). Wine makes
// neither: there a host symbolic link is made by the host's own ln, which Wine shows to
// programs as a directory link, and a link to a file as the file itself.
bool PlantLink(const std::string& target, const std::string& link, bool directory);

// Removes the link `link` made by PlantLink itself, never what it leads to (a test's temporary
// directory is removed with everything below it: a link left there would lead out of it).
bool RemoveLink(const std::string& link, bool directory);

// True when the program runs under Wine.
bool UnderWine();

}  // namespace korva::test
