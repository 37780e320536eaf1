// The price-book catalogue: a scan of the books folder that keeps entries whose time stamp did not
// change, refreshes changed ones and drops files that went away.
#include "estimate/book_catalogue.hpp"

#include "estimate/host_library.hpp"
#include "platform/code_page.hpp"
#include "platform/files.hpp"

namespace estimate {
namespace {

// Read-only, hidden, system, volume label and archive: every file, no folders.
constexpr std::uint32_t kBookAttributes = 47;

// Shared by EnsureBookCatalogue, AcceptBook and the reset: the catalogue lives until
// ResetBookCatalogue, the server only while EnsureBookCatalogue scans.
struct CatalogueState {
    std::unique_ptr<TBookInfoCollector> catalogue;
    std::shared_ptr<IDatabaseServer> server;  // held only while a scan runs
};

CatalogueState& catalogue_state() {
    static CatalogueState state;
    return state;
}

// Only Latin a–z and Cyrillic U+0430–U+045F change, e.g. U+0430 becomes U+0410 (minus 0x20) and
// U+0451 becomes U+0401 (minus 0x50); other characters pass as they are.
std::string upper_case(std::string_view name) {
    std::u16string wide = platform::to_utf16(platform::ansi_code_page(), name);
    // Upper case as the inverse of the platform's lower case, character by character.
    std::string result;
    for (char16_t c : wide) {
        char16_t upper = c;
        if (c >= u'a' && c <= u'z') upper = static_cast<char16_t>(c - u'a' + u'A');
        if (c >= u'\u0430' && c <= u'\u044F') upper = static_cast<char16_t>(c - 0x20);
        if (c >= u'\u0450' && c <= u'\u045F') upper = static_cast<char16_t>(c - 0x50);
        result += platform::from_utf16(platform::ansi_code_page(), std::u16string_view(&upper, 1));
    }
    return result;
}

}  // namespace

TBookInfo::TBookInfo(platform::FindData find_data)
    : find_data_(std::move(find_data)), file_name_(upper_case(find_data_.name)) {}

// The find data and name are replaced before the read, so an entry whose Fill fails already
// carries the new file data; ScanBooks then discards it.
bool TBookInfo::Fill(const platform::FindData& find_data, std::string_view full_path) {
    find_data_ = find_data;
    file_name_ = upper_case(find_data.name);
    // Read with sharing, and only from a regular file: a FIFO among the books would wait for a writer
    // for ever. A book that cannot be read is left out, as one whose header is not valid.
    std::vector<std::uint8_t> bytes;
    try {
        bytes = platform::read_file_start(full_path, kBookHeaderSize);
    } catch (const platform::FileError&) {
        return false;
    }
    const std::optional<BookHeader> header = DecodeBookHeader(bytes);
    if (!header) return false;
    header_ = *header;
    return true;
}

// Flags, day, number, title and the remaining fields are left out, so different books can share a
// key; the header index is therefore a multimap.
BookHeaderKey HeaderKeyOf(const BookHeader& header) {
    return {header.kind, header.code, header.classification, header.book_code, header.year, header.month};
}

void TBookInfoCollector::put(TBookInfo* entry) {
    by_header_.emplace(HeaderKeyOf(entry->Header()), entry);
}

// Erases only this entry's pair among equal keys; the key is taken from the current header, so
// this must run before Fill replaces it.
void TBookInfoCollector::take_out(TBookInfo* entry) {
    auto [first, last] = by_header_.equal_range(HeaderKeyOf(entry->Header()));
    for (auto it = first; it != last; ++it) {
        if (it->second == entry) {
            by_header_.erase(it);
            return;
        }
    }
}

// The directory, callback and user value are kept for this scan; seen_ collects the upper-case
// names of files kept this time, and the sweep at the end drops every entry not in it.
int TBookInfoCollector::ScanBooks(std::string_view directory, std::string_view mask, std::intptr_t user_value,
                                  AcceptCallback accept, std::uint32_t attribute_mask) {
    directory_ = std::string(directory);
    accept_ = std::move(accept);
    user_value_ = user_value;
    seen_.clear();
    int count = 0;
    for (const platform::FindData& found : platform::find_files(directory_, mask)) {
        if ((found.attributes & platform::kAttributeDirectory) != 0) continue;
        // Any attribute outside the mask skips the file, archive allowed whatever the mask: with a
        // mask of 0 only files with no attributes or archive alone pass.
        if ((found.attributes & ~attribute_mask & ~platform::kAttributeArchive) != 0) continue;
        const std::string key = upper_case(found.name);
        const std::string path = directory_ + "\\" + found.name;
        auto known = by_name_.find(key);
        if (known == by_name_.end()) {
            auto entry = std::make_unique<TBookInfo>(found);
            if (entry->Fill(found, path) && (!accept_ || accept_(*entry, user_value_))) {
                put(entry.get());
                by_name_.emplace(key, std::move(entry));
                seen_.insert(key);
                ++count;
            }
        } else if (known->second->FindData().write_time != found.write_time) {
            TBookInfo* entry = known->second.get();
            take_out(entry);
            if (entry->Fill(found, path) && (!accept_ || accept_(*entry, user_value_))) {
                put(entry);
                seen_.insert(key);
                ++count;
            } else {
                by_name_.erase(known);
            }
        } else {
            // Unchanged files are kept without a read and not counted, so the result counts only
            // added and refreshed entries.
            seen_.insert(key);
        }
    }
    // Entries whose file was not met in this scan are removed from both indexes, the header pair
    // first while the entry still exists.
    for (auto it = by_name_.begin(); it != by_name_.end();) {
        if (seen_.count(it->first) == 0) {
            take_out(it->second.get());
            it = by_name_.erase(it);
        } else {
            ++it;
        }
    }
    return count;
}

const TBookInfo* TBookInfoCollector::FindByName(std::string_view file_name) const {
    const auto it = by_name_.find(upper_case(file_name));
    return it == by_name_.end() ? nullptr : it->second.get();
}

const TBookInfo* TBookInfoCollector::FindByHeader(const BookHeaderKey& key) const {
    const auto it = by_header_.find(key);
    return it == by_header_.end() ? nullptr : it->second;
}

std::string TBookInfoCollector::FullPath(const TBookInfo& entry) const {
    return directory_ + "\\" + entry.FindData().name;
}

std::vector<const TBookInfo*> TBookInfoCollector::Entries() const {
    std::vector<const TBookInfo*> entries;
    for (const auto& [name, entry] : by_name_) entries.push_back(entry.get());
    return entries;
}

// Inside EnsureBookCatalogue's scan the shared server answers; at any other time a server is
// created for this one question.
bool AcceptBook(const TBookInfo& entry, std::intptr_t) {
    std::shared_ptr<IDatabaseServer> server = catalogue_state().server;
    if (server == nullptr) server = CreateDatabaseServer();
    return server->AcceptsBook(platform::to_utf16(platform::ansi_code_page(), entry.FindData().name));
}

// The catalogue is stored before the server is made and the folder scanned, so if either raises,
// the caller gets the exception and later calls return the empty or partial catalogue with no
// rescan.
TBookInfoCollector& EnsureBookCatalogue() {
    CatalogueState& state = catalogue_state();
    if (state.catalogue != nullptr) return *state.catalogue;
    state.catalogue = std::make_unique<TBookInfoCollector>();
    state.server = CreateDatabaseServer();
    // The server is dropped on every path, also when the scan raises.
    struct ServerRelease {
        CatalogueState& s;
        ~ServerRelease() { s.server.reset(); }
    } release{state};
    const std::string directory = host_library().GetBooksPath();
    state.catalogue->ScanBooks(directory, "*.bkw", 0, AcceptBook, kBookAttributes);
    return *state.catalogue;
}

bool BookCatalogueExists() {
    return catalogue_state().catalogue != nullptr;
}

void ResetBookCatalogue() {
    catalogue_state().catalogue.reset();
    catalogue_state().server.reset();
}

}  // namespace estimate
