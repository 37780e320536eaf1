# The export end to end under wine64: ks6_win_host.exe loads ks6export.dll over real COM with the bundled
# sample estimate and template; and the user-interface journal's unit tests. Included by
# tools/win_test_host/CMakeLists.txt to define the tests; run with -P (KS6_E2E_ROOT, KS6_BIN) to prepare
# the folders of the end-to-end runs.
#   ks6_e2e_prepare           fresh output folders, and a copy of the host and the plug-in without Pathkeep.dll
#   ks6_e2e_export            the success path: the "Выполнено!" box, six beeps, the workbook in the folder
#                             the print settings name (XLPathType 1, XLPath), copied to ks6_windows.xls
#   ks6_e2e_no_est_document   a document object without IEstDocument: the failure box with the query error
#   ks6_e2e_no_pathkeep       no Pathkeep.dll beside the host: the price-book catalogue, before the run
#                             proper, fails; the failure box names the library, the handler returns false
# Every run also checks that the plug-in gave back every reference it took.

if(CMAKE_SCRIPT_MODE_FILE)
  file(REMOVE_RECURSE ${KS6_E2E_ROOT})
  file(MAKE_DIRECTORY ${KS6_E2E_ROOT}/out ${KS6_E2E_ROOT}/no_pathkeep)
  file(COPY ${KS6_BIN}/ks6_win_host.exe ${KS6_BIN}/ks6export.dll ${KS6_BIN}/Template
       DESTINATION ${KS6_E2E_ROOT}/no_pathkeep)
  return()
endif()

# The journal of the win32 user interface, in a program of its own: its tests change the process's
# environment, which must not reach the other win32 tests (see ui_journal/ui_journal_test.cpp).
add_executable(test_win32_ui_journal ${CMAKE_CURRENT_LIST_DIR}/ui_journal/ui_journal_test.cpp)
target_link_libraries(test_win32_ui_journal PRIVATE ks6_platform gtest_main ks6_warnings)
add_test(NAME test_win32_ui_journal COMMAND test_win32_ui_journal)
set_tests_properties(test_win32_ui_journal PROPERTIES LABELS unit TIMEOUT 120
  ENVIRONMENT "LANG=ru_RU.UTF-8;LC_ALL=ru_RU.UTF-8")

# The test host's own machinery: its COM objects, the stand-in server's registration, Pathkeep.dll.
add_executable(test_win_test_host ${CMAKE_CURRENT_LIST_DIR}/win_test_host/host_com_objects_test.cpp)
target_link_libraries(test_win_test_host PRIVATE ks6_win_test_host gtest_main ks6_warnings)
target_compile_definitions(test_win_test_host PRIVATE
  KS6_SAMPLE_ESTIMATE="Z:${PROJECT_SOURCE_DIR}/samples/estimate.json")
add_dependencies(test_win_test_host Pathkeep)
add_test(NAME test_win_test_host COMMAND test_win_test_host)
set_tests_properties(test_win_test_host PROPERTIES LABELS unit TIMEOUT 120 RESOURCE_LOCK ks6_host_registry
  ENVIRONMENT "LANG=ru_RU.UTF-8;LC_ALL=ru_RU.UTF-8")

set(e2e_root ${CMAKE_BINARY_DIR}/e2e)
# Wine maps the Linux root to drive Z:.
function(ks6_wine_path out path)
  set(${out} "Z:${path}" PARENT_SCOPE)
endfunction()
ks6_wine_path(e2e_estimate ${PROJECT_SOURCE_DIR}/samples/estimate.json)
ks6_wine_path(e2e_out ${e2e_root}/out)
ks6_wine_path(e2e_win_root ${e2e_root})

add_test(NAME ks6_e2e_prepare
  COMMAND ${CMAKE_COMMAND} -DKS6_E2E_ROOT=${e2e_root} -DKS6_BIN=${CMAKE_BINARY_DIR}/bin
          -P ${CMAKE_CURRENT_LIST_FILE})
set_tests_properties(ks6_e2e_prepare PROPERTIES FIXTURES_SETUP ks6_e2e)

add_test(NAME ks6_e2e_export
  COMMAND ks6_win_host ${e2e_estimate} --xl-path ${e2e_out} --copy-to ${e2e_win_root}/ks6_windows.xls
          --journal ${e2e_win_root}/export.journal --expect success)

add_test(NAME ks6_e2e_no_est_document
  COMMAND ks6_win_host ${e2e_estimate} --xl-path ${e2e_out} --document-without-est
          --journal ${e2e_win_root}/no_est_document.journal --expect failure --expect-text "ОШИБКА: ")

# Pathkeep.dll is found beside the program that loads the plug-in: the copy in no_pathkeep/ has none.
add_test(NAME ks6_e2e_no_pathkeep
  COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${e2e_root}/no_pathkeep/ks6_win_host.exe ${e2e_estimate}
          --xl-path ${e2e_out} --journal ${e2e_win_root}/no_pathkeep.journal --expect early-failure
          --expect-text "Pathkeep.dll")

# The runs share the user's registry: the print settings each sets and restores, and the ProgID mapping
# each registers and removes. One at a time, so that no run sees another's values vanish mid-run.
set_tests_properties(ks6_e2e_export ks6_e2e_no_est_document ks6_e2e_no_pathkeep PROPERTIES
  FIXTURES_REQUIRED ks6_e2e LABELS e2e TIMEOUT 300 RESOURCE_LOCK ks6_host_registry
  ENVIRONMENT "LANG=ru_RU.UTF-8;LC_ALL=ru_RU.UTF-8")
