// Structured storage: documents are held exclusively, and a file held by one document can be neither
// opened nor replaced by another, of this process or another.
#include <gtest/gtest.h>

#include "storage_support.hpp"

namespace {

using namespace storage_test;

TEST(StorageExclusive, AHeldFileIsNeitherOpenedNorReplaced) {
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
        const std::string held = "it is held open by another document (Resource temporarily unavailable)";
        EXPECT_EQ(storage_error_of([&] { platform::open_docfile(path); }),
                  "cannot open \"" + native + "\": " + held);
        EXPECT_EQ(storage_error_of([&] { platform::create_docfile(path); }),
                  "cannot create \"" + native + "\": " + held);
        // The refused create left the file as it was.
        EXPECT_EQ(file_bytes(folder.native("held.xls")), before);
    }
    {
        auto writer = platform::create_docfile(path);
        EXPECT_EQ(storage_error_of([&] { platform::open_docfile(path); }).rfind("cannot open", 0), 0u);
    }
    // Released, the file opens again: the lock goes with the last storage or stream.
    EXPECT_NO_THROW(platform::open_docfile(path));
}

TEST(StorageExclusive, AStreamKeepsTheFileHeld) {
    TempFolder folder;
    const std::u16string path = folder.path("stream.xls");
    platform::create_docfile(path)->create_stream(u"Workbook");
    auto stream = platform::open_docfile(path)->open_stream(u"Workbook");
    EXPECT_EQ(storage_error_of([&] { platform::open_docfile(path); }).rfind("cannot open", 0), 0u);
    stream.reset();
    EXPECT_NO_THROW(platform::open_docfile(path));
}

}  // namespace
