#include "server/file_uri.h"

#include <cctype>

namespace korva::lsp {

namespace {

constexpr std::string_view kScheme = "file://";
constexpr std::string_view kLocalhost = "localhost";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> Decoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
    int low = high >= 0 ? HexValue(text[i + 2]) : -1;
    if (low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

}  // namespace

std::optional<std::string> PathOfFileUri(std::string_view uri) {
  // Editors write the scheme in lower case, as RFC 8089 shows it.
  if (uri.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  if (uri.substr(0, kLocalhost.size()) == kLocalhost) uri.remove_prefix(kLocalhost.size());
  if (uri.empty() || uri.front() != '/') return std::nullopt;
  std::optional<std::string> path = Decoded(uri);
  // A NUL cannot be part of a host path.
  if (path && path->find('\0') != std::string::npos) return std::nullopt;
#ifdef _WIN32
  // "file:///C:/src/x.pas" names "C:/src/x.pas": on Windows a path begins with its drive.
  if (path && path->size() >= 3 && (*path)[0] == '/' && (*path)[2] == ':' &&
      std::isalpha(static_cast<unsigned char>((*path)[1])))
    path->erase(0, 1);
#endif
  return path;
}

}  // namespace korva::lsp
