// Kept records after the rows and columns deleted on their sheet.
#include "xls/biff/kept_mapping.hpp"

#include <cstdint>
#include <span>

#include "platform/byte_order.hpp"
#include "xls/basics/record_types.hpp"

namespace xls {

namespace {

// Rows or columns through a sheet's edits: a span keeps what is left of it, moved up or left by the
// lines deleted before it, as a merged area does.
class EditMapper {
public:
    explicit EditMapper(const std::vector<SheetEdit>& edits) : edits_(edits) {}

    bool Span(bool rows, std::int64_t& first, std::int64_t& last) const {
        for (const SheetEdit& edit : edits_) {
            if (edit.rows != rows || last < edit.first) continue;
            const std::int64_t count = edit.last - edit.first + 1;
            if (first > edit.last) {
                first -= count;
                last -= count;
                continue;
            }
            const std::int64_t new_first = first < edit.first ? first : edit.first;
            const std::int64_t new_last = last > edit.last ? last - count : edit.first - 1;
            if (new_last < new_first) return false;
            first = new_first;
            last = new_last;
        }
        return true;
    }
    bool Point(bool rows, std::int64_t& value) const {
        std::int64_t last = value;
        return Span(rows, value, last);
    }

private:
    const std::vector<SheetEdit>& edits_;
};

std::int64_t get16(std::span<const std::uint8_t> data, std::size_t at) {
    return platform::load_le16(data.subspan(at));
}
void put16(std::span<std::uint8_t> data, std::size_t at, std::int64_t value) {
    platform::store_le16(data.subspan(at), static_cast<std::uint16_t>(value));
}

// A rectangle of 2-byte rows and 2-byte (or 1-byte) columns at a place of a record: rwFirst, rwLast,
// colFirst, colLast.
bool map_rect(std::span<std::uint8_t> data, std::size_t at, const EditMapper& mapper, bool wide_columns) {
    const std::size_t need = wide_columns ? 8 : 6;
    if (at + need > data.size()) return false;
    std::int64_t r1 = get16(data, at);
    std::int64_t r2 = get16(data, at + 2);
    std::int64_t c1 = wide_columns ? get16(data, at + 4) : data[at + 4];
    std::int64_t c2 = wide_columns ? get16(data, at + 6) : data[at + 5];
    if (!mapper.Span(true, r1, r2) || !mapper.Span(false, c1, c2)) return false;
    put16(data, at, r1);
    put16(data, at + 2, r2);
    if (wide_columns) {
        put16(data, at + 4, c1);
        put16(data, at + 6, c2);
    } else {
        data[at + 4] = static_cast<std::uint8_t>(c1);
        data[at + 5] = static_cast<std::uint8_t>(c2);
    }
    return true;
}

// A cell reference of a token: row (2 bytes), column (2 bytes, the low 14 bits).
bool map_token_cell(std::span<std::uint8_t> t, std::size_t at, const EditMapper& mapper) {
    std::int64_t row = get16(t, at);
    const auto column_field = static_cast<std::uint16_t>(get16(t, at + 2));
    std::int64_t column = column_field & 0x3FFF;
    if (!mapper.Point(true, row) || !mapper.Point(false, column)) return false;
    put16(t, at, row);
    put16(t, at + 2, (column_field & 0xC000) | column);
    return true;
}

// Moves the references of a token array ([MS-XLS] 2.5.198.104 Rgce) that name cells of this sheet by
// their coordinates (tRef, tArea); offsets (tRefN, tAreaN) and references of other sheets stay. A
// reference whose cells were deleted becomes an error reference. False when a token is not known here.
bool map_tokens(std::span<std::uint8_t> t, const EditMapper& mapper) {
    std::size_t i = 0;
    while (i < t.size()) {
        const std::uint8_t token = t[i++];
        const std::uint8_t base = token >= 0x20 ? static_cast<std::uint8_t>((token & 0x1F) | 0x20) : token;
        std::size_t size = 0;
        switch (base) {
            case 0x03:
            case 0x04:
            case 0x05:
            case 0x06:
            case 0x07:
            case 0x08:
            case 0x09:
            case 0x0A:
            case 0x0B:
            case 0x0C:
            case 0x0D:
            case 0x0E:
            case 0x0F:
            case 0x10:
            case 0x11:
            case 0x12:
            case 0x13:
            case 0x14:
            case 0x15:
            case 0x16:
                break;
            case 0x17: {  // tStr: ShortXLUnicodeString
                if (i + 2 > t.size()) return false;
                size = 2 + std::size_t{t[i]} * ((t[i + 1] & 1) != 0 ? 2 : 1);
                break;
            }
            case 0x19: {  // tAttr; tAttrChoose carries its jump table
                if (i + 3 > t.size()) return false;
                size = 3;
                if ((t[i] & 0x04) != 0) size += 2 * (static_cast<std::size_t>(get16(t, i + 1)) + 1);
                break;
            }
            case 0x1C:
            case 0x1D:
                size = 1;
                break;
            case 0x1E:
                size = 2;
                break;
            case 0x1F:
                size = 8;
                break;
            case 0x21:
            case 0x29:
                size = 2;
                break;
            case 0x22:
                size = 3;
                break;
            case 0x23:
            case 0x2A:
            case 0x2C:
                size = 4;
                break;
            case 0x24:
                // A reference to a deleted cell becomes #REF! (tRefErr, same size), as in a spreadsheet.
                if (i + 4 > t.size()) return false;
                if (!map_token_cell(t, i, mapper)) t[i - 1] = static_cast<std::uint8_t>(token + 0x06);
                size = 4;
                break;
            case 0x25: {
                if (i + 8 > t.size()) return false;
                std::int64_t r1 = get16(t, i), r2 = get16(t, i + 2);
                const auto f1 = static_cast<std::uint16_t>(get16(t, i + 4));
                const auto f2 = static_cast<std::uint16_t>(get16(t, i + 6));
                std::int64_t c1 = f1 & 0x3FFF, c2 = f2 & 0x3FFF;
                if (!mapper.Span(true, r1, r2) || !mapper.Span(false, c1, c2)) {
                    t[i - 1] = static_cast<std::uint8_t>(token + 0x06);  // tAreaErr
                    i += 8;
                    continue;
                }
                put16(t, i, r1);
                put16(t, i + 2, r2);
                put16(t, i + 4, (f1 & 0xC000) | c1);
                put16(t, i + 6, (f2 & 0xC000) | c2);
                size = 8;
                break;
            }
            case 0x2B:
            case 0x2D:
                size = 8;
                break;
            case 0x27:
            case 0x28:
            case 0x39:
            case 0x3A:
            case 0x3C:
                size = 6;
                break;
            case 0x3B:
            case 0x3D:
                size = 10;
                break;
            default:  // tArray, tMemArea and the rest carry data beyond the tokens or are not expected here
                return false;
        }
        if (i + size > t.size()) return false;
        i += size;
    }
    return true;
}

// CONDFMT ([MS-XLS] 2.4.56): ccf, flags, refBound, then the SqRefU ranges; ranges left empty go, the
// bounding rectangle is made again.
bool map_condfmt(std::vector<std::uint8_t>& data, const EditMapper& mapper) {
    if (data.size() < 14) return false;
    const auto count = static_cast<std::size_t>(get16(data, 12));
    if (data.size() < 14 + 8 * count) return false;
    std::vector<std::uint8_t> rects;
    for (std::size_t r = 0; r < count; ++r) {
        std::vector<std::uint8_t> rect(data.begin() + static_cast<std::ptrdiff_t>(14 + 8 * r),
                                       data.begin() + static_cast<std::ptrdiff_t>(22 + 8 * r));
        if (map_rect(rect, 0, mapper, true)) rects.insert(rects.end(), rect.begin(), rect.end());
    }
    if (rects.empty()) return false;
    std::int64_t r1 = 0xFFFF, r2 = 0, c1 = 0xFFFF, c2 = 0;
    for (std::size_t at = 0; at < rects.size(); at += 8) {
        r1 = std::min(r1, get16(rects, at));
        r2 = std::max(r2, get16(rects, at + 2));
        c1 = std::min(c1, get16(rects, at + 4));
        c2 = std::max(c2, get16(rects, at + 6));
    }
    std::vector<std::uint8_t> out(data.begin(), data.begin() + 4);
    out.resize(14);
    put16(out, 4, r1);
    put16(out, 6, r2);
    put16(out, 8, c1);
    put16(out, 10, c2);
    put16(out, 12, static_cast<std::int64_t>(rects.size() / 8));
    out.insert(out.end(), rects.begin(), rects.end());
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(14 + 8 * count), data.end());
    data = std::move(out);
    return true;
}

// CF ([MS-XLS] 2.4.42): ct, cp, cce1, cce2, the format, then the two formulas at the record's end.
bool map_cf(std::vector<std::uint8_t>& data, const EditMapper& mapper) {
    if (data.size() < 6) return false;
    const auto cce1 = static_cast<std::size_t>(get16(data, 2));
    const auto cce2 = static_cast<std::size_t>(get16(data, 4));
    if (cce1 + cce2 + 6 > data.size()) return false;
    const std::span<std::uint8_t> all(data);
    const std::size_t start = data.size() - cce1 - cce2;
    return map_tokens(all.subspan(start, cce1), mapper) &&
           map_tokens(all.subspan(start + cce1, cce2), mapper);
}

// A kept FORMULA: its cell, and the cell its tExp or tTbl names (an array formula's or a data table's
// cell) or the references of its tokens (a formula the model could not hold).
bool map_kept_formula(std::vector<std::uint8_t>& data, const EditMapper& mapper) {
    if (data.size() < 22) return false;
    const auto length = static_cast<std::size_t>(get16(data, 20));
    if (22 + length > data.size()) return false;
    if (length != 5 || (data[22] != 0x01 && data[22] != 0x02)) {
        std::int64_t row = get16(data, 0), column = get16(data, 2);
        if (!mapper.Point(true, row) || !mapper.Point(false, column)) return false;
        put16(data, 0, row);
        put16(data, 2, column);
        return map_tokens(std::span<std::uint8_t>(data).subspan(22, length), mapper);
    }
    if (data.size() < 27) return false;
    std::int64_t row = get16(data, 0), column = get16(data, 2);
    std::int64_t target_row = get16(data, 23), target_column = get16(data, 25);
    if (!mapper.Point(true, row) || !mapper.Point(false, column) || !mapper.Point(true, target_row) ||
        !mapper.Point(false, target_column))
        return false;
    put16(data, 0, row);
    put16(data, 2, column);
    put16(data, 23, target_row);
    put16(data, 25, target_column);
    return true;
}

// ARRAY ([MS-XLS] 2.4.4): RefU, flags, chn, then the formula (cce and its tokens).
bool map_array(std::vector<std::uint8_t>& data, const EditMapper& mapper) {
    if (data.size() < 14 || !map_rect(data, 0, mapper, false)) return false;
    const auto cce = static_cast<std::size_t>(get16(data, 12));
    if (14 + cce > data.size()) return false;
    return map_tokens(std::span<std::uint8_t>(data).subspan(14, cce), mapper);
}

// TABLE ([MS-XLS] 2.4.319): RefU, flags, then the input cells.
bool map_table(std::vector<std::uint8_t>& data, const EditMapper& mapper) {
    if (data.size() < 16 || !map_rect(data, 0, mapper, false)) return false;
    for (std::size_t at : {std::size_t{8}, std::size_t{12}}) {
        std::int64_t row = get16(data, at), column = get16(data, at + 2);
        if (row == 0xFFFF) continue;  // no input cell of that kind
        if (!mapper.Point(true, row) || !mapper.Point(false, column)) return false;
        put16(data, at, row);
        put16(data, at + 2, column);
    }
    return true;
}

std::uint32_t cell_key_of(const std::vector<std::uint8_t>& formula) {
    return static_cast<std::uint32_t>(get16(formula, 0) << 8 | (get16(formula, 2) & 0xFF));
}

// Records that name cells in ways not mapped here: after an edit they cannot be written as they were.
const char* unmapped_kind(std::uint16_t type) {
    switch (type) {
        case kCONDFMT12:
        case kCF12:
        case kCFEX:
            return "conditional format (Excel 2007)";
        case kSORT:
        case kAUTOFILTERINFO:
        case kFILTERMODE:
        case kAUTOFILTER:
        case kAUTOFILTER12:
            return "autofilter or sort";
        case kFEAT:
        case kFEAT11:
            return "shared feature (protected range, table)";
        case kPHONETICINFO:
            return "phonetic settings";
        default:
            return nullptr;
    }
}

}  // namespace

