#include "words/list_file_reader.h"

namespace korva {

namespace {

constexpr size_t kMaxListLine = 255;

bool IsWordChar(char c) {
  return WordChars.Has(c);
}

}  // namespace

CharSet WordChars = IdentChars;

void ResetWordChars() {
  WordChars = IdentChars;
}

std::string NextListWord(std::string& line, int mode) {
  if (mode == 2) {
    // Configuration words carry option values and file paths; the widening is never undone.
    WordChars.AddRange('0', '9');
    WordChars.Add("!%*-./:?\\");
  }
  size_t start = 0;
  while (start < line.size() && !IsWordChar(line[start])) {
    if (line[start] == '#') {
      line.clear();
      return {};
    }
    ++start;
  }
  size_t end = start;
  while (end < line.size() && IsWordChar(line[end])) ++end;
  std::string word = line.substr(start, end - start);
  line.erase(0, end);
  return word;
}

void ListFile::OpenRead(const std::string& path) {
  after_cr_ = false;
  text_.OpenRead(path);
}

void ListFile::AttachReader(std::unique_ptr<FileHandle> handle) {
  after_cr_ = false;
  text_.AttachReader(std::move(handle));
}

bool ReadListLine(ListFile& file, std::string& line) {
  TextFile& text = file.text_;
  line.clear();
  if (text.Eof()) return false;
  char c = text.ReadChar();
  if (file.after_cr_ && c == kLf) {
    // The LF completes the previous line's CR LF; only what follows it is a new line.
    if (text.Eof()) return false;
    c = text.ReadChar();
  }
  file.after_cr_ = false;
  while (c != kCr) {
    if (line.size() < kMaxListLine) line.push_back(c);
    if (text.Eof()) return true;
    c = text.ReadChar();
  }
  file.after_cr_ = true;
  return true;
}

}  // namespace korva
