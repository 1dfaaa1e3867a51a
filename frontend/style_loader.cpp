/*
 * Turns option words, a configuration file or parsed settings into a style with its dictionary, or
 * into a message and an exit status. The two parsing entries run through ParseStyle, which lends
 * the parser fresh globals and a captured console under a lock. A ProgramEnd thrown by Report
 * while parsing thus comes back as a returned value. StyleFromSettings takes no lock itself, which
 * lets ParseStyle call it while holding one.
 */
#include "frontend/style_loader.h"

#include <mutex>
#include <new>
#include <sstream>

#include "common/error_codes.h"
#include "frontend/console.h"
#include "frontend/options.h"
#include "frontend/reporter.h"
#include "words/list_file_reader.h"

namespace korva {

namespace {

// Option parsing fills the run's settings and writes to its console; while a style is
// parsed they are its own, and afterwards the caller's again.
std::mutex parsing;

// `lock_` is declared first, so the globals are saved after the mutex is taken and restored before
// it is released. The mutex is not recursive: a parse must not start another one on the same
// thread.
class ParsingScope {
 public:
  ParsingScope()
      : lock_(parsing),
        settings_(Settings),
        source_(SourceSpec),
        io_error_(IoErrorCode),
        dos_error_(DosError),
        word_chars_(WordChars),
        console_(&Console()) {
    Settings = SettingsRecord{};
    SourceSpec.clear();
    ResetErrorCodes();
    ResetWordChars();
    SetConsole(text_);
  }
  ~ParsingScope() {
    Settings = settings_;
    SourceSpec = source_;
    IoErrorCode = io_error_;
    DosError = dos_error_;
    WordChars = word_chars_;
    // Runs before `text_` is destroyed, so the console never points at a dead stream.
    SetConsole(*console_);
  }
  std::string Text() const { return text_.str(); }

 private:
  std::lock_guard<std::mutex> lock_;
  SettingsRecord settings_;
  std::string source_;
  uint16_t io_error_;
  int16_t dos_error_;
  CharSet word_chars_;
  std::ostream* console_;
  std::ostringstream text_;
};

// As on the command line: after all words, so -y and -s may come in either order.
void CheckCommentColumn() {
  // With -s:60, -y:70 is refused and -y:60 passes. An information screen formats nothing, so its
  // columns are not compared.
  if (!Settings.InfoOnly && Settings.CommentColumnSet &&
      Settings.LineLength < Settings.CommentColumn)
    Report(kReportBadOption);
}

// Runs `parse` over fresh settings and turns what it ends in into a style or a message.
template <typename Parse>
StyleOrError ParseStyle(DiskInterface& disk, Parse parse) {
  // Stands outside the try block so that the handlers can still read the captured text.
  ParsingScope scope;
  try {
    parse();
    CheckCommentColumn();
    // A screen that was asked for yields no style, yet exits with success.
    if (Settings.InfoOnly) return StyleOrError{std::nullopt, scope.Text(), kExitSuccess};
    return StyleFromSettings(Settings, disk);
  } catch (const ProgramEnd& end) {
    return StyleOrError{std::nullopt, scope.Text(), end.status};
  } catch (const std::bad_alloc&) {
    return StyleOrError{std::nullopt, "\r\nNot enough memory\r\n", kExitFailure};
  }
}

std::string FailureMessage(const DictionaryFailure& failure) {
  // The I/O code wins over the DOS code, as in Report.
  std::string line =
      failure.io_error != 0 ? IoMessage(failure.io_error) : DosMessage(failure.dos_error);
  return "\r\n" + line + "\r\n";
}

StyleOrError BuildStyle(const SettingsRecord& settings, DiskInterface& disk) {
  Style style;
  style.format.ConvertWords = settings.ConvertWords;
  style.format.Structure = settings.Structure;
  style.format.KeepCompact = settings.KeepCompact;
  style.format.CommentColumnSet = settings.CommentColumnSet;
  style.format.CommentColumn = settings.CommentColumn;
  style.format.IndentStep = settings.IndentStep;
  style.format.LineLength = settings.LineLength;
  style.cases = {settings.FunctionCase, settings.ProcedureCase, settings.ReservedCase,
                 settings.TypeCase, settings.VariableCase};
  auto words = std::make_shared<Dictionary>();
  DictionaryFailure failure =
      words->Build(disk, settings.ConvertWords, settings.OwnWordsFile, style.cases);
  if (failure.Any()) return StyleOrError{std::nullopt, FailureMessage(failure), kExitFailure};
  style.words = std::move(words);
  return StyleOrError{std::move(style), {}, kExitSuccess};
}

}  // namespace

StyleOrError StyleFromWords(const std::vector<std::string>& words, DiskInterface& disk) {
  return ParseStyle(disk, [&] {
    for (const std::string& word : words) {
      ParseOption(word, disk);
      // The scope cleared SourceSpec, so a name found here came from these words; the throw ends
      // the loop and ParseStyle catches it.
      if (!SourceSpec.empty()) Report(kReportBadOption);  // a style formats no file
    }
  });
}

StyleOrError StyleFromConfigFile(const std::string& path, DiskInterface& disk) {
  return ParseStyle(disk, [&] { ApplyConfigFile(path, disk); });
}

StyleOrError StyleFromSettings(const SettingsRecord& settings, DiskInterface& disk) {
  try {
    return BuildStyle(settings, disk);
  } catch (const std::bad_alloc&) {
    return StyleOrError{std::nullopt, "\r\nNot enough memory\r\n", kExitFailure};
  }
}

}  // namespace korva
