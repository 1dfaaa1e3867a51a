// Reading list files (own-words and configuration files): their line rules and the
// splitting of a line into words.
#pragma once

#include <memory>
#include <string>

#include "common/char_sets.h"
#include "platform/disk_interface.h"
#include "platform/text_file.h"

namespace korva {

// Splits the lines of list files into words. Its word characters are letters and underscore
// at first; the first mode-2 call adds digits and "!%*-./:?\" for good, so that own words
// read after a configuration line split as its words do.
class ListWordReader {
 public:
  // Removes the next word from the front of `line` and returns it; empty when none is left.
  // Mode 1 serves own-words files, mode 2 configuration files (widening the characters).
  // "#" outside a word makes the rest of the line a comment.
  std::string Next(std::string& line, int mode);
  // True once a mode-2 call widened the word characters.
  bool Widened() const { return widened_; }
  // Starts widened, as after a configuration line, when `widened`.
  explicit ListWordReader(bool widened = false);

 private:
  CharSet chars_ = IdentChars;
  bool widened_ = false;
};

// A list file open for reading. Besides the text file it remembers whether the last line
// ended at a CR, because a LF right after that CR still belongs to the same line end.
class ListFile {
 public:
  explicit ListFile(DiskInterface& disk) : text_(disk) {}
  // Opens `path` for reading; failure is left pending in the disk interface.
  void OpenRead(const std::string& path);
  // Reads from an already open handle (memory or test) instead.
  void AttachReader(std::unique_ptr<FileHandle> handle);
  // Closes the file; failure is left pending. A file that is not open is left alone.
  void Close() { text_.Close(); }

 private:
  friend bool ReadListLine(ListFile& file, std::string& line);
  TextFile text_;
  bool after_cr_ = false;
};

// Reads one line of a list file: up to a CR (a LF right after it belongs to it) or a LF, at
// most 255 characters kept and the rest skipped; Ctrl-Z or the physical end ends the file, and a
// last line without a line end still counts. Returns false when the file has no further line.
bool ReadListLine(ListFile& file, std::string& line);

}  // namespace korva
