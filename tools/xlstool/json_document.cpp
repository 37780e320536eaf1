// The JSON text json2xls reads, with RapidJSON's SAX reader.
#include "json_document.hpp"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#if defined(__SSE2__) && defined(__GNUC__)
#include <emmintrin.h>
#endif
#include <string>
#include <string_view>

#include "model_json.hpp"

// The byte loops that run for every token are inlined whatever the compiler's own measure says.
#if defined(__GNUC__)
#define XLSTOOL_HOT_INLINE __attribute__((always_inline)) inline
#else
#define XLSTOOL_HOT_INLINE inline
#endif

namespace xlstool::json_form {

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 16;

// Runs of bytes found 16 at a time where SSE2 is there (x86-64 always), one at a time elsewhere.
inline bool is_space(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The first byte from p that is not white space, or end. Most runs are one space or none.
XLSTOOL_HOT_INLINE const char* skip_white(const char* p, const char* end) {
    if (p < end && !is_space(*p)) return p;
    if (end - p >= 2 && *p == ' ' && !is_space(p[1])) return p + 1;
#if defined(__SSE2__) && defined(__GNUC__)
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i space = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
                                           _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))));
        const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(space)) & 0xFFFFu;
        if (other != 0) return p + __builtin_ctz(other);
        p += 16;
    }
#endif
    while (p < end && is_space(*p)) ++p;
    return p;
}

// The first byte from p that is '"', '\\', a control byte or not ASCII, or end.
inline const char* plain_run(const char* p, const char* end) {
#if defined(__SSE2__) && defined(__GNUC__)
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Bytes of 0x80 and above are negative: one signed comparison finds them with the control bytes.
        const __m128i special = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                                             _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                          _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
        const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(special));
        if (found != 0) return p + __builtin_ctz(found);
        p += 16;
    }
#endif
    while (p < end) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
        ++p;
    }
    return p;
}

// The first '"' or '\\' from p, or end.
inline const char* quote_or_escape(const char* p, const char* end) {
#if defined(__SSE2__) && defined(__GNUC__)
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                             _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')));
        const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(special));
        if (found != 0) return p + __builtin_ctz(found);
        p += 16;
    }
#endif
    while (p < end && *p != '"' && *p != '\\') ++p;
    return p;
}

// Iterative parsing keeps deep nesting off the call stack; numbers are read exactly, as strtod reads
// them; a text that is not UTF-8 is refused.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag |
                                 rapidjson::kParseValidateEncodingFlag;

[[noreturn]] void syntax_error(const rapidjson::ParseResult& result) {
    throw xlstool::JsonSyntaxError("syntax error at byte " + std::to_string(result.Offset()) + ": " +
                                   rapidjson::GetParseError_En(result.Code()));
}

// True when the UTF-8 text holds a surrogate code point (ED A0..BF ..): the reader writes one so for
// an escaped low surrogate that follows no high one ("\udc00"), which is no character.
bool has_surrogate(std::string_view text) {
    for (std::size_t at = text.find('\xED'); at != std::string_view::npos; at = text.find('\xED', at + 1))
        if (at + 1 < text.size() && (static_cast<unsigned char>(text[at + 1]) & 0xE0) == 0xA0) return true;
    return false;
}

// Passes the reader's events to the document, except those of each sheet's "cells" array, whose start
// it notes. The iterative reader reports the start of an array before it takes the "[". With quick set,
// the cells' text is checked by JsonInput::SkipArray instead of the reader; when that scan gives up,
// the loader stops the reader (gave_up() then tells so) for a second reading without quick.
class Loader {
public:
    Loader(JsonInput& in, rapidjson::Document& document, std::vector<std::optional<std::size_t>>& cells_at,
           bool quick)
        : in_(in), document_(document), cells_at_(cells_at), quick_(quick) {}

    bool gave_up() const { return gave_up_; }

