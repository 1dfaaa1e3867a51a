// The error codes of JSON-RPC and the protocol, and the error a handler throws.
#pragma once

#include <string>
#include <string_view>

namespace korva::lsp {

inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;
inline constexpr int kServerNotInitialized = -32002;
inline constexpr int kRequestFailed = -32803;

// After "NAME: ", when the edits made for a document would not give its formatted text.
inline constexpr std::string_view kEditsUnverifiedMessage =
    "the edits would not give the formatted text; nothing is changed";

// Thrown by a handler: the request is answered with this error.
struct LspError {
  int code;
  std::string message;
};

}  // namespace korva::lsp
