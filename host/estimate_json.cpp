// The JSON estimate loader: every value is checked for presence and type before it is used, and act
// tables must have exactly the rows of the main table.
#include "host/estimate_json.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <unordered_set>

#include "platform/code_page.hpp"

namespace host {
namespace {

using nlohmann::json;

// Part 0 holds the position columns and part 1 the result-line columns, and load_fields chooses
// the part from the row's kind. Each entry gives a name, a type (0 marks a text column, as
// load_fields reads it) and a precision, which is -1 for the texts.
const std::vector<HostColumn>& part0_columns() {
    static const std::vector<HostColumn> columns = {
        {"CYP", 0, -1},    {"ORIGINCYP", 0, -1}, {"CYPNOTE", 0, -1}, {"NAME", 0, -1}, {"ED", 0, -1},
        {"ESTFLAG", 2, 0}, {"VOLUME", 2, 3},     {"VSEGO", 2, 2},    {"IPZ", 2, 2},   {"IVOZVRAT", 2, 2}};
    return columns;
}

const std::vector<HostColumn>& part1_columns() {
    static const std::vector<HostColumn> columns = {{"CAPTION", 0, -1},  {"PER", 2, 2},     {"VOLED", 0, -1},
                                                    {"GLOBALVOL", 2, 3}, {"OBJFLAG", 2, 0}, {"RESULT", 2, 2}};
    return columns;
}

// The amounts an act table holds of its own; its other fields are those of the estimate's row.
bool is_act_amount(std::string_view column) {
    return column == "VOLUME" || column == "VSEGO" || column == "IPZ" || column == "IVOZVRAT" ||
           column == "RESULT";
}

// Returns a JSON value's kind in the words the messages use; all three number kinds read as "a
// number", so a float where an integer is expected shows as "found a number".
std::string type_name_of(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::object:
            return "an object";
        case json::value_t::array:
            return "an array";
        case json::value_t::string:
            return "a text";
        case json::value_t::boolean:
            return "a Boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
            return "a number";
        default:
            return "an unknown value";
    }
}

// A key as a message shows it: a long one by its start, cut before a UTF-8 sequence, so that a
// message stays one short line whatever the document holds.
std::string shown_key(const std::string& key) {
    // Example: in a 100-byte key whose 64th and 65th bytes form one two-byte character, key[64] is
    // a continuation byte, so the cut moves back to 63 and the key shows as 63 bytes plus "...
    // (100 bytes)".
    constexpr std::size_t kShown = 64;
    if (key.size() <= kShown) return key;
    std::size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(key[cut]) & 0xC0) == 0x80) --cut;
    return key.substr(0, cut) + "... (" + std::to_string(key.size()) + " bytes)";
}

// The place in the document of the value being parsed, kept from the parser's callbacks, so that a
// refusal of the parser itself (a number out of range) names it as the loader's own refusals do.
class PlaceTracker {
public:
    // Keeps one frame for each open object or array; the depth argument is ignored because the
    // frame stack already gives it.
    bool operator()(int /*depth*/, json::parse_event_t event, const json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
                // An object frame starts with no key; each key event sets its current key, and its
                // set of keys catches repeats within that object only.
                frames_.push_back({false, 0, {}, {}});
                break;
            case json::parse_event_t::array_start:
                frames_.push_back({true, 0, {}, {}});
                break;
            case json::parse_event_t::key:
                if (!frames_.empty()) {
                    Frame& frame = frames_.back();
                    frame.key = parsed.get<std::string>();
                    // A key given twice would silently replace the first value.
                    if (!frame.keys.insert(frame.key).second) throw DuplicateKey{Place()};
                }
                break;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                // Closing a container pops its frame and then counts the whole container as one
                // finished element of the enclosing array, if there is one.
                if (!frames_.empty()) frames_.pop_back();
                next_element();
                break;
            case json::parse_event_t::value:
                // Because the index grows only after an element ends, it names the element being
                // parsed: inside the second entry of "rows" the place reads "rows[1]".
                next_element();
                break;
        }
        // The callback always returns true; the parse stops only through a thrown DuplicateKey or
        // the parser's own error.
        return true;
    }

    // "main_table.rows[3].fields.VOLUME"; empty at the top of the document.
    std::string Place() const {
        // Object frames add their current key, preceded by a dot except at the start, and array
        // frames add "[index]"; a document whose top is an array starts its place with "[0]".
        std::string place;
        for (const Frame& frame : frames_) {
            if (frame.array) {
                place += "[" + std::to_string(frame.index) + "]";
            } else {
                place += (place.empty() ? "" : ".") + shown_key(frame.key);
            }
        }
        return place;
    }

    // Raised from the parser's callback for a key that its object has already.
    struct DuplicateKey {
        // Place() is taken after the repeated key is stored, so the place ends with that key.
        std::string place;
    };