    bool Null() { return skipping_ > 0 || (value_start(), document_.Null()); }
    bool Bool(bool b) { return skipping_ > 0 || (value_start(), document_.Bool(b)); }
    bool Int(int i) { return skipping_ > 0 || (value_start(), document_.Int(i)); }
    bool Uint(unsigned u) { return skipping_ > 0 || (value_start(), document_.Uint(u)); }
    bool Int64(std::int64_t i) { return skipping_ > 0 || (value_start(), document_.Int64(i)); }
    bool Uint64(std::uint64_t u) { return skipping_ > 0 || (value_start(), document_.Uint64(u)); }
    bool Double(double d) { return skipping_ > 0 || (value_start(), document_.Double(d)); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy) {
        return skipping_ > 0 || (value_start(), document_.RawNumber(text, length, copy));
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy) {
        if (!plain_text(text, length)) return false;
        return skipping_ > 0 || (value_start(), document_.String(text, length, copy));
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) {
        if (!plain_text(text, length)) return false;
        if (skipping_ > 0) return true;
        const std::string_view key(text, length);
        if (depth_ == 1) root_key_ = key;
        if (depth_ == 3 && in_sheets_) {
            sheet_key_ = key;
            if (key == "cells") cells_at_[sheet_count_ - 1].reset();
        }
        return document_.Key(text, length, copy);
    }
    bool StartObject() {
        if (!room_for_container()) return false;
        if (skipping_ > 0) return ++skipping_, true;
        value_start();
        ++depth_;
        return document_.StartObject();
    }
    bool EndObject(rapidjson::SizeType members) {
        if (skipping_ > 0) return --skipping_, true;
        --depth_;
        return document_.EndObject(members);
    }
    bool StartArray() {
        if (!room_for_container()) return false;
        if (skipping_ > 0) return ++skipping_, true;
        if (depth_ == 3 && in_sheets_ && sheet_key_ == "cells") {
            cells_at_[sheet_count_ - 1] = in_.Tell();
            if (!quick_) {
                skipping_ = 1;
                return true;
            }
            // The reader goes on with an empty array, the cells' place.
            if (!in_.SkipArray(static_cast<std::size_t>(depth_))) {
                gave_up_ = true;
                return false;
            }
            ++depth_;
            return document_.StartArray();
        }
        value_start();
        if (depth_ == 1 && root_key_ == "sheets") {
            in_sheets_ = true;
            sheet_count_ = 0;
            cells_at_.clear();
        }
        ++depth_;
        return document_.StartArray();
    }
    bool EndArray(rapidjson::SizeType elements) {
        if (skipping_ > 0) {
            if (--skipping_ > 0) return true;
            return document_.StartArray() && document_.EndArray(0);  // the cells' place
        }
        if (--depth_ == 1) in_sheets_ = false;
        return document_.EndArray(elements);
    }

    // The refusal of a text the reader took but the document does not: empty when none.
    const std::string& refusal() const { return refusal_; }

private:
    // Containers nest at most kMaxJsonDepth deep, so that the readers that follow the tree by
    // recursion stay within any thread's stack.
    bool room_for_container() {
        if (static_cast<std::size_t>(depth_ + skipping_) < kMaxJsonDepth) return true;
        refusal_ = "containers nested deeper than " + std::to_string(kMaxJsonDepth) + " levels at byte " +
                   std::to_string(in_.Tell());
        return false;
    }

    bool plain_text(const char* text, rapidjson::SizeType length) {
        if (!has_surrogate(std::string_view(text, length))) return true;
        // As the reader words a high surrogate without its low one; the place is the text's end.
        refusal_ = "syntax error at byte " + std::to_string(in_.Tell()) + ": " +
                   rapidjson::GetParseError_En(rapidjson::kParseErrorStringUnicodeSurrogateInvalid);
        return false;
    }

    void value_start() {
        if (depth_ == 2 && in_sheets_) {
            ++sheet_count_;
            cells_at_.resize(sheet_count_);
            sheet_key_.clear();
        }
    }

    JsonInput& in_;
    rapidjson::Document& document_;
    std::vector<std::optional<std::size_t>>& cells_at_;
    int depth_ = 0;     // containers open
    int skipping_ = 0;  // containers open in a "cells" array left in the text
    bool in_sheets_ = false;
    bool quick_;
    bool gave_up_ = false;
    std::size_t sheet_count_ = 0;
    std::string root_key_;
    std::string sheet_key_;
    std::string refusal_;
};

void skip_space(JsonInput& in) {
    while (in.Peek() == ' ' || in.Peek() == '\n' || in.Peek() == '\r' || in.Peek() == '\t') in.Take();
}

}  // namespace

// A cursor over the stream's blocks in place, for the readers that take the text byte by byte without
// RapidJSON: the bytes from p_ to end_ are the current block's.
class BlockCursor {
protected:
    explicit BlockCursor(JsonInput& in) : in_(in) { start(); }

