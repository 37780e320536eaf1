// TCells: cell lookup and creation, the format a new cell takes from its row and column, the string
// pool and block moves.
#include "xls/model/cells.hpp"

#include <unordered_map>
#include <vector>

#include "xls/basics/range_check.hpp"
#include "xls/formats/virtual_font_table.hpp"
#include "xls/formats/virtual_xf_table.hpp"
#include "xls/model/row_cols.hpp"
#include "xls/model/sheet.hpp"

namespace xls {

namespace {

std::uint32_t cell_key(std::int64_t row, std::int64_t column) {
    return static_cast<std::uint32_t>(row) << 8 | static_cast<std::uint32_t>(column);
}

template <class T>
const T& pick(const T& row_value, const T& column_value, const T& default_value) {
    return row_value != default_value ? row_value : column_value;
}

}  // namespace

std::uint32_t CellStringPool::Intern(std::u16string_view text) {
    if (auto found = text_ids_.find(text); found != text_ids_.end()) return found->second;
    const auto id = static_cast<std::uint32_t>(texts_.size());
    texts_.emplace_back(text);
    text_ids_.emplace(texts_.back(), id);
    return id;
}

std::uint32_t CellStringPool::InternBytes(std::string_view bytes) {
    if (auto found = byte_ids_.find(bytes); found != byte_ids_.end()) return found->second;
    const auto id = static_cast<std::uint32_t>(bytes_.size());
    bytes_.emplace_back(bytes);
    byte_ids_.emplace(bytes_.back(), id);
    return id;
}

void CellStringPool::Clear() {
    text_ids_.clear();
    texts_.clear();
    byte_ids_.clear();
    bytes_.clear();
}

std::size_t CellStringPool::MemoryBytes() const {
    // Strings, their deque slots and the hash nodes, roughly as the allocator hands them out.
    std::size_t bytes = 0;
    for (const auto& text : texts_)
        bytes += sizeof(text) + (text.capacity() > 7 ? (text.capacity() + 1) * 2 : 0);
    for (const auto& text : bytes_) bytes += sizeof(text) + (text.capacity() > 15 ? text.capacity() + 1 : 0);
    const std::size_t node = 2 * sizeof(void*) + sizeof(std::u16string_view) + sizeof(std::uint64_t);
    bytes += (text_ids_.size() + byte_ids_.size()) * node;
    bytes += (text_ids_.bucket_count() + byte_ids_.bucket_count()) * sizeof(void*);
    return bytes;
}

TCells::TCells(TSheet& sheet, TFormatContext& context) : TCustomXLSItems(sheet, context) {}

TCells::~TCells() = default;

TCell& TCells::Cell(std::int64_t row, std::int64_t column) {
    check_cell(row, column);
    const std::uint32_t key = cell_key(row, column);
    if (TCustomXLSItem* found = find(key)) return static_cast<TCell&>(*found);
    TCell& cell =
        make_transient<TCell>(*this, static_cast<std::uint16_t>(row), static_cast<std::uint8_t>(column));
    if (Context().State != LoadState::Reading) take_row_column_format(cell);
    return cell;
}

TCell* TCells::Find(std::int64_t row, std::int64_t column) const {
    if (!valid_row(row) || !valid_column(column)) return nullptr;
    return static_cast<TCell*>(find(cell_key(row, column)));
}

void TCells::take_row_column_format(TCell& cell) {
    const TVirtualXFTable& xfs = *Context().XFs;
    const auto default_index = static_cast<std::uint32_t>(xfs.DefaultIndex());
    const TRow* row = Sheet().Rows().Find(cell.Row());
    const TColumn* column = Sheet().Columns().Find(cell.Col());
    const std::uint32_t r = row ? row->XFIndex() : default_index;
    const std::uint32_t c = column ? column->XFIndex() : default_index;
    if (r == default_index || c == default_index) {
        cell.set_xf_index(r == default_index ? c : r);
        return;
    }
    // Both the row and the column have a format: each field comes from the row unless the row has the
    // field's default there. The combined format is built in one go, so no intermediate XF joins the
    // table; the cell stays transient.
    const TXFRecord rx = row->XF();
    const TXFRecord cx = column->XF();
    const TFontRecord rf = row->Font();
    const TFontRecord cf = column->Font();
    const TXFRecord dx;
    const TFontRecord df;

    TVirtualFontTable& fonts = *Context().Fonts;
    TVirtualXFTable& xf_table = *Context().XFs;
    const TXFRecord base = xf_table.Item(static_cast<std::int32_t>(default_index));
    TFontRecord& font = fonts.LoadScratch(base.FontIndex);
    font.UnderlineStyle = pick(rf.UnderlineStyle, cf.UnderlineStyle, df.UnderlineStyle);
    font.Bold = (rf.Bold || cf.Bold) ? 1 : 0;
    font.Italic = (rf.Italic || cf.Italic) ? 1 : 0;
    font.Underline = (rf.Underline || cf.Underline) ? 1 : 0;
    font.StrikeOut = (rf.StrikeOut || cf.StrikeOut) ? 1 : 0;
    font.Script = pick(rf.Script, cf.Script, df.Script);
    font.Name = pick(rf.Name, cf.Name, df.Name);
    font.Color = pick(rf.Color, cf.Color, df.Color);
    font.Size = pick(rf.Size, cf.Size, df.Size);
    const auto font_index = static_cast<std::uint16_t>(fonts.StoreScratch());

    TXFRecord& xf = xf_table.LoadScratch(static_cast<std::int32_t>(default_index));
    for (std::size_t side = 0; side < 4; ++side) {
        xf.BorderColor[side] = pick(rx.BorderColor[side], cx.BorderColor[side], dx.BorderColor[side]);
        xf.BorderStyle[side] = pick(rx.BorderStyle[side], cx.BorderStyle[side], dx.BorderStyle[side]);
    }
    xf.FillColor = pick(rx.FillColor, cx.FillColor, dx.FillColor);
    xf.PatternColor = pick(rx.PatternColor, cx.PatternColor, dx.PatternColor);
    xf.FillPattern = pick(rx.FillPattern, cx.FillPattern, dx.FillPattern);
    xf.FormatIndex = pick(rx.FormatIndex, cx.FormatIndex, dx.FormatIndex);
    xf.HAlign = pick(rx.HAlign, cx.HAlign, dx.HAlign);
    xf.VAlign = pick(rx.VAlign, cx.VAlign, dx.VAlign);
    xf.WrapText = (rx.WrapText || cx.WrapText) ? 1 : 0;
    xf.Rotation = pick(rx.Rotation, cx.Rotation, dx.Rotation);
    xf.Indent = pick(rx.Indent, cx.Indent, dx.Indent);
    xf.FontIndex = font_index;
    cell.set_xf_index(static_cast<std::uint32_t>(xf_table.StoreScratch()));
}

void TCells::ForEachInRow(std::uint16_t row, const std::function<void(TCell&)>& visit) const {
    for (std::uint32_t column = 0; column <= kMaxColumn; ++column)
        if (TCustomXLSItem* found = find(cell_key(row, column))) visit(static_cast<TCell&>(*found));
}

void TCells::ForEachInColumn(std::uint8_t column, const std::function<void(TCell&)>& visit) const {
    if (Count() > kMaxRow + 1) {
        for (std::uint32_t row = 0; row <= kMaxRow; ++row)
            if (TCustomXLSItem* found = find(cell_key(row, column))) visit(static_cast<TCell&>(*found));
        return;
    }
    for (std::int32_t i = 0; i < Count(); ++i)
        if (TCell& cell = Items(i); cell.Col() == column) visit(cell);
}

TCell& TCells::registered_cell(std::uint32_t key) {
    if (TCustomXLSItem* found = find(key)) return static_cast<TCell&>(*found);
    return make_registered<TCell>(*this, static_cast<std::uint16_t>(key >> 8),
                                  static_cast<std::uint8_t>(key & 0xFF));
}

void TCells::MoveBlock(std::int64_t first_row, std::int64_t last_row, std::int64_t first_column,
                       std::int64_t last_column, std::int64_t to_row, std::int64_t to_column) {
    // What a cell holds, apart from its place.
    struct Content {
        std::uint8_t type;
        std::uint64_t payload;
        std::unique_ptr<std::string> attributes;
        std::uint32_t xf_index;
    };
    const auto take = [](TCell& cell) {
        return Content{cell.spare_bits(), cell.payload_, std::move(cell.attributes_), cell.XFIndex()};
    };
    const std::int64_t row_shift = to_row - first_row;
    const std::int64_t column_shift = to_column - first_column;
    const auto in_block = [&](const TCell& cell) {
        return cell.Row() >= first_row && cell.Row() <= last_row && cell.Col() >= first_column &&
               cell.Col() <= last_column;
    };
    const auto target_of = [&](const TCell& cell) {
        const std::int64_t row = cell.Row() + row_shift;
        const std::int64_t column = cell.Col() + column_shift;
        return valid_row(row) && valid_column(column) ? cell_key(row, column) : kNoItem;
    };
    const std::int32_t count = Count();
    // The keys of the sources and targets, for bitmaps that cover just them.
    std::uint32_t low = kNoItem;
    std::uint32_t high = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const TCell& cell = Items(i);
        if (!in_block(cell)) continue;
        for (const std::uint32_t key : {cell.key(), target_of(cell)}) {
            if (key == kNoItem) continue;
            low = std::min(low, key);
            high = std::max(high, key);
        }
    }
    if (low == kNoItem) return;
    const std::size_t words = (high - low) / 64 + 1;
    std::vector<std::uint64_t> sources(words, 0);
    std::vector<std::uint64_t> done(words, 0);
    std::vector<std::uint64_t> targets(words, 0);
    const auto mark = [low](std::vector<std::uint64_t>& bits, std::uint32_t key) {
        bits[(key - low) >> 6] |= std::uint64_t{1} << ((key - low) & 63);
    };
    const auto marked = [low](const std::vector<std::uint64_t>& bits, std::uint32_t key) {
        return (bits[(key - low) >> 6] >> ((key - low) & 63) & 1) != 0;
    };
    for (std::int32_t i = 0; i < count; ++i)
        if (const TCell& cell = Items(i); in_block(cell)) mark(sources, cell.key());

