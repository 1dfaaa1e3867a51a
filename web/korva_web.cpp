// The engine for the page (WebAssembly): a text and option words in, one result out. The
// page has no files: an option that names one (-c, -o) is refused as a missing file.
#include <emscripten/emscripten.h>

#include <sstream>
#include <string>
#include <vector>

#include "diff/unified_diff.h"
#include "formatter/format_source.h"
#include "formatter/pass_run.h"
#include "style/style_loader.h"

namespace {

// The words of `line`, separated by white space, as a configuration line gives them.
std::vector<std::string> WordsOf(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// A refusal's console text (CR LF line ends, an empty line first) as the page shows it.
std::string Shown(const std::string& console) {
  std::string text;
  for (char c : console)
    if (c != '\r') text += c;
  size_t first = text.find_first_not_of('\n');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of('\n') - first + 1);
}

std::string result;
std::string last_input;      // the text of the last call
std::string last_formatted;  // its formatted text, or the text itself when it was refused

}  // namespace

// Formats the `length` bytes at `text` with the option words of `options`; with `unix_form`
// LF line ends and no final Ctrl-Z. The answer is "0" and the formatted text, "1" and the
// message of a refused text (with its line when the guard refused it), or "2" and the
// message of refused options; it stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* KorvaFormat(const char* text, int length,
                                                        const char* options, int unix_form) {
  last_input.assign(text, static_cast<size_t>(length));
  last_formatted = last_input;
  korva::MemoryOnlyDisk disk;
  korva::StyleOrError loaded = korva::StyleFromWords(WordsOf(options), disk);
  if (!loaded.style) {
    result = "2" + Shown(loaded.message);
    return result.c_str();
  }
  korva::FormatOutcome out =
      korva::FormatSource(*loaded.style, std::string_view(text, static_cast<size_t>(length)),
                          unix_form ? korva::LineEndForm::kUnix : korva::LineEndForm::kDos);
  if (!out.ok) {
    result = "1" + (out.line > 0 ? "line " + std::to_string(out.line) + ": " : "") + out.message;
    return result.c_str();
  }
  last_formatted = out.text;
  result = "0" + out.text;
  return result.c_str();
}

// The changes of the last call as the unified diff that --diff shows (its hunks under the
// headers "--- text" and "+++ text"), "" when there are none; valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* KorvaDiff() {
  result = korva::UnifiedDiff(last_input, last_formatted, "text");
  return result.c_str();
}

// The length of the last answer in bytes (a formatted text may hold a NUL).
extern "C" EMSCRIPTEN_KEEPALIVE int KorvaResultLength() {
  return static_cast<int>(result.size());
}
