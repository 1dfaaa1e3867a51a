#include "style/style_lookup.h"

#include "common/quoted_name.h"

namespace korva {

namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// A drive's root on Windows: "C:\" or "C:/".
bool IsDriveRoot(const std::string& path) {
  return path.size() == 3 && path[1] == ':' && IsSeparator(path[2]);
}

bool IsRoot(const std::string& dir) {
  return (dir.size() == 1 && IsSeparator(dir[0])) || IsDriveRoot(dir);
}

// Absolute on either host: "/x", "\x", "C:\x".
bool IsAbsolute(const std::string& path) {
  return (!path.empty() && IsSeparator(path[0])) ||
         (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2]));
}

// The directory that holds `path`; "" above a root.
std::string ParentOf(const std::string& path) {
  if (IsRoot(path)) return "";
  size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return "";
  std::string parent = path.substr(0, slash + 1);
  return IsRoot(parent) ? parent : path.substr(0, slash);
}

// The console text of a refusal (an empty line first, CR LF line ends) as one line.
std::string OneLine(const std::string& console) {
  std::string line;
  for (char c : console) {
    if (c != '\r' && c != '\n') {
      line += c;
    } else if (!line.empty() && line.back() != ' ') {
      line += ' ';
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

FoundStyle Found(const StyleOrError& loaded, const std::string& config) {
  if (loaded.style) return {&*loaded.style, ""};
  // A missing own-words file is named, not blamed on the configuration file.
  std::string cause = loaded.failed_file.empty() ? "" : loaded.failed_file + ": ";
  return {nullptr, config + ": " + cause + OneLine(loaded.message)};
}

}  // namespace

FoundStyle StyleLookup::StyleFor(const std::optional<std::string>& path) {
  LookedUp found = path ? LookUpIn(ParentOf(*path)) : LookedUp{};
  if (found.loaded != nullptr) return Found(*found.loaded, found.config);
  if (!defaults_) defaults_ = StyleFromWords(words_, disk_);
  return Found(*defaults_, "defaults");
}

LookedUp StyleLookup::LookUpIn(const std::string& dir, bool above) {
  DirectoryHold held;  // the directory searched last, while the one above it is opened
  std::string below;   // its path, where the host holds it
  for (std::string at = dir; !at.empty(); at = ParentOf(at)) {
    uint16_t code = 0;
    DirectoryHold next = DirectoryHold::OnTheWayUp(
        disk_, at, below.empty() ? WayUp::kAsNamed : WayUp::kParentOf, below, &code);
    // A directory named that is not there (a new file's) is passed by its name; above one that
    // was held, the way up ends where it fails.
    if (code != 0 && !below.empty()) return {};
    below = next.Held() ? at : std::string();
    held = std::move(next);
    if (above && at == dir) continue;
    std::string config = PathBelow(at, kConfigName);
    FileStamp stamp = disk_.StampOf(config);
    bool found = disk_.IoResult() == 0 && stamp.valid;
    if (found) return {config, &FromConfig(config, stamp)};
  }
  return {};
}

void StyleLookup::HoldCurrent(const std::string& dir) {
  // Where it cannot be held, searches take it by its path.
  uint16_t code = 0;
  current_ = DirectoryHold::OnTheWayUp(disk_, dir, WayUp::kCurrent, "", &code);
}

const StyleOrError& StyleLookup::FromConfig(const std::string& config, const FileStamp& stamp) {
  auto cached = configs_.find(config);
  if (cached != configs_.end() && cached->second.stamp.SameFile(stamp)) return cached->second.style;
  // The file's own names (an own-words file) are read from its directory, wherever the
  // program runs.
  StyleOrError style = StyleFromConfigFile(config, disk_, ParentOf(config), words_);
  return configs_.insert_or_assign(config, Loaded{stamp, std::move(style)}).first->second.style;
}

std::string RefusedConfigLine(const LookedUp& found) {
  const std::string& failed = found.loaded->failed_file;
  return QuotedName(found.config) + (failed.empty() ? "" : ": " + QuotedName(failed));
}

std::vector<std::string> AnchoredWords(std::vector<std::string> words, const std::string& dir) {
  for (std::string& word : words) {
    bool own_words =
        word.size() > 3 && word[0] == '-' && (word[1] == 'o' || word[1] == 'O') && word[2] == ':';
    if (own_words && !IsAbsolute(word.substr(3)))
      word = word.substr(0, 3) + PathBelow(dir, word.substr(3));
  }
  return words;
}

std::string AbsoluteDirectoryOf(const std::string& path, const std::string& dir) {
  std::string absolute = IsAbsolute(path) ? path : PathBelow(dir, path);
  size_t slash = absolute.find_last_of("/\\");
  std::string parent = absolute.substr(0, slash + 1);
  return IsRoot(parent) ? parent : absolute.substr(0, slash);
}

std::string PathBelow(const std::string& dir, const std::string& name) {
  return !dir.empty() && IsSeparator(dir.back()) ? dir + name : dir + "/" + name;
}

}  // namespace korva
