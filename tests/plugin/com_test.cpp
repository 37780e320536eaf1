// The OLE automation layer (our posix one, or oleaut32 on Windows): BSTR and SAFEARRAY memory layout,
// ownership rules, and the conversions between the COM VARIANT and xls::Variant.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/com.hpp"
#include "plugin/com_variant.hpp"
#include "support/expect_error.hpp"

namespace {

TEST(ComLayer, BstrCarriesItsByteCountAndATerminator) {
    const std::u16string text = u"Акт";
    BSTR b = SysAllocStringLen(plugin::ole_chars(text), 3);
    ASSERT_NE(b, nullptr);
    std::uint32_t prefix = 0;
    // The BSTR pointer points just past a 4-byte length prefix, so the 4 bytes before it hold the
    // count. Here that is 3 UTF-16 units × 2 = 6.
    std::memcpy(&prefix, reinterpret_cast<std::uint8_t*>(b) - 4, 4);
    EXPECT_EQ(prefix, 6u);  // bytes, not characters
    // A zero unit follows the counted characters, so the string can also be read as a terminated
    // one.
    EXPECT_EQ(b[3], 0);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(SysStringByteLen(b), 6u);
    EXPECT_EQ(plugin::bstr_text(b), text);
    SysFreeString(b);
    // A null source allocates nothing and returns null.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);  // the null BSTR is the empty string
    // The length comes from the string_view, so the embedded zero is kept, and SysStringLen counts
    // 3 and does not stop at it.
    BSTR embedded = plugin::allocate_bstr_utf16(std::u16string_view(u"a\0b", 3));
    EXPECT_EQ(SysStringLen(embedded), 3u);
    SysFreeString(embedded);
}

TEST(ComLayer, SafeArrayBoundsTypeAndElements) {
    // One dimension of 3 VT_I4 elements with lower bound 1 gives indices 1 to 3.
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 1, 3);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(SafeArrayGetDim(array), 1u);
    EXPECT_EQ(SafeArrayGetElemsize(array), 4u);
    VARTYPE type = 0;
    EXPECT_EQ(SafeArrayGetVartype(array, &type), S_OK);
    EXPECT_EQ(type, VT_I4);
    LONG lower = 0, upper = 0;
    EXPECT_EQ(SafeArrayGetLBound(array, 1, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 3);
    // The array has only dimension 1, so asking for dimension 2 is rejected.
    EXPECT_EQ(SafeArrayGetLBound(array, 2, &lower), DISP_E_BADINDEX);
    LONG value = 42;
    // Indices 0 and 4 lie just outside 1 to 3.
    for (LONG i : {0, 4}) EXPECT_EQ(SafeArrayPutElement(array, &i, &value), DISP_E_BADINDEX);
    LONG i = 3;
    EXPECT_EQ(SafeArrayPutElement(array, &i, &value), S_OK);
    LONG out = 0;
    EXPECT_EQ(SafeArrayGetElement(array, &i, &out), S_OK);
    EXPECT_EQ(out, 42);
    EXPECT_EQ(SafeArrayLock(array), S_OK);
    // A locked array refuses destruction until every lock is released by SafeArrayUnlock.
    EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnlock(array), S_OK);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
    // VT_EMPTY is not accepted as an element type, so no array is created.
    EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
}

TEST(ComLayer, TwoDimensionalBoundsAreKeptLastFirst) {
    // SAFEARRAYBOUND is {cElements, lLbound}. Dimension 1 has 2 elements from 0, and dimension 2
    // has 3 elements from 10, so its upper bound is 10 + 3 − 1 = 12.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 10}};
    SAFEARRAY* array = SafeArrayCreate(VT_I2, 2, bounds);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->rgsabound[0].lLbound, 10);  // the last dimension first, as Windows keeps them
    EXPECT_EQ(array->rgsabound[1].cElements, 2u);
    LONG upper = 0;
    SafeArrayGetUBound(array, 2, &upper);
    EXPECT_EQ(upper, 12);
    LONG at[2] = {1, 11};
    SHORT v = 7;
    EXPECT_EQ(SafeArrayPutElement(array, at, &v), S_OK);
    // The first index varies fastest: (1, 11) is element 1 + 2 * 1.
    EXPECT_EQ(static_cast<SHORT*>(array->pvData)[3], 7);
    SafeArrayDestroy(array);
}

