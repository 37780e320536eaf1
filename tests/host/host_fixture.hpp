// Test support: an estimate loaded from JSON text with the simulated host bound as the plug-in's host
// library; the process-wide result tables and catalogue are dropped again at the end.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "estimate/ansi_text.hpp"
#include "estimate/book_catalogue.hpp"
#include "estimate/host_library.hpp"
#include "estimate/result_tables.hpp"
#include "host/estimate_json.hpp"

namespace host_test {

// The environment every test estimate uses unless it says otherwise.
inline constexpr std::string_view kEnvironment =
    R"("environment": {"server_computer": "DORVANT-SRV", "books_path": "/nonexistent/books"})";

class BoundHost {
public:
    explicit BoundHost(std::string_view json)
        : estimate_(host::ParseEstimate(json, "test.json", "")),
          library_(std::make_unique<host::HostLibrary>(estimate_.environment)) {
        estimate::ResetBookCatalogue();
        estimate::bind_host_library(library_.get());
    }
    ~BoundHost() {
        estimate::ReleaseResultTables();
        estimate::ResetBookCatalogue();
        estimate::bind_host_library(nullptr);
    }
    BoundHost(const BoundHost&) = delete;
    BoundHost& operator=(const BoundHost&) = delete;

    const std::shared_ptr<host::HostDocument>& Document() const { return estimate_.document; }
    host::HostLibrary& Library() { return *library_; }

private:
    host::SimulatedEstimate estimate_;
    std::unique_ptr<host::HostLibrary> library_;
};

inline std::string cp(std::string_view utf8) {
    return estimate::ansi_text(utf8);
}

}  // namespace host_test
