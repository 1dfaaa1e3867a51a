/*
 * Moves the session through its phases, which the dispatcher consults before it calls a handler.
 * Initialize settles the encoding that later position handling reads from the session, and
 * shutdown decides which status exit reports. Setting that status is what stops the main loop.
 */
#include "server/handlers.h"
#include "server/lsp_errors.h"

namespace korva::lsp {

namespace {

constexpr int kIncrementalSync = 2;

// UTF-8 when the client can count in it (no conversion at all), else the protocol's
// mandatory UTF-16.
PositionEncoding ChosenEncoding(const nlohmann::json& params) {
  const nlohmann::json* offered = nullptr;
  if (params.is_object() && params.contains("capabilities")) {
    const nlohmann::json& capabilities = params.at("capabilities");
    // `contains` is false on a value that is not an object, so an oddly shaped offer falls back to
    // UTF-16 instead of failing the request.
    if (capabilities.contains("general") &&
        capabilities.at("general").contains("positionEncodings"))
      offered = &capabilities.at("general").at("positionEncodings");
  }
  if (offered == nullptr || !offered->is_array()) return PositionEncoding::kUtf16;
  // The client's order of preference does not count: "utf-16" listed before "utf-8" still gives
  // UTF-8.
  for (const nlohmann::json& name : *offered)
    if (name == "utf-8") return PositionEncoding::kUtf8;
  return PositionEncoding::kUtf16;
}

}  // namespace

nlohmann::json Initialize(Session& session, const nlohmann::json& params) {
  // The dispatcher lets initialize through while the session is running, so a repeat has to be
  // refused here.
  if (session.phase != Phase::kUninitialized)
    throw LspError{kInvalidRequest, "initialize may be sent only once"};
  if (!params.is_object()) throw LspError{kInvalidParams, "initialize needs its params"};
  // Nothing is stored until both checks pass, so a refused first initialize leaves the session
  // waiting for another.
  session.encoding = ChosenEncoding(params);
  session.phase = Phase::kRunning;
  return {{"capabilities",
           {{"positionEncoding", session.encoding == PositionEncoding::kUtf8 ? "utf-8" : "utf-16"},
            {"textDocumentSync", {{"openClose", true}, {"change", kIncrementalSync}}},
            {"documentFormattingProvider", true},
            {"documentRangeFormattingProvider", true},
            {"documentOnTypeFormattingProvider",
             {{"firstTriggerCharacter", "\n"}, {"moreTriggerCharacter", {";", "d", "D"}}}}}},
          {"serverInfo", {{"name", "korva"}, {"version", "1.01"}}}};
}

nlohmann::json Initialized(Session&, const nlohmann::json&) {
  return nullptr;
}

nlohmann::json Shutdown(Session& session, const nlohmann::json&) {
  session.phase = Phase::kShutDown;
  return nullptr;
}

nlohmann::json Exit(Session& session, const nlohmann::json&) {
  session.exit_status = session.phase == Phase::kShutDown ? 0 : 1;
  return nullptr;
}

}  // namespace korva::lsp
