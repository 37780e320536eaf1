// Workbook, sheets and the file object: sheet names and positions, copies, reset, the used range and
// the reader and writer seam of Open and Save.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "model_fixture.hpp"
#include "platform/code_page.hpp"
#include "support/expect_error.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/model/xls_file.hpp"

namespace xls::test {
namespace {

using WorkbookTest = ModelTest;

TEST_F(WorkbookTest, ANewWorkbookHasItsSheetsAndFormatTables) {
    // A count passed to TWorkbook builds that many sheets. Each sheet's Index equals its position.
    // The workbook also starts with one font, one XF, 36 number formats and an idle format
    // context.
    TWorkbook book(3);
    ASSERT_EQ(book.Sheets().Count(), 3);
    for (std::int32_t i = 0; i < 3; ++i) {
        // Each name is "Sheet" followed by the one-based position, so position 0 is expected to be
        // "Sheet1".
        EXPECT_EQ(book.Sheets().Items(i).Name(), u"Sheet" + u16(std::to_string(i + 1)));
        EXPECT_EQ(book.Sheets().Items(i).Index(), i);
    }
    EXPECT_EQ(book.Fonts().Count(), 1);
    EXPECT_EQ(book.XFs().Count(), 1);
    EXPECT_EQ(book.NumberFormats().Count(), 36);
    EXPECT_EQ(book.FormatContext().State, LoadState::Idle);
    EXPECT_EQ(book.SheetByName(u"Sheet2"), &book.Sheets().Items(1));
    // SheetByName matches letter case exactly, so "sheet2" finds nothing even though "Sheet2"
    // exists.
    EXPECT_EQ(book.SheetByName(u"sheet2"), nullptr);
}

// CheckName returns 0 for an acceptable name. It returns 7 for a length outside 1..255, and 6 for
// a name already in use or one made only of blanks and control characters. Leading and trailing
// spaces around letters are allowed.
TEST_F(WorkbookTest, SheetNamesAreChecked) {
    struct Case {
        std::u16string name;
        std::uint8_t code;
    };
    const Case cases[] = {
        {u"", 7},
        {std::u16string(256, u'a'), 7},
        {std::u16string(255, u'a'), 0},
        {u"Sheet1", 6},  // in use
        {u"sheet1", 0},  // letter case makes it another name
        {u"   ", 6},
        {u" \t\x01", 6},
        {u" Итоги ", 0},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE prints the case's name as UTF-8, so a failed expectation shows which name
        // caused it.
        SCOPED_TRACE(platform::utf16_to_utf8(c.name));
        EXPECT_EQ(workbook.Sheets().CheckName(c.name), c.code);
    }
    // Add and SetName report CheckName's codes as XLS errors with fixed messages. A refused Add
    // leaves the sheet count unchanged.
    EXPECT_XLS_ERROR(workbook.Sheets().Add(u"Sheet1"), 6, "Invalid or duplicated sheet name.");
    EXPECT_XLS_ERROR(workbook.Sheets().Add(u""), 7, "Sheet name must have a length 1..255.");
    EXPECT_XLS_ERROR(sheet().SetName(u"Sheet1"), 6, "Invalid or duplicated sheet name.");
    EXPECT_EQ(workbook.Sheets().Count(), 1);
    // Add returns the new sheet's position. A name that differs from "Sheet1" only in letter case
    // is accepted as the second sheet, at position 1.
    EXPECT_EQ(workbook.Sheets().Add(u"sheet1"), 1);
    sheet().SetName(u"КС-6");
    EXPECT_EQ(sheet().Name(), u"КС-6");
}

// In a one-sheet list both -1 and 1 are outside the range. Items reports them as
// std::out_of_range, with the position written into the message.
TEST_F(WorkbookTest, SheetPositionsOutsideTheListAreRangeErrors) {
    for (std::int32_t position : {-1, 1}) {
        try {
            workbook.Sheets().Items(position);
            ADD_FAILURE() << "no range error";
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(std::string(e.what()), "List index (" + std::to_string(position) + ") out of bounds !");
        }
    }
    try {
        // InsertCopy with a target position of 2 in a one-sheet list fails with the same range
        // error and adds no sheet.
        workbook.Sheets().InsertCopy(0, 2, u"Копия");
        ADD_FAILURE() << "no range error";
    } catch (const std::out_of_range& e) {
        EXPECT_EQ(std::string(e.what()), "List index (2) out of bounds !");
    }
    EXPECT_EQ(workbook.Sheets().Count(), 1);
}

// The source sheet is filled with values, formats, row and column settings, a merged named range
// and page setup. It also gets a page break, one image from a stream, one from a file name, and
// sheet-level fields. The expectations then show which of these InsertCopy carries over and which
// it resets.
TEST_F(WorkbookTest, InsertCopyCopiesTheSheetAndRenumbers) {
    TSheet& source = sheet();
    source.Cells().Cell(1, 1).SetValue(Variant::FromOleStr(u"шаблон"));
    source.Cells().Cell(1, 1).SetBold(true);
    source.Cells().Cell(2, 3).SetFormula("=B2*2");
    source.Rows().Item(1).SetHeight(30);
    source.Rows().Item(1).Group();
    source.Columns().Item(3).SetHidden(true);
    TRange& range = source.Ranges().Add();
    range.SetName(u"Шапка");
    range.AddRect(0, 1, 0, 4);
    range.Merge();
    source.PageSetup().Orientation = 0;
    source.PageSetup().HeaderCenter = u"&P";
    source.PageSetup().PrintArea.AddRect(0, 10, 0, 5);
    source.PageBreaks().Add(20, 0);
    TEasyStream picture(std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'});
    source.Images().AddStream(picture, 0, 4, 1, 1, 20, 10, 2, 3);
    source.Images().AddFile("C:\\logo.bmp", 0, 0, 2, 2);
    source.FrozenRows = 2;
    source.Zoom = 75;
    source.DefaultRowHeight = 20;
    source.DefaultColumnWidth = 11;
    source.TabColor = 3;
    source.TabColorRGB = 0x123456;
    source.Visible = false;
    source.ProtectionHash = 0x1234;

    workbook.Sheets().Add(u"Last");
    // InsertCopy(0, 1, name) copies sheet 0 into position 1. This pushes "Last" from position 1 to
    // 2 and updates its Index.
    workbook.Sheets().InsertCopy(0, 1, u"Копия");
    ASSERT_EQ(workbook.Sheets().Count(), 3);
    EXPECT_EQ(workbook.Sheets().Items(2).Name(), u"Last");
    EXPECT_EQ(workbook.Sheets().Items(2).Index(), 2);
    TSheet& copy = workbook.Sheets().Items(1);
    EXPECT_EQ(copy.Index(), 1);
    EXPECT_EQ(copy.Name(), u"Копия");
    EXPECT_EQ(copy.Cells().Cell(1, 1).Value(), Variant::FromOleStr(u"шаблон"));
    EXPECT_TRUE(copy.Cells().Cell(1, 1).Bold());
    EXPECT_EQ(copy.Cells().Cell(2, 3).Formula(), "=B2*2");
    EXPECT_DOUBLE_EQ(copy.Rows().Item(1).Height(), 30);
    EXPECT_EQ(copy.Rows().Item(1).OutlineLevel(), 0);  // outline levels are not copied
    EXPECT_TRUE(copy.Columns().Item(3).Hidden());
    ASSERT_EQ(copy.Ranges().Count(), 1);
    EXPECT_EQ(copy.Ranges().Items(0).Name(), u"Шапка");
    EXPECT_TRUE(copy.Ranges().Items(0).Merged());
    EXPECT_EQ(copy.Ranges().Items(0).Rect(0), range.Rect(0));
    // The copied range refers to the copy, not the source sheet, so edits made through it act on
    // the new sheet.
    EXPECT_EQ(&copy.Ranges().Items(0).Sheet(), &copy);
    EXPECT_EQ(copy.PageSetup().Orientation, 0);
    EXPECT_EQ(copy.PageSetup().HeaderCenter, u"&P");
    EXPECT_EQ(copy.PageSetup().PrintArea.Count(), 1);
    EXPECT_EQ(copy.PageBreaks().Item(0), (TCellCoord{20, 0}));
    ASSERT_EQ(copy.Images().Count(), 2);
    ASSERT_NE(copy.Images().Item(0).Stream, nullptr);  // a picture read from a file keeps its bytes
    EXPECT_EQ(copy.Images().Item(0).Stream->Data(), picture.Data());
    EXPECT_EQ(copy.Images().Item(0).Width, 20);
    EXPECT_EQ(copy.Images().Item(1).FileName, "C:\\logo.bmp");
    EXPECT_EQ(copy.FrozenRows, 2);
    EXPECT_EQ(copy.Zoom, 75);
    EXPECT_DOUBLE_EQ(copy.DefaultRowHeight, 20);
    EXPECT_EQ(copy.DefaultColumnWidth, 11);
    EXPECT_EQ(copy.TabColor, 3);
    EXPECT_EQ(copy.TabColorRGB, std::optional<std::uint32_t>(0x123456));
    // Visibility and the protection hash are not carried over. The hidden, protected source gives
    // a visible copy whose hash is 0.
    EXPECT_TRUE(copy.Visible);
    EXPECT_EQ(copy.ProtectionHash, 0);
    // The copy is independent of its source.
    copy.Cells().Cell(1, 1).SetValue(Variant::FromInteger(1));
    EXPECT_EQ(source.Cells().Cell(1, 1).Value(), Variant::FromOleStr(u"шаблон"));
}

// UsedRange is the bounding box of cells that hold a value or a format. Here (5,7), (40,2) and
// (3,9) give rows 3..40 and columns 2..9. With no such cells, UsedRange is empty.
TEST_F(WorkbookTest, UsedRangeSpansTheRegisteredCells) {
    EXPECT_FALSE(sheet().UsedRange().has_value());
    cells().Cell(100, 200).SetFillColor(58);  // stays transient
    // The fill colour alone does not count as use: the cell at (100,200) leaves UsedRange empty
    // and later does not widen the box to row 100.
    EXPECT_FALSE(sheet().UsedRange().has_value());
    cells().Cell(5, 7).SetValue(Variant::FromInteger(1));
    cells().Cell(40, 2).SetValue(Variant::FromInteger(1));
    cells().Cell(3, 9).SetBold(true);
    const auto used = sheet().UsedRange();
    ASSERT_TRUE(used.has_value());
    EXPECT_EQ(used->FirstRow, 3);
    EXPECT_EQ(used->LastRow, 40);
    EXPECT_EQ(used->FirstCol, 2);
    EXPECT_EQ(used->LastCol, 9);
}

// Reset removes every sheet and returns the calculation settings and the workbook protection hash
// to their defaults. It also brings the font and XF tables back to a single entry each.
TEST_F(WorkbookTest, ResetLeavesNoSheetsAndFreshTables) {
    cells().Cell(0, 0).SetBold(true);
    workbook.ProtectionHash = 0xABCD;
    workbook.Calculation.CalcMode = TCalcSettings::kManual;
    workbook.Calculation.PrecisionAsDisplayed = true;
    workbook.FormatContext().State = LoadState::Finished;
    workbook.Reset();
    EXPECT_EQ(workbook.Calculation, TCalcSettings{});
    EXPECT_EQ(workbook.Sheets().Count(), 0);
    EXPECT_EQ(workbook.Fonts().Count(), 1);
    EXPECT_EQ(workbook.XFs().Count(), 1);
    EXPECT_EQ(workbook.ProtectionHash, 0);
    // Reset does not reset the format context's state: Finished, set before Reset, is still
    // Finished afterwards.
    EXPECT_EQ(workbook.FormatContext().State, LoadState::Finished);
    // After Reset, the format context's XF pointer must be the workbook's own XF list.
    EXPECT_EQ(workbook.FormatContext().XFs, &workbook.XFs());
    workbook.Sheets().Add(u"Sheet1");
    workbook.Sheets().Items(0).Cells().Cell(0, 0).SetItalic(true);
    // Italic on a cell of a new sheet needs a format other than the default, so the XF count goes
    // from 1 to 2.
    EXPECT_EQ(workbook.XFs().Count(), 2);
}

// A link table of the links layer as the model sees it.
class RecordingAttachment : public ModelAttachment {
public:
    // Keeps a reference to the caller's counter. The workbook owns the attachment, so the counter
    // must outlive the workbook's use of it.
    explicit RecordingAttachment(int& clears) : clears_(clears) {}
    // Each Clear increments the counter, which tells the test how many times the link table was
    // emptied.
    void Clear() override { ++clears_; }

private:
    int& clears_;
};

// Reset calls Clear on the attached link table exactly once. The attachment itself stays in place:
// Links is still not null afterwards.
TEST_F(WorkbookTest, ResetEmptiesTheLinkTable) {
    int clears = 0;
    workbook.SetLinks(std::make_unique<RecordingAttachment>(clears));
    workbook.Reset();
    EXPECT_EQ(clears, 1);
    EXPECT_NE(workbook.Links(), nullptr);
}

class FileTest : public ModelTest {
protected:
    // The reader and writer factories are registered with a free function, not per file, so each
    // file test unregisters them. Otherwise fakes capturing a finished test's log would serve the
    // next test.
    ~FileTest() override { register_workbook_io(nullptr, nullptr); }
};

// A reader and writer that record their calls; the reader fails when asked to.
struct IoLog {
    // Set by the fake reader and by each writer method to the name it was given.
    std::u16string file_name;
    std::u16string password;
    // Identifies the path taken: "read" or "strict" for the reader, and "plain", "password" or
    // "new" for the writer.
    std::string call;
    // When set, the reader throws only after it has cleared the file and added its sheet.
    bool fail = false;
    // Set by either fake's destructor, so a test can see whether Open or Save released the object
    // it was handed.
    bool destroyed = false;
    // Records whether the file gave the factory a callable progress callback.
    bool progress = false;
};

class FakeReader : public IWorkbookReader {
public:
    FakeReader(TXLSFile& file, IoLog& log) : file_(file), log_(log) {}
    ~FakeReader() override { log_.destroyed = true; }
    void ReadFile(std::u16string_view file_name, std::u16string_view password,
                  const TReadOptions& options) override {
        log_.file_name = file_name;
        log_.password = password;
        log_.call = options.StrictFormulas ? "strict" : "read";
        file_.Clear();
        file_.Workbook().Sheets().Add(u"Прочитан");
        if (log_.fail) throw std::runtime_error("Error: file is protected, and password is invalid!");
    }

private:
    TXLSFile& file_;
    IoLog& log_;
};

class FakeWriter : public IWorkbookWriter {
public:
    explicit FakeWriter(IoLog& log) : log_(log) {}
    ~FakeWriter() override { log_.destroyed = true; }
    void SaveToFile(std::u16string_view file_name) override {
        log_.file_name = file_name;
        log_.call = "plain";
    }
    void SaveToFileWithPassword(std::u16string_view file_name, std::u16string_view password) override {
        log_.file_name = file_name;
        log_.password = password;
        log_.call = "password";
    }
    // Calls the names object to obtain a file name and returns that name as the one actually
    // saved.
    std::u16string SaveToNewFile(const NewFileNames& names, std::u16string_view password) override {
        log_.file_name = names();
        log_.password = password;
        log_.call = "new";
        return log_.file_name;
    }

private:
    IoLog& log_;
};

// Both factories capture log by reference, so log must outlive every Open and Save that follows.
// Each factory notes whether a progress callback was passed in.
void register_fakes(IoLog& log) {
    register_workbook_io(
        [&log](TXLSFile& file, const ProgressEvent& progress) {
            log.progress = static_cast<bool>(progress);
            return std::make_unique<FakeReader>(file, log);
        },
        [&log](TXLSFile&, const ProgressEvent& progress) {
            log.progress = static_cast<bool>(progress);
            return std::make_unique<FakeWriter>(log);
        });
}

// Sets the system code page for one test and restores the previous one.
class AnsiCodePageGuard {
public:
    // Remembers the current system code page before switching; the destructor puts it back. This
    // keeps the change from affecting later tests.
    explicit AnsiCodePageGuard(unsigned code_page) : saved_(platform::ansi_code_page()) {
        platform::set_ansi_code_page(code_page);
    }
    ~AnsiCodePageGuard() { platform::set_ansi_code_page(saved_); }

private:
    unsigned saved_;
};

// A new TXLSFile takes its code page from the system code page (1252 here), replacing the library
// value of 1251 set just before. It sets the library argument separator to ';' and starts with one
// sheet, "Sheet1", not loaded and with default read options.
TEST_F(FileTest, ANewFileSetsTheLibraryCodePageAndSeparator) {
    const AnsiCodePageGuard western(1252);
    set_library_code_page(1251);
    TXLSFile file;
    EXPECT_EQ(file.CodePage(), 1252U);
    EXPECT_EQ(library_code_page(), 1252U);
    EXPECT_EQ(file.ArgumentSeparator(), ';');
    EXPECT_EQ(library_argument_separator(), ';');
    EXPECT_EQ(file.Workbook().Sheets().Count(), 1);
    EXPECT_EQ(file.Workbook().Sheets().Items(0).Name(), u"Sheet1");
    EXPECT_FALSE(file.Loaded());
    EXPECT_EQ(file.ReadOptions, TReadOptions{});
    EXPECT_TRUE(file.ReadOptions.ReadBlankCells && file.ReadOptions.ReadDrawings &&
                !file.ReadOptions.StrictFormulas);
    platform::set_ansi_code_page(1251);
}

// Open asks the factory for a reader on each call and passes it the file name, password and read
// options. The file is marked loaded after ReadFile returns, and the reader is destroyed in both
// the success and the failure case.
TEST_F(FileTest, OpenSetsLoadedOnlyAfterASuccessfulRead) {
    IoLog log;
    register_fakes(log);
    TXLSFile file;
    file.OnProgress = [](double) {};
    file.ReadOptions.StrictFormulas = true;
    file.Open(u"C:\\Сметы\\КС6.xls");
    EXPECT_TRUE(file.Loaded());
    EXPECT_TRUE(log.destroyed);
    EXPECT_TRUE(log.progress);
    EXPECT_EQ(log.call, "strict");
    EXPECT_EQ(log.file_name, u"C:\\Сметы\\КС6.xls");
    EXPECT_EQ(file.Workbook().Sheets().Items(0).Name(), u"Прочитан");

    // Resetting the log clears destroyed, call and password, so the second Open is judged only on
    // its own effects.
    log = IoLog{};
    log.fail = true;
    try {
        file.Open(u"bad.xls", u"secret");
        ADD_FAILURE() << "the reader's failure was lost";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Error: file is protected, and password is invalid!");
    }
    EXPECT_TRUE(log.destroyed);
    EXPECT_EQ(log.password, u"secret");
    // Loaded is false after the failed read, even though the first Open had set it.
    EXPECT_FALSE(file.Loaded());
    EXPECT_EQ(file.Workbook().Sheets().Items(0).Name(), u"Прочитан");  // what the reader built stays
}

// Save without a password goes to SaveToFile and with one goes to SaveToFileWithPassword. The
// writer is destroyed after the save.
TEST_F(FileTest, SaveUsesThePasswordOnlyWhenOneIsGiven) {
    IoLog log;
    register_fakes(log);
    TXLSFile file;
    file.Save(u"out.xls");
    EXPECT_EQ(log.call, "plain");
    EXPECT_TRUE(log.destroyed);
    log = IoLog{};
    file.Save(u"out.xls", u"pw");
    EXPECT_EQ(log.call, "password");
    EXPECT_EQ(log.password, u"pw");
}

// A null reader factory may be registered next to a real writer. Save then works, while Open
// throws std::logic_error naming the missing reader. Registering both later lets the same file
// open and save.
TEST_F(FileTest, ReaderAndWriterCanBeRegisteredApart) {
    IoLog log;
    const WorkbookWriterFactory writer = [&log](TXLSFile&, const ProgressEvent&) {
        return std::make_unique<FakeWriter>(log);
    };
    register_workbook_io(nullptr, writer);
    TXLSFile file;
    file.Save(u"out.xls");
    EXPECT_EQ(log.call, "plain");
    try {
        file.Open(u"in.xls");
        ADD_FAILURE() << "opened without a reader";
    } catch (const std::logic_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "TXLSFile.Open needs the workbook reader, and no reader is registered");
    }
    register_workbook_io(
        [&log](TXLSFile& opened, const ProgressEvent&) { return std::make_unique<FakeReader>(opened, log); },
        writer);
    file.Open(u"in.xls");
    EXPECT_EQ(log.call, "read");
    file.Save(u"again.xls");
    EXPECT_EQ(log.file_name, u"again.xls");
}

// Clear resets Loaded and leaves zero sheets, unlike a new file, which starts with one.
TEST_F(FileTest, ClearLeavesNoSheetsAndClearsLoaded) {
    TXLSFile file;
    file.SetLoaded(true);
    file.Clear();
    EXPECT_FALSE(file.Loaded());
    EXPECT_EQ(file.Workbook().Sheets().Count(), 0);
}

// With no factories registered, Open and Save each throw std::logic_error saying which piece is
// missing.
TEST_F(FileTest, OpenAndSaveWithoutAReaderOrWriterSayWhatIsMissing) {
    TXLSFile file;
    try {
        file.Open(u"a.xls");
        ADD_FAILURE();
    } catch (const std::logic_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "TXLSFile.Open needs the workbook reader, and no reader is registered");
    }
    try {
        file.Save(u"a.xls");
        ADD_FAILURE();
    } catch (const std::logic_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "TXLSFile.Save needs the workbook writer, and no writer is registered");
    }
}

}  // namespace
}  // namespace xls::test
