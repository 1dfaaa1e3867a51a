// The style of a document: the korva.cfg in its directory or the nearest parent, else the
// defaults.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/disk_interface.h"
#include "style/style_loader.h"

namespace korva::lsp {

inline constexpr const char* kConfigName = "korva.cfg";

// A style, or the message of the configuration file that could not give one.
struct FoundStyle {
  const Style* style = nullptr;
  std::string message;
};

class StyleLookup {
 public:
  explicit StyleLookup(DiskInterface& disk) : disk_(disk) {}

  // The style for the document at `path` (nothing: one without a file, as an unsaved
  // buffer). A configuration file is read again whenever it has changed since it was read.
  FoundStyle StyleFor(const std::optional<std::string>& path);

 private:
  struct Loaded {
    FileStamp stamp;
    StyleOrError style;
  };

  FoundStyle FromConfig(const std::string& config, const FileStamp& stamp);
  FoundStyle Defaults();

  DiskInterface& disk_;
  std::map<std::string, Loaded> configs_;
  std::optional<StyleOrError> defaults_;
};

}  // namespace korva::lsp
