// The server in-process: the lifecycle, every error the protocol names, and formatting that
// equals the filter's output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sstream>

#include "formatter/char_io.h"
#include "frontend/korva.h"
#include "server/buffer_format.h"
#include "server/language_server.h"
#include "server/lsp_errors.h"
#include "style/style_lookup.h"
#include "support/golden.h"
#include "support/lsp_edits.h"
#include "support/temp_dir.h"

namespace korva::lsp {
namespace {

using nlohmann::json;
using test::Framed;

constexpr const char* kSample = "program p;\nbegin\nif a then\nb:=1\nend.\n";

json Request(int id, const std::string& method, json params = json::object()) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
}

json Notification(const std::string& method, json params = json::object()) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
}

json Initialize(int id = 1, json capabilities = json::object()) {
  return Request(id, "initialize", {{"capabilities", capabilities}});
}

json DidOpen(const std::string& uri, const std::string& text) {
  return Notification(
      "textDocument/didOpen",
      {{"textDocument", {{"uri", uri}, {"languageId", "pascal"}, {"version", 1}, {"text", text}}}});
}

json Format(int id, const std::string& uri) {
  return Request(id, "textDocument/formatting",
                 {{"textDocument", {{"uri", uri}}}, {"options", {{"tabSize", 2}}}});
}

struct Served {
  int status;
  std::vector<json> replies;
  std::vector<json> notifications;  // what the server sent of its own
};

// Runs the server over `input` (framed messages and raw bytes) until it ends.
Served Serve(const std::string& input, size_t limit = kMaxMessageBytes) {
  std::istringstream in(input);
  std::ostringstream out;
  RealDiskInterface disk;
  int status = RunLanguageServer(in, out, disk, limit);
  std::istringstream replies(out.str());
  Served served{status, {}, {}};
  for (std::string header; std::getline(replies, header);) {
    size_t length = std::stoul(header.substr(header.find(':') + 1));
    std::getline(replies, header);  // the empty line
    std::string body(length, '\0');
    replies.read(body.data(), static_cast<std::streamsize>(length));
    json message = json::parse(body);
    (message.contains("method") ? served.notifications : served.replies).push_back(message);
  }
  return served;
}

std::string Frames(std::initializer_list<json> messages) {
  std::string input;
  for (const json& message : messages) input += Framed(message);
  return input;
}

int ErrorCode(const json& reply) {
  return reply.contains("error") ? reply["error"]["code"].get<int>() : 0;
}

std::string FilterOutput(const std::vector<std::string>& args, const std::string& text) {
  std::istringstream in(text);
  std::ostringstream out, err;
  RealDiskInterface disk;
  EXPECT_EQ(RunKorva(args, in, out, err, disk), 0) << err.str();
  return out.str();
}

TEST(LanguageServer, EachFaultGetsItsErrorAndTheServerGoesOn) {
  const std::string uri = "file:///nowhere/x.pas";
  const struct {
    const char* name;
    std::string input;
    int code;
  } cases[] = {
      {"before initialize", Framed(Format(7, uri)), kServerNotInitialized},
      {"malformed JSON", Framed(Initialize()) + "Content-Length: 3\r\n\r\n{x}", kParseError},
      {"no Content-Length", Framed(Initialize()) + "X: 1\r\n\r\n{}", kParseError},
      {"over the limit", Framed(Initialize()) + Framed(DidOpen(uri, std::string(2000, ' '))),
       kInvalidRequest},
      {"unknown method", Frames({Initialize(), Request(7, "korva/unknown")}), kMethodNotFound},
      {"bad params", Frames({Initialize(), Request(7, "textDocument/formatting", {{"x", 1}})}),
       kInvalidParams},
      {"bad range",
       Frames({Initialize(), DidOpen(uri, kSample),
               Request(7, "textDocument/rangeFormatting",
                       {{"textDocument", {{"uri", uri}}}, {"range", "lines 1-2"}})}),
       kInvalidParams},
      {"unknown document", Frames({Initialize(), Format(7, uri)}), kRequestFailed},
      {"initialize twice", Frames({Initialize(), Initialize(7)}), kInvalidRequest},
      {"not an object", Framed(Initialize()) + Framed(json::array({1})), kInvalidRequest},
      {"after shutdown", Frames({Initialize(), Request(2, "shutdown"), Format(7, uri)}),
       kInvalidRequest},
  };
  for (const auto& c : cases) {
    // Unknown notifications, and every notification before initialize, get no answer.
    std::string input = Framed(Notification("textDocument/didSave")) + c.input +
                        Framed(Notification("korva/unknown")) + Framed(Request(99, "shutdown"));
    Served served = Serve(input, 1000);
    ASSERT_FALSE(served.replies.empty()) << c.name;
    const json& last = served.replies.back();
    EXPECT_EQ(last.value("id", json()), json(99)) << c.name << ": the server went on";
    ASSERT_GE(served.replies.size(), 2u) << c.name;
    EXPECT_EQ(ErrorCode(served.replies[served.replies.size() - 2]), c.code) << c.name;
  }
}

