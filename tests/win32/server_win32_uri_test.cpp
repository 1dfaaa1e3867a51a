// Document URIs of Windows editors.
#include <gtest/gtest.h>

#include "server/file_uri.h"

namespace korva::lsp {
namespace {

TEST(Win32FileUriTest, ADrivePathLosesTheSlashBeforeItsLetter) {
  EXPECT_EQ(PathOfFileUri("file:///C:/src/prog.pas"), "C:/src/prog.pas");
  EXPECT_EQ(PathOfFileUri("file:///c%3A/My%20Units/prog.pas"), "c:/My Units/prog.pas");
  EXPECT_EQ(PathOfFileUri("file://localhost/D:/x.pas"), "D:/x.pas");
  EXPECT_EQ(PathOfFileUri("file:///src/prog.pas"), "/src/prog.pas");  // the current drive
}

}  // namespace
}  // namespace korva::lsp