TEST(ComLayer, CopiesAreDeepAndClearFreesNestedArrays) {
    plugin::OwnedVariant outer;
    {
        // This builds a VARIANT array whose one element holds an array of two BSTRs. Only index 1
        // of that array is set, so index 0 keeps its zeroed null BSTR.
        plugin::OwnedSafeArray strings(SafeArrayCreateVector(VT_BSTR, 0, 2));
        BSTR text = plugin::allocate_bstr_utf16(u"КС-6");
        LONG i = 1;
        EXPECT_EQ(SafeArrayPutElement(strings.get(), &i, text), S_OK);
        SysFreeString(text);  // the array holds its own copy
        plugin::OwnedSafeArray variants(SafeArrayCreateVector(VT_VARIANT, 1, 1));
        plugin::OwnedVariant element;
        element.get()->vt = VT_ARRAY | VT_BSTR;
        // release hands the array to the element VARIANT. PutElement then stores a copy of that
        // VARIANT in the outer array.
        element.get()->parray = strings.release();
        i = 1;
        EXPECT_EQ(SafeArrayPutElement(variants.get(), &i, element.get()), S_OK);
        outer.get()->vt = VT_ARRAY | VT_VARIANT;
        // The outer VARIANT takes the VARIANT array, so the whole nested tree is reachable from it
        // alone.
        outer.get()->parray = variants.release();
    }
    plugin::OwnedVariant copy;
    ASSERT_EQ(VariantCopy(copy.get(), outer.get()), S_OK);
    // A deep copy gets its own array, so the copy and the original can be cleared independently.
    EXPECT_NE(copy->parray, outer->parray);
    plugin::OwnedVariant inner;
    LONG i = 1;
    // GetElement copies the element VARIANT, nested array included, into inner, which the test
    // owns.
    ASSERT_EQ(SafeArrayGetElement(copy->parray, &i, inner.get()), S_OK);
    ASSERT_EQ(inner->vt, VT_ARRAY | VT_BSTR);
    BSTR got = nullptr;
    ASSERT_EQ(SafeArrayGetElement(inner->parray, &i, &got), S_OK);
    EXPECT_EQ(plugin::bstr_text(got), u"КС-6");
    SysFreeString(got);
    i = 0;
    ASSERT_EQ(SafeArrayGetElement(inner->parray, &i, &got), S_OK);
    // The element that was never set comes out as a null BSTR.
    EXPECT_EQ(got, nullptr);
    // Clearing the outer VARIANT frees every nested array and string and leaves the type VT_EMPTY.
    EXPECT_EQ(VariantClear(outer.get()), S_OK);
    EXPECT_EQ(outer->vt, VT_EMPTY);
}

TEST(ComLayer, ConversionsToAndFromVariant) {
    using xls::Variant;
    struct Case {
        Variant value;
        VARTYPE com_type;
    };
    // Each Variant kind must map to the VARTYPE beside it, and from_com must give back an equal
    // Variant.
    for (const Case& c : std::initializer_list<Case>{{Variant(), VT_EMPTY},
                                                     {Variant::Null(), VT_NULL},
                                                     {Variant::FromSmallInt(-3), VT_I2},
                                                     {Variant::FromInteger(600), VT_I4},
                                                     {Variant::FromSingle(1.5f), VT_R4},
                                                     {Variant::FromDouble(-2.25), VT_R8},
                                                     {Variant::FromCurrency(123456), VT_CY},
                                                     {Variant::FromDate(45000.5), VT_DATE},
                                                     {Variant::FromOleStr(u"ВСЕГО"), VT_BSTR},
                                                     {Variant::FromError(-2147352572), VT_ERROR},
                                                     {Variant::FromBoolean(true), VT_BOOL},
                                                     {Variant::FromShortInt(-1), VT_I1},
                                                     {Variant::FromByte(200), VT_UI1},
                                                     {Variant::FromWord(8), VT_UI2},
                                                     {Variant::FromLongWord(4000000000u), VT_UI4},
                                                     {Variant::FromInt64(-5000000000), VT_I8},
                                                     {Variant::FromUInt64(10000000000u), VT_UI8}}) {
        SCOPED_TRACE(static_cast<int>(c.com_type));
        plugin::OwnedVariant com;
        plugin::to_com(c.value, *com.get());
        EXPECT_EQ(com->vt, c.com_type);
        EXPECT_EQ(plugin::from_com(*com), c.value);
    }
    plugin::OwnedVariant boolean;
    plugin::to_com(Variant::FromBoolean(true), *boolean.get());
    // VARIANT_TRUE is the all-ones 16-bit value, not 1.
    EXPECT_EQ(boolean->boolVal, VARIANT_TRUE);
    // A byte string goes over as a BSTR through the code page.
    plugin::OwnedVariant text;
    // FromString holds bytes, which to_com decodes through the code page into a BSTR.
    plugin::to_com(Variant::FromString("\xC0\xEA\xF2"), *text.get());
    EXPECT_EQ(plugin::bstr_text(text->bstrVal), u"Акт");
    // By reference.
    LONG referenced = 77;
    VARIANT by_reference;
    VariantInit(&by_reference);
    // With VT_BYREF the value is read through the pointer in byref. Here it points to a local LONG
    // that no clear call may free.
    by_reference.vt = VT_I4 | VT_BYREF;
    by_reference.byref = &referenced;
    EXPECT_EQ(plugin::from_com(by_reference), Variant::FromInteger(77));
    // Arrays are not values.
    plugin::OwnedVariant array;
    array.get()->vt = VT_ARRAY | VT_VARIANT;
    array.get()->parray = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    // An array VARIANT has no single value, so from_com raises EVariantError with the type named.
    EXPECT_ERROR(plugin::from_com(*array), xls::EVariantError,
                 "Could not convert variant of type (Array) into a value");
}

}  // namespace