    // From the stream's own position.
    void start() {
        p_ = block() + in_.position_;
        end_ = block() + in_.size_;
    }
    // Gives the stream the cursor's position, a new block read when this one is done.
    void settle() {
        in_.position_ = static_cast<std::size_t>(p_ - block());
        if (in_.position_ == in_.size_ && in_.size_ > 0) in_.fill();
    }
    // The offset in the text of p_.
    std::size_t offset() const { return in_.offset_ + static_cast<std::size_t>(p_ - block()); }

    // True when a byte is at p_, reading the next block when the current one is done.
    bool more() {
        if (p_ < end_) return true;
        in_.position_ = in_.size_;
        if (in_.size_ == 0) return false;
        in_.fill();
        p_ = block();
        end_ = block() + in_.size_;
        return p_ < end_;
    }

    // Takes the next byte into c; false at the end of the text.
    bool next(unsigned char& c) {
        if (!more()) return false;
        c = static_cast<unsigned char>(*p_++);
        return true;
    }

    // Skips white space; false at the end of the text.
    // Inline for the common case, a token in the same block.
    XLSTOOL_HOT_INLINE bool skip_space() {
        p_ = skip_white(p_, end_);
        if (p_ < end_) [[likely]]
            return true;
        return skip_space_across();
    }

    bool skip_space_across() {
        for (;;) {
            if (!more()) return false;
            p_ = skip_white(p_, end_);
            if (p_ < end_) return true;
        }
    }

    JsonInput& in_;
    const char* p_ = nullptr;
    const char* end_ = nullptr;

private:
    const char* block() const { return in_.buffer_.data(); }
};

// The strict scan of JsonInput::SkipArray, on the stream's blocks in place.
class ArrayScanner : private BlockCursor {
public:
    // depth: the containers open around the array.
    ArrayScanner(JsonInput& in, std::size_t depth) : BlockCursor(in), depth_(depth) {}

    // From the '[', the offset of the matching ']'.
    std::optional<std::size_t> Run() {
        enum class Expect { kValue, kValueOrClose, kKeyOrClose, kKey, kColon, kCommaOrClose };
        std::vector<char> open;  // '[' or '{' per container open
        Expect expect = Expect::kValue;
        for (;;) {
            if (!skip_space()) return std::nullopt;
            const char c = *p_;
            switch (expect) {
                case Expect::kKeyOrClose:
                    if (c == '}') {
                        ++p_;
                        open.pop_back();
                        expect = Expect::kCommaOrClose;
                        break;
                    }
                    [[fallthrough]];
                case Expect::kKey:
                    if (c != '"' || !string()) return std::nullopt;
                    expect = Expect::kColon;
                    break;
                case Expect::kColon:
                    if (c != ':') return std::nullopt;
                    ++p_;
                    expect = Expect::kValue;
                    break;
                case Expect::kCommaOrClose:
                    if (c == ',') {
                        ++p_;
                        expect = open.back() == '{' ? Expect::kKey : Expect::kValue;
                        break;
                    }
                    if (c != (open.back() == '{' ? '}' : ']')) return std::nullopt;
                    if (open.size() == 1) return offset();
                    ++p_;
                    open.pop_back();
                    break;
                case Expect::kValueOrClose:
                    if (c == ']') {
                        if (open.size() == 1) return offset();
                        ++p_;
                        open.pop_back();
                        expect = Expect::kCommaOrClose;
                        break;
                    }
                    [[fallthrough]];
                case Expect::kValue:
                    if (c == '{' || c == '[') {
                        // Deeper nesting is left for the reader, which refuses it with its place.
                        if (open.size() + depth_ >= kMaxJsonDepth) return std::nullopt;
                        ++p_;
                        open.push_back(c);
                        expect = c == '{' ? Expect::kKeyOrClose : Expect::kValueOrClose;
                        break;
                    }
                    if (!scalar(c)) return std::nullopt;
                    expect = Expect::kCommaOrClose;
                    break;
            }
        }
    }

private:
    std::size_t depth_;

    bool literal(std::string_view word) {
        for (const char expected : word) {
            unsigned char c = 0;
            if (!next(c) || c != static_cast<unsigned char>(expected)) return false;
        }
        return true;
    }

