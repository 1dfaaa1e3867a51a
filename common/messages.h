// The program's own texts: exit statuses, the usage text, the complaints of option parsing
// and the messages of the I/O and DOS codes. Printing them is the program entry's business.
#pragma once

#include <cstdint>
#include <string>

namespace korva {

// Exit status of the run (0 success, 1 reserved for "would change", 2 failure).
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitChanges = 1;
inline constexpr int kExitFailure = 2;

// Report kinds.
inline constexpr uint16_t kReportCodes = 0;
inline constexpr uint16_t kReportUsage = 1;
inline constexpr uint16_t kReportBadOption = 2;
inline constexpr uint16_t kReportBadInput = 3;
inline constexpr uint16_t kReportConfigOption = 4;

// The console text of kinds 1 to 4: one empty line, then its lines, each ending in CR LF.
std::string ReportText(uint16_t kind);

// The message of an I/O code and of a DOS code, as the two tables give them.
std::string IoMessage(uint16_t code);
std::string DosMessage(int16_t code);

}  // namespace korva
