// TCFile and TCFileStorage: creating and opening documents on files and in memory, the loaded tree,
// finding streams, and every failure with its code and message.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/code_page.hpp"
#include "platform/storage_support.hpp"
#include "support/expect_error.hpp"
#include "xls/basics/easy_stream.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/storage/cfile.hpp"

namespace {

using storage_test::fixture;
using storage_test::fixture_path;
using storage_test::pattern;
using storage_test::TempFolder;
using xls::ECFileError;
using xls::TCFile;
using xls::TCFileStorage;
using xls::TCFileStream;

// The fixed text of code 3, shared by every expectation of a failed open.
const std::string kCannotOpen = "Can not open a file (probably it is already opened or does not exist)";

// Reads from offset 0 up to GetSize and trims to what Read returned, so a short read shows up as a
// shorter vector.
std::vector<std::uint8_t> read_stream(TCFileStream& stream) {
    std::vector<std::uint8_t> out(stream.GetSize());
    stream.SeekTo(0);
    out.resize(stream.Read(out.data(), static_cast<std::uint32_t>(out.size())));
    return out;
}

void write_stream(TCFileStream& stream, const std::vector<std::uint8_t>& bytes) {
    // ASSERT_TRUE in a void helper ends only the helper, not the calling test, but it still marks
    // the test as failed.
    ASSERT_TRUE(stream.WriteBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
}

// Codes 0..7 index the messages in order. For each code the constructor, Code, what and MessageOf
// agree, and code 8, past the table, gives an empty message.
TEST(ECFileError, CodesAndMessages) {
    const char* messages[] = {
        "Can not create a file",
        "Can not create a stream",
        "Can not create a storage",
        "Can not open a file (probably it is already opened or does not exist)",
        "Can not open a stream",
        "Can not open a storage",
        "Can not set stream position",
        "Can not commit a storage",
    };
    for (std::uint8_t code = 0; code < 8; ++code) {
        const ECFileError error(code);
        EXPECT_EQ(error.Code(), code);
        EXPECT_STREQ(error.what(), messages[code]);
        EXPECT_EQ(ECFileError::MessageOf(code), messages[code]);
    }
    EXPECT_EQ(ECFileError::MessageOf(8), "");
}

TEST(TCFile, CreateThenOpenOnAFile) {
    TempFolder folder;
    const std::u16string path = folder.path("book.xls");
    {
        // A document created on a path writes to that file, so MemoryBytes stays empty after
        // Flush.
        TCFile file(TCFile::kCreate, path);
        EXPECT_EQ(file.FileName(), path);
        EXPECT_EQ(file.Root().Name(), "Root Entry");
        TCFileStream& workbook = file.Root().CreateStream("Workbook");
        EXPECT_EQ(&workbook, file.Root().FindStream("Workbook"));
        write_stream(workbook, pattern(20000, 1));
        write_stream(file.Root().CreateStream("Small"), pattern(100, 2));
        file.Flush();
        EXPECT_TRUE(file.MemoryBytes().empty());
    }
    TCFile file(TCFile::kOpen, path);
    ASSERT_EQ(file.Root().Count(), 2u);
    // Reopened, the root lists "Small" ahead of "Workbook", which is not the order in which they
    // were created.
    EXPECT_EQ(file.Root().Item(0).Name(), "Small");
    EXPECT_EQ(file.Root().Item(1).Name(), "Workbook");
    // The reader looks the stream up in any case.
    TCFileStream* workbook = file.Root().FindStream("WORKBOOK");
    ASSERT_NE(workbook, nullptr);
    EXPECT_EQ(workbook->Name(), "Workbook");
    EXPECT_EQ(read_stream(*workbook), pattern(20000, 1));
    EXPECT_EQ(file.Root().FindStream("Book"), nullptr);
    // A document opened is read-only: nothing can be added.
    EXPECT_CFILE_ERROR(file.Root().CreateStream("New"), 1, "Can not create a stream");
}

// Leaving scope without Flush still writes the stream, which the reopened document then reads
// back.
TEST(TCFile, DestroyingTheFileWritesItWithoutFlush) {
    TempFolder folder;
    {
        TCFile file(TCFile::kCreate, folder.path("book.xls"));
        write_stream(file.Root().CreateStream("Workbook"), pattern(5000, 3));
    }
    TCFile file(TCFile::kOpen, folder.path("book.xls"));
    EXPECT_EQ(read_stream(*file.Root().FindStream("Workbook")), pattern(5000, 3));
}

// kCreate on an existing path starts from an empty document. The old streams are gone and only
// "New" remains.
TEST(TCFile, CreateReplacesAnExistingFile) {
    TempFolder folder;
    const std::u16string path = folder.path("book.xls");
    {
        TCFile file(TCFile::kCreate, path);
        file.Root().CreateStream("Old");
        file.Root().CreateStream("Workbook");
    }
    // The temporary TCFile is destroyed at the end of this statement, which writes the file before
    // the kOpen below reads it.
    TCFile(TCFile::kCreate, path).Root().CreateStream("New");
    TCFile file(TCFile::kOpen, path);
    ASSERT_EQ(file.Root().Count(), 1u);
    EXPECT_EQ(file.Root().Item(0).Name(), "New");
}

// A missing file and a fixture the loader refuses both give code 3. A path inside a folder that
// does not exist gives create code 0.
TEST(TCFile, OpenFailures) {
    TempFolder folder;
    EXPECT_CFILE_ERROR(TCFile(TCFile::kOpen, folder.path("missing.xls")), 3, kCannotOpen);
    EXPECT_CFILE_ERROR(TCFile(TCFile::kOpen, fixture_path("chain_loops.cfb")), 3, kCannotOpen);
    EXPECT_CFILE_ERROR(TCFile(TCFile::kCreate, folder.path("no\\such\\folder.xls")), 0,
                       "Can not create a file");
}

// While one TCFile holds the path for writing, a second TCFile can neither open nor create it.
TEST(TCFile, AFileHeldOpenCanBeNeitherOpenedNorCreated) {
    TempFolder folder;
    const std::u16string path = folder.path("held.xls");
    TCFile writer(TCFile::kCreate, path);
    EXPECT_CFILE_ERROR(TCFile(TCFile::kOpen, path), 3, kCannotOpen);
    EXPECT_CFILE_ERROR(TCFile(TCFile::kCreate, path), 0, "Can not create a file");
}

TEST(TCFile, FileNamesOf260CharactersAndMoreAreRefused) {
    // Names are handed over in a 260-character buffer with its terminating zero.
    TempFolder folder;
    const std::u16string base = folder.path("");
    // The filler length is worked out from the folder prefix and the 4 characters of ".xls", so
    // the whole path is exactly 259 characters.
    const std::u16string longest = base + std::u16string(259 - base.size() - 4, u'a') + u".xls";
    ASSERT_EQ(longest.size(), 259u);
    EXPECT_NO_THROW(TCFile(TCFile::kCreate, longest));
    const std::u16string too_long = base + std::u16string(260 - base.size() - 4, u'a') + u".xls";
    // A 260-character path is refused for both modes, before anything is made on disk.
    EXPECT_CFILE_ERROR(TCFile(TCFile::kCreate, too_long), 0, "Can not create a file");
    EXPECT_CFILE_ERROR(TCFile(TCFile::kOpen, too_long), 3, kCannotOpen);
    EXPECT_FALSE(std::filesystem::exists(platform::utf16_to_utf8(too_long)));
    // The cause names the length, as the system's reason names the others.
    try {
        TCFile file(TCFile::kCreate, too_long);
        ADD_FAILURE() << "no refusal";
    } catch (const ECFileError& error) {
        EXPECT_EQ(xls::message_with_causes(error, " / "),
                  "Can not create a file / the path has 260 characters; a path has at most 259");
    }
}

// A mode value the constructor does not recognise fails as a create error with code 0.
TEST(TCFile, AnUnknownModeIsRefused) {
    EXPECT_CFILE_ERROR(TCFile(7, u"x.xls"), 0, "Can not create a file");
}

// Opening loads storages at every depth. "Storage A" holds a stream, a deeper storage with one
// stream, and an empty storage. dynamic_cast tells storages apart from streams.
TEST(TCFile, NestedStoragesLoadEveryLevel) {
    TCFile file(TCFile::kOpen, fixture_path("nested_storages.cfb"));
    TCFileStorage& root = file.Root();
    ASSERT_EQ(root.Count(), 3u);
    EXPECT_EQ(root.Item(0).Name(), "Workbook");
    EXPECT_EQ(root.Item(2).Name(), "\x05SummaryInformation");
    auto* a = dynamic_cast<TCFileStorage*>(&root.Item(1));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Name(), "Storage A");
    ASSERT_EQ(a->Count(), 3u);
    EXPECT_EQ(read_stream(*a->FindStream("inner")), pattern(5000, 4));
    auto* deeper = dynamic_cast<TCFileStorage*>(&a->Item(1));
    ASSERT_NE(deeper, nullptr);
    EXPECT_EQ(read_stream(*deeper->FindStream("LEAF")), pattern(10, 5));
    auto* empty = dynamic_cast<TCFileStorage*>(&a->Item(2));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Count(), 0u);
    // Storages are items but not streams.
    EXPECT_EQ(root.FindStream("Storage A"), nullptr);
    // Loading again gives the same tree, not a second copy.
    root.LoadTree();
    EXPECT_EQ(root.Count(), 3u);
}

