// The handlers of the methods the server knows. Each takes the message's params (null when
// it has none) and returns the result of a request (ignored for a notification). A handler
// throws LspError to answer with that error; a params value of the wrong shape makes the
// JSON library throw, which is answered as InvalidParams.
#pragma once

#include <nlohmann/json.hpp>

#include "server/session.h"

namespace korva::lsp {

// initialize: picks the position encoding and states the capabilities.
nlohmann::json Initialize(Session& session, const nlohmann::json& params);
// initialized: nothing to do.
nlohmann::json Initialized(Session& session, const nlohmann::json& params);
// shutdown: from now on only "exit" is served.
nlohmann::json Shutdown(Session& session, const nlohmann::json& params);
// exit: ends the server, with status 0 after shutdown and 1 without.
nlohmann::json Exit(Session& session, const nlohmann::json& params);

// textDocument/didOpen, didChange, didClose: keep the documents' texts.
nlohmann::json DidOpen(Session& session, const nlohmann::json& params);
nlohmann::json DidChange(Session& session, const nlohmann::json& params);
nlohmann::json DidClose(Session& session, const nlohmann::json& params);

// Shows `message` to the user as an error (window/showMessage), before the reply.
void ShowError(Session& session, const std::string& message);

// textDocument/formatting: the edits that format the whole document.
nlohmann::json Formatting(Session& session, const nlohmann::json& params);
// textDocument/onTypeFormatting: on Enter, ";" or the D of END, the indentation that whole-
// document formatting gives the line typed (for Enter the line it ended), nothing else.
nlohmann::json OnTypeFormatting(Session& session, const nlohmann::json& params);
// textDocument/rangeFormatting: the edits of the whole document's formatting that fall on the
// range's lines.
nlohmann::json RangeFormatting(Session& session, const nlohmann::json& params);

}  // namespace korva::lsp
