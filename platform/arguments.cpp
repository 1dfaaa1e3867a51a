#include "platform/disk_interface.h"

namespace korva {

namespace {

constexpr size_t kMaxArgumentLength = 255;

bool IsSeparator(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

void AddWord(std::string word, std::vector<std::string>* words) {
  if (word.empty()) return;
  if (word.size() > kMaxArgumentLength) word.resize(kMaxArgumentLength);
  words->push_back(std::move(word));
}

}  // namespace

std::vector<std::string> SplitArguments(const std::vector<std::string>& argv_words) {
  std::vector<std::string> words;
  for (const std::string& argv_word : argv_words) {
    std::string word;
    for (char c : argv_word) {
      if (IsSeparator(c)) {
        AddWord(std::move(word), &words);
        word.clear();
      } else {
        word += c;
      }
    }
    AddWord(std::move(word), &words);
  }
  return words;
}

}  // namespace korva
