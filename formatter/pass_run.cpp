#include "formatter/pass_run.h"

#include "common/char_columns.h"
#include "formatter/dialect.h"
#include "formatter/format_pass.h"
#include "formatter/line_end_blanks.h"
#include "formatter/text_tail.h"
#include "formatter/wrap_pass.h"

namespace korva {

namespace {

constexpr uint8_t kNoWrapping = 255;

void RunPass(FormatState& s) {
  if (s.PassNo == 2)
    WrapPass(s);
  else
    FormatPass(s);
}

}  // namespace

void FormatState::Configure(const FormatOptions& options) {
  static_cast<FormatOptions&>(*this) = options;
  if (Words == nullptr) Words = &NoWords();
  LaterDialect = Mode == Dialect::kLater;
  ByteColumns = kByteColumns[CountCharacters].data();
}

uint8_t PassCountOf(const FormatOptions& options) {
  return options.LineLength == kNoWrapping ? 1 : 3;
}

uint16_t RunPassBetween(DiskInterface& disk, std::unique_ptr<FileHandle> source,
                        std::unique_ptr<FileHandle> sink, const FormatOptions& options,
                        uint8_t pass_no) {
  FormatState s;
  s.Configure(options);
  s.Disk = &disk;
  s.PassNo = pass_no;
  TextFile input(disk);
  TextFile output(disk);
  input.AttachReader(std::move(source));
  // The last pass of a run drops the blanks at its line ends, before a further run reads it.
  output.AttachWriter(pass_no == PassCountOf(options) ? WithoutLineEndBlanks(std::move(sink))
                                                      : std::move(sink));
  s.InputFile = &input;
  s.OutputFile = &output;
  if (!disk.Pending()) RunPass(s);
  output.Close();
  input.Close();
  uint16_t code = disk.IoResult();
  // A failed write ended the pass and was taken from the disk already.
  return s.IoError != 0 ? s.IoError : code;
}

std::string RunPassOnText(std::string_view text, const FormatOptions& options, uint8_t pass_no) {
  return RunPassOnHandle(ViewReader(text), options, pass_no);
}

std::string RunPassOnHandle(std::unique_ptr<FileHandle> source, const FormatOptions& options,
                            uint8_t pass_no) {
  MemoryOnlyDisk disk;
  std::string result;
  RunPassBetween(disk, std::move(source), MemoryWriter(&result), options, pass_no);
  return result;
}

// Each pass sets up the state it uses, so a fresh state per pass formats as one file does.
// The text is read in place: a pass keeps no copy of its input.
std::string FormatProgramOnce(std::string_view program, const FormatOptions& options) {
  std::string current = RunPassOnText(program, options, 1);
  for (uint8_t pass_no = 2; pass_no <= PassCountOf(options); ++pass_no)
    current = RunPassOnText(current, options, pass_no);
  return current;
}

std::string FormatOnce(std::string_view text, const FormatOptions& options) {
  TextParts parts = SplitText(text);
  FormatOptions text_options = WithDecidedMode(options, parts.later_dialect);
  text_options.CountCharacters = CountsCharacters(text);
  return Joined(FormatProgramOnce(parts.program, text_options), parts);
}

}  // namespace korva
