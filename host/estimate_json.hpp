// Loading a simulated estimate document and the host's environment from a JSON estimate file (the
// format is told in docs/estimate-json.md). A malformed file is refused with a message that names the
// place: "sample.json: acts[0].rows[3].VOLUME: expected a number or a text, found an array".
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_document.hpp"

namespace host {

class EEstimateFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SimulatedEstimate {
    std::shared_ptr<HostDocument> document;
    HostEnvironment environment;
    // The fields held in the system's code page that lost characters it lacks (they became "?"), each as
    // its place and the characters (UTF-8): "requisites[0].id: ³".
    std::vector<std::string> lost_characters;
};

// The columns of the estimate's main and act tables: part 0 (positions) and part 1 (result lines).
const std::vector<HostColumn>& EstimateColumns(int part);

// Reads the file at a native path; relative paths inside it are taken from the file's folder.
SimulatedEstimate LoadEstimateFile(const std::string& native_file);

// Parses the text; source names it in messages; folder (a system path) resolves relative paths.
SimulatedEstimate ParseEstimate(std::string_view json_text, std::string_view source, std::string_view folder);

// A native path (UTF-8, "/") as a system path (code page bytes, "\").
std::string SystemPathOf(std::string_view native);

}  // namespace host
