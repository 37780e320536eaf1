# Test cases of the portable suites that check what only the posix backend does, or what Wine (its ole32,
# oleaut32, DrawText) does differently from Windows. The Windows build runs every other case; test_win32
# (this folder) checks the win32 backend's own answers to the same questions.
set(KS6_POSIX_ONLY_test_platform
  # Native paths are UTF-8 with "/" on posix only; the test writes its Cyrillic file name in UTF-8.
  "Files.NativePathIsUtf8WithSlashes"
  "Files.NativePathFollowsTheAnsiCodePage"
  "FilesOnDisk.ExistenceOfFilesWithCyrillicNamesButNotOfFolders"
  # The posix compound-document implementation's own messages and its sector-writing order.
  "StorageDamaged.*"
  "StorageExclusive.ReadersShareAFileThatWritersCannotTake"
  # FIFOs (mkfifo) and the posix texts of refused replacements and reads.
  "StorageExclusive.OnlyRegularFilesAreOpened"
  "ReplacementFile.*"
  "ReadFileStart.*"
  "StorageFiles.MissingFilesAndFolders"
  "StorageLifetime.FailedWritesAndCommitsAreReportedAndReleaseDoesNotRaise"
  # Wine's ole32 compares only ASCII letters of names without case (Windows folds all of them).
  "StorageNames.NamesAreFoundWithoutRegardToCase"
  # The posix defaults are those of a Russian Windows; Wine's Russian locale data differs in details
  # (HH:mm:ss, AM/PM, lower-case month names, the rouble sign).
  "LocaleSettings.RussianWindowsDefaultsInCodePage1251"
  "LocaleSettings.ATestCanSetTheUserLocale"
  # fontconfig's Liberation stand-ins; GDI names the face it was asked for.
  "TextMetrics.MetricStandInsForTheWindowsFaces"
  # Links to nothing (std::filesystem::create_symlink): Wine does not implement symbolic links.
  "FilesOnDisk.ANameIsTakenByAFileAFolderOrALinkToNothing"
)

set(KS6_POSIX_ONLY_test_xls_basics
  # Times in Wine's Russian locale are "HH:mm:ss"; a Russian Windows and the posix defaults say "H:mm:ss".
  "Variant.TextOfOtherTypes"
  "DateSplit.VariantTextOfANegativeSerialAtMidnight"
)

set(KS6_POSIX_ONLY_test_xls_storage
  # Damaged documents: Wine's ole32 accepts looping and duplicate directory entries, and loops forever
  # on a sibling loop; the posix implementation refuses them.
  "TCFile.OpenFailures"
  "TCFile.AStreamThatCannotBeOpenedWhileLoading"
  "TCFile.CreateFromStreamFailures"
  # The posix texts of the causes carried by the fixed messages.
  "TCFile.ErrorsCarryThePlatformsCause"
)

set(KS6_POSIX_ONLY_test_xls_formats
  # Wine's Russian month names: "март" abbreviated, and lower case where Windows writes "Март".
  "DisplayText.Dates"
  "DisplayText.LocalizedFormatsOfTheRussianLocale"
  "DisplayText.AgreesWithASpreadsheet"
  # The system's long date and time ([$-F800], [$-F400]) are the posix backend's Russian settings here;
  # on Windows they are the user's locale's, which Wine's ru-RU gives otherwise.
  "DisplayText.LocaleTagsOfDatesAndTimes"
)

set(KS6_POSIX_ONLY_test_plugin
  # The posix backend's registry file: its .reg text and its damaged lines. test_win32 checks the real
  # registry under a key of its own.
  "Registry.*"
  # oleaut32 copies a null BSTR as an empty one (SafeArrayPutElement, VariantCopy); the texts themselves
  # are checked on both backends.
  "HandlerRegistration.EmptyTextsAreNullBstrs"
  # Wine's DrawText does not count expanded tabs when it breaks lines (DT_WORDBREAK | DT_EXPANDTABS):
  # a line of tabs measures one line whatever its expanded width.
  "PrintWaitForm.TabsAreExpandedWhenMeasured"
)

set(KS6_POSIX_ONLY_test_host
  # The simulated host puts its in-process objects into the call record, which only the posix binding of
  # the slots reads; on Windows the slots hold the host's COM interfaces (tests/win32/host_com_test.cpp
  # and the end-to-end export through ks6_win_host cover that path). The catalogue's failure, which comes
  # before the slots are read, runs on Windows too.
  "ExportCommand.FailurePathsShowTheirTexts"
  "ExportCommand.SuccessShowsTheDescriptionAndOpensTheFile"
  "ExportCommand.ComposerGetsParametersTableAndContext"
  "ExportCommand.ProgressWindowSteps"
  "ExportCommand.BoxesOwnedByTheHostWindowWhenItExists"
  "ExportCommand.ShellThatCannotOpenReportsNothing"
  "ExportCommand.CatalogueIsBuiltOncePerProcess"
  # The text of E_POINTER is the system's message on Windows (FormatMessage; Wine has none and names the
  # code); the simulated host's is "Invalid pointer".
  "ExportCommand.MissingCallRecordIsAnErrorOfTheRun"
  # ks6-export is the simulated host on a posix command line, run through sh.
  "Ks6ExportTool.*"
  # 65,517 rows through the simulated host end the test program under Wine without a message; the
  # refusal itself is a count, tested on posix and in the export command's own tests. To be looked into.
  "ExportCommand.AnEstimateLargerThanTheSheetIsRefusedBeforeTheCollection"
)

set(KS6_POSIX_ONLY_test_composer
  # A FIFO as the template (mkfifo), and the posix text of a folder that is not there.
  "TemplateCheck.AFifoIsRefusedAsAnUnreadableTemplate"
  "ComposerFailure.AFailedSaveSaysWhy"
  # A folder and a link to nothing named like the output (create_symlink): no symbolic links in Wine.
  "OutputFileName.FoldersAndDanglingLinksTakeTheirNames"
)

set(KS6_POSIX_ONLY_test_xls_drawing
  # The system's text of a picture file that is not there differs between the backends.
  "PictureStore.MissingFileAndBadPicturePositionAreRefused"
)
