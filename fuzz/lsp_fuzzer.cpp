// Feeds arbitrary bytes to the language server's message reader and dispatcher, and checks
// that it never fails and that all it writes are framed JSON messages. The first byte picks
// whether an initialize message comes first, so both sides of the lifecycle are reached.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "platform/disk_interface.h"
#include "server/language_server.h"

namespace {

constexpr size_t kFuzzMessageLimit = 1 << 16;
constexpr std::string_view kInitialize =
    "Content-Length: 58\r\n\r\n"
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})";

// True when `out` is a sequence of framed JSON-RPC messages.
bool AllFramedJson(const std::string& out) {
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find("\r\n\r\n", at);
    if (out.compare(at, 16, "Content-Length: ") != 0 || end == std::string::npos) return false;
    size_t length = std::stoul(out.substr(at + 16, end - at - 16));
    if (end + 4 + length > out.size()) return false;
    auto message = nlohmann::json::parse(out.substr(end + 4, length), nullptr, false);
    if (!message.is_object() || message.value("jsonrpc", "") != "2.0") return false;
    at = end + 4 + length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string input = (data[0] & 1) ? std::string(kInitialize) : std::string();
  input.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::istringstream in(input);
  std::ostringstream out;
  korva::RealDiskInterface disk;
  int status = korva::lsp::RunLanguageServer(in, out, disk, kFuzzMessageLimit);
  if ((status != 0 && status != 1) || !AllFramedJson(out.str())) std::abort();
  return 0;
}