// A value nested far deeper than any message of the protocol is refused before it is read.
TEST(LanguageServer, DeepNestingIsAParseErrorAndTheServerGoesOn) {
  std::string id = std::string(160'000, '[') + std::string(160'000, ']');
  std::string body = R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"shutdown"})";
  std::string input = Framed(Initialize()) + "Content-Length: " + std::to_string(body.size()) +
                      "\r\n\r\n" + body + Framed(Request(99, "shutdown"));
  Served served = Serve(input, 1'000'000);
  ASSERT_GE(served.replies.size(), 3u);
  EXPECT_EQ(ErrorCode(served.replies[1]), kParseError);
  EXPECT_EQ(served.replies.back().value("id", json()), json(99));
}

// A change past the document's last line means the client's text is not the server's: it is
// refused with InvalidParams (answered where it came as a request), shown, and the document
// is formatted no more until it is opened again.
TEST(LanguageServer, AChangeOutsideTheTextUnknowsTheDocument) {
  const std::string uri = "file:///nowhere/x.pas";
  json change = {
      {"range",
       {{"start", {{"line", 9}, {"character", 0}}}, {"end", {{"line", 9}, {"character", 0}}}}},
      {"text", "x"}};
  json params = {{"textDocument", {{"uri", uri}, {"version", 2}}},
                 {"contentChanges", json::array({change})}};
  Served served = Serve(
      Frames({Initialize(), DidOpen(uri, kSample), Notification("textDocument/didChange", params),
              Format(6, uri), DidOpen(uri, kSample), Format(7, uri)}));
  ASSERT_EQ(served.replies.size(), 3u);
  EXPECT_EQ(ErrorCode(served.replies[1]), kRequestFailed) << served.replies[1];
  EXPECT_EQ(ErrorCode(served.replies[2]), 0) << served.replies[2];
  ASSERT_FALSE(served.notifications.empty());
  EXPECT_EQ(served.notifications[0]["method"], "window/showMessage");
  // Sent as a request, the change gets its error.
  served = Serve(
      Frames({Initialize(), DidOpen(uri, kSample), Request(5, "textDocument/didChange", params)}));
  ASSERT_EQ(served.replies.size(), 2u);
  EXPECT_EQ(ErrorCode(served.replies[1]), kInvalidParams);
}

TEST(LanguageServer, ExitStatusFollowsShutdown) {
  EXPECT_EQ(Serve(Frames({Initialize(), Request(2, "shutdown"), Notification("exit")})).status, 0);
  EXPECT_EQ(Serve(Frames({Initialize(), Notification("exit")})).status, 1);
  EXPECT_EQ(Serve(Frames({Notification("exit")})).status, 1);
  // The end of the input ends the server as an exit would.
  EXPECT_EQ(Serve(Frames({Initialize(), Request(2, "shutdown")})).status, 0);
  EXPECT_EQ(Serve(Framed(Initialize()) + "Content-Length: 50\r\n\r\n{").status, 1);
}

TEST(LanguageServer, OffersUtf8OnlyToAClientThatCountsInIt) {
  json utf8 = {{"general", {{"positionEncodings", {"utf-16", "utf-8"}}}}};
  EXPECT_EQ(
      Serve(Framed(Initialize(1, utf8))).replies[0]["result"]["capabilities"]["positionEncoding"],
      "utf-8");
  json result = Serve(Framed(Initialize())).replies[0]["result"];
  EXPECT_EQ(result["capabilities"]["positionEncoding"], "utf-16");
  EXPECT_EQ(result["capabilities"]["documentRangeFormattingProvider"], true);
  EXPECT_EQ(result["capabilities"]["textDocumentSync"]["change"], 2);
}