private:
    // index counts the elements of an array finished so far; key is the object's latest key, and
    // keys holds every key the object has had.
    struct Frame {
        bool array;
        std::size_t index;
        std::string key;
        std::unordered_set<std::string> keys;
    };

    void next_element() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
    }

    std::vector<Frame> frames_;
};

// A first reading of the text that only follows its places: a key given twice stops it with its place,
// and a fault of the parser is kept with the place where it stopped. The document itself is built by a
// plain parse afterwards (the parser's callback form would walk every array again at each object's end).
class PlaceCheck final : public nlohmann::json_sax<json> {
public:
    explicit PlaceCheck(PlaceTracker& tracker) : tracker_(tracker) {}

    // Each scalar, binary included, is one value event for the tracker; the tracker needs no
    // value, so it is always handed the null none_.
    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    // Container events map one to one onto the tracker's events, with depth 0 since the tracker
    // ignores it.
    bool start_object(std::size_t) override { return tracker_(0, json::parse_event_t::object_start, none_); }
    // The key is wrapped in a JSON string because the tracker reads it back with get<std::string>.
    bool key(string_t& key) override { return tracker_(0, json::parse_event_t::key, json(key)); }
    bool end_object() override { return tracker_(0, json::parse_event_t::object_end, none_); }
    bool start_array(std::size_t) override { return tracker_(0, json::parse_event_t::array_start, none_); }
    bool end_array() override { return tracker_(0, json::parse_event_t::array_end, none_); }
    // Recording the error and returning false stops the parse and makes sax_parse return false,
    // while the tracker's frames still show where the text stopped.
    bool parse_error(std::size_t, const std::string&, const json::exception& error) override {
        error_id = error.id;
        error_text = error.what();
        return false;
    }

    // These stay 0 and empty unless parse_error has run.
    int error_id = 0;
    std::string error_text;

private:
    bool value() { return tracker_(0, json::parse_event_t::value, none_); }

    PlaceTracker& tracker_;
    // A null value passed to the tracker for events that carry no value of their own.
    const json none_;
};

// The number's text as the file has it, shortened when it runs long.
std::string number_token(const std::string& message) {
    // The token is the text between the message's first and last apostrophe, and is empty when
    // there is no such pair. Example: a 30-digit token shows as its first 24 digits and "... (30
    // characters)".
    const std::size_t open = message.find('\'');
    const std::size_t close = message.rfind('\'');
    if (open == std::string::npos || close <= open) return "";
    std::string token = message.substr(open + 1, close - open - 1);
    constexpr std::size_t kShown = 24;
    if (token.size() > kShown)
        token = token.substr(0, kShown) + "... (" + std::to_string(token.size()) + " characters)";
    return token;
}

std::string integer_text(const json& value) {
    // Unsigned values are printed through uint64, so a value above INT64_MAX shows its own digits
    // and not a wrapped negative one.
    return value.is_number_unsigned() ? std::to_string(value.get<std::uint64_t>())
                                      : std::to_string(value.get<std::int64_t>());
}

// Whether a JSON integer lies in low..high; unsigned values above the signed range are compared as such.
bool integer_within(const json& value, std::int64_t low, std::int64_t high) {
    // Example: with low -1 and high 15, an unsigned 20 fails on high. A negative high refuses
    // every unsigned value, and a low of 0 or below accepts any unsigned value from zero up.
    if (value.is_number_unsigned()) {
        const std::uint64_t v = value.get<std::uint64_t>();
        return high >= 0 && v <= static_cast<std::uint64_t>(high) &&
               (low <= 0 || v >= static_cast<std::uint64_t>(low));
    }
    const std::int64_t v = value.get<std::int64_t>();
    return v >= low && v <= high;
}

// Carries the source name for messages, the folder that relative paths resolve against, and the
// notes of characters lost to the code page. Every fault that fail reports is an
// EEstimateFileError naming its place.
class Loader {
public:
    Loader(std::string_view source, std::string_view folder) : source_(source), folder_(folder) {}

