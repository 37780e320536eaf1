// Attachment holders for the link table, cell comments and data validations.
#include "xls/biff/workbook_parts.hpp"

#include <memory>

#include "xls/model/attachment.hpp"

namespace xls {

namespace {

// Wraps one part as a model attachment; Clear empties it through Reset when the part type has one,
// otherwise through its Clear.
template <class Part>
struct PartAttachment final : ModelAttachment {
    Part part;
    void Clear() override {
        if constexpr (requires { part.Reset(); })
            part.Reset();
        else
            part.Clear();
    }
};

// Returns the part of the owner's attachment when that is a PartAttachment of this type; otherwise
// makes an empty one, whose reference is taken before ownership moves to the owner through the
// setter, so an attachment of another type is replaced.
template <class Part, class Owner, class Get, class Set>
Part& part_of(Owner& owner, Get get, Set set) {
    if (auto* held = dynamic_cast<PartAttachment<Part>*>((owner.*get)())) return held->part;
    auto made = std::make_unique<PartAttachment<Part>>();
    Part& part = made->part;
    (owner.*set)(std::move(made));
    return part;
}

// Null when there is no attachment or it holds another part type, so nothing is created here.
template <class Part>
const Part* find_part(const ModelAttachment* attachment) {
    const auto* held = dynamic_cast<const PartAttachment<Part>*>(attachment);
    return held ? &held->part : nullptr;
}

}  // namespace

TXLSLinkTable& link_table_of(TWorkbook& workbook) {
    return part_of<TXLSLinkTable>(workbook, &TWorkbook::Links, &TWorkbook::SetLinks);
}

// The comments list is an attachment of its own, so every path reaches the same one.
TCellComments& comments_of(TSheet& sheet) {
    return SheetComments(sheet);
}

TCellValidations& validations_of(TSheet& sheet) {
    return part_of<TCellValidations>(sheet, &TSheet::Validations, &TSheet::SetValidations);
}

const TXLSLinkTable* find_link_table(const TWorkbook& workbook) {
    return find_part<TXLSLinkTable>(workbook.Links());
}

const TCellComments* find_comments(const TSheet& sheet) {
    return FindSheetComments(sheet);
}

const TCellValidations* find_validations(const TSheet& sheet) {
    return find_part<TCellValidations>(sheet.Validations());
}

}  // namespace xls
