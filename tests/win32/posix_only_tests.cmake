# Test cases of the portable suites that check what only the posix backend does, or what Wine's ole32
# does differently from Windows. The Windows build runs every other case; test_win32 (this folder) checks
# the win32 backend's own answers to the same questions.
set(KS6_POSIX_ONLY_test_platform
  # Native paths are UTF-8 with "/" on posix only; the test writes its Cyrillic file name in UTF-8.
  "Files.NativePathIsUtf8WithSlashes"
  "Files.NativePathFollowsTheAnsiCodePage"
  "FilesOnDisk.ExistenceOfFilesWithCyrillicNamesButNotOfFolders"
  # The posix compound-document implementation's own messages and its sector-writing order.
  "StorageDamaged.*"
  "StorageExclusive.AHeldFileIsNeitherOpenedNorReplaced"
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
)

set(KS6_POSIX_ONLY_test_xls_basics
  # Times in Wine's Russian locale are "HH:mm:ss"; a Russian Windows and the posix defaults say "H:mm:ss".
  "Variant.TextOfOtherTypes"
)

set(KS6_POSIX_ONLY_test_xls_storage
  # Damaged documents: Wine's ole32 accepts looping and duplicate directory entries, and loops forever
  # on a sibling loop; the posix implementation refuses them.
  "TCFile.OpenFailures"
  "TCFile.AStreamThatCannotBeOpenedWhileLoading"
  "TCFile.CreateFromStreamFailures"
)

set(KS6_POSIX_ONLY_test_xls_formats
  # Wine's Russian month names: "март" abbreviated, and lower case where Windows writes "Март".
  "DisplayText.Dates"
  "DisplayText.LocalizedFormatsOfTheRussianLocale"
)
