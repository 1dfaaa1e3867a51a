#include "words/list_file_reader.h"

namespace korva {

namespace {

constexpr size_t kMaxListLine = 255;

}  // namespace

ListWordReader::ListWordReader(bool widened) {
  if (!widened) return;
  std::string none;
  Next(none, 2);
}

std::string ListWordReader::Next(std::string& line, int mode) {
  if (mode == 2 && !widened_) {
    // Configuration words carry option values and file paths; the widening is never undone.
    chars_.AddRange('0', '9');
    chars_.Add("!%*-./:?\\");
    widened_ = true;
  }
  size_t start = 0;
  while (start < line.size() && !chars_.Has(line[start])) {
    if (line[start] == '#') {
      line.clear();
      return {};
    }
    ++start;
  }
  size_t end = start;
  while (end < line.size() && chars_.Has(line[end])) ++end;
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
  // A LF alone ends a line too, as files written on today's hosts end them.
  while (c != kCr && c != kLf) {
    if (line.size() < kMaxListLine) line.push_back(c);
    if (text.Eof()) return true;
    c = text.ReadChar();
  }
  file.after_cr_ = c == kCr;
  return true;
}

}  // namespace korva