TEST(TCFile, AStreamThatCannotBeOpenedWhileLoading) {
    // Two streams whose names differ only in case: the second finds the first, already open.
    EXPECT_CFILE_ERROR(TCFile(TCFile::kOpen, fixture_path("duplicate_stream_names.cfb")), 4,
                       "Can not open a stream");
}

TEST(TCFile, InMemoryAndBackThroughCreateFromStream) {
    std::vector<std::uint8_t> bytes;
    {
        TCFile file(TCFile::kCreateInMemory, u"");
        write_stream(file.Root().CreateStream("Workbook"), pattern(9000, 5));
        file.Flush();
        bytes = file.MemoryBytes();
    }
    ASSERT_GE(bytes.size(), 8u);
    // The first eight bytes of the flushed in-memory document are checked against a fixed header.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8),
              (std::vector<std::uint8_t>{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}));
    // A stream positioned anywhere is copied from its start, in pieces of 100000 bytes.
    xls::TEasyStream stream(bytes);
    stream.Seek(0, xls::SeekFrom::End);
    // The source stream was left at its end, yet the whole document loads. The resulting file's
    // MemoryBytes equal the input bytes exactly.
    const auto file = TCFile::CreateFromStream(stream);
    ASSERT_NE(file->Root().FindStream("workbook"), nullptr);
    EXPECT_EQ(read_stream(*file->Root().FindStream("workbook")), pattern(9000, 5));
    EXPECT_EQ(file->MemoryBytes(), bytes);
}