// The buffer formatted through the server, its edits applied as an editor would.
std::string FormattedThroughServer(const std::string& uri, const std::string& text) {
  Served served = Serve(Frames({Initialize(), DidOpen(uri, text), Format(2, uri)}));
  const json& reply = served.replies.back();
  EXPECT_TRUE(reply.contains("result")) << reply.dump();
  if (!reply.contains("result")) return "";
  return test::ApplyEdits(text, reply["result"], PositionEncoding::kUtf16);
}

TEST(LanguageServer, FormatsAsTheFilterWithTheBuffersOwnLineEnds) {
  const std::string uri = "file:///nowhere/x.pas";
  EXPECT_EQ(FormattedThroughServer(uri, kSample), FilterOutput({"--stdin", "--unix"}, kSample));
  std::string dos = "program p;\r\nbegin\r\nif a then\r\nb:=1\r\nend.\r\n";
  std::string classic = FilterOutput({"--stdin"}, dos);
  ASSERT_FALSE(classic.empty());
  classic.erase(classic.find_last_not_of('\x1a') + 1);  // the classic form ends in Ctrl-Z
  EXPECT_EQ(FormattedThroughServer(uri, dos), classic);
}

// Notes after the closing END. stay as they are in the editor too, in both line-end forms.
TEST(LanguageServer, KeepsTheNotesAfterTheClosingEnd) {
  const std::string uri = "file:///nowhere/x.pas";
  for (const std::string& eol : {std::string("\n"), std::string("\r\n")}) {
    const std::string notes = eol + "Case doesn't matter" + eol + "  Writeln('(1) Attack');" + eol;
    const std::string text = "begin" + eol + "x:=1" + eol + "end." + notes;
    std::string formatted = FormattedThroughServer(uri, text);
    EXPECT_EQ(formatted, "Begin" + eol + "  X := 1" + eol + "End." + notes);
  }
}

// A buffer of mixed line ends keeps each line's own, so that no client reads a changed line
// end as a line break of its own; an LF buffer keeps its Ctrl-Z. A second format changes
// nothing.
TEST(LanguageServer, MixedLineEndsAndAFinalCtrlZStayAsTheBufferHasThem) {
  const std::string uri = "file:///nowhere/x.pas";
  const std::string mixed = "Program a;\r\nBegin\r\n  X := 1;\n  Y := 2;\r\nEnd.\r\n";
  std::string formatted = FormattedThroughServer(uri, mixed);
  EXPECT_EQ(formatted, mixed);
  std::string unformatted = "program a;\r\nbegin\nx:=1; y:=2;\r\nend.\n";
  formatted = FormattedThroughServer(uri, unformatted);
  EXPECT_EQ(formatted, "Program a;\r\nBegin\n  X := 1; Y := 2;\r\nEnd.\n");
  EXPECT_EQ(FormattedThroughServer(uri, formatted), formatted);
  std::string with_mark = std::string(kSample) + "\x1a";
  formatted = FormattedThroughServer(uri, with_mark);
  EXPECT_EQ(formatted, FilterOutput({"--stdin", "--unix"}, kSample) + "\x1a");
  EXPECT_EQ(FormattedThroughServer(uri, formatted), formatted);
}

