#include "server/language_server.h"

#include "server/dispatcher.h"
#include "server/lsp_errors.h"
#include "server/message_reader.h"
#include "server/message_writer.h"

namespace korva::lsp {

namespace {

// The answer to a frame that could not be read as a message.
nlohmann::json FrameError(Frame::Kind kind, size_t max_message_bytes) {
  if (kind == Frame::Kind::kTooLarge)
    return ErrorMessage(
        nullptr, kInvalidRequest,
        "message over the limit of " + std::to_string(max_message_bytes) + " bytes");
  return ErrorMessage(nullptr, kParseError, "missing or bad Content-Length header");
}

}  // namespace

int RunLanguageServer(std::istream& in, std::ostream& out, DiskInterface& disk,
                      size_t max_message_bytes, Dialect mode) {
  Session session(disk);
  session.mode = mode;
  MessageReader reader(in, max_message_bytes);
  while (!session.exit_status) {
    Frame frame = reader.Next();
    if (frame.kind == Frame::Kind::kEnd) break;
    if (frame.kind != Frame::Kind::kMessage) {
      WriteMessage(out, FrameError(frame.kind, max_message_bytes).dump());
      continue;
    }
    std::optional<std::string> reply = Dispatch(session, frame.body);
    for (const nlohmann::json& notification : session.notifications)
      WriteMessage(out,
                   notification.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    session.notifications.clear();
    if (reply) WriteMessage(out, *reply);
  }
  // A client that vanished without shutdown ends the server as an exit without it would.
  return session.exit_status.value_or(session.phase == Phase::kShutDown ? 0 : 1);
}

}  // namespace korva::lsp