    bool hex_digit(unsigned& value) {
        unsigned char c = 0;
        if (!next(c)) return false;
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return false;
        }
        value = value * 16 + digit;
        return true;
    }

    // A well-formed UTF-8 sequence whose lead byte was taken (RFC 3629).
    bool utf8_tail(unsigned char lead) {
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        int tail = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            tail = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            tail = 2;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            tail = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        for (int k = 0; k < tail; ++k) {
            unsigned char c = 0;
            if (!next(c) || c < low || c > high) return false;
            low = 0x80;
            high = 0xBF;
        }
        return true;
    }

    // A string from its opening quote.
    bool string() {
        ++p_;
        for (;;) {
            // The plain bytes and two-byte sequences of the block in one run.
            for (;;) {
                const char* before = p_;
                p_ = plain_run(p_, end_);
                if (p_ < end_ && *p_ == '"') {
                    ++p_;
                    return true;
                }
                while (end_ - p_ >= 2 && static_cast<unsigned char>(p_[0]) >= 0xC2 &&
                       static_cast<unsigned char>(p_[0]) <= 0xDF &&
                       static_cast<unsigned char>(p_[1]) >= 0x80 && static_cast<unsigned char>(p_[1]) <= 0xBF)
                    p_ += 2;
                if (p_ == before) break;
            }
            unsigned char c = 0;
            if (!next(c)) return false;
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c >= 0x80) {
                if (!utf8_tail(c)) return false;
                continue;
            }
            if (c != '\\') continue;  // a plain byte at the start of a block
            // An escape.
            if (!next(c)) return false;
            switch (c) {
                case '"':
                case '\\':
                case '/':
                case 'b':
                case 'f':
                case 'n':
                case 'r':
                case 't':
                    break;
                case 'u': {
                    unsigned code = 0;
                    for (int k = 0; k < 4; ++k)
                        if (!hex_digit(code)) return false;
                    if (code >= 0xD800 && code <= 0xDFFF) return false;
                    break;
                }
                default:
                    return false;
            }
        }
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]{1,2})?, at most 40 digits before the exponent; the
    // byte after it is left for the grammar to judge.
    bool number() {
        const auto digit = [this] { return more() && *p_ >= '0' && *p_ <= '9'; };
        int digits = 0;
        if (more() && *p_ == '-') ++p_;
        if (!digit()) return false;
        if (*p_ == '0') {
            ++p_;
            ++digits;
        } else {
            while (digit()) ++p_, ++digits;
        }
        if (more() && *p_ == '.') {
            ++p_;
            if (!digit()) return false;
            while (digit()) ++p_, ++digits;
        }
        if (digits > 40) return false;
        if (more() && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (more() && (*p_ == '+' || *p_ == '-')) ++p_;
            int exponent_digits = 0;
            while (digit()) ++p_, ++exponent_digits;
            if (exponent_digits < 1 || exponent_digits > 2) return false;
        }
        return true;
    }

    bool scalar(char c) {
        switch (c) {
            case '"':
                return string();
            case 't':
                return literal("true");
            case 'f':
                return literal("false");
            case 'n':
                return literal("null");
            default:
                return (c == '-' || (c >= '0' && c <= '9')) && number();
        }
    }
};

// Reads a flat object (FlatMember) from the text, which the first reading found to be JSON; false for
// anything else, the stream then somewhere in the element.
class FlatReader : private BlockCursor {
public:
    explicit FlatReader(JsonInput& in) : BlockCursor(in) {}