// Regions left alone: the editor gets what the filter gives (the buffer's CR LF line ends
// kept), with the fixture's options from the korva.cfg beside the document.
TEST(LanguageServer, KeepsTheRegionsLeftAloneAsTheFilterDoes) {
  test::TempDir dir;
  // The URI of a path of either host: "/tmp/x.pas" or "Z:\tmp\x.pas".
  std::string path = dir.PathOf("x.pas");
  std::replace(path.begin(), path.end(), '\\', '/');
  const std::string uri = (path.starts_with('/') ? "file://" : "file:///") + path;
  int cases = 0;
  for (const test::GoldenCase& c : test::LoadGoldenCases(KORVA_TESTDATA_DIR)) {
    if (!c.name.starts_with("kept_region")) continue;
    SCOPED_TRACE(c.name);
    ++cases;
    std::string words;
    for (const std::string& option : c.options) words += option + "\n";
    dir.WriteFile("korva.cfg", words);
    std::vector<std::string> args{"--stdin", "--no-config"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::string classic = FilterOutput(args, c.input);
    classic.erase(classic.find_last_not_of('\x1a') + 1);  // a buffer keeps its own end
    EXPECT_EQ(FormattedThroughServer(uri, c.input), classic);
  }
  EXPECT_GT(cases, 0);
}

// On-type formatting gives the typed line the indentation whole-document formatting gives
// it, and changes nothing else (not the letter case, not another line).
TEST(LanguageServer, OnTypeFormattingReindentsTheTypedLineOnly) {
  const std::string uri = "file:///nowhere/x.pas";
  const std::string text = "program a;\nbegin\nif a then begin\nx;\n      end;\nend.\n";
  auto typed = [&](int id, size_t line, size_t character, const char* ch) {
    return Request(id, "textDocument/onTypeFormatting",
                   {{"textDocument", {{"uri", uri}}},
                    {"position", {{"line", line}, {"character", character}}},
                    {"ch", ch},
                    {"options", {{"tabSize", 2}}}});
  };
  Served served =
      Serve(Frames({Initialize(), DidOpen(uri, text), typed(2, 4, 9, "d"), typed(3, 3, 2, ";"),
                    typed(4, 4, 0, "\n"), typed(5, 3, 1, "x"), typed(6, 1, 5, "d")}));
  ASSERT_EQ(served.replies.size(), 6u);
  EXPECT_EQ(test::ApplyEdits(text, served.replies[1]["result"], PositionEncoding::kUtf16),
            "program a;\nbegin\nif a then begin\nx;\n  end;\nend.\n");
  EXPECT_EQ(test::ApplyEdits(text, served.replies[2]["result"], PositionEncoding::kUtf16),
            "program a;\nbegin\nif a then begin\n    x;\n      end;\nend.\n");
  EXPECT_EQ(served.replies[3]["result"], served.replies[2]["result"]);  // Enter ended line 3
  EXPECT_TRUE(served.replies[4]["result"].empty());                     // no trigger character
  EXPECT_TRUE(served.replies[5]["result"].empty());                     // "begin" ends in no END
}

// Messages name what is wrong in the user's words: the missing own-words file, the missing
// field, never the JSON library's internals.
TEST(LanguageServer, MessagesNameTheMissingFileAndTheBadField) {
  test::TempDir dir;
  dir.WriteFile("korva.cfg", "-o:missing.wds\n");
  const std::string uri = "file://" + dir.PathOf("x.pas");
  Served served = Serve(Frames({Initialize(), DidOpen(uri, kSample), Format(2, uri),
                                Request(3, "textDocument/formatting", {{"options", {}}})}));
  ASSERT_EQ(served.replies.size(), 3u);
  EXPECT_EQ(served.replies[1]["error"]["message"],
            dir.PathOf("korva.cfg") + ": " + dir.PathOf("missing.wds") + ": File not found");
  EXPECT_EQ(served.replies[2]["error"]["message"], "bad params: key 'textDocument' not found");
}

TEST(LanguageServer, AGuardRefusalFailsTheRequestNamingTheLineAndChangesNothing) {
  const std::string uri = "file:///nowhere/x.pas";
  TestPassDamage = PassDamage{1, '2', 1};  // the first pass drops the "2" of line 3
  Served served = Serve(Frames(
      {Initialize(), DidOpen(uri, "program a;\nbegin\n  x := 1; y := 2\nend.\n"), Format(2, uri)}));
  TestPassDamage = PassDamage{};
  ASSERT_EQ(ErrorCode(served.replies.back()), kRequestFailed);
  EXPECT_EQ(served.replies.back()["error"]["message"],
            "/nowhere/x.pas(3): Tokens would change; nothing written");
}

// A save path may show nothing of a failed request: the refusal also comes as a message and
// as a diagnostic at its line, which goes once the document formats again.
TEST(LanguageServer, ARefusalIsShownAndItsDiagnosticClearedWhenTheDocumentFormats) {
  const std::string uri = "file:///nowhere/x.pas";
  TestPassDamage = PassDamage{1, '2', 1};
  Served served =
      Serve(Frames({Initialize(), DidOpen(uri, "program a;\nbegin\n  x := 1; y := 2\nend.\n"),
                    Format(2, uri), Format(3, uri), Format(4, uri)}));
  TestPassDamage = PassDamage{};
  ASSERT_EQ(served.notifications.size(), 3u);
  EXPECT_EQ(served.notifications[0]["method"], "window/showMessage");
  EXPECT_EQ(served.notifications[0]["params"]["message"],
            "korva: /nowhere/x.pas(3): Tokens would change; nothing written");
  const json& diagnostics = served.notifications[1]["params"]["diagnostics"];
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0]["range"]["start"]["line"], 2);
  EXPECT_TRUE(served.notifications[2]["params"]["diagnostics"].empty());  // cleared, once
  EXPECT_EQ(ErrorCode(served.replies[2]), 0);
}

