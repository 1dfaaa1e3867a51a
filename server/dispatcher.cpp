#include "server/dispatcher.h"

#include <array>
#include <new>

#include "server/handlers.h"
#include "server/lsp_errors.h"
#include "server/message_writer.h"

namespace korva::lsp {

namespace {

using Handler = nlohmann::json (*)(Session&, const nlohmann::json&);

struct Method {
  std::string_view name;
  Handler handler;
  bool before_initialize;  // served before initialize
  bool after_shutdown;     // served after shutdown
};

constexpr std::array<Method, 10> kMethods{{
    {"initialize", Initialize, true, false},
    {"initialized", Initialized, false, false},
    {"shutdown", Shutdown, false, false},
    {"exit", Exit, true, true},
    {"textDocument/didOpen", DidOpen, false, false},
    {"textDocument/didChange", DidChange, false, false},
    {"textDocument/didClose", DidClose, false, false},
    {"textDocument/formatting", Formatting, false, false},
    {"textDocument/rangeFormatting", RangeFormatting, false, false},
    {"textDocument/onTypeFormatting", OnTypeFormatting, false, false},
}};

const Method* FindMethod(std::string_view name) {
  for (const Method& method : kMethods)
    if (method.name == name) return &method;
  return nullptr;
}

// Why `method` may not run now, or null when it may. Notifications are dropped instead.
std::optional<LspError> LifecycleRefusal(const Session& session, const Method* method) {
  if (session.phase == Phase::kUninitialized && !(method && method->before_initialize))
    return LspError{kServerNotInitialized, "the server is not initialized"};
  if (session.phase == Phase::kShutDown && !(method && method->after_shutdown))
    return LspError{kInvalidRequest, "the server is shut down"};
  return std::nullopt;
}

bool ValidId(const nlohmann::json& id) {
  return id.is_string() || id.is_number_integer();
}

// Runs a method that may run now; the error it ends in, if any.
std::optional<LspError> Run(Session& session, const Method& method, const nlohmann::json& params,
                            nlohmann::json& result) {
  try {
    result = method.handler(session, params);
  } catch (const LspError& error) {
    return error;
  } catch (const nlohmann::json::exception& error) {
    // The library's text, without its own "[json.exception...]" tag.
    std::string_view what = error.what();
    if (what.starts_with('[') && what.find("] ") != std::string_view::npos)
      what.remove_prefix(what.find("] ") + 2);
    return LspError{kInvalidParams, "bad params: " + std::string(what)};
  }
  return std::nullopt;
}

// Why `message` is no request or notification the server can take, or nothing when it is
// one. `ignore` is set for a response of the client, which needs no answer.
std::optional<std::string> MalformedMessage(const nlohmann::json& message, bool& ignore) {
  if (!message.is_object()) return "not a message object";
  bool request = message.contains("id");
  auto method_name = message.find("method");
  if (method_name == message.end()) {
    // A response of the client: the server sends no requests, so none is awaited.
    ignore = request && (message.contains("result") || message.contains("error"));
    return "no method";
  }
  if (!method_name->is_string() || (request && !ValidId(message.at("id"))))
    return "bad method or id";
  return std::nullopt;
}

// Runs the message's method if it may run now and exists; the error it ends in, if any.
std::optional<LspError> Perform(Session& session, const nlohmann::json& message,
                                nlohmann::json& result) {
  const std::string& name = message.at("method").get_ref<const std::string&>();
  const Method* method = FindMethod(name);
  if (std::optional<LspError> refusal = LifecycleRefusal(session, method)) return refusal;
  if (method == nullptr) return LspError{kMethodNotFound, "unknown method " + name};
  static const nlohmann::json kNoParams;
  return Run(session, *method, message.contains("params") ? message.at("params") : kNoParams,
             result);
}

std::optional<nlohmann::json> DispatchMessage(Session& session, const nlohmann::json& message) {
  bool ignore = false;
  if (std::optional<std::string> fault = MalformedMessage(message, ignore)) {
    if (ignore) return std::nullopt;
    nlohmann::json id = message.is_object() ? message.value("id", nlohmann::json()) : nullptr;
    return ErrorMessage(ValidId(id) ? id : nullptr, kInvalidRequest, *fault);
  }
  nlohmann::json result;
  std::optional<LspError> error = Perform(session, message, result);
  if (!message.contains("id")) return std::nullopt;  // a notification is never answered
  if (error) return ErrorMessage(message.at("id"), error->code, error->message);
  return ResultMessage(message.at("id"), std::move(result));
}

// The response as text. A result that is not valid UTF-8 cannot be sent as JSON: rather than
// hand the client a text with characters replaced, the request fails and nothing changes.
std::string Serialized(const nlohmann::json& reply) {
  try {
    return reply.dump();
  } catch (const nlohmann::json::type_error&) {
    return ErrorMessage(reply.value("id", nlohmann::json()), kRequestFailed,
                        "the answer would hold text that is not UTF-8 (a character cut in two); "
                        "nothing is changed")
        .dump();
  }
}

std::optional<nlohmann::json> Handled(Session& session, const nlohmann::json& message) {
  try {
    return DispatchMessage(session, message);
  } catch (const std::exception& error) {
    // Out of memory, or a fault of the server's own: the request fails, the server goes on.
    nlohmann::json id = message.is_object() && message.contains("id") ? message.at("id") : nullptr;
    return ErrorMessage(ValidId(id) ? id : nullptr, kInternalError, error.what());
  }
}

// No message of the protocol nests deeper than a few levels; a value nested many thousands
// deep would exhaust the stack where a JSON value is copied or freed.
constexpr size_t kDeepestNesting = 512;

// Whether arrays and objects in `body` (outside its strings) nest deeper than the limit.
bool NestsTooDeep(std::string_view body) {
  size_t depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kDeepestNesting) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> Dispatch(Session& session, std::string_view body) {
  if (NestsTooDeep(body)) return ErrorMessage(nullptr, kParseError, "JSON nested too deep").dump();
  nlohmann::json message = nlohmann::json::parse(body, nullptr, false);
  if (message.is_discarded()) return ErrorMessage(nullptr, kParseError, "malformed JSON").dump();
  std::optional<nlohmann::json> reply = Handled(session, message);
  if (!reply) return std::nullopt;
  return Serialized(*reply);
}

}  // namespace korva::lsp
