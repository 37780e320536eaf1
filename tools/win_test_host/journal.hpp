// The plug-in's user-interface journal as the test host reads it back: one entry per line of the file
// that KS6_UI_JOURNAL names (the format is told in platform/win32/ui_win32.cpp).
#pragma once

#include <string>
#include <vector>

namespace win_test_host {

struct JournalEntry {
    std::string kind;                 // "box", "beep", "shell", "progress", "progress-closed"
    std::vector<std::string> fields;  // the fields after the kind, UTF-8, escapes undone
};

// The entries of the file; a missing file has none.
std::vector<JournalEntry> ReadJournal(const std::wstring& file);

}  // namespace win_test_host
