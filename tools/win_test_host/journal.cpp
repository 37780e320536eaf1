// Reading the user-interface journal: tab-separated fields, with \t, \r, \n and \\ inside a text.
#include "tools/win_test_host/journal.hpp"

#include <cstdio>

namespace win_test_host {
namespace {

std::vector<std::string> split_fields(const std::string& line) {
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            fields.back() += next == 't' ? '\t' : next == 'r' ? '\r' : next == 'n' ? '\n' : next;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

}  // namespace

std::vector<JournalEntry> ReadJournal(const std::wstring& file) {
    std::vector<JournalEntry> entries;
    // Binary mode reads the bytes without newline translation, so a carriage return before a
    // newline stays at the end of the line's last field.
    std::FILE* stream = _wfopen(file.c_str(), L"rb");
    if (stream == nullptr) return entries;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) text.append(buffer, n);
    std::fclose(stream);
    std::size_t start = 0;
    // Each newline ends an entry. A last line without a newline still gives an entry, and a final
    // newline adds no empty entry. An empty line inside the text gives an entry with an empty
    // kind.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::vector<std::string> fields = split_fields(text.substr(start, end - start));
        JournalEntry entry{fields.front(), {}};
        entry.fields.assign(fields.begin() + 1, fields.end());
        entries.push_back(std::move(entry));
        start = end + 1;
    }
    return entries;
}

}  // namespace win_test_host
