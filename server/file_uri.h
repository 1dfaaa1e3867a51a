// file: URIs of documents and the host paths they name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korva::lsp {

// The path of a "file:" URI with its percent escapes decoded ("file:///a%20b" gives "/a b",
// a "localhost" authority is allowed; on Windows "file:///C:/a" gives "C:/a"); nothing for
// another scheme, another host or a bad escape.
std::optional<std::string> PathOfFileUri(std::string_view uri);

}  // namespace korva::lsp
