// How Korva knows that a text is in a later dialect (Free Pascal's objfpc or delphi mode,
// Delphi), whose block forms (TRY, CLASS, visibility sections, INITIALIZATION, ...) the
// structure rules then lay out. A Turbo Pascal 6.0 text is never read so: there TRY or CLASS
// may be identifiers, and the marks below cannot stand outside a comment or a literal.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "formatter/format_options.h"
#include "platform/disk_interface.h"

namespace korva {

// A text is in a later dialect when its first mark, read as the compiler reads it, is one of
//   - a {$MODE OBJFPC}, {$MODE DELPHI} or {$MODE DELPHIUNICODE} directive (a {$MODE TP} or
//     any other mode makes it a Turbo Pascal text),
//   - a "//" comment, one of the operators "+=", "-=", "*=", "/=", "**", "><", "<<", ">>",
//     a "%" (binary) or "&" (octal) number, or an identifier escaped by "&".
// A text with none of them is a Turbo Pascal text.
bool IsLaterDialect(std::string_view text);

// The same over what `source` reads; a read failure gives its code in `*error` (the text
// then counts as Turbo Pascal).
bool IsLaterDialect(FileHandle& source, uint16_t* error);

// `options` with their mode decided for `text`: kAuto becomes kLater or kTurboPascal; a mode
// the user gave stays.
FormatOptions DecidedFor(std::string_view text, FormatOptions options);

// The same for the text that `source` reads (null: its opening failed, the code pending in
// `disk`); returns 0 or the code of a failed read, `*options` then unchanged.
uint16_t DecideDialect(std::unique_ptr<FileHandle> source, DiskInterface& disk,
                       FormatOptions* options);

}  // namespace korva
