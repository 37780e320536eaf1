// Standard input and output in place of files, and what a file is when it is not ours to read.
#include "file_arguments.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/code_page.hpp"
#include "platform/files.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/biff/biff_stream.hpp"
#include "xls/model/xls_file.hpp"
#include "xls/storage/cfile.hpp"

namespace xlstool {

namespace {

// The eight leading bytes of every compound document file. kind_by_content compares the first
// bytes read against them.
constexpr std::array<std::uint8_t, 8> kCompoundSignature{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// At most 64 KiB is read. Every content test looks only at this head, so markers further in are
// not seen.
constexpr std::size_t kSniffBytes = 64 * 1024;

// Converts UTF-8 to UTF-16 and then to the platform's native path, the form std::filesystem and
// the fstreams take here.
std::filesystem::path native(const std::string& utf8_path) {
    return std::filesystem::path(platform::native_path(platform::utf8_to_utf16(utf8_path)));
}

// substr clamps to the available length, so bytes shorter than the prefix simply compare unequal.
bool starts_with(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

bool contains(std::string_view bytes, std::string_view part) {
    return bytes.find(part) != std::string_view::npos;
}

// Only A-Z are changed. Every other byte, including the bytes of UTF-8 sequences, passes through
// unchanged.
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The BIFF version in the BOF record that opens a workbook stream: 0x0600 BIFF8, 0x0500 BIFF5;
// std::nullopt when the stream does not start with a BOF.
std::optional<std::uint16_t> bof_version(xls::TCFileStream& stream) {
    xls::TBIFFStream records(stream);
    // Rewinds first so that the first record read is the one at the start of the stream.
    records.Rewind();
    if (!records.ReadRecord() || records.Record().Type() != xls::kBOF) return std::nullopt;
    const std::span<const std::uint8_t> data = records.Record().Data().Bytes();
    if (data.size() < 2) return std::nullopt;
    // The version is little-endian: the bytes 00 06 give 0x0600.
    return static_cast<std::uint16_t>(data[0] | data[1] << 8);
}

// What a compound document holds when it is not a BIFF8 workbook; empty when it is one.
std::string compound_document_kind(const InputFile& file) {
    // Opening can throw on a damaged container. kind_by_content catches that and returns empty.
    xls::TCFile document(xls::TCFile::kOpen, file.LibraryPath());
    xls::TCFileStorage& root = document.Root();
    if (xls::TCFileStream* stream = root.FindStream("Workbook")) {
        // A Workbook stream whose version is other than 0x0500, or that has no BOF, yields empty
        // and is left to the reader.
        const std::optional<std::uint16_t> version = bof_version(*stream);
        if (version == 0x0500) return "an Excel 5.0/95 workbook (BIFF5)";
        return {};
    }
    // In a compound document, a BIFF5 workbook can sit in a "Book" stream rather than a "Workbook"
    // one.
    if (root.FindStream("Book") != nullptr) return "an Excel 5.0/95 workbook (BIFF5)";
    if (root.FindStream("WordDocument") != nullptr) return "a Word 97–2003 document (.doc)";
    if (root.FindStream("PowerPoint Document") != nullptr) return "a PowerPoint 97–2003 presentation (.ppt)";
    if (root.FindStream("EncryptedPackage") != nullptr)
        return "an encrypted Office Open XML file (an .xlsx or .docx with a password)";
    return {};
}

// The kind of a file by its first bytes; empty for a compound document or bytes of no kind known here.
std::string kind_by_content(std::string_view head, const InputFile& file) {
    if (head.empty()) return "an empty file";
    if (head.size() >= kCompoundSignature.size() &&
        std::equal(kCompoundSignature.begin(), kCompoundSignature.end(), head.begin(),
                   [](std::uint8_t a, char b) { return a == static_cast<unsigned char>(b); })) {
        try {
            return compound_document_kind(file);
        } catch (const std::exception&) {
            return {};  // a damaged container: the reader says what is wrong with it
        }
    }
    if (starts_with(head, "PK\x03\x04")) {
        // A ZIP local header is 30 bytes, followed by the first entry's name. An OpenDocument
        // package names "mimetype" there, and that entry's stored text follows within the first
        // 200 bytes.
        if (head.size() > 38 && head.substr(30, 8) == "mimetype") {
            if (contains(head.substr(0, 200), "application/vnd.oasis.opendocument.spreadsheet"))
                return "an OpenDocument spreadsheet (.ods)";
            return "an OpenDocument file";
        }
        // "xl/" or "word/" is looked for anywhere in the head, since these appear in the entry
        // names of the archive.
        if (contains(head, "xl/")) return "an Office Open XML workbook (.xlsx)";
        if (contains(head, "word/")) return "an Office Open XML document (.docx)";
        return "a ZIP archive";
    }
    // BIFF records without a container: the BOF of BIFF2, 3 and 4 (0x0009, 0x0209, 0x0409), or that of
    // BIFF5/8 (0x0809) with no compound document around it.
    if (head.size() >= 4 && head[0] == 0x09) {
        if (head[1] == 0x00) return "an Excel 2.x workbook (BIFF2)";
        if (head[1] == 0x02 || head[1] == 0x04) return "an Excel 3.0/4.0 workbook (BIFF3/BIFF4)";
        if (head[1] == 0x08) return "a bare BIFF record stream without its compound document";
    }
    if (starts_with(head, "%PDF")) return "a PDF document";
    if (starts_with(head, "{\\rtf")) return "an RTF document";
    std::string_view text = head;
    // A UTF-8 byte order mark and leading white space are dropped before the markup tests, so an
    // indented "<?xml" still matches.
    if (starts_with(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
        text.remove_prefix(1);
    // Only the first 512 bytes are lowercased, for the tag tests. The XML spreadsheet namespace is
    // searched in the whole head.
    const std::string start = lower_ascii(text.substr(0, 512));
    if (starts_with(start, "<?xml")) {
        if (contains(head, "urn:schemas-microsoft-com:office:spreadsheet"))
            return "an XML Spreadsheet 2003 workbook (.xml)";
        return "an XML document";
    }
    if (starts_with(start, "<!doctype html") || starts_with(start, "<html") || starts_with(start, "<table"))
        return "an HTML page";
    if (starts_with(text, "{") || starts_with(text, "["))
        return "a JSON document (json2xls makes a workbook of one)";
    // Text: no control characters but tab, CR and LF in what was read.
    const bool text_only = std::none_of(head.begin(), head.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 && b != '\t' && b != '\r' && b != '\n';
    });
    if (text_only) {
        // With no newline, find yields npos and the whole text counts as the first line.
        const std::string_view first_line = text.substr(0, text.find('\n'));
        if (contains(first_line, ",") || contains(first_line, ";") || contains(first_line, "\t"))
            return "a text file (CSV or another delimited text)";
        return "a text file";
    }
    return {};
}

}  // namespace

// Makes a file named with the prefix "xlt". Copying is deleted, so the file is removed exactly
// once, by the destructor.
TemporaryFile::TemporaryFile() : system_path_(platform::create_temporary_file("xlt")) {}

TemporaryFile::~TemporaryFile() {
    platform::delete_file(system_path_);
}

// system_path_ is held in the ANSI code page and is converted here to UTF-8 for the rest of the
// tool.
std::string TemporaryFile::utf8_path() const {
    return platform::utf16_to_utf8(platform::to_utf16(platform::ansi_code_page(), system_path_));
}

InputFile::InputFile(const std::string& argument) {
    if (argument != kStandardStream) {
        path_ = argument;
        shown_ = argument;
        return;
    }
    // The temporary file is made before anything is written and lives as long as the InputFile. If
    // the copy throws, the already-built copy_ is destroyed, which removes the file.
    copy_.emplace();
    path_ = copy_->utf8_path();
    shown_ = "standard input";
    std::ofstream out(native(path_), std::ios::binary);
    // Standard input is copied whole in binary mode, because the library opens the compound
    // document by name and reads it with random access.
    out << std::cin.rdbuf();
    out.flush();
    if (!out) throw std::runtime_error("cannot copy standard input to " + path_);
}

std::u16string InputFile::LibraryPath() const {
    return platform::utf8_to_utf16(path_);
}

std::optional<std::string> foreign_file_message(const InputFile& file) {
    const std::filesystem::path path(platform::native_path(file.LibraryPath()));
    std::error_code error;
    // A path that is not a regular file, or cannot be opened, yields no message. The library's own
    // error then says why.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return std::nullopt;
    std::string head(kSniffBytes, '\0');
    stream.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Reading fewer than 64 KiB sets failbit but not badbit, so short files pass. gcount then
    // trims head to the bytes actually read.
    if (stream.bad()) return std::nullopt;
    head.resize(static_cast<std::size_t>(stream.gcount()));
    const std::string kind = kind_by_content(head, file);
    if (kind.empty()) return std::nullopt;
    return file.Shown() + " is " + kind + "; xlstool reads Excel 97–2003 workbooks (.xls)";
}

void write_output(const std::string& argument, std::string_view bytes) {
    if (argument == kStandardStream) {
        std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::cout.flush();
        if (!std::cout) throw std::runtime_error("cannot write to standard output");
        return;
    }
    // The target keeps its old content until commit() finishes the new one.
    platform::ReplacementFile file(platform::utf8_to_utf16(argument));
    file.write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    file.commit();
}

bool copy_to_standard_output(const std::string& utf8_path) {
    std::ifstream in(native(utf8_path), std::ios::binary);
    if (!in) return false;
    std::cout << in.rdbuf();
    std::cout.flush();
    // Reports failure when the copy into standard output did not succeed.
    return static_cast<bool>(std::cout);
}

}  // namespace xlstool

namespace xlstool {

void open_workbook(xls::TXLSFile& file, const InputFile& input, const std::string& password) {
    // Runs before Open, so that a file of another known kind is named by its kind rather than
    // reported as a library read error.
    if (const std::optional<std::string> message = foreign_file_message(input))
        throw ForeignFileError(*message);
    file.Open(input.LibraryPath(), platform::utf8_to_utf16(password));
}

}  // namespace xlstool