    SimulatedEstimate Load(std::string_view text) {
        json root;
        PlaceTracker tracker;
        PlaceCheck check(tracker);
        bool read = false;
        try {
            // The text is read twice. This SAX pass only tracks places, stops at a repeated key
            // and records a parser fault; json::parse below builds the tree once the text has
            // passed.
            read = json::sax_parse(text, &check);
        } catch (const PlaceTracker::DuplicateKey& duplicate) {
            // fail throws, so a duplicate never reaches the check of read below.
            fail(duplicate.place, "is given twice");
        }
        if (!read) {
            // [json.exception.out_of_range.406]: the one range refusal of the parser, a number beyond
            // the range of a double.
            if (check.error_id == 406) {
                // The tracker still holds the frames that were open at the refusal, so the place
                // names the field whose number was too large, or "the estimate" at the top.
                const std::string place = tracker.Place();
                fail(place.empty() ? "the estimate" : place,
                     "the number " + number_token(check.error_text) + " is out of the range of a number");
            }
            std::string what = check.error_text;
            // For any other fault, everything up to and including the first "] " is dropped, which
            // removes the exception's bracketed id and leaves the parser's description after the
            // file name.
            const std::size_t bracket = what.find("] ");
            if (bracket != std::string::npos) what.erase(0, bracket + 2);
            throw EEstimateFileError(source_ + ": not valid JSON: " + what);
        }
        root = json::parse(text);
        expect_object(root, "the estimate");
        // file_name, environment, main_table and acts are required later through member, and
        // requisites is optional; a key outside these five fails here, with its place.
        allow_keys(root, "", {"file_name", "environment", "main_table", "acts", "requisites"});

        SimulatedEstimate estimate;
        // The environment is read first, so its faults are reported before any table's.
        estimate.environment = load_environment(member(root, "", "environment"));
        const json& main_json = member(root, "", "main_table");
        expect_object(main_json, "main_table");
        allow_keys(main_json, "main_table", {"precisions", "rows"});
        // The main table must be complete before the acts are read, because each act copies its
        // rows, kinds, levels and precisions.
        auto main = make_estimate_table(kMainTableNumber);
        // Precisions are set before the rows, and load_act copies them from the main table.
        if (main_json.contains("precisions")) load_precisions(*main, main_json["precisions"]);
        load_main_rows(*main, member(main_json, "main_table", "rows"));

        // TABLE_LIST gets one row for the main table here and one per act from load_act, in the
        // acts' order, so row i+1 describes acts[i].
        auto table_list = std::make_shared<HostTable>("TABLE_LIST", 0);
        for (const char* name : {"YEAR", "MON", "ID", "PER"}) table_list->AddColumn(0, {name, 0, -1});
        table_list->AddRow(estimate::kRowPosition, 0);  // row 0 describes the main table, number 2

        std::vector<std::shared_ptr<HostTable>> acts;
        const json& acts_json = member(root, "", "acts");
        expect_array(acts_json, "acts");
        for (std::size_t i = 0; i < acts_json.size(); ++i) {
            // Acts are numbered in array order from kMainTableNumber + 1, so acts[0] takes
            // kMainTableNumber + 1.
            acts.push_back(load_act(acts_json[i], "acts[" + std::to_string(i) + "]", *main, *table_list,
                                    kMainTableNumber + 1 + static_cast<int>(i)));
        }

        auto requisites = std::make_shared<HostTable>("REQUISITES", 0);
        requisites->AddColumn(0, {"ID", 0, -1});
        requisites->AddColumn(0, {"VALUE", 0, -1});
        if (root.contains("requisites")) load_requisites(*requisites, root["requisites"]);
        // The host's requisites table ends with a row of its own, after the document's requisites; the
        // plug-in knows it and leaves it out.
        requisites->AddRow(estimate::kRowPosition, 0);

        // The file name is read last and resolved against the estimate's folder, so a relative
        // name becomes folder\name.
        const std::string file_name = resolve(text_of(member(root, "", "file_name"), "file_name"));
        estimate.document =
            std::make_shared<HostDocument>(file_name, main, std::move(acts), table_list, requisites);
        // The notes of characters lost to the code page move into the result, one for each field
        // that lost any.
        estimate.lost_characters = std::move(lost_);
        return estimate;
    }

private:
    // Messages read "source: where: problem"; when where is empty, that part and its separator are
    // left out.
    [[noreturn]] void fail(const std::string& where, const std::string& problem) const {
        throw EEstimateFileError(source_ + ": " + (where.empty() ? std::string() : where + ": ") + problem);
    }