TEST(LanguageServer, AnAnswerThatIsNotUtf8FailsRatherThanReplaceCharacters) {
  // The refusal would name a path whose byte 0xFF no JSON text can carry.
  const std::string uri = "file:///nowhere/%FF.pas";
  TestPassDamage = PassDamage{1, '2', 1};
  Served served = Serve(Frames({Initialize(), DidOpen(uri, "begin\n  y := 2\nend.\n"),
                                Format(2, uri), Request(3, "shutdown")}));
  TestPassDamage = PassDamage{};
  ASSERT_EQ(served.replies.size(), 3u);
  EXPECT_EQ(served.replies[1]["id"], 2);
  EXPECT_EQ(ErrorCode(served.replies[1]), kRequestFailed);
  EXPECT_EQ(served.status, 0);
}

TEST(LanguageServer, TheNearestKorvaCfgGivesTheStyleAndIsReadAgainWhenItChanges) {
  test::TempDir dir;
  dir.MakeDir("src");
  dir.MakeDir("src/deep");
  const std::string uri = "file://" + dir.PathOf("src/deep/x.pas");
  dir.WriteFile("korva.cfg", "-r:l\n");
  dir.WriteFile("src/korva.cfg", "# house style\n-r:u\n");  // as an editor here saves it
  EXPECT_EQ(FormattedThroughServer(uri, kSample),
            FilterOutput({"--stdin", "--unix", "-r:u"}, kSample));
  // One lookup, as one server keeps it, with the file changed between two requests.
  RealDiskInterface disk;
  StyleLookup styles(disk);
  std::string path = dir.PathOf("src/deep/x.pas");
  EXPECT_EQ(FormatBuffer(*styles.StyleFor(path).style, kSample).text,
            FilterOutput({"--stdin", "--unix", "-r:u"}, kSample));
  dir.WriteFile("src/korva.cfg", "-r:l -d:4\n");
  EXPECT_EQ(FormatBuffer(*styles.StyleFor(path).style, kSample).text,
            FilterOutput({"--stdin", "--unix", "-r:l", "-d:4"}, kSample));
  dir.WriteFile("src/korva.cfg", "-q\n");
  Served served = Serve(Frames({Initialize(), DidOpen(uri, kSample), Format(2, uri)}));
  ASSERT_EQ(ErrorCode(served.replies.back()), kRequestFailed);
  EXPECT_NE(served.replies.back()["error"]["message"].get<std::string>().find("src/korva.cfg"),
            std::string::npos);
}

// An own-words file named in korva.cfg is read beside it, wherever the server runs, and no
// request changes the process's directory.
TEST(LanguageServer, OwnWordsOfAKorvaCfgAreReadFromItsDirectory) {
  test::TempDir dir;
  dir.MakeDir("src");
  dir.WriteFile("src/korva.cfg", "-o:WORDS.TXT\n");
  dir.WriteFile("src/WORDS.TXT", "MyWord\r\n");
  std::string before = std::filesystem::current_path().string();
  RealDiskInterface disk;
  StyleLookup styles(disk);
  FoundStyle found = styles.StyleFor(dir.PathOf("src/x.pas"));
  ASSERT_NE(found.style, nullptr) << found.message;
  EXPECT_NE(FormatBuffer(*found.style, "begin\nmyword;\nend.\n").text.find("MyWord"),
            std::string::npos);
  EXPECT_EQ(std::filesystem::current_path().string(), before);
}

}  // namespace
}  // namespace korva::lsp