    bool Read(FlatObject& members) {
        start();
        members.clear();
        storage_.clear();
        spans_.clear();
        if (!skip_space() || *p_ != '{') return false;
        ++p_;
        for (;;) {
            if (!skip_space() || *p_ != '"') return false;
            Span span;
            if (!string(span.key)) return false;
            if (!skip_space() || *p_ != ':') return false;
            ++p_;
            if (!skip_space()) return false;
            const char c = *p_;
            span.kind = c;
            if (c == '"') {
                if (!string(span.text)) return false;
            } else if (c == '{') {
                if (!object(span.text)) return false;
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                if (!number(span.text)) return false;
            } else if (c == 't' || c == 'f' || c == 'n') {
                const std::string_view word = c == 't' ? "true" : c == 'f' ? "false" : "null";
                for (const char expected : word) {
                    unsigned char got = 0;
                    if (!next(got) || got != static_cast<unsigned char>(expected)) return false;
                }
            } else {
                return false;
            }
            spans_.push_back(span);
            if (!skip_space()) return false;
            if (*p_ == '}') {
                ++p_;
                break;
            }
            if (*p_ != ',') return false;
            ++p_;
        }
        // The stream after the element.
        settle();
        for (const Span& span : spans_) {
            FlatMember& member = members.emplace_back();
            member.key = view(span.key);
            const std::string_view text = view(span.text);
            switch (span.kind) {
                case '"':
                    member.value.SetString(rapidjson::StringRef(text.data(), text.size()));
                    break;
                case '{':
                    member.object = text;
                    break;
                case 't':
                case 'f':
                    member.value.SetBool(span.kind == 't');
                    break;
                case 'n':
                    member.value.SetNull();
                    break;
                default:
                    if (!number_value(text, member.value)) return false;
                    break;
            }
        }
        return true;
    }

private:
    struct Range {
        std::size_t begin = 0;
        std::size_t size = 0;
    };
    struct Span {
        Range key;
        char kind = 0;  // the value's first byte
        Range text;
    };

    std::string_view view(const Range& range) const { return {storage_.data() + range.begin, range.size}; }

    // A text without escapes from its opening quote, its bytes into the storage.
    bool string(Range& range) {
        ++p_;
        range.begin = storage_.size();
        for (;;) {
            const char* start = p_;
            p_ = quote_or_escape(p_, end_);
            storage_.append(start, p_);
            if (p_ < end_) break;
            if (!more()) return false;
        }
        if (*p_ != '"') return false;
        ++p_;
        range.size = storage_.size() - range.begin;
        return true;
    }

    // An object's text as it is, from its opening brace.
    bool object(Range& range) {
        range.begin = storage_.size();
        int depth = 0;
        bool in_string = false;
        bool escaped = false;
        for (;;) {
            const char* start = p_;
            bool done = false;
            for (; p_ < end_ && !done; ++p_) {
                if (in_string && !escaped) {
                    p_ = quote_or_escape(p_, end_);  // the text's plain bytes at once
                    if (p_ == end_) break;
                }
                const char c = *p_;
                if (in_string) {
                    if (escaped) {
                        escaped = false;
                    } else if (c == '\\') {
                        escaped = true;
                    } else if (c == '"') {
                        in_string = false;
                    }
                } else if (c == '"') {
                    in_string = true;
                } else if (c == '{' || c == '[') {
                    ++depth;
                } else if (c == '}' || c == ']') {
                    done = --depth == 0;
                }
            }
            storage_.append(start, p_);
            if (done) break;
            if (!more()) return false;
        }
        range.size = storage_.size() - range.begin;
        return true;
    }

    // A number's text.
    bool number(Range& range) {
        range.begin = storage_.size();
        for (;;) {
            const char* start = p_;
            while (p_ < end_ && ((*p_ >= '0' && *p_ <= '9') || *p_ == '-' || *p_ == '+' || *p_ == '.' ||
                                 *p_ == 'e' || *p_ == 'E'))
                ++p_;
            storage_.append(start, p_);
            if (p_ < end_) break;
            if (!more()) break;
        }
        range.size = storage_.size() - range.begin;
        storage_.push_back('\0');  // where the reader of number_value stops
        return range.size <= 64;
    }

    // The number as the reader gives it: integers of 64 bits as such, any other number exactly.
    bool number_value(std::string_view text, rapidjson::Value& value) {
        bool integer = true;
        for (const char c : text) integer = integer && c != '.' && c != 'e' && c != 'E';
        if (integer && text.size() <= 18) {
            std::int64_t number = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
            if (error != std::errc{} || end != text.data() + text.size()) return false;
            if (number >= 0 && text[0] != '-') {
                value.SetUint64(static_cast<std::uint64_t>(number));
            } else {
                value.SetInt64(number);
            }
            return true;
        }
        // Other numbers through the reader, which stops at the '\0' after the text.
        NumberHandler handler{value};
        rapidjson::StringStream stream(text.data());
        const rapidjson::ParseResult result =
            reader_.Parse<rapidjson::kParseFullPrecisionFlag | rapidjson::kParseStopWhenDoneFlag>(stream,
                                                                                                  handler);
        return !result.IsError() && stream.Tell() == text.size();
    }

