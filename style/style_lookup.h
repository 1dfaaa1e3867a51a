// The style of a text found from where it lives: the korva.cfg in its directory or the
// nearest one above it, else the options alone. The language server and the command line's
// long modes find it by this one rule; nothing here changes the current directory.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/disk_interface.h"
#include "style/style_loader.h"

namespace korva {

inline constexpr const char* kConfigName = "korva.cfg";

// A style, or the message of the configuration file that could not give one.
struct FoundStyle {
  const Style* style = nullptr;
  std::string message;
};

// What the search found for one directory.
struct LookedUp {
  std::string config;                    // the file's path; "" when there is none
  const StyleOrError* loaded = nullptr;  // its style or refusal; null when there is none
};

class StyleLookup {
 public:
  // `words` are option words that follow a found file, as on a command line after a -c
  // option (none for the server); a relative own-words name among them must name its file
  // from anywhere (see AnchoredWords).
  explicit StyleLookup(DiskInterface& disk, std::vector<std::string> words = {})
      : disk_(disk), words_(std::move(words)) {}

  // The style for the document at the absolute `path` (nothing: one without a file, as an
  // unsaved buffer, gets the defaults), its message one line naming the file.
  FoundStyle StyleFor(const std::optional<std::string>& path);

  // The nearest configuration file for a text in the absolute directory `dir` (with `above`,
  // for one in the directory above it). A file is read again whenever it has changed since
  // it was read; an own-words file that it names is read from its directory. Each directory
  // on the way is held while it is searched, the first as named (or as HoldCurrent took it),
  // each above through the one below it (".."): a korva.cfg is read in the directory opened
  // then, never through a symbolic link (one that is a link gives "File access denied", as
  // in a tree), whatever is put under the names on the way meanwhile.
  LookedUp LookUpIn(const std::string& dir, bool above = false);
  // `dir`, the absolute path of the current directory: every later search that passes it
  // takes it as it is now, and the directories above it through it.
  void HoldCurrent(const std::string& dir);

 private:
  struct Loaded {
    FileStamp stamp;
    StyleOrError style;
  };

  const StyleOrError& FromConfig(const std::string& config, const FileStamp& stamp);

  DiskInterface& disk_;
  std::vector<std::string> words_;
  std::map<std::string, Loaded> configs_;
  std::optional<StyleOrError> defaults_;
  DirectoryHold current_;  // see HoldCurrent
};

// The line a refused configuration's message follows: the file, quoted where it holds a
// control character, and the own-words file it names when that could not be read.
std::string RefusedConfigLine(const LookedUp& found);

// `words` with each relative own-words name (-o:NAME) made absolute against the absolute
// `dir`, so that they name the same file from any directory.
std::vector<std::string> AnchoredWords(std::vector<std::string> words, const std::string& dir);

// The directory of `path` made absolute against the absolute `dir` ("a/b.pas" in "/x" gives
// "/x/a", "b.pas" gives "/x").
std::string AbsoluteDirectoryOf(const std::string& path, const std::string& dir);

// `name` below the directory `dir` (a root keeps its one separator).
std::string PathBelow(const std::string& dir, const std::string& name);

}  // namespace korva
