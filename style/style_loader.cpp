#include "style/style_loader.h"

#include <new>
#include <sstream>

#include "common/error_codes.h"
#include "common/messages.h"
#include "style/options.h"
#include "words/list_file_reader.h"

namespace korva {

namespace {

// What a run prints when no memory is left.
StyleOrError NoMemory() {
  return StyleOrError{std::nullopt, "\r\n" + DosMessage(kNotEnoughMemory) + "\r\n", kExitFailure};
}

// Runs `parse` over fresh settings and turns what it ends in into a style or a message.
template <typename Parse>
StyleOrError ParseStyle(DiskInterface& disk, Parse parse) {
  std::ostringstream screens;
  OptionParse p(screens, disk);
  try {
    parse(p);
    CheckCommentColumn(p);
  } catch (const ParseEnd& end) {
    return StyleOrError{std::nullopt, screens.str(), end.status};
  } catch (const std::bad_alloc&) {
    return NoMemory();
  }
  if (p.settings.InfoOnly) return StyleOrError{std::nullopt, screens.str(), kExitSuccess};
  return StyleFromSettings(p.settings, disk);
}

std::string FailureMessage(const DictionaryFailure& failure) {
  std::string line =
      failure.io_error != 0 ? IoMessage(failure.io_error) : DosMessage(failure.dos_error);
  return "\r\n" + line + "\r\n";
}

FormatOptions FormatOptionsOf(const SettingsRecord& settings) {
  FormatOptions o;
  o.ConvertWords = settings.ConvertWords;
  o.Structure = settings.Structure;
  o.KeepCompact = settings.KeepCompact;
  o.CommentColumnSet = settings.CommentColumnSet;
  o.CommentColumn = settings.CommentColumn;
  o.IndentStep = settings.IndentStep;
  o.LineLength = settings.LineLength;
  return o;
}

StyleOrError BuildStyle(const SettingsRecord& settings, DiskInterface& disk) {
  Style style;
  style.format = FormatOptionsOf(settings);
  style.cases = settings.Cases;
  auto words = std::make_shared<Dictionary>();
  DictionaryFailure failure = words->Build(disk, settings.ConvertWords, settings.OwnWordsFile,
                                           style.cases, settings.WideWordChars);
  if (failure.Any())
    return StyleOrError{std::nullopt, FailureMessage(failure), kExitFailure, settings.OwnWordsFile};
  style.format.Words = words.get();
  style.words = std::move(words);
  return StyleOrError{std::move(style), {}, kExitSuccess};
}

// `name` as seen from `dir`: a relative name is taken from there (nothing changes without a
// directory, for an absolute name, or one with a drive that the host refuses anyway).
std::string Beside(const std::string& dir, const std::string& name) {
  if (dir.empty() || name.empty() || name[0] == '/' || name[0] == '\\' || HasDrivePrefix(name))
    return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// A style formats no file: a source name among the words is a bad option.
void RefuseSourceName(OptionParse& p) {
  if (!p.source.empty()) BadOption(p);
}

void ApplyWords(OptionParse& p, const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    ParseOption(word, p);
    RefuseSourceName(p);
  }
}

}  // namespace

StyleOrError StyleFromWords(const std::vector<std::string>& words, DiskInterface& disk) {
  return ParseStyle(disk, [&](OptionParse& p) { ApplyWords(p, words); });
}

StyleOrError StyleFromConfigFile(const std::string& path, DiskInterface& disk,
                                 const std::string& words_dir,
                                 const std::vector<std::string>& words) {
  return ParseStyle(disk, [&](OptionParse& p) {
    ApplyConfigFile(path, p);
    RefuseSourceName(p);
    p.settings.OwnWordsFile = Beside(words_dir, p.settings.OwnWordsFile);
    ApplyWords(p, words);
  });
}

StyleOrError StyleFromSettings(const SettingsRecord& settings, DiskInterface& disk) {
  try {
    return BuildStyle(settings, disk);
  } catch (const std::bad_alloc&) {
    return NoMemory();
  }
}

}  // namespace korva
