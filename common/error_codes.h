// The two global error codes of the run and the DOS codes the program uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korva {

// Result of the last checked I/O operation, or of formatting a file; 0 is success. Each
// thread has its own, so that files formatted side by side keep their codes apart.
extern thread_local uint16_t IoErrorCode;
// Result of the directory search or of building the dictionary; only > 0 is an error.
extern thread_local int16_t DosError;

// Codes of the operating system and the run time's file operations.
inline constexpr uint16_t kFileNotFound = 2;
inline constexpr uint16_t kPathNotFound = 3;
inline constexpr uint16_t kTooManyOpenFiles = 4;
inline constexpr uint16_t kAccessDenied = 5;
inline constexpr uint16_t kNotEnoughMemory = 8;
inline constexpr std::string_view kNotEnoughMemoryMessage = "Not enough memory";
inline constexpr uint16_t kInvalidDrive = 15;
inline constexpr uint16_t kNoMoreFiles = 18;
inline constexpr uint16_t kDiskReadError = 100;
inline constexpr uint16_t kDiskWriteError = 101;
inline constexpr uint16_t kWriteProtected = 150;
// Korva's own: repeated runs still changed the text, so it was left as it was.
inline constexpr uint16_t kTextUnsettled = 240;
inline constexpr std::string_view kTextUnsettledMessage =
    "Formatting does not settle, text left as it was";
// Korva's own: the file changed after it was read, so the newer text was left in place.
inline constexpr uint16_t kChangedMeanwhile = 241;
// Korva's own: the text holds a NUL byte before any Ctrl-Z, so it is no program text (a
// binary file under a source name) and was left as it was.
inline constexpr uint16_t kNotProgramText = 243;
inline constexpr std::string_view kNotProgramTextMessage =
    "Text holds a NUL byte, no program; left as it was";
// Korva's own: the formatted text would have other tokens, so nothing was written.
inline constexpr uint16_t kTokensChanged = 242;
// After "NAME(LINE): ", the line where the tokens part.
inline constexpr std::string_view kTokensChangedMessage = "Tokens would change; nothing written";
// kTokensChangedMessage, and its cause when a literal that opened on `open_literal_line` runs
// on past its line end (0: no cause known).
std::string TokensChangedMessage(size_t open_literal_line);

// After "NAME: ", when the diff made for a text would not give its formatted text.
inline constexpr std::string_view kDiffUnverifiedMessage =
    "Diff would not rebuild the formatted text; none shown";

// Set once a message was written that let the run go on: the run then ends as failed.
extern thread_local bool FailureGoneOn;

// Both codes back to 0, and FailureGoneOn cleared, as at program start.
void ResetErrorCodes();

}  // namespace korva