    // Each target takes its source's content in the order the sources are listed; a target that is no
    // cell yet joins the list at its end. A target that is a source still to come gives its content to
    // the side first, so that every source moves what it held before the move; in a sheet built row by
    // row and moved towards lower keys (rows deleted) that never happens, and nothing is held aside.
    std::unordered_map<std::uint32_t, Content> aside;
    // A block moved towards lower keys through a list in key order finds each target a fixed way behind
    // its source: a second walk through the list finds it there without the index; where the list is in
    // another order the walk finds nothing and the index is asked.
    std::int32_t behind = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        TCell& cell = Items(i);
        if (!in_block(cell)) continue;
        const std::uint32_t from = cell.key();
        mark(done, from);
        Content content;
        if (auto held = aside.empty() ? aside.end() : aside.find(from); held != aside.end()) {
            content = std::move(held->second);
            aside.erase(held);
        } else {
            content = take(cell);
        }
        const std::uint32_t to = target_of(cell);
        if (to == kNoItem) continue;
        TCell* walked = nullptr;
        if (to < from) {
            while (behind < i && Items(behind).key() < to) ++behind;
            if (behind < i && Items(behind).key() == to) walked = &Items(behind);
        }
        TCell& target = walked != nullptr ? *walked : registered_cell(to);
        if (marked(sources, to) && !marked(done, to)) aside.emplace(to, take(target));
        target.set_spare_bits(content.type);
        target.payload_ = content.payload;
        target.attributes_ = std::move(content.attributes);
        target.set_xf_index(content.xf_index);
        mark(targets, to);
    }
    // A source that took no other cell's content is empty now.
    RemoveIf([&](const TCustomXLSItem& item) {
        const std::uint32_t key = KeyOf(item);
        return key >= low && key <= high && marked(sources, key) && !marked(targets, key);
    });
}

}  // namespace xls
