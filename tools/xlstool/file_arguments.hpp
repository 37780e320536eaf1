// The files named on xlstool's command line: "-" stands for standard input or output, a temporary file
// standing in where the library needs a file by name; and the recognition of files that are not Excel
// 97-2003 workbooks by their first bytes.
#pragma once

#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace xlstool {

inline constexpr std::string_view kStandardStream = "-";

// A temporary file of this process, removed when the object goes.
class TemporaryFile {
public:
    TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();
    std::string utf8_path() const;

private:
    std::string system_path_;  // in the code page, as the platform's file services name files
};

// An input file argument. "-" copies standard input into a temporary file, since compound documents are
// read by name with random access. Shown() is the name messages use ("standard input" for "-").
class InputFile {
public:
    explicit InputFile(const std::string& argument);
    std::u16string LibraryPath() const;
    const std::string& Shown() const { return shown_; }

private:
    std::optional<TemporaryFile> copy_;
    std::string path_;
    std::string shown_;
};

// The message for a file that is something other than an Excel 97-2003 workbook, when its first bytes
// say what it is ("IN is an Office Open XML workbook (.xlsx); xlstool reads Excel 97–2003 workbooks
// (.xls)"); std::nullopt for a compound document holding a BIFF8 workbook stream, for a file that cannot
// be read (the library's own message says why) and for bytes of no kind known here.
std::optional<std::string> foreign_file_message(const InputFile& file);

// Writes the bytes to the named file (through a replacement file: the old content stays until the new
// one is complete) or, for "-", to standard output. Raises on failure.
void write_output(const std::string& argument, std::string_view bytes);

// Copies a whole file to standard output; false when it cannot be read or written.
bool copy_to_standard_output(const std::string& utf8_path);

}  // namespace xlstool

namespace xls {
class TXLSFile;
}

namespace xlstool {

// A file of another kind than ours; the message is UTF-8 already.
class ForeignFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens the workbook into file, with the password (UTF-8) when one is given. A file that its first
// bytes show to be something else raises ForeignFileError; the library's failures pass unchanged.
void open_workbook(xls::TXLSFile& file, const InputFile& input, const std::string& password);

}  // namespace xlstool
