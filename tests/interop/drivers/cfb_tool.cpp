// cfb_tool: compound documents from the command line, for the interoperability tests.
//   cfb_tool write OUT NAME=FILE...   a new document with a stream NAME holding FILE's bytes
//   cfb_tool write-interleaved OUT NAME=FILE...
//                                     the same, written 1000 bytes to each stream in turn, with a
//                                     commit half-way, so that sector chains interleave
//   cfb_tool list IN                  one line per element: "storage PATH" or "stream PATH SIZE"
//   cfb_tool cat IN PATH              the bytes of the stream at PATH ("a/b/c") on standard output
// Names and paths are UTF-8; a failure prints its message and exits with 1.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/code_page.hpp"
#include "platform/storage.hpp"

namespace {

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int write(const std::string& out, int argc, char** argv, bool interleaved) {
    auto root = platform::create_docfile(platform::utf8_to_utf16(out));
    std::vector<std::unique_ptr<platform::StorageStream>> streams;
    std::vector<std::vector<std::uint8_t>> contents;
    std::size_t longest = 0;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto eq = arg.find('=');
        if (eq == std::string::npos) throw std::runtime_error("expected NAME=FILE, found " + arg);
        streams.push_back(root->create_stream(platform::utf8_to_utf16(arg.substr(0, eq))));
        contents.push_back(read_file(arg.substr(eq + 1)));
        longest = std::max(longest, contents.back().size());
    }
    const std::size_t piece = interleaved ? 1000 : std::max<std::size_t>(longest, 1);
    bool committed = !interleaved;
    for (std::size_t at = 0; at < longest; at += piece) {
        if (!committed && at >= longest / 2) {
            root->commit();
            committed = true;
        }
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (at >= contents[i].size()) continue;
            const auto part = std::span(contents[i]).subspan(at, std::min(piece, contents[i].size() - at));
            if (streams[i]->write(part) != part.size()) throw std::runtime_error("short write");
        }
    }
    streams.clear();
    root->commit();
    return 0;
}

void list(platform::Storage& storage, const std::string& prefix) {
    for (const auto& e : storage.elements()) {
        const std::string path = prefix + platform::utf16_to_utf8(e.name);
        if (e.type == platform::ElementType::Storage) {
            std::cout << "storage " << path << "\n";
            auto child = storage.open_storage(e.name);
            list(*child, path + "/");
        } else {
            std::cout << "stream " << path << " " << e.size << "\n";
        }
    }
}

int cat(platform::Storage& root, const std::string& path) {
    std::unique_ptr<platform::Storage> held;
    platform::Storage* storage = &root;
    std::string rest = path;
    for (auto slash = rest.find('/'); slash != std::string::npos; slash = rest.find('/')) {
        held = storage->open_storage(platform::utf8_to_utf16(rest.substr(0, slash)));
        storage = held.get();
        rest = rest.substr(slash + 1);
    }
    auto stream = storage->open_stream(platform::utf8_to_utf16(rest));
    std::vector<std::uint8_t> buffer(1 << 16);
    for (std::uint32_t n; (n = stream->read(buffer)) > 0;) std::fwrite(buffer.data(), 1, n, stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        if ((command == "write" || command == "write-interleaved") && argc >= 3)
            return write(argv[2], argc - 3, argv + 3, command == "write-interleaved");
        if (command == "list" && argc == 3) {
            auto root = platform::open_docfile(platform::utf8_to_utf16(argv[2]));
            list(*root, "");
            return 0;
        }
        if (command == "cat" && argc == 4) {
            auto root = platform::open_docfile(platform::utf8_to_utf16(argv[2]));
            return cat(*root, argv[3]);
        }
        std::cerr << "usage: cfb_tool write[-interleaved] OUT NAME=FILE... | list IN | cat IN PATH\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
