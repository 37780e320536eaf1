// TCFileStorage: a storage of a compound document and the items below it.
#include <algorithm>
#include <exception>

#include "platform/code_page.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/storage/cfile.hpp"

namespace xls {

TCFileStorage::TCFileStorage(std::string name, std::unique_ptr<platform::Storage> storage)
    : TCFileItem(std::move(name)), storage_(std::move(storage)) {}

void TCFileStorage::LoadTree() {
    // Each call rebuilds the child list from scratch, so calling it again does not duplicate
    // children; it also destroys every item handed out earlier. A platform failure is rethrown as
    // a nested ECFileError, leaving the children added so far in place.
    children_.clear();
    std::vector<platform::StorageElement> elements;
    try {
        elements = storage_->elements();
    } catch (const platform::StorageError&) {
        std::throw_with_nested(ECFileError(kCFileCannotOpenStorage));
    }
    for (const platform::StorageElement& element : elements) {
        // The converted name is kept only for the item; the element is opened below by its
        // original UTF-16 name.
        std::string name = platform::from_utf16(platform::ansi_code_page(), element.name);
        if (element.type == platform::ElementType::Storage) {
            std::unique_ptr<platform::Storage> storage;
            try {
                storage = storage_->open_storage(element.name);
            } catch (const platform::StorageError&) {
                std::throw_with_nested(ECFileError(kCFileCannotOpenStorage));
            }
            auto child = std::make_unique<TCFileStorage>(std::move(name), std::move(storage));
            // Substorages are loaded depth-first, so the whole subtree is filled before the child
            // is added. Elements that are neither storages nor streams are skipped.
            child->LoadTree();
            children_.push_back(std::move(child));
        } else if (element.type == platform::ElementType::Stream) {
            std::unique_ptr<platform::StorageStream> stream;
            try {
                stream = storage_->open_stream(element.name);
            } catch (const platform::StorageError&) {
                std::throw_with_nested(ECFileError(kCFileCannotOpenStream));
            }
            children_.push_back(std::make_unique<TCFileStream>(std::move(name), std::move(stream)));
        }
    }
}

TCFileStream& TCFileStorage::CreateStream(std::string_view name) {
    std::unique_ptr<platform::StorageStream> stream;
    try {
        stream = storage_->create_stream(platform::to_utf16(platform::ansi_code_page(), name));
    } catch (const platform::StorageError&) {
        std::throw_with_nested(ECFileError(kCFileCannotCreateStream));
    }
    auto item = std::make_unique<TCFileStream>(std::string(name), std::move(stream));
    // The reference points at the heap object, so it survives vector growth but not a later
    // LoadTree.
    TCFileStream& created = *item;
    children_.push_back(std::move(item));
    return created;
}

// Matching is case-insensitive and covers only direct stream children. The first match wins, and
// nullptr means none was found.
TCFileStream* TCFileStorage::FindStream(std::string_view name) const {
    const std::string wanted = lower_case(name);
    for (const auto& child : children_) {
        auto* stream = dynamic_cast<TCFileStream*>(child.get());
        if (stream && lower_case(stream->Name()) == wanted) return stream;
    }
    return nullptr;
}

}  // namespace xls