TEST(TCFile, CreateFromStreamLoadsForeignDocuments) {
    // A workbook written by another program loads with five root items and a Workbook stream of
    // 21370 bytes.
    const auto file = TCFile::CreateFromStream(xls::TEasyStream(fixture("libreoffice_workbook.xls")));
    EXPECT_EQ(file->Root().Count(), 5u);
    EXPECT_EQ(file->Root().FindStream("Workbook")->GetSize(), 21370u);
}

// Documents that are too short, that loop, or that repeat a stream name fail as create errors
// (code 0) when read from memory. The same documents opened from a path give code 3. An empty
// stream fails the same way.
TEST(TCFile, CreateFromStreamFailures) {
    for (const std::string& name : {std::string("short_file.cfb"), std::string("sibling_loop.cfb"),
                                    std::string("duplicate_stream_names.cfb")}) {
        SCOPED_TRACE(name);
        EXPECT_CFILE_ERROR(TCFile::CreateFromStream(xls::TEasyStream(fixture(name))), 0,
                           "Can not create a file");
    }
    EXPECT_CFILE_ERROR(TCFile::CreateFromStream(xls::TEasyStream()), 0, "Can not create a file");
}

TEST(TCFile, FlushReportsAFailedWrite) {
    // /dev/full takes the document but refuses every byte, as a full disk does.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TCFile file(TCFile::kCreate, u"/dev/full");
    // A large stream goes to the file as it is written: the write reports that nothing was written.
    TCFileStream& large = file.Root().CreateStream("Large");
    const auto bytes = pattern(10000, 1);
    EXPECT_EQ(large.Write(bytes.data(), 10000), 0u);
    EXPECT_FALSE(large.WriteBytes(bytes.data(), 10000));
    // A small one waits for the commit.
    EXPECT_EQ(file.Root().CreateStream("Workbook").Write(bytes.data(), 100), 100u);
    EXPECT_CFILE_ERROR(file.Flush(), 7, "Can not commit a storage");
}

// Stream names are converted through the system code page. The single-byte name is stored on disk
// as UTF-16 Cyrillic and comes back as the same bytes when opened. FindStream matches it whatever
// the letter case.
TEST(TCFileStorage, StreamNamesGoThroughTheAnsiCodePage) {
    TempFolder folder;
    const std::string list1 =
        "\xCB\xE8\xF1\xF2"
        "1";  // "Лист1" in code page 1251
    {
        TCFile file(TCFile::kCreate, folder.path("cyr.xls"));
        write_stream(file.Root().CreateStream(list1), pattern(10, 1));
        EXPECT_NE(file.Root().FindStream("\xEB\xE8\xF1\xF2"
                                         "1"),
                  nullptr);  // "лист1"
    }
    // open_docfile reads the directory on its own, showing how the name was actually stored, apart
    // from TCFile's conversion.
    auto root = platform::open_docfile(folder.path("cyr.xls"));
    ASSERT_EQ(root->elements().size(), 1u);
    EXPECT_EQ(root->elements()[0].name,
              u"\u041B\u0438\u0441\u0442"
              "1");
    // The raw handle is released first, because a file still held open cannot be opened again.
    root.reset();
    TCFile file(TCFile::kOpen, folder.path("cyr.xls"));
    EXPECT_EQ(file.Root().Item(0).Name(), list1);
}