    static std::string join(const std::string& where, const std::string& key) {
        return where.empty() ? key : where + "." + key;
    }

    // A missing member at the top level is reported as being in "the estimate"; the value is
    // indexed only after contains has confirmed the key.
    const json& member(const json& object, const std::string& where, const std::string& key) const {
        if (!object.contains(key))
            fail(where.empty() ? "the estimate" : where, "the field \"" + key + "\" is missing");
        return object[key];
    }

    void expect_object(const json& value, const std::string& where) const {
        if (!value.is_object()) fail(where, "expected an object, found " + type_name_of(value));
    }

    void expect_array(const json& value, const std::string& where) const {
        if (!value.is_array()) fail(where, "expected an array, found " + type_name_of(value));
    }

    // An unknown key is named through shown_key, so a long key cannot stretch the message.
    void allow_keys(const json& object, const std::string& where,
                    std::initializer_list<std::string_view> keys) const {
        for (const auto& [key, value] : object.items()) {
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                fail(join(where, shown_key(key)),
                     "is not a field of " + (where.empty() ? std::string("the estimate") : where));
            }
        }
    }

    // A JSON text (UTF-8) as a byte string in the system's code page.
    std::string text_of(const json& value, const std::string& where) const {
        // The text goes from UTF-8 to UTF-16 and then to the code page; converting the bytes back
        // and comparing with the UTF-16 shows whether any character had no code-page form.
        if (!value.is_string()) fail(where, "expected a text, found " + type_name_of(value));
        const std::u16string wide = platform::utf8_to_utf16(value.get<std::string>());
        std::string bytes = platform::from_utf16(platform::ansi_code_page(), wide);
        // What the code page lacks is named once per field.
        const std::u16string back = platform::to_utf16(platform::ansi_code_page(), bytes);
        if (back != wide) {
            // Each UTF-16 unit is converted on its own, and each one that does not come back is
            // added once, so a field holding ten of the same missing character names it one time.
            std::u16string lost;
            for (std::size_t i = 0; i < wide.size(); ++i) {
                const char16_t c = wide[i];
                const std::string one =
                    platform::from_utf16(platform::ansi_code_page(), std::u16string(1, c));
                if (platform::to_utf16(platform::ansi_code_page(), one) != std::u16string(1, c) &&
                    lost.find(c) == std::u16string::npos)
                    lost += c;
            }
            lost_.push_back(where + ": " + platform::utf16_to_utf8(lost));
        }
        // The converted bytes are returned even when characters were lost; the loss is only
        // recorded in lost_.
        return bytes;
    }

    // A JSON text as UTF-16, every character kept: the texts of the estimate's rows and requisites, which
    // the host hands out as BSTRs.
    std::u16string wide_text_of(const json& value, const std::string& where) const {
        if (!value.is_string()) fail(where, "expected a text, found " + type_name_of(value));
        // There is no code-page conversion, so no character is lost and nothing is added to lost_.
        return platform::utf8_to_utf16(value.get<std::string>());
    }

    // A text, or a number written as its decimal text (years and act numbers come either way).
    std::string text_or_integer(const json& value, const std::string& where) const {
        // With the full int64 range as the bounds, only unsigned values above INT64_MAX are
        // refused: 9223372036854775808 fails, and 9223372036854775807 becomes its decimal text.
        if (value.is_number_integer()) {
            // The host reads the field's text as a 64-bit integer: a larger one is refused, not wrapped.
            if (!integer_within(value, std::numeric_limits<std::int64_t>::min(),
                                std::numeric_limits<std::int64_t>::max())) {
                fail(where, "expected an integer from " +
                                std::to_string(std::numeric_limits<std::int64_t>::min()) + " to " +
                                std::to_string(std::numeric_limits<std::int64_t>::max()) + ", found " +
                                integer_text(value));
            }
            return integer_text(value);
        }
        // A non-integer number, such as 2024.5, is refused here as "a number".
        if (!value.is_string()) fail(where, "expected a text or an integer, found " + type_name_of(value));
        return text_of(value, where);
    }

    int integer_of(const json& value, const std::string& where, int low, int high) const {
        if (!value.is_number_integer()) fail(where, "expected an integer, found " + type_name_of(value));
        if (!integer_within(value, low, high)) {
            fail(where, "expected an integer from " + std::to_string(low) + " to " + std::to_string(high) +
                            ", found " + integer_text(value));
        }
        // The range check above keeps the value within low..high, which are ints, so the cast
        // cannot change it.
        return static_cast<int>(value.get<std::int64_t>());
    }

    std::string resolve(std::string path) const {
        // Example: folder "D:\est" with "books/a.bkw" gives "D:\est\books\a.bkw". A path that
        // starts with a backslash or has a colon second, as in "C:\x", is absolute and is kept as
        // converted, as is any path when there is no folder.
        std::replace(path.begin(), path.end(), '/', '\\');
        const bool absolute = path.starts_with('\\') || (path.size() > 1 && path[1] == ':');
        if (absolute || folder_.empty()) return path;
        return folder_ + (folder_.ends_with('\\') ? "" : "\\") + path;
    }

    // server_computer and books_path are required; server_available and rejected_books are
    // optional, and when absent they leave HostEnvironment's own values.
    HostEnvironment load_environment(const json& value) const {
        const std::string where = "environment";
        expect_object(value, where);
        allow_keys(value, where, {"server_computer", "books_path", "server_available", "rejected_books"});
        HostEnvironment environment;
        environment.server_computer =
            text_of(member(value, where, "server_computer"), where + ".server_computer");
        // books_path resolves against the folder as file_name does, while server_computer is kept
        // as given.
        environment.books_path = resolve(text_of(member(value, where, "books_path"), where + ".books_path"));
        if (value.contains("server_available")) {
            const json& available = value["server_available"];
            if (!available.is_boolean())
                fail(where + ".server_available", "expected a Boolean, found " + type_name_of(available));
            environment.server_available = available.get<bool>();
        }
        if (value.contains("rejected_books")) {
            const json& rejected = value["rejected_books"];
            expect_array(rejected, where + ".rejected_books");
            for (std::size_t i = 0; i < rejected.size(); ++i) {
                environment.rejected_books.push_back(
                    text_of(rejected[i], where + ".rejected_books[" + std::to_string(i) + "]"));
            }
        }
        return environment;
    }

    static std::shared_ptr<HostTable> make_estimate_table(int number) {
        // The main table is named MAIN_TABLE and every other number ACT_TABLE; the host index is
        // the number plus kTableIndexOffset.
        auto table = std::make_shared<HostTable>(number == kMainTableNumber ? "MAIN_TABLE" : "ACT_TABLE",
                                                 number + kTableIndexOffset);
        // Every table gets the same columns in the same order, which load_act relies on when it
        // copies precisions and values by column index.
        for (const HostColumn& c : part0_columns()) table->AddColumn(0, c);
        for (const HostColumn& c : part1_columns()) table->AddColumn(1, c);
        // The host's grid shows every table; the plug-in unlinks it while it reads.
        table->SetLinkedObject(std::make_shared<HostPlainObject>());
        return table;
    }

    void load_precisions(HostTable& table, const json& value) const {
        const std::string where = "main_table.precisions";
        expect_object(value, where);
        // Each key is looked up in both parts and set wherever found; a name found in neither part
        // fails, and a precision must be an integer from -1 to 15.
        for (const auto& [key, precision] : value.items()) {
            bool found = false;
            for (int part = 0; part < 2; ++part) {
                const int column = table.FindColumn(part, key);
                if (column >= 0) {
                    table.SetPrecision(part, column, integer_of(precision, join(where, key), -1, 15));
                    found = true;
                }
            }
            if (!found) fail(join(where, key), "is not a column of the estimate");
        }
    }

    // Field values of a row: texts for text columns, numbers (or entered texts) for numeric ones.
    void load_fields(HostTable& table, int row, const json& fields, const std::string& where,
                     bool act) const {
        expect_object(fields, where);
        // The row must already exist, because its kind selects the part whose columns the keys are
        // checked against.
        const HostRow& r = table.Rows()[static_cast<std::size_t>(row)];
        const int part = HostTable::PartOfKind(r.kind);
        for (const auto& [key, value] : fields.items()) {
            const std::string at = join(where, key);
            const int column = table.FindColumn(part, key);
            if (column < 0) {
                fail(at, std::string("is not a column of ") + (part == 0 ? "a position" : "a result line"));
            }
            if (act && !is_act_amount(key))
                fail(at, "an act holds only VOLUME, VSEGO, IPZ, IVOZVRAT and RESULT");
            const HostColumn& definition = table.Columns(part)[static_cast<std::size_t>(column)];
            xls::Variant stored;
            // Text columns keep the full UTF-16 text. Numeric columns take a JSON number as a
            // double or a text as code-page bytes, and a null leaves stored as a default Variant.
            if (definition.type == 0) {
                stored = xls::Variant::FromOleStr(wide_text_of(value, at));
            } else if (value.is_number()) {
                stored = xls::Variant::FromDouble(value.get<double>());
            } else if (value.is_string()) {
                stored = xls::Variant::FromString(text_of(value, at));
            } else if (!value.is_null()) {
                fail(at, "expected a number or a text, found " + type_name_of(value));
            }
            // A null still reaches StoreValue, carrying the default Variant.
            table.StoreValue(row, column, stored);
        }
    }

    void load_main_rows(HostTable& table, const json& rows) const {
        expect_array(rows, "main_table.rows");
        // Holds the level of the latest section, 0 before the first; positions, result lines and
        // other rows without their own level take it.
        int section_level = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string where = "main_table.rows[" + std::to_string(i) + "]";
            const json& row = rows[i];
            expect_object(row, where);
            const std::string kind = text_of(member(row, where, "kind"), where + ".kind");
            if (kind == "section") {
                allow_keys(row, where, {"kind", "level", "caption"});
                section_level = integer_of(member(row, where, "level"), where + ".level", 1, 100);
                // A section row is given only one value, its caption, in column 0.
                HostRow& added = table.AddRow(estimate::kRowSection, section_level);
                added.values[0] =
                    xls::Variant::FromOleStr(wide_text_of(member(row, where, "caption"), where + ".caption"));
            } else if (kind == "position" || kind == "result") {
                allow_keys(row, where, {"kind", "level", "fields"});
                const int level = row.contains("level") ? integer_of(row["level"], where + ".level", 0, 100)
                                                        : section_level;
                table.AddRow(kind == "result" ? estimate::kRowResult : estimate::kRowPosition, level);
                // Each element adds exactly one row, so the row just added has index i, which is
                // the index load_fields is given.
                load_fields(table, static_cast<int>(i), member(row, where, "fields"), where + ".fields",
                            false);
            } else if (kind == "other") {
                allow_keys(row, where, {"kind", "level", "code"});
                // Codes from -100 to 100 are accepted except -1, 0 and 1; a row without a code
                // takes kRowOther.
                const int code =
                    row.contains("code") ? integer_of(row["code"], where + ".code", -100, 100) : kRowOther;
                if (code >= -1 && code <= 1)
                    fail(where + ".code", "codes -1, 0 and 1 are sections, positions and result lines");
                table.AddRow(code, row.contains("level") ? integer_of(row["level"], where + ".level", 0, 100)
                                                         : section_level);
            } else {
                // The unknown kind is shown as the file gives it, in UTF-8.
                fail(where + ".kind",
                     "expected \"section\", \"position\", \"result\" or \"other\", found \"" +
                         row["kind"].get<std::string>() + "\"");
            }
        }
    }

    std::shared_ptr<HostTable> load_act(const json& act, const std::string& where, const HostTable& main,
                                        HostTable& table_list, int number) const {
        expect_object(act, where);
        allow_keys(act, where, {"id", "year", "month", "period", "rows"});
        // The act's TABLE_LIST entry fills YEAR, MON, ID and PER in that order, and is added
        // before the act's rows are checked; a missing period gives an empty text.
        HostRow& entry = table_list.AddRow(estimate::kRowPosition, 0);
        entry.values[0] =
            xls::Variant::FromString(text_or_integer(member(act, where, "year"), where + ".year"));
        entry.values[1] = xls::Variant::FromString(text_of(member(act, where, "month"), where + ".month"));
        entry.values[2] = xls::Variant::FromString(text_or_integer(member(act, where, "id"), where + ".id"));
        entry.values[3] = act.contains("period")
                              ? xls::Variant::FromOleStr(wide_text_of(act["period"], where + ".period"))
                              : xls::Variant::FromString("");

        auto table = make_estimate_table(number);
        // Precisions are copied from the main table by column index, since both tables come from
        // make_estimate_table with the same columns.
        for (int part = 0; part < 2; ++part) {
            for (std::size_t c = 0; c < main.Columns(part).size(); ++c) {
                table->SetPrecision(part, static_cast<int>(c), main.Columns(part)[c].precision);
            }
        }
        const json& rows = member(act, where, "rows");
        expect_array(rows, where + ".rows");
        // The act must give one element for each main-table row, even for rows it leaves empty: 5
        // main rows against 4 act rows fail.
        if (rows.size() != main.Rows().size()) {
            fail(where + ".rows", std::to_string(rows.size()) + " rows, the main table has " +
                                      std::to_string(main.Rows().size()));
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const HostRow& source = main.Rows()[i];
            HostRow& copy = table->AddRow(source.kind, source.level);
            // Each row starts as a copy of the main row's kind, level and values. The act amounts
            // are then cleared on every non-section row, so names and units stay while amounts
            // come only from the act.
            copy.values = source.values;
            const int part = HostTable::PartOfKind(source.kind);
            for (std::size_t c = 0; c < copy.values.size(); ++c) {
                if (source.kind != estimate::kRowSection && is_act_amount(main.Columns(part)[c].name))
                    copy.values[c] = {};
            }
            const std::string at = where + ".rows[" + std::to_string(i) + "]";
            const json& values = rows[i];
            // A null or an empty object leaves the row with its copied fields and no amounts. Any
            // other value is accepted only on a position or result line, where load_fields
            // requires an object.
            if (values.is_null() || (values.is_object() && values.empty())) continue;
            if (source.kind != estimate::kRowPosition && source.kind != estimate::kRowResult) {
                fail(at, "row " + std::to_string(i) + " of the main table is " +
                             (source.kind == estimate::kRowSection ? "a section heading"
                                                                   : "a row of another kind") +
                             " and takes no amounts");
            }
            load_fields(*table, static_cast<int>(i), values, at, true);
        }
        return table;
    }

    void load_requisites(HostTable& table, const json& value) const {
        expect_array(value, "requisites");
        for (std::size_t i = 0; i < value.size(); ++i) {
            const std::string where = "requisites[" + std::to_string(i) + "]";
            expect_object(value[i], where);
            allow_keys(value[i], where, {"id", "value"});
            // Each requisite is one row: its id as code-page bytes and its value as full UTF-16.
            HostRow& row = table.AddRow(estimate::kRowPosition, 0);
            row.values[0] = xls::Variant::FromString(text_of(member(value[i], where, "id"), where + ".id"));
            row.values[1] =
                xls::Variant::FromOleStr(wide_text_of(member(value[i], where, "value"), where + ".value"));
        }
    }

    std::string source_;
    std::string folder_;
    // Filled while the texts are read; the reading is otherwise free of state.
    mutable std::vector<std::string> lost_;
};

}  // namespace

