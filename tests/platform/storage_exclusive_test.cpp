// Structured storage: a document being written is held exclusively; documents being read let other
// readers in and keep writers out, in this process or another; anything but a regular file is refused
// without waiting on it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "storage_support.hpp"

namespace {

using namespace storage_test;

const std::string kHeld = "it is held open by another document (Resource temporarily unavailable)";

TEST(StorageExclusive, ReadersShareAFileThatWritersCannotTake) {
    TempFolder folder;
    const std::u16string path = folder.path("held.xls");
    const std::string native = folder.native("held.xls").string();
    {
        auto root = platform::create_docfile(path);
        root->create_stream(u"Workbook")->write(pattern(6000, 1));
    }
    const auto before = file_bytes(folder.native("held.xls"));
    {
        auto reader = platform::open_docfile(path);
        // Two exports reading one template at once: both read it whole.
        auto second = platform::open_docfile(path);
        EXPECT_EQ(read_all(*second->open_stream(u"Workbook")), pattern(6000, 1));
        EXPECT_EQ(read_all(*reader->open_stream(u"Workbook")), pattern(6000, 1));
        EXPECT_EQ(storage_error_of([&] { platform::create_docfile(path); }),
                  "cannot create \"" + native + "\": " + kHeld);
        // A replacement is refused too, and the refused writers left the file as it was.
        EXPECT_THROW(platform::ReplacementFile{path}, platform::FileError);
        EXPECT_EQ(file_bytes(folder.native("held.xls")), before);
    }
    {
        auto writer = platform::create_docfile(path);
        EXPECT_EQ(storage_error_of([&] { platform::open_docfile(path); }),
                  "cannot open \"" + native + "\": " + kHeld);
    }
    // Released, the file opens again: the lock goes with the last storage or stream.
    EXPECT_NO_THROW(platform::open_docfile(path));
}

TEST(StorageExclusive, AStreamKeepsTheFileHeld) {
    TempFolder folder;
    const std::u16string path = folder.path("stream.xls");
    platform::create_docfile(path)->create_stream(u"Workbook");
    auto stream = platform::open_docfile(path)->open_stream(u"Workbook");
    EXPECT_EQ(storage_error_of([&] { platform::create_docfile(path); }).rfind("cannot create", 0), 0u);
    stream.reset();
    EXPECT_NO_THROW(platform::create_docfile(path));
}

TEST(StorageExclusive, OnlyRegularFilesAreOpened) {
    // A FIFO would block an open until a writer came: it is refused at once, like a folder.
    TempFolder folder;
    const std::string fifo = folder.native("template.xls").string();
    ASSERT_EQ(std::system(("mkfifo '" + fifo + "'").c_str()), 0);
    EXPECT_EQ(storage_error_of([&] { platform::open_docfile(folder.path("template.xls")); }),
              "cannot open \"" + fifo + "\": it is not a regular file");
}

}  // namespace