// These names are refused: a case-insensitive duplicate of "Workbook", names of 32 characters or
// more, the empty name, and a name containing '/'. None of them adds an item, and 31 characters is
// accepted.
TEST(TCFileStorage, CreateStreamFailures) {
    TCFile file(TCFile::kCreateInMemory, u"");
    file.Root().CreateStream("Workbook");
    for (const std::string& name : {std::string("WORKBOOK"), std::string(32, 'a'), std::string(),
                                    std::string("a/b"), std::string(100, 'b')}) {
        SCOPED_TRACE(name);
        EXPECT_CFILE_ERROR(file.Root().CreateStream(name), 1, "Can not create a stream");
    }
    EXPECT_EQ(file.Root().Count(), 1u);
    EXPECT_NO_THROW(file.Root().CreateStream(std::string(31, 'a')));
}

// The fixed message stays the exception's text; what the platform said travels with it as its cause.
TEST(TCFile, ErrorsCarryThePlatformsCause) {
    TempFolder folder;
    const std::string missing = folder.native("missing.xls").string();
    try {
        TCFile file(TCFile::kOpen, folder.path("missing.xls"));
        ADD_FAILURE() << "no ECFileError";
    } catch (const ECFileError& e) {
        EXPECT_EQ(e.Code(), xls::kCFileCannotOpenFile);
        EXPECT_EQ(std::string(e.what()), kCannotOpen);
        // message_with_causes joins what() and the nested platform reason with the given
        // separator. The reason names the native path and the system error text.
        EXPECT_EQ(xls::message_with_causes(e, " | "),
                  kCannotOpen + " | cannot open \"" + missing + "\": No such file or directory");
    }
    try {
        // kReplace into a missing folder fails as a create error. Its cause names the folder in
        // which no new file could be made.
        TCFile file(TCFile::kReplace, folder.path("no/such.xls"));
        ADD_FAILURE() << "no ECFileError";
    } catch (const ECFileError& e) {
        EXPECT_EQ(xls::message_with_causes(e, " | "),
                  "Can not create a file | cannot write \"" + folder.native("no/such.xls").string() +
                      "\": no new file can be made in \"" + folder.native("no").string() +
                      "\" (No such file or directory)");
    }
}

// Under kReplace, Flush and destruction leave the original bytes in place. Only Commit replaces
// the file's contents.
TEST(TCFile, AReplacementTakesThePlaceOfTheFileOnlyOnCommit) {
    TempFolder folder;
    const std::u16string path = folder.path("book.xls");
    {
        TCFile file(TCFile::kCreate, path);
        write_stream(file.Root().CreateStream("Workbook"), pattern(3000, 1));
    }
    const auto before = storage_test::file_bytes(folder.native("book.xls"));
    {
        // Written in full, flushed, and dropped: the file is as it was, with nothing beside it.
        TCFile file(TCFile::kReplace, path);
        write_stream(file.Root().CreateStream("Workbook"), pattern(50000, 2));
        file.Flush();
        EXPECT_EQ(storage_test::file_bytes(folder.native("book.xls")), before);
    }
    EXPECT_EQ(storage_test::file_bytes(folder.native("book.xls")), before);
    // A single directory entry shows that the dropped replacement left no extra file in the
    // folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.native("")), {}), 1);
    {
        TCFile file(TCFile::kReplace, path);
        write_stream(file.Root().CreateStream("Workbook"), pattern(50000, 2));
        file.Commit();
    }
    TCFile file(TCFile::kOpen, path);
    EXPECT_EQ(read_stream(*file.Root().FindStream("Workbook")), pattern(50000, 2));
}

// CommitAsNew returns false for a name that already exists, leaving that file as it was. It
// returns true and writes the document when the name is free.
TEST(TCFile, ANewFileNeverTakesTheNameOfAnother) {
    TempFolder folder;
    {
        TCFile taken(TCFile::kCreate, folder.path("book1.xls"));
        taken.Root().CreateStream("First");
    }
    TCFile file(TCFile::kReplace, folder.path("book1.xls"));
    write_stream(file.Root().CreateStream("Workbook"), pattern(700, 3));
    EXPECT_FALSE(file.CommitAsNew(folder.path("book1.xls")));
    EXPECT_TRUE(file.CommitAsNew(folder.path("book2.xls")));
    EXPECT_EQ(TCFile(TCFile::kOpen, folder.path("book1.xls")).Root().Item(0).Name(), "First");
    TCFile second(TCFile::kOpen, folder.path("book2.xls"));
    EXPECT_EQ(read_stream(*second.Root().FindStream("Workbook")), pattern(700, 3));
    // Only a replacement is committed.
    EXPECT_CFILE_ERROR(second.Commit(), 7, "Can not commit a storage");
}

}  // namespace
