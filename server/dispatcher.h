// One message in, at most one message out: parsing, the lifecycle's rules, the method table
// and the protocol's errors.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "server/session.h"

namespace korva::lsp {

// Handles the message `body`; returns the body of the response to send, nothing for a
// notification or a response of the client. Never throws: every fault becomes an error
// response.
std::optional<std::string> Dispatch(Session& session, std::string_view body);

}  // namespace korva::lsp
