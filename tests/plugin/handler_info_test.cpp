// GetEventHandlerInfo through the COM layer: the bounds, types and values of the description VARIANT.
#include <gtest/gtest.h>

#include "estimate/ansi_text.hpp"
#include "platform/code_page.hpp"
#include "plugin/com_variant.hpp"
#include "plugin/export_command.hpp"
#include "plugin/handler_info.hpp"

namespace {

// This handler only returns 1. Its address is what GetHandlerInfo returns for index 0.
std::uint8_t KS6_STDCALL test_entry(plugin::THandlerCallRecord*, VARIANT*) {
    return 1;
}
// The registry has one entry, so only index 0 is valid.
constexpr plugin::HandlerEntry kEntries[] = {&test_entry};

// Converts UTF-8 literals to UTF-16 for comparison with BSTR contents.
std::u16string u(std::string_view utf8) {
    return platform::utf8_to_utf16(utf8);
}

// Element i of a safe array of VARIANT, as a VARIANT the test owns.
struct Element {
    plugin::OwnedVariant value;
    // The index is a by-value copy whose address GetElement takes. The element is copied into
    // value, which the Element owns.
    Element(SAFEARRAY* array, LONG index) {
        EXPECT_EQ(SafeArrayGetElement(array, &index, value.get()), S_OK) << index;
    }
};

void expect_bounds(SAFEARRAY* array, LONG lower, LONG upper, VARTYPE type) {
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(SafeArrayGetDim(array), 1u);
    // The −99 start values make a failed bound query show up as a mismatch.
    LONG l = -99, h = -99;
    SafeArrayGetLBound(array, 1, &l);
    SafeArrayGetUBound(array, 1, &h);
    EXPECT_EQ(l, lower);
    EXPECT_EQ(h, upper);
    VARTYPE t = 0;
    SafeArrayGetVartype(array, &t);
    EXPECT_EQ(t, type);
}

void expect_text(SAFEARRAY* array, LONG index, std::u16string_view text) {
    Element e(array, index);
    EXPECT_EQ(e.value->vt, VT_BSTR) << index;
    EXPECT_EQ(plugin::bstr_text(e.value->bstrVal), text) << index;
}

void expect_number(SAFEARRAY* array, LONG index, VARTYPE type, std::int64_t number) {
    Element e(array, index);
    EXPECT_EQ(e.value->vt, type) << index;
    // IntegerValue compares the number whatever its VARTYPE, which is checked separately above.
    EXPECT_EQ(plugin::from_com(*e.value).IntegerValue(), number) << index;
}

TEST(HandlerRegistration, IndexOutsideTheRegistryLeavesInfoAlone) {
    // Indices past the one entry, negative ones and large ones all return 0 and leave the host's
    // VARIANT unchanged.
    for (std::int32_t index : {1, -1, 1000}) {
        plugin::OwnedVariant info;
        info.get()->vt = VT_I4;
        info.get()->lVal = 5;
        EXPECT_EQ(plugin::GetHandlerInfo(index, info.get(), kEntries), 0);
        EXPECT_EQ(info->vt, VT_I4);
        EXPECT_EQ(info->lVal, 5);
    }
}

TEST(HandlerRegistration, DescriptionOfExportKS6) {
    plugin::OwnedVariant info;
    // A previous value of the host's VARIANT is cleared.
    info.get()->vt = VT_BSTR;
    info.get()->bstrVal = plugin::allocate_bstr_utf16(u"old");
    // The result for a valid index is the handler's address, returned as an integer.
    EXPECT_EQ(plugin::GetHandlerInfo(0, info.get(), kEntries), reinterpret_cast<std::intptr_t>(&test_entry));
    ASSERT_EQ(info->vt, VT_ARRAY | VT_VARIANT);
    SAFEARRAY* whole = info->parray;
    // The description is a VARIANT array 1 to 9. Slot 1 holds the context array, 2 to 4 texts, 5
    // to 8 integers and 9 the parameter records.
    expect_bounds(whole, 1, 9, VT_VARIANT);

    Element context(whole, 1);
    ASSERT_EQ(context.value->vt, VT_ARRAY | VT_BSTR);
    // The context array is zero-based, unlike the outer one, with 7 BSTRs at 0 to 6.
    expect_bounds(context.value->parray, 0, 6, VT_BSTR);
    const std::u16string contexts[7] = {u"4", u"EST", u"", u"EST_DOCUMENT", u"MAIN_TABLE", u"0", u""};
    for (LONG i = 0; i < 7; ++i) {
        BSTR text = nullptr;
        // Each element is copied out as a new BSTR and freed after comparison.
        SafeArrayGetElement(context.value->parray, &i, &text);
        EXPECT_EQ(plugin::bstr_text(text), contexts[i]) << i;
        SysFreeString(text);
    }
    expect_text(whole, 2, u("Акт по ф. КС-6, создание и экспорт в MS Excel"));
    expect_text(whole, 3, u"ExportKS6");
    expect_text(whole, 4, u("Акт по ф. КС-6, создание и экспорт в MS Excel за год активного Акта"));
    expect_number(whole, 5, VT_I4, 0);
    expect_number(whole, 6, VT_I4, 1);
    expect_number(whole, 7, VT_I4, 600);
    expect_number(whole, 8, VT_I4, 0);

    Element parameters(whole, 9);
    ASSERT_EQ(parameters.value->vt, VT_ARRAY | VT_VARIANT);
    // There are three parameter records, indexed from 1.
    expect_bounds(parameters.value->parray, 1, 3, VT_VARIANT);
    struct Parameter {
        std::u16string id;
        int kind;
        std::u16string caption, sub_caption, hint, default_value, choices;
        int integer3;
    };
    const Parameter expected[3] = {
        {u"P0001", 6, u("Экспорт Актов по ф. КС-6:"), u("Стоимость на единицу"),
         u("Отобразить/скрыть в экспортируемой форме КС-6 столбец \"Стоимость на единицу\" позиции сметы"),
         u"1", u"", 210},
        {u"P0002", 8, u("Шаблон формы КС-6"), u("титула и листов"),
         u("Укажите шаблон с форматированием титульного и прочих листов КС-6"),
         u("\\Template\\Excel\\КС6-Простыня.xls"), u("Шаблон MS Excel (*.xls)|*.xls"), 484},
        {u"P0003", 7, u("Исходные данные"),
         u("выводить значения: суммы сметной стоимости (ВСЕГО) или Итого прямых затрат (ИПЗ)"),
         u("Выберите какие итоги выводить в ячейках КС-6"), u("ВСЕГО"), u("ВСЕГО#ИПЗ"), 210}};
    for (LONG p = 1; p <= 3; ++p) {
        SCOPED_TRACE(p);
        const Parameter& e = expected[p - 1];
        Element record(parameters.value->parray, p);
        ASSERT_EQ(record.value->vt, VT_ARRAY | VT_VARIANT);
        SAFEARRAY* r = record.value->parray;
        // Each record is a zero-based VARIANT array of 14 slots, mixing BSTR, VT_UI2 and VT_I4
        // values in fixed positions.
        expect_bounds(r, 0, 13, VT_VARIANT);
        expect_text(r, 0, e.id);
        // The kinds 6, 8 and 7 of the three parameters are checked as VT_UI2.
        expect_number(r, 1, VT_UI2, e.kind);
        expect_number(r, 2, VT_UI2, 0);
        expect_text(r, 3, e.caption);
        expect_text(r, 4, e.sub_caption);
        expect_text(r, 5, e.hint);
        expect_text(r, 6, e.default_value);
        expect_text(r, 7, e.choices);
        expect_number(r, 8, VT_I4, 0);
        expect_number(r, 9, VT_I4, 0);
        expect_number(r, 10, VT_I4, e.integer3);
        expect_number(r, 11, VT_I4, 0);
        expect_text(r, 12, u"");
        expect_number(r, 13, VT_UI2, 0);
    }
}

// Empty texts are stored as null BSTRs, and the OLE layer of the posix backend hands them out so. (The
// oleaut32 of Windows copies a null BSTR as an empty one, in SafeArrayPutElement and VariantCopy alike.)
TEST(HandlerRegistration, EmptyTextsAreNullBstrs) {
    plugin::OwnedVariant info;
    ASSERT_NE(plugin::GetHandlerInfo(0, info.get(), kEntries), 0);
    Element context(info->parray, 1);
    for (LONG i : {2, 6}) {
        // The BSTR starts as a non-null value, so a null after the call shows that GetElement
        // wrote the null.
        BSTR text = reinterpret_cast<BSTR>(1);
        ASSERT_EQ(SafeArrayGetElement(context.value->parray, &i, &text), S_OK);
        EXPECT_EQ(text, nullptr) << i;
        SysFreeString(text);
    }
    Element parameters(info->parray, 9);
    Element first(parameters.value->parray, 1);
    // Slots 7 and 12 of the first record hold empty texts, which must come back typed VT_BSTR with
    // a null pointer.
    for (LONG i : {7, 12}) {
        Element text(first.value->parray, i);
        EXPECT_EQ(text.value->vt, VT_BSTR) << i;
        EXPECT_EQ(text.value->bstrVal, nullptr) << i;
    }
}

TEST(HandlerRegistration, DescriptorWithoutParametersHasNull) {
    plugin::THandlerInfo info = plugin::HandlerInfo(0);
    // With no parameter list the descriptor is still built, and slot 9 becomes VT_NULL instead of
    // an empty array.
    info.Parameters = nullptr;
    plugin::OwnedVariant description;
    plugin::BuildHandlerDescription(info, *description.get());
    Element nine(description->parray, 9);
    EXPECT_EQ(nine.value->vt, VT_NULL);
}

TEST(HandlerRegistration, CallRecordSlots) {
    // Pointer-sized slots at byte offsets 28, 32 and 44 of the 32-bit build.
    EXPECT_EQ(offsetof(plugin::THandlerCallRecord, Document) / sizeof(void*) * 4, 28u);
    EXPECT_EQ(offsetof(plugin::THandlerCallRecord, ActTable) / sizeof(void*) * 4, 32u);
    EXPECT_EQ(offsetof(plugin::THandlerCallRecord, Unused) / sizeof(void*) * 4, 44u);
}

}  // namespace
