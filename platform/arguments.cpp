/*
 * Filters the words into a new list, keeping their order and the caller's list unchanged.
 */
#include "platform/disk_interface.h"

namespace korva {

std::vector<std::string> ArgumentWords(const std::vector<std::string>& argv_words) {
  std::vector<std::string> words;
  for (const std::string& word : argv_words)
    if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace korva
