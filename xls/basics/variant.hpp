// Variant: the portable value of cells and of the host boundary. Its type codes are those of the COM
// VARIANT (VT_*) with the byte-string type of the host's runtime (0x0100); plugin/ converts it to and
// from the COM VARIANT.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace xls {

enum class VarType : std::uint16_t {
    Empty = 0,
    Null = 1,
    SmallInt = 2,     // VT_I2
    Integer = 3,      // VT_I4
    Single = 4,       // VT_R4
    Double = 5,       // VT_R8
    Currency = 6,     // VT_CY: a 64-bit integer scaled by 10000
    Date = 7,         // VT_DATE: days since 30.12.1899, the time as the fraction
    OleStr = 8,       // VT_BSTR: UTF-16
    Error = 10,       // VT_ERROR
    Boolean = 11,     // VT_BOOL
    ShortInt = 16,    // VT_I1
    Byte = 17,        // VT_UI1
    Word = 18,        // VT_UI2
    LongWord = 19,    // VT_UI4
    Int64 = 20,       // VT_I8
    UInt64 = 21,      // VT_UI8
    String = 0x0100,  // a byte string in the ANSI code page
};

// Integers of every width, single, double and currency: the types that hold a plain number.
bool IsNumericType(VarType type);

// A conversion that the value's type does not allow ("Could not convert variant of type (String) into
// type (Double)").
class EVariantError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Variant {
public:
    Variant() = default;  // empty

    static Variant Null();
    static Variant FromSmallInt(std::int16_t v);
    static Variant FromInteger(std::int32_t v);
    static Variant FromSingle(float v);
    static Variant FromDouble(double v);
    static Variant FromCurrency(std::int64_t scaled_by_10000);
    static Variant FromDate(double days);
    static Variant FromOleStr(std::u16string v);
    static Variant FromError(std::int32_t scode);
    static Variant FromBoolean(bool v);
    static Variant FromShortInt(std::int8_t v);
    static Variant FromByte(std::uint8_t v);
    static Variant FromWord(std::uint16_t v);
    static Variant FromLongWord(std::uint32_t v);
    static Variant FromInt64(std::int64_t v);
    static Variant FromUInt64(std::uint64_t v);
    static Variant FromString(std::string v);

    VarType Type() const { return type_; }
    bool IsEmpty() const { return type_ == VarType::Empty; }
    bool IsNull() const { return type_ == VarType::Null; }
    bool IsNumeric() const;  // integers of every width, single, double, currency
    bool IsText() const { return type_ == VarType::OleStr || type_ == VarType::String; }

    // The stored value as held: integers (and Boolean, error) widen to int64, single/double/date to
    // double, currency to its scaled int64; each is valid only for its own kind of type.
    std::int64_t IntegerValue() const;
    std::uint64_t UnsignedValue() const;  // UInt64 only
    double RealValue() const;
    bool BooleanValue() const;
    const std::u16string& OleStrValue() const;
    const std::string& StringValue() const;

    // The standard conversions, with the process settings object (platform::process_settings()):
    // text: empty and null give "", numbers the general form with 15 significant digits and the process
    // decimal separator (an exponent "E" form below 1E-5 and from 1E15), currency up to 4 decimals,
    // dates the short date pattern (and the long time when the time is not 0), Booleans "True"/"False",
    // UTF-16 through the ANSI code page.
    std::string ToText() const;
    // number: numeric types as they are, Booleans 0 / -1, dates their serial, texts parsed with the
    // process decimal separator; empty gives 0; anything else raises EVariantError.
    double ToNumber() const;
    // Boolean: numbers non-zero, texts "True"/"False" in any case or a text reading as a number;
    // empty gives false; anything else raises EVariantError.
    bool ToBoolean() const;

    // Same type and same value (a "type differs or values differ" test of the model).
    bool operator==(const Variant& other) const = default;

private:
    struct NullTag {
        bool operator==(const NullTag&) const = default;
    };
    using Storage = std::variant<std::monostate, NullTag, std::int64_t, std::uint64_t, double, bool,
                                 std::u16string, std::string>;
    Variant(VarType type, Storage value) : type_(type), value_(std::move(value)) {}

    VarType type_ = VarType::Empty;
    Storage value_;
};

// The name of a type in the error message: "String", "OleStr", "Double", "Boolean", "Empty", ...
std::string_view type_name(VarType type);

}  // namespace xls