    struct NumberHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, NumberHandler> {
        explicit NumberHandler(rapidjson::Value& target) : value(target) {}
        bool Default() { return false; }
        bool Int(int i) { return value.SetInt(i), true; }
        bool Uint(unsigned u) { return value.SetUint(u), true; }
        bool Int64(std::int64_t i) { return value.SetInt64(i), true; }
        bool Uint64(std::uint64_t u) { return value.SetUint64(u), true; }
        bool Double(double d) { return value.SetDouble(d), true; }
        rapidjson::Value& value;
    };

    std::string storage_;
    std::vector<Span> spans_;
    rapidjson::Reader reader_;
};

JsonInput::JsonInput(std::istream& in, std::size_t block_size)
    : in_(in), buffer_(std::max<std::size_t>(block_size, 1)) {
    Seek(0);
}

void JsonInput::fill() {
    offset_ += size_;
    position_ = 0;
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    size_ = static_cast<std::size_t>(in_.gcount());
}

void JsonInput::Rewind(std::size_t offset) {
    if (offset >= offset_ && offset < offset_ + size_) {
        position_ = offset - offset_;
    } else {
        Seek(offset);
    }
}

void JsonInput::Seek(std::size_t offset) {
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    offset_ = offset;
    size_ = 0;
    fill();
}

std::optional<std::size_t> JsonInput::SkipArray(std::size_t depth) {
    ArrayScanner scanner(*this, depth);
    const std::optional<std::size_t> close = scanner.Run();
    if (!close) return std::nullopt;
    // The block starts at the byte before the ']', which becomes the '[' the reader takes.
    Seek(*close - 1);
    buffer_[0] = '[';
    return close;
}

std::unique_ptr<LoadedDocument> load_document(JsonInput& in, bool quick_first) {
    // The cells' text is checked first by the quick scan; a text it does not take is read again by the
    // reader alone, which finds the fault and names it.
    for (const bool quick : {true, false}) {
        if (quick && !quick_first) continue;
        auto loaded = std::make_unique<LoadedDocument>();
        rapidjson::ParseResult result;
        bool gave_up = false;
        std::string refusal;
        const auto generate = [&](rapidjson::Document& handler) {
            Loader loader(in, handler, loaded->cells_at, quick);
            rapidjson::Reader reader;
            result = reader.Parse<kParseFlags>(in, loader);
            gave_up = loader.gave_up();
            refusal = loader.refusal();
            return !result.IsError();
        };
        loaded->document.Populate(generate);
        if (gave_up) {
            in.Seek(0);
            continue;
        }
        if (!refusal.empty()) throw xlstool::JsonSyntaxError(refusal);
        if (result.IsError()) syntax_error(result);
        return loaded;
    }
    throw xlstool::JsonSyntaxError("the text changed while it was read");
}

void read_array_at(JsonInput& in, std::size_t offset,
                   const std::function<void(std::size_t, const rapidjson::Value&)>& visit,
                   const std::function<bool(std::size_t, const FlatObject&)>& flat) {
    in.Seek(offset);
    const auto refuse = [&in] {
        throw xlstool::JsonSyntaxError("the text changed while it was read, at byte " +
                                       std::to_string(in.Tell()));
    };
    if (in.Take() != '[') refuse();
    // One element at a time in a pool that each element reuses.
    std::vector<char> pool(kBlockSize);
    rapidjson::MemoryPoolAllocator<> allocator(pool.data(), pool.size());
    rapidjson::Document element(&allocator);
    FlatReader flat_reader(in);
    FlatObject members;
    skip_space(in);
    if (in.Peek() == ']') return;
    for (std::size_t index = 0;; ++index) {
        const std::size_t start = in.Tell();
        bool done = false;
        if (flat) {
            if (flat_reader.Read(members)) {
                done = flat(index, members);
            }
            if (!done) in.Rewind(start);
        }
        if (!done) {
            element.SetNull();
            allocator.Clear();
            // The first reading checked the text whole, its encoding too.
            element
                .ParseStream<(kParseFlags & ~static_cast<unsigned>(rapidjson::kParseValidateEncodingFlag)) |
                             rapidjson::kParseStopWhenDoneFlag>(in);
            if (element.HasParseError()) syntax_error(element);
            visit(index, element);
        }
        skip_space(in);
        const char next = in.Take();
        if (next == ']') return;
        if (next != ',') refuse();
    }
}

}  // namespace xlstool::json_form
