# The tests of the Windows build: the host layer, the front end and the language server,
# cross-built and run under Wine (the toolchain file makes Wine the emulator of every test).

# Debian's GoogleTest library is built for the build host: the sources build one for Windows.
set(KORVA_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${KORVA_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Tests bound to POSIX itself, with the reason:
#   support/temp_dir.cpp, patch_tool.cpp, program_run.cpp: mkdtemp, fork and the patch
#     program (Windows has its own temp_dir; the --diff tests that apply patches need patch(1));
#   platform_real_disk_test: errno, permission bits and descriptors of the POSIX layer
#     (win32/platform_win32_disk_test stands for it);
#   platform_errno_map_test: the errno table of the POSIX layer;
#   platform_directories_test: POSIX's "no drives" rule and symbolic links;
#   frontend_parallel_runs_test, frontend_failures_test, frontend_stdin_mode_test,
#     frontend_killed_runs_test: start the program with fork and exec or through a POSIX
#     shell, send it POSIX signals, plant symbolic links or named pipes (the smoke test runs
#     korva.exe itself, as a filter too);
#   frontend_unified_diff_test, frontend_check_mode_test: apply their diffs with patch(1);
#   frontend_owners_test: owners, setuid bits and extended attributes;
#   frontend_attacker_test: swaps names for symbolic and hard links between the POSIX
#     layer's steps (the step hook sits in its *at calls);
#   frontend_recursive_test: its trees hold symbolic links (which Windows lets only
#     administrators make) and directories made and locked with openat and fchmod
#     (win32/frontend_win32_run_test walks a tree on Windows);
#   frontend_exact_names_test, frontend_safe_output_test, frontend_ctrl_z_tail_test,
#     frontend_text_after_end_test (and support/every_mode.cpp, their loop over the modes):
#     run the program with fork and exec, and use FIFOs, symbolic links, /dev/full, names that
#     Windows refuses (line breaks, escapes) or patch(1);
#   frontend_config_discovery_test: compares the configuration paths the program shows with
#     the test's POSIX spelling of them (the smoke test runs korva.exe's long modes).
set(KORVA_POSIX_ONLY_TESTS
  "/support/(temp_dir|patch_tool|program_run|every_mode)\\.cpp$"
  "/platform_(real_disk|errno_map|directories)_test\\.cpp$"
  "/frontend_(parallel_runs|failures|stdin_mode|killed_runs|owners|attacker|recursive|unified_diff|check_mode)_test\\.cpp$"
  "/frontend_(exact_names|safe_output|ctrl_z_tail|text_after_end|config_discovery)_test\\.cpp$")
function(korva_windows_sources out)
  file(GLOB srcs CONFIGURE_DEPENDS ${ARGN})
  foreach(regex ${KORVA_POSIX_ONLY_TESTS})
    list(FILTER srcs EXCLUDE REGEX "${regex}")
  endforeach()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

korva_windows_sources(KORVA_TEST_SUPPORT ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/win32/*.cpp)
add_library(korva_test_support STATIC ${KORVA_TEST_SUPPORT})
target_include_directories(korva_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR})
# (The language server's helpers among them need the server's layer.)
target_link_libraries(korva_test_support PUBLIC korva_lib korva_server GTest::gtest)
# The programs run under Wine, where the build tree is on drive Z:.
target_compile_definitions(korva_test_support PUBLIC
  KORVA_TESTDATA_DIR="Z:${CMAKE_CURRENT_SOURCE_DIR}/testdata"
  KORVA_EXAMPLES_DIR="Z:${CMAKE_SOURCE_DIR}/examples"
  KORVA_BINARY="Z:$<TARGET_FILE:korva>")

# Single tests bound to POSIX rules, with the reason:
#   FaultyDiskTest.ForwardsRealFailuresAndDirectoryCalls: "C:\" fails with code 15 on a host
#     without drives; on Windows it is the root of drive C (win32 tests check drives);
#   DriverTest.FoundNameWithABackslashIsOpenedAsSpelled: a Windows name cannot hold "\";
#   DriverTest.DirectoryPartKeepsItsLetterCase: Windows directory names ignore case;
#   DriverTest.PrivateSourceStaysPrivate, FormatFileTest.FormattedFileKeepsThePermissionBits:
#     permission bits (win32 tests check the read-only
#     attribute instead);
#   LanguageServer.TheNearestKorvaCfgGivesTheStyleAndIsReadAgainWhenItChanges,
#   LanguageServer.MessagesNameTheMissingFileAndTheBadField: write their document URI as
#     "file://" and a POSIX path (win32/server_win32_uri_test reads Windows URIs).
set(KORVA_POSIX_ONLY_CASES_platform FaultyDiskTest.ForwardsRealFailuresAndDirectoryCalls)
set(KORVA_POSIX_ONLY_CASES_frontend DriverTest.FoundNameWithABackslashIsOpenedAsSpelled
  DriverTest.DirectoryPartKeepsItsLetterCase DriverTest.PrivateSourceStaysPrivate
  FormatFileTest.FormattedFileKeepsThePermissionBits)
set(KORVA_POSIX_ONLY_CASES_server
  LanguageServer.TheNearestKorvaCfgGivesTheStyleAndIsReadAgainWhenItChanges
  LanguageServer.MessagesNameTheMissingFileAndTheBadField)

foreach(layer platform frontend server)
  korva_windows_sources(srcs ${CMAKE_CURRENT_SOURCE_DIR}/${layer}_*_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/win32/${layer}_*_test.cpp)
  add_executable(${layer}_tests ${srcs})
  target_link_libraries(${layer}_tests PRIVATE korva_lib korva_test_support GTest::gtest_main)
  target_link_options(${layer}_tests PRIVATE -static)
  list(JOIN KORVA_POSIX_ONLY_CASES_${layer} ":" skipped)
  add_test(NAME windows_${layer}_tests COMMAND ${layer}_tests --gtest_filter=-${skipped})
  set_tests_properties(windows_${layer}_tests PROPERTIES LABELS windows TIMEOUT 300)
endforeach()
