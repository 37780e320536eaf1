// The descriptor of ExportKS6 and its description VARIANT.
#include "plugin/handler_info.hpp"

#include "estimate/ansi_text.hpp"
#include "plugin/com_variant.hpp"

namespace plugin {
namespace {

using estimate::ansi_text;

// The three parameter records and the descriptor are kept together: the records are chained
// through Next, and info.Parameters points at the first.
struct Registry {
    std::array<THandlerParam, 3> parameters;
    THandlerInfo info;
};

// The records follow the order in which ExportKS6 reads its parameters: a boolean, the template
// path and the totals choice. p3.Next stays nullptr, which ends the chain, so
// BuildHandlerDescription counts three records.
Registry make_registry() {
    Registry r;
    THandlerParam& p1 = r.parameters[0];
    p1.Identifier = "P0001";
    p1.Kind = 6;
    p1.Caption = ansi_text("Экспорт Актов по ф. КС-6:");
    p1.SubCaption = ansi_text("Стоимость на единицу");
    p1.Hint = ansi_text(
        "Отобразить/скрыть в экспортируемой форме КС-6 столбец \"Стоимость на единицу\" позиции сметы");
    p1.DefaultValue = "1";
    p1.Integer3 = 210;
    THandlerParam& p2 = r.parameters[1];
    p2.Identifier = "P0002";
    p2.Kind = 8;
    p2.Caption = ansi_text("Шаблон формы КС-6");
    p2.SubCaption = ansi_text("титула и листов");
    p2.Hint = ansi_text("Укажите шаблон с форматированием титульного и прочих листов КС-6");
    p2.DefaultValue = ansi_text("\\Template\\Excel\\КС6-Простыня.xls");
    p2.Choices = ansi_text("Шаблон MS Excel (*.xls)|*.xls");
    p2.Integer3 = 484;
    THandlerParam& p3 = r.parameters[2];
    p3.Identifier = "P0003";
    p3.Kind = 7;
    p3.Caption = ansi_text("Исходные данные");
    p3.SubCaption =
        ansi_text("выводить значения: суммы сметной стоимости (ВСЕГО) или Итого прямых затрат (ИПЗ)");
    p3.Hint = ansi_text("Выберите какие итоги выводить в ячейках КС-6");
    p3.DefaultValue = ansi_text("ВСЕГО");
    // The choices are separated by '#', while p2's Choices pairs a caption with a file pattern
    // through '|'.
    p3.Choices = ansi_text("ВСЕГО#ИПЗ");
    p3.Integer3 = 210;
    p1.Next = &r.parameters[1];
    p2.Next = &r.parameters[2];

    THandlerInfo& info = r.info;
    // There are seven entries, one for each element of the 0-based BSTR array that
    // BuildHandlerDescription builds from Context.
    info.Context = {"4", "EST", "", "EST_DOCUMENT", "MAIN_TABLE", "0", ""};
    info.Caption = ansi_text("Акт по ф. КС-6, создание и экспорт в MS Excel");
    info.Name = "ExportKS6";
    info.Description = ansi_text("Акт по ф. КС-6, создание и экспорт в MS Excel за год активного Акта");
    info.Integer1 = 0;
    info.Integer2 = 1;
    info.Integer3 = 600;
    info.Integer4 = 0;
    info.Parameters = &r.parameters[0];
    return r;
}

// Stores a value at index i of a safe array of VARIANT.
void put(SAFEARRAY* array, LONG index, VARIANT& value) {
    // SafeArrayPutElement stores a copy of value, so the caller still owns value and must clear
    // it; the helpers below do so through OwnedVariant.
    check_com(SafeArrayPutElement(array, &index, &value), "SafeArrayPutElement");
}

void put_text(SAFEARRAY* array, LONG index, const std::string& text) {
    OwnedVariant v;
    v.get()->vt = VT_BSTR;
    v.get()->bstrVal = allocate_bstr(text);
    put(array, index, *v.get());
}

void put_i4(SAFEARRAY* array, LONG index, std::int32_t number) {
    OwnedVariant v;
    v.get()->vt = VT_I4;
    v.get()->lVal = number;
    put(array, index, *v.get());
}

void put_ui2(SAFEARRAY* array, LONG index, std::uint16_t number) {
    OwnedVariant v;
    v.get()->vt = VT_UI2;
    v.get()->uiVal = number;
    put(array, index, *v.get());
}

// Hands an array to a VARIANT element, which then owns it.
void put_array(SAFEARRAY* array, LONG index, OwnedSafeArray& element, VARTYPE element_type) {
    OwnedVariant v;
    v.get()->vt = static_cast<VARTYPE>(VT_ARRAY | element_type);
    // element gives up its array to v, and put stores a copy of v. v's destructor then clears v
    // together with the array it took, while element is left holding nullptr.
    v.get()->parray = element.release();
    put(array, index, *v.get());
}

// out must be a 0-based array of at least 14 VARIANT elements. The fields go to indices 0..13 in
// this fixed order, and Next is not written.
void build_parameter(const THandlerParam& p, OwnedSafeArray& out) {
    SAFEARRAY* a = out.get();
    put_text(a, 0, p.Identifier);
    put_ui2(a, 1, p.Kind);
    put_ui2(a, 2, p.SecondCode);
    put_text(a, 3, p.Caption);
    put_text(a, 4, p.SubCaption);
    put_text(a, 5, p.Hint);
    put_text(a, 6, p.DefaultValue);
    put_text(a, 7, p.Choices);
    put_i4(a, 8, p.Integer1);
    put_i4(a, 9, p.Integer2);
    put_i4(a, 10, p.Integer3);
    put_i4(a, 11, p.Integer4);
    put_text(a, 12, p.ExtraString);
    put_ui2(a, 13, p.ThirdCode);
}

}  // namespace

const THandlerInfo& HandlerInfo(std::int32_t index) {
    // The registry is built once, on the first call, under C++'s rule for function-local statics;
    // later calls return the same descriptor.
    static const Registry registry = make_registry();
    (void)index;  // one handler: the caller has checked the index
    return registry.info;
}

void BuildHandlerDescription(const THandlerInfo& info, VARIANT& out) {
    // Lower bound 1 and nine elements give indices 1..9: 1 holds the context, 2..8 the texts and
    // numbers, and 9 the parameters.
    OwnedSafeArray whole(SafeArrayCreateVector(VT_VARIANT, 1, 9));

    OwnedSafeArray context(SafeArrayCreateVector(VT_BSTR, 0, 7));
    for (LONG i = 0; i < 7; ++i) {
        BSTR text = allocate_bstr(info.Context[static_cast<std::size_t>(i)]);
        // For a BSTR array the call copies the string, so text is freed at once. Freeing it before
        // hr is checked means it is freed on failure too.
        const HRESULT hr = SafeArrayPutElement(context.get(), &i, text);
        SysFreeString(text);
        check_com(hr, "SafeArrayPutElement");
    }
    put_array(whole.get(), 1, context, VT_BSTR);
    put_text(whole.get(), 2, info.Caption);
    put_text(whole.get(), 3, info.Name);
    put_text(whole.get(), 4, info.Description);
    put_i4(whole.get(), 5, info.Integer1);
    put_i4(whole.get(), 6, info.Integer2);
    put_i4(whole.get(), 7, info.Integer3);
    put_i4(whole.get(), 8, info.Integer4);

    if (info.Parameters == nullptr) {
        OwnedVariant null_value;
        null_value.get()->vt = VT_NULL;
        put(whole.get(), 9, *null_value.get());
    } else {
        ULONG count = 0;
        // Walking Next sizes the array: the ExportKS6 registry gives 3, so parameters has indices
        // 1..3, each holding a 14-element record.
        for (const THandlerParam* p = info.Parameters; p != nullptr; p = p->Next) ++count;
        OwnedSafeArray parameters(SafeArrayCreateVector(VT_VARIANT, 1, count));
        LONG position = 1;
        for (const THandlerParam* p = info.Parameters; p != nullptr; p = p->Next, ++position) {
            OwnedSafeArray record(SafeArrayCreateVector(VT_VARIANT, 0, 14));
            build_parameter(*p, record);
            put_array(parameters.get(), position, record, VT_VARIANT);
        }
        put_array(whole.get(), 9, parameters, VT_VARIANT);
    }

    // out is touched only after every element is stored. A throw above leaves it as it was, and
    // the OwnedSafeArray owners destroy whatever was built.
    check_com(VariantClear(&out), "VariantClear");
    out.vt = VT_ARRAY | VT_VARIANT;
    out.parray = whole.release();
}

}  // namespace plugin
