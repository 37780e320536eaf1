// The process-wide catalogue of the host's price books: one TBookInfo per "*.bkw" file of the books
// folder, described by its header, found by upper-case file name ("FILENAME") or by header ("HEADER").
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "estimate/book_header.hpp"
#include "estimate/host_interfaces.hpp"
#include "platform/directory.hpp"

namespace estimate {

// One book file.
class TBookInfo {
public:
    explicit TBookInfo(platform::FindData find_data);

    const platform::FindData& FindData() const { return find_data_; }
    const std::string& FileName() const { return file_name_; }  // upper case
    const BookHeader& Header() const { return header_; }

    // Stores the find data, reads and checks the header of the file at the path; false when it cannot be
    // read or is not valid.
    bool Fill(const platform::FindData& find_data, std::string_view full_path);

private:
    platform::FindData find_data_;
    std::string file_name_;
    BookHeader header_;
};

// The "HEADER" key: book kind, byte code, classification, book code, year and month of the book date.
using BookHeaderKey = std::tuple<std::string, std::uint8_t, std::string, std::string, int, int>;

class TBookInfoCollector {
public:
    using AcceptCallback = std::function<bool(const TBookInfo& entry, std::intptr_t user_value)>;

    // Scans the folder; returns the number of entries added or refreshed.
    int ScanBooks(std::string_view directory, std::string_view mask, std::intptr_t user_value,
                  AcceptCallback accept, std::uint32_t attribute_mask);

    std::size_t Count() const { return by_name_.size(); }
    const std::string& Directory() const { return directory_; }
    const TBookInfo* FindByName(std::string_view file_name) const;  // any case
    const TBookInfo* FindByHeader(const BookHeaderKey& key) const;
    std::string FullPath(const TBookInfo& entry) const;
    std::vector<const TBookInfo*> Entries() const;  // by upper-case file name

private:
    void put(TBookInfo* entry);
    void take_out(TBookInfo* entry);

    std::string directory_;
    AcceptCallback accept_;
    std::intptr_t user_value_ = 0;
    std::map<std::string, std::unique_ptr<TBookInfo>> by_name_;  // the "FILENAME" index owns
    std::multimap<BookHeaderKey, TBookInfo*> by_header_;
    std::set<std::string> seen_;
};

BookHeaderKey HeaderKeyOf(const BookHeader& header);

// The catalogue, built when it does not exist yet: the books folder Pathkeep.dll names, scanned with
// the database server's acceptance. A server that cannot be created raises; the empty catalogue stays.
TBookInfoCollector& EnsureBookCatalogue();

// The server's answer whether it serves the book (the user value is not used).
bool AcceptBook(const TBookInfo& entry, std::intptr_t user_value);

// The catalogue reference, for tests: whether one exists, and dropping it.
bool BookCatalogueExists();
void ResetBookCatalogue();

}  // namespace estimate