// Any part other than 0 gives the part-1 list.
const std::vector<HostColumn>& EstimateColumns(int part) {
    return part == 0 ? part0_columns() : part1_columns();
}

std::string SystemPathOf(std::string_view native) {
    // The native path is read as UTF-8 and becomes code-page bytes with backslashes.
    std::string path = platform::from_utf16(platform::ansi_code_page(), platform::utf8_to_utf16(native));
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

SimulatedEstimate ParseEstimate(std::string_view json_text, std::string_view source,
                                std::string_view folder) {
    return Loader(source, folder).Load(json_text);
}

SimulatedEstimate LoadEstimateFile(const std::string& native_file) {
    std::error_code error;
    // The status is read first so that a folder can be told apart from a file; an error from it is
    // reported with the system's message.
    const std::filesystem::file_status status = std::filesystem::status(native_file, error);
    if (error) throw EEstimateFileError(native_file + ": the file cannot be opened: " + error.message());
    if (std::filesystem::is_directory(status))
        throw EEstimateFileError(native_file + ": is a folder, not an estimate file");
    std::ifstream file(native_file, std::ios::binary);
    if (!file) {
        // The stream does not say why; the system's reason is asked once more.
        const int reason = errno;
        throw EEstimateFileError(
            native_file + ": the file cannot be opened" +
            (reason != 0 ? ": " + std::generic_category().message(reason) : std::string()));
    }
    std::ostringstream text;
    text << file.rdbuf();
    // The folder is cut at the last forward slash of the native path, or is "." when there is
    // none; it is then converted to code-page form so that relative names resolve against it.
    const std::size_t slash = native_file.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : native_file.substr(0, slash);
    return ParseEstimate(text.str(), native_file, SystemPathOf(folder));
}

}  // namespace host
