// <windows.h> comes first: <shellapi.h> builds on it.
#include <windows.h>
//
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "platform/command_line.h"
#include "platform/win32/wide_text.h"

namespace korva {

// main's words come in the ANSI code page, which cannot spell every name: the wide command
// line can, and it is split by the rules every Windows program follows.
std::vector<std::string> CommandLineWords(int, char**) {
  int count = 0;
  LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> result;
  if (words == nullptr) return result;
  for (int i = 1; i < count; ++i) result.push_back(Utf8FromWide(words[i]));
  ::LocalFree(words);
  return result;
}

namespace {

UINT console_code_page = 0;

void RestoreConsoleCodePage() {
  ::SetConsoleOutputCP(console_code_page);
}

}  // namespace

// The C run time would turn every LF into CR LF (CR CR LF after Korva's own CR) and stop
// reading at a Ctrl-Z. Names are written in UTF-8: a console window shows them only while its
// code page is UTF-8, and gets its own back at the end.
void UseBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  console_code_page = ::GetConsoleOutputCP();
  if (console_code_page != 0 && console_code_page != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8))
    std::atexit(RestoreConsoleCodePage);
}

}  // namespace korva