std::vector<KeptRecord> map_kept_records(const KeptRecords& kept, LossReport& losses,
                                         const std::string& where) {
    const std::vector<KeptRecord>& records = kept.Records();
    if (kept.Edits().empty()) return records;
    const EditMapper mapper(kept.Edits());
    std::vector<KeptRecord> out;
    out.reserve(records.size());
    for (std::size_t i = 0; i < records.size();) {
        // A group: the record with the CONTINUE records and, for CONDFMT, the CF records after it.
        std::size_t end = i + 1;
        const std::uint16_t type = records[i].type;
        while (end < records.size() &&
               (records[end].type == kCONTINUE || (type == kCONDFMT && records[end].type == kCF) ||
                (records[i].cell != kNoKeptCell && records[end].cell == records[i].cell &&
                 records[end].type != kFORMULA)))
            ++end;
        std::vector<KeptRecord> group(records.begin() + static_cast<std::ptrdiff_t>(i),
                                      records.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
        bool keep = true;
        const char* lost = nullptr;
        if (type == kSELECTION) {
            // Where the cursor stood is no content; after rows or columns went, the sheet opens at A1.
            continue;
        } else if (type == kCONDFMT) {
            keep = map_condfmt(group[0].data, mapper);
            for (std::size_t g = 1; keep && g < group.size(); ++g)
                if (group[g].type == kCF) keep = map_cf(group[g].data, mapper);
            lost = "conditional format";
        } else if (type == kBOOLERR && group[0].cell != kNoKeptCell) {
            std::int64_t row = get16(group[0].data, 0), column = get16(group[0].data, 2);
            keep = mapper.Point(true, row) && mapper.Point(false, column);
            if (keep) {
                put16(group[0].data, 0, row);
                put16(group[0].data, 2, column);
                group[0].cell = cell_key_of(group[0].data);
            }
            lost = "error value";
        } else if (type == kFORMULA && group[0].cell != kNoKeptCell) {
            keep = map_kept_formula(group[0].data, mapper);
            for (std::size_t g = 1; keep && g < group.size(); ++g) {
                if (group[g].type == kARRAY) keep = map_array(group[g].data, mapper);
                if (group[g].type == kTABLE) keep = map_table(group[g].data, mapper);
            }
            if (keep)
                for (KeptRecord& record : group) record.cell = cell_key_of(group[0].data);
            lost = "formula the model does not hold (its value is kept)";
        } else if (const char* kind = unmapped_kind(type)) {
            keep = false;
            lost = kind;
        }
        if (!keep) {
            losses.Add(lost, where);
            continue;
        }
        out.insert(out.end(), std::make_move_iterator(group.begin()), std::make_move_iterator(group.end()));
    }
    return out;
}

}  // namespace xls
