#include "server/style_lookup.h"

namespace korva::lsp {

namespace {

std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ConfigIn(const std::string& dir) {
  return dir == "/" ? std::string("/") + kConfigName : dir + "/" + kConfigName;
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
  if (!path) return Defaults();
  for (std::string dir = ParentOf(*path); !dir.empty(); dir = ParentOf(dir)) {
    std::string config = ConfigIn(dir);
    FileStamp stamp = disk_.StampOf(config);
    bool found = disk_.IoResult() == 0 && stamp.valid;
    if (found) return FromConfig(config, stamp);
    if (dir == "/") break;
  }
  return Defaults();
}

FoundStyle StyleLookup::FromConfig(const std::string& config, const FileStamp& stamp) {
  auto cached = configs_.find(config);
  if (cached != configs_.end() && cached->second.stamp.SameFile(stamp))
    return Found(cached->second.style, config);
  // The file's own names (an own-words file) are read from its directory, wherever the
  // editor started the server.
  StyleOrError style = StyleFromConfigFile(config, disk_, ParentOf(config));
  Loaded& entry = configs_.insert_or_assign(config, Loaded{stamp, std::move(style)}).first->second;
  return Found(entry.style, config);
}

FoundStyle StyleLookup::Defaults() {
  if (!defaults_) defaults_ = StyleFromWords({}, disk_);
  return Found(*defaults_, "defaults");
}

}  // namespace korva::lsp
