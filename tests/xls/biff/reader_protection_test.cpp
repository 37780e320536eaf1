// FILEPASS: RC4 with the caller's or the default password, the refused kinds of protection, and the
// other ways a read ends: a workbook stream of another name, a truncated stream, hostile ranges.
#include <gtest/gtest.h>

#include "memory_stream.hpp"
#include "reader_support.hpp"
#include "support/expect_error.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/biff/biff_stream.hpp"
#include "xls/biff/rc4_encryption.hpp"
#include "xls/model/sheet.hpp"

namespace xls {
namespace {

using test::Bytes;
using test::cat;
using test::cell_header;
using test::le16;
using test::le32;
using test::StreamBuilder;

// A workbook stream encrypted with password: BOF and FILEPASS in clear, every later record's data
// encrypted, as an RC4-protected file holds it.
Bytes encrypted_workbook(std::u16string_view password) {
    const Rc4Salt salt{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const EncryptionHeader header = MakeEncryptionHeader(password, salt);
    auto state = std::make_shared<test::MemoryStream::State>();
    const auto target = test::workbook_stream(state);
    TBIFFStream stream(*target);
    auto write = [&](std::uint16_t type, const Bytes& data) {
        stream.Record().Assign(type, data);
        stream.WriteRecord();
    };
    write(kBOF, cat({le16(0x0600), le16(5), le16(0), le16(0), le32(0), le32(0)}));
    write(kFILEPASS,
          cat({le16(1), le16(1), le16(1), Bytes(header.salt.begin(), header.salt.end()),
               Bytes(header.encrypted_verifier.begin(), header.encrypted_verifier.end()),
               Bytes(header.encrypted_verifier_hash.begin(), header.encrypted_verifier_hash.end())}));
    stream.SetKey(header.intermediate_key);
    write(kBOUNDSHEET, cat({le32(0), {0, 0, 6, 0}, test::ascii("Secret")}));
    write(kEOF, {});
    write(kBOF, cat({le16(0x0600), le16(0x10), le16(0), le16(0), le32(0), le32(0)}));
    // Enough cells to cross several 1024-byte blocks, each with its own key.
    for (std::uint16_t row = 0; row < 200; ++row)
        write(kNUMBER, cat({cell_header(row, 0, 0), test::f64(row)}));
    write(kEOF, {});
    stream.Flush();
    return state->bytes;
}

TEST(ReaderProtection, EncryptedWorkbookOpensWithItsPassword) {
    TXLSFile file;
    test::read_stream(file, encrypted_workbook(u"secret"), u"secret");
    ASSERT_EQ(file.Workbook().Sheets().Count(), 1);
    const TSheet& sheet = file.Workbook().Sheets().Items(0);
    EXPECT_EQ(sheet.Name(), u"Secret");
    ASSERT_EQ(sheet.Cells().Count(), 200);
    EXPECT_EQ(sheet.Cells().Find(199, 0)->Value(), Variant::FromDouble(199));
}

TEST(ReaderProtection, DefaultPasswordNeedsNoPassword) {
    TXLSFile file;
    test::read_stream(file, encrypted_workbook(kDefaultPassword));
    EXPECT_EQ(file.Workbook().Sheets().Items(0).Cells().Count(), 200);
    // A wrong password still falls back to the default one.
    test::read_stream(file, encrypted_workbook(kDefaultPassword), u"other");
    EXPECT_EQ(file.Workbook().Sheets().Items(0).Cells().Count(), 200);
}

TEST(ReaderProtection, WrongOrMissingPasswordIsRefused) {
    TXLSFile file;
    for (std::u16string_view password : {u"", u"Secret", u"secret "}) {
        EXPECT_RUNTIME_ERROR(test::read_stream(file, encrypted_workbook(u"secret"), password),
                             "Error: file is protected, and password is invalid!");
    }
}

TEST(ReaderProtection, OtherKindsOfProtectionAreRefused) {
    struct Case {
        Bytes filepass;
        std::string message;
    };
    const Bytes rc4_rest(48, 0);
    for (const Case& c : std::initializer_list<Case>{
             // XOR obfuscation: type 0, key and verifier
             {cat({le16(0), le16(0x1234), le16(0x5678)}),
              "Error: data is protected, and this encryption type not supported."},
             // RC4 CryptoAPI (version 2.2, as Apache POI and later Excel write it)
             {cat({le16(1), le16(2), le16(2), Bytes(60, 0)}), "Error: strong encryption not supported."},
             // RC4 with a header cut short
             {cat({le16(1), le16(1), le16(1), Bytes(20, 0)}),
              "Error: FILEPASS holds 26 bytes; the RC4 encryption header needs 54"}}) {
        SCOPED_TRACE(c.message);
        StreamBuilder b;
        b.Bof(5).Record(kFILEPASS, c.filepass).Sheet("S").Eof();
        TXLSFile file;
        EXPECT_RUNTIME_ERROR(test::read_stream(file, b.bytes()), c.message);
    }
}

TEST(ReaderProtection, PasswordRecordsGiveTheProtectionHashes) {
    const auto stream = StreamBuilder::OneSheet(
        {{kPASSWORD, le16(0xCE4B)}},
        {{kPASSWORD, le16(0x83AF)}, {kFEATHEADR, cat({Bytes(19, 0), le16(0x1234), Bytes(4, 0)})}});
    TXLSFile file;
    test::read_stream(file, stream.bytes());
    EXPECT_EQ(file.Workbook().ProtectionHash, 0xCE4B);
    EXPECT_EQ(file.Workbook().Sheets().Items(0).ProtectionHash, 0x83AF);
    EXPECT_EQ(file.Workbook().Sheets().Items(0).ProtectionFlags, 0x1234);
}

TEST(ReaderFailures, Excel5WorkbookIsRefusedByItsStreamName) {
    StreamBuilder b;
    b.Bof(5).Sheet("S").Eof();
    TXLSFile file;
    EXPECT_XLS_ERROR(test::read_stream(file, b.bytes(), {}, {}, "Book"), 2,
                     "Stream not found: Workbook. File format is not Excel 97 or higher.");
}

TEST(ReaderFailures, StreamEndingInsideARecordIsRefused) {
    auto stream = StreamBuilder::OneSheet({}, {{kNUMBER, cat({cell_header(0, 0, 0), test::f64(1)})}}).bytes();
    stream.resize(stream.size() - 10);  // inside the NUMBER record
    TXLSFile file;
    EXPECT_RUNTIME_ERROR(test::read_stream(file, stream),
                         "Error: the workbook stream ends inside a record (stream of " +
                             std::to_string(stream.size()) + " bytes)");
    // Zero padding after the last EOF ends the read quietly.
    auto padded = StreamBuilder::OneSheet({}, {}).bytes();
    padded.resize(padded.size() + 300, 0);
    test::read_stream(file, padded);
    EXPECT_EQ(file.Workbook().Sheets().Count(), 1);
}

TEST(ReaderFailures, RangesOverTooManyCellsAreRefused) {
    // 65 rectangles of 256 x 256 cells, each as large as a merge creates cells for: 4 259 840 cells to
    // create from 522 bytes of record.
    Bytes areas = le16(65);
    for (std::uint32_t i = 0; i < 65; ++i)
        areas = cat({areas, le16(i * 256), le16(i * 256 + 255), le16(0), le16(255)});
    const auto stream = StreamBuilder::OneSheet({}, {{kMERGEDCELLS, areas}});
    TXLSFile file;
    EXPECT_RUNTIME_ERROR(test::read_stream(file, stream.bytes()),
                         "Error: merged areas and hyperlinks of the file cover more than 4194304 cells");
}

TEST(ReaderFailures, AWholeSheetMergeCreatesNoCells) {
    // As Excel writes it: the MERGEDCELLS entry alone, and one cell of value inside.
    const Bytes whole_sheet = cat({le16(1), le16(0), le16(0xFFFF), le16(0), le16(0xFF)});
    const auto stream = StreamBuilder::OneSheet(
        {{kXF, xf_to_file(TXFRecord(), TFormatStrings())}},
        {{kNUMBER, cat({test::cell_header(5, 5, 0), test::f64(1)})}, {kMERGEDCELLS, whole_sheet}});
    TXLSFile file;
    test::read_stream(file, stream.bytes());
    const TSheet& sheet = file.Workbook().Sheets().Items(0);
    ASSERT_EQ(sheet.Ranges().Count(), 1);
    EXPECT_TRUE(sheet.Ranges().Items(0).Merged());
    EXPECT_EQ(sheet.Cells().Count(), 1);
    EXPECT_EQ(sheet.Cells().Find(5, 5)->XF().ExtraFlag, 1);
}

TEST(ReaderFailures, DuplicateSheetNameEndsTheRead) {
    StreamBuilder b;
    b.Bof(5).Sheet("S").Sheet("S").Eof();
    TXLSFile file;
    EXPECT_XLS_ERROR(test::read_stream(file, b.bytes()), 6, "Invalid or duplicated sheet name.");
}

}  // namespace
}  // namespace xls
