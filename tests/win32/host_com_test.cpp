// The adapters over the host's COM objects against fake host objects: every method's arguments and
// results, VARIANT kinds both ways, failing HRESULTs with the system's texts, reference counts, the
// linked object and the call record's slots.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugin/host_objects.hpp"
#include "plugin/win32/com_adapters.hpp"
#include "win32/fake_host_com.hpp"

namespace {

using namespace host_com_test;

// FormatMessage's text as the system gives it, for comparison with ours.
std::string format_message(HRESULT code) {
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address
    // through the pointer passed as the buffer, hence the cast of &buffer; the caller frees that
    // memory with LocalFree.
    wchar_t* buffer = nullptr;
    // The length counts the UTF-16 units written, without the terminating null, and is 0 when the
    // system has no text for the code; language 0 lets the system choose its default language.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // With no text, buffer stays null and length is 0, so the range is empty and the result is the
    // empty string the own-code check expects; each wchar_t becomes one char16_t unit, which holds
    // because wchar_t is 16 bits on Windows.
    std::u16string text(buffer, buffer + length);
    if (buffer != nullptr) LocalFree(buffer);
    // Bytes in the ANSI code page, the form in which the checks below compare the system's text
    // with com_error_message's.
    return platform::from_utf16(platform::ansi_code_page(), text);
}

TEST(HostComErrors, TheSystemsTextOfACodeTrimmedOrAGenericOne) {
    // Texts the system has (Wine has these): FormatMessage's, without the closing line break.
    for (const HRESULT code : {E_FAIL, E_NOTIMPL, E_INVALIDARG, static_cast<HRESULT>(0x800706BAu)}) {
        // Any failure in this iteration is tagged with the code, so the output names the failing
        // code.
        SCOPED_TRACE(code);
        const std::string system = format_message(code);
        ASSERT_FALSE(system.empty());
        // Asserting the CR LF ending first makes the expected text below exactly the system's text
        // minus its last two characters, e.g. "text\r\n" becomes "text".
        ASSERT_EQ(system.substr(system.size() - 2), "\r\n");
        EXPECT_EQ(platform::com_error_message(code), system.substr(0, system.size() - 2));
    }
    // A host-defined code has no system text, so format_message gets 0 units and yields the empty
    // string; com_error_message then falls back to "COM error 0x" and the code as eight upper-case
    // hex digits.
    ASSERT_EQ(format_message(kHostOwnCode), "");
    EXPECT_EQ(platform::com_error_message(kHostOwnCode), "COM error 0x8004A0F1");
}

TEST(HostComAdapters, DocumentMethodsPassTheirArgumentsAndReturnTheHostsResults) {
    // The guard sets the library code page to 1251 and resets the library state when it leaves
    // scope; declared first, it is destroyed last, after the fakes and adapters below.
    CodePage1251 code_page;
    FakeDocument document;
    FakeTable table;
    {
        // Wrapping takes one reference on the document, released when the adapter goes at the end
        // of the block; the reference checks after the block rely on this.
        const auto adapter = hc::wrap_document(document.unknown());
        // Every table-returning document slot hands out this one fake table, each time with an
        // added reference, and table.number answers its RowCount.
        document.object = &table;
        table.number = 41;
        const std::vector<std::pair<std::function<std::shared_ptr<estimate::IQuarnOLETable>()>, std::string>>
            tables = {{[&] { return adapter->TableAt(13); }, "9 13"},
                      {[&] { return adapter->RequisitesTable(); }, "96"},
                      {[&] { return adapter->MainTable(); }, "97"},
                      {[&] { return adapter->TableList(); }, "102"},
                      {[&] { return adapter->TableByNumber(-3); }, "105 -3"}};
        // Each result is a new adapter over the fake table; it is destroyed at the end of its
        // iteration, giving back the reference the document's slot added.
        for (const auto& [call, expected] : tables) {
            SCOPED_TRACE(expected);
            const auto result = call();
            // The expected string is the slot number followed by the in-arguments, e.g.
            // TableByNumber(-3) logs "105 -3".
            EXPECT_EQ(document.last_call(), expected);
            // The adapter calls the object the host handed out.
            EXPECT_EQ(result->RowCount(), 41);
            // Slot 14 is RowCount on the table, so the call reached the handed-out object and not
            // the document.
            EXPECT_EQ(table.last_call(), "14");
        }

        document.number = 13;
        EXPECT_EQ(adapter->TableIndex("MAIN_TABLE"), 13);
        EXPECT_EQ(document.last_call(), "31 \"MAIN_TABLE\"");

        // FileName's VARIANT* is filled as an out value, so the fake copies this BSTR into it; the
        // fake's destructor frees the original.
        document.value.vt = VT_BSTR;
        document.value.bstrVal = bstr(u"C:\\Сметы\\Объект 1.smt");
        EXPECT_EQ(adapter->FileName(), xls::Variant::FromOleStr(u"C:\\Сметы\\Объект 1.smt"));
        EXPECT_EQ(document.last_call(), "24");
    }
    // Back at 1, the test's own count: every reference the adapters took or received has been
    // released.
    EXPECT_EQ(document.references, 1);
    EXPECT_EQ(table.references, 1);
}

TEST(HostComAdapters, TableMethodsPassTheirArgumentsAndReturnTheHostsResults) {
    CodePage1251 code_page;
    FakeTable table;
    FakeCursor cursor;
    FakeNavigator navigator;
    {
        const auto adapter = hc::wrap_table(table.unknown());
        struct Case {
            std::function<void()> action;
            std::string call;
        };
        // These three fields answer every getter below: 7 for each number, the Cyrillic text for
        // ColumnName and 12.5 for Evaluate.
        table.number = 7;
        table.text = u"ЯНВОБЪЕМ";
        table.value.vt = VT_R8;
        table.value.dblVal = 12.5;
        // Byte strings in 1251 go to the host as BSTRs and the fake logs them as UTF-8, so the
        // logged text matches the source literal.
        const std::vector<Case> cases = {
            {[&] { EXPECT_EQ(adapter->ColumnName(1, 5), cp1251(u"ЯНВОБЪЕМ")); }, "10 1 5"},
            {[&] { EXPECT_EQ(adapter->ColumnCount(0), 7); }, "12 0"},
            {[&] { EXPECT_EQ(adapter->RowCount(), 7); }, "14"},
            {[&] { EXPECT_EQ(adapter->Evaluate(cp1251(u"=ОБЪЕМ+1,5"), 3), xls::Variant::FromDouble(12.5)); },
             "33 \"=ОБЪЕМ+1,5\" 3"},
            {[&] { EXPECT_EQ(adapter->ColumnIndex(cp1251(u"ВСЕГО"), 1), 7); }, "34 \"ВСЕГО\" 1"},
            {[&] { EXPECT_EQ(adapter->TableIndex(), 7); }, "36"},
            {[&] { EXPECT_EQ(adapter->Precision(0, 70), 7); }, "48 0 70"},
            {[&] { adapter->SetPrecision(1, 5, 3); }, "49 1 5 3"},
            {[&] { adapter->DefineColumns(1, "CAPTION,PER", "0,2", "-1,2"); },
             "70 1 \"CAPTION,PER\" \"0,2\" \"-1,2\""},
            {[&] { adapter->DefineColumns(0, "", "", ""); }, "70 0 \"\" \"\" \"\""},
        };
        // Each case runs its action, whose own EXPECT fails inside the trace of its call string,
        // and then checks the call the table logged last.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.call);
            c.action();
            EXPECT_EQ(table.last_call(), c.call);
        }

        // An empty BSTR the host returns is the empty text.
        table.text.clear();
        // With text cleared the fake returns a null BSTR, which the adapter must turn into the
        // empty string.
        EXPECT_EQ(adapter->ColumnName(0, 0), "");

        table.object = &cursor;
        cursor.number = -1;
        // Cursor() returns a temporary adapter holding the reference the table's slot added; it is
        // released at the end of this statement, which the count check at the end relies on.
        EXPECT_EQ(adapter->Cursor()->RowKind(), -1);
        EXPECT_EQ(table.last_call(), "8");
        EXPECT_EQ(cursor.last_call(), "20");
        // Switching the table's out-object makes the navigator slot hand out a different fake.
        table.object = &navigator;
        adapter->Navigator()->SelectLevel(2);
        EXPECT_EQ(table.last_call(), "9");
        EXPECT_EQ(navigator.last_call(), "10 2");
    }
    EXPECT_EQ(table.references, 1);
    EXPECT_EQ(cursor.references, 1);
    EXPECT_EQ(navigator.references, 1);
}

TEST(HostComAdapters, CursorAndNavigatorMethodsPassTheirArgumentsAndReturnTheHostsResults) {
    CodePage1251 code_page;
    FakeCursor cursor;
    FakeNavigator navigator;
    {
        // Two adapters over two fakes, both released when the block ends.
        const auto adapter = hc::wrap_cursor(cursor.unknown());
        const auto sections = hc::wrap_navigator(navigator.unknown());
        // cursor.number answers both RowKind and Level, and cursor.value answers ValueAt,
        // FieldText and FieldValue, each getting its own copy of this one BSTR.
        cursor.number = 3;
        cursor.value.vt = VT_BSTR;
        cursor.value.bstrVal = bstr(u"=ЯНВОБЪЕМ+МАРОБЪЕМ");
        struct Case {
            std::function<void()> action;
            std::string call;
        };
        const std::vector<Case> cases = {
            {[&] { adapter->AppendRow(1); }, "8 1"},
            {[&] { adapter->CommitRow(25); }, "10 25"},
            {[&] { adapter->EndEdit(); }, "12"},
            {[&] { EXPECT_EQ(adapter->ValueAt(0), xls::Variant::FromOleStr(u"=ЯНВОБЪЕМ+МАРОБЪЕМ")); },
             "15 0"},
            {[&] { adapter->SetValueAt(4, xls::Variant::FromInteger(9)); }, "16 4 value"},
            {[&] { adapter->GoTo(65535); }, "18 65535"},
            {[&] { EXPECT_EQ(adapter->RowKind(), 3); }, "20"},
            {[&] { EXPECT_EQ(adapter->Level(), 3); }, "21"},
            {[&] { adapter->SetOption(7); }, "23 7"},
            {[&] { adapter->SetField(cp1251(u"НАИМ"), xls::Variant::FromDouble(1.5)); }, "30 \"НАИМ\" value"},
            {[&] { EXPECT_EQ(adapter->FieldText("YEARVOLUME").OleStrValue(), u"=ЯНВОБЪЕМ+МАРОБЪЕМ"); },
             "34 \"YEARVOLUME\""},
            {[&] { EXPECT_TRUE(adapter->FieldValue("ALLIPZ").IsText()); }, "38 \"ALLIPZ\""},
            {[&] { adapter->RecalcRow(); }, "55"},
            {[&] { adapter->SetFields("JANVOLUME,FEBVOLUME", xls::Variant()); },
             "65 \"JANVOLUME,FEBVOLUME\" value"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.call);
            c.action();
            EXPECT_EQ(cursor.last_call(), c.call);
        }
        // SetFields was the last call given a value, and an empty xls::Variant arrives as
        // VT_EMPTY.
        EXPECT_EQ(cursor.received.vt, VT_EMPTY);  // the last value set

        sections->SelectLevel(0);
        EXPECT_EQ(navigator.last_call(), "10 0");
        // A byte string in 1251 reaches the host as a BSTR; decoding it to UTF-8 gives back the
        // Cyrillic text, so the conversion went through the code page.
        sections->AddSection(xls::Variant::FromString(cp1251(u"Раздел 1. Земляные работы")));
        EXPECT_EQ(navigator.last_call(), "12 value");
        ASSERT_EQ(navigator.received.vt, VT_BSTR);
        EXPECT_EQ(utf8(navigator.received.bstrVal), "Раздел 1. Земляные работы");
    }
    EXPECT_EQ(cursor.references, 1);
    EXPECT_EQ(navigator.references, 1);
}

TEST(HostComAdapters, ScratchBookAndServerMethodsPassTheirArgumentsAndReturnTheHostsResults) {
    CodePage1251 code_page;
    FakeServer server;
    FakeScratchBook book;
    FakeTable table;
    {
        // server.object makes NewBook hand out the scratch book with an added reference, which the
        // scratch adapter keeps.
        const auto adapter = hc::wrap_server(server.unknown());
        server.object = &book;
        const auto scratch = adapter->NewBook();
        EXPECT_EQ(server.last_call(), "7");

        book.number = 0;
        const std::string file = cp1251(u"Z:\\Сметы\\$TmpBook.bkw");
        // The fake logs true or false and writes "bad-boolean" for any other VARIANT_BOOL, so the
        // adapter has to pass exactly VARIANT_TRUE or VARIANT_FALSE.
        EXPECT_EQ(scratch->OpenBookFile(file, "", 65535, false), 0);
        EXPECT_EQ(book.last_call(), "7 \"Z:\\Сметы\\$TmpBook.bkw\" \"\" 65535 false");
        book.number = 3;
        EXPECT_EQ(scratch->OpenBookFile("a.bkw", cp1251(u"пароль"), 1, true), 3);
        EXPECT_EQ(book.last_call(), "7 \"a.bkw\" \"пароль\" 1 true");
        book.number = 2;
        EXPECT_EQ(scratch->AddTable("KS6_TABLE", 2), 2);
        EXPECT_EQ(book.last_call(), "8 \"KS6_TABLE\" 2");
        book.object = &table;
        table.number = 4;
        // TableAt hands out the fake table; its adapter is a temporary, released at the end of the
        // statement.
        EXPECT_EQ(scratch->TableAt(2)->RowCount(), 4);
        EXPECT_EQ(book.last_call(), "9 2");
    }
    EXPECT_EQ(server.references, 1);
    EXPECT_EQ(book.references, 1);
    EXPECT_EQ(table.references, 1);
}

TEST(HostComAdapters, TheServerAnswersWhetherItAcceptsABook) {
    // No code page guard is set here; the book name is given as UTF-16 text.
    FakeServer server;
    const auto adapter = hc::wrap_server(server.unknown());
    // The fake turns any nonzero number into true for both Boolean and LONG outs, so 1 and 0 must
    // come back as true and false.
    for (const LONG answer : {1, 0}) {
        server.number = answer;
        EXPECT_EQ(adapter->AcceptsBook(u"ФЕР-2001.BKW"), answer != 0);
        EXPECT_EQ(server.last_call(), "26 \"ФЕР-2001.BKW\"");
    }
}

// Values cross both ways: every kind of xls::Variant to a VARIANT the host reads, and every kind of
// VARIANT the host returns to the xls::Variant of the same kind.
TEST(HostComValues, VariantKindsCrossBothWays) {
    CodePage1251 code_page;
    FakeCursor cursor;
    const auto adapter = hc::wrap_cursor(cursor.unknown());

    // Each case gives a value, the VARTYPE the host must receive and a check of the payload.
    struct In {
        xls::Variant value;
        VARTYPE type;
        std::function<void(const VARIANT&)> check;
    };
    const std::vector<In> ins = {
        {xls::Variant(), VT_EMPTY, [](const VARIANT&) {}},
        {xls::Variant::Null(), VT_NULL, [](const VARIANT&) {}},
        {xls::Variant::FromInteger(-70000), VT_I4, [](const VARIANT& v) { EXPECT_EQ(v.lVal, -70000); }},
        {xls::Variant::FromSmallInt(-3), VT_I2, [](const VARIANT& v) { EXPECT_EQ(v.iVal, -3); }},
        {xls::Variant::FromDouble(1234.5678), VT_R8,
         [](const VARIANT& v) { EXPECT_EQ(v.dblVal, 1234.5678); }},
        {xls::Variant::FromCurrency(12345678), VT_CY,
         [](const VARIANT& v) { EXPECT_EQ(v.cyVal.int64, 12345678); }},
        {xls::Variant::FromDate(45000.25), VT_DATE, [](const VARIANT& v) { EXPECT_EQ(v.date, 45000.25); }},
        {xls::Variant::FromBoolean(true), VT_BOOL,
         [](const VARIANT& v) { EXPECT_EQ(v.boolVal, VARIANT_TRUE); }},
        {xls::Variant::FromBoolean(false), VT_BOOL,
         [](const VARIANT& v) { EXPECT_EQ(v.boolVal, VARIANT_FALSE); }},
        // A byte string in the code page becomes UTF-16: "Итого по смете" in 1251.
        {xls::Variant::FromString("\xC8\xF2\xEE\xE3\xEE \xEF\xEE \xF1\xEC\xE5\xF2\xE5"), VT_BSTR,
         [](const VARIANT& v) { EXPECT_EQ(utf8(v.bstrVal), "Итого по смете"); }},
        {xls::Variant::FromOleStr(u"Акт №3 «май»"), VT_BSTR,
         [](const VARIANT& v) { EXPECT_EQ(utf8(v.bstrVal), "Акт №3 «май»"); }},
    };
    // SetValueAt and SetField both carry the value in a VARIANT in-argument that the fake copies
    // into received, so each kind is checked through two slots.
    for (const In& in : ins) {
        // The trace shows the xls::Variant kind as a number.
        SCOPED_TRACE(static_cast<int>(in.value.Type()));
        adapter->SetValueAt(1, in.value);
        ASSERT_EQ(cursor.received.vt, in.type);
        in.check(cursor.received);
        adapter->SetField("NAME", in.value);
        ASSERT_EQ(cursor.received.vt, in.type);
        in.check(cursor.received);
    }

    // Each case writes one VARIANT kind into the fake's out value and names the xls::Variant
    // expected back.
    struct Out {
        std::function<void(VARIANT&)> fill;
        xls::Variant expected;
    };
    const std::vector<Out> outs = {
        {[](VARIANT&) {}, xls::Variant()},
        {[](VARIANT& v) { v.vt = VT_NULL; }, xls::Variant::Null()},
        {[](VARIANT& v) { v.vt = VT_I4, v.lVal = 2024; }, xls::Variant::FromInteger(2024)},
        {[](VARIANT& v) { v.vt = VT_R8, v.dblVal = -0.125; }, xls::Variant::FromDouble(-0.125)},
        {[](VARIANT& v) { v.vt = VT_CY, v.cyVal.int64 = 15000; }, xls::Variant::FromCurrency(15000)},
        {[](VARIANT& v) { v.vt = VT_DATE, v.date = 45292.0; }, xls::Variant::FromDate(45292.0)},
        {[](VARIANT& v) { v.vt = VT_BOOL, v.boolVal = VARIANT_TRUE; }, xls::Variant::FromBoolean(true)},
        {[](VARIANT& v) { v.vt = VT_BSTR, v.bstrVal = bstr(u"Всего по акту"); },
         xls::Variant::FromOleStr(u"Всего по акту")},
        {[](VARIANT& v) { v.vt = VT_BSTR, v.bstrVal = nullptr; }, xls::Variant::FromOleStr(u"")},
    };
    for (const Out& out : outs) {
        // Clearing first frees the previous case's BSTR and resets vt to VT_EMPTY, which the first
        // case relies on to stand for an empty VARIANT.
        VariantClear(&cursor.value);
        out.fill(cursor.value);
        SCOPED_TRACE(cursor.value.vt);
        // All three out slots give the same kind back: FieldText also returns the value with its
        // kind, and a null bstrVal comes back as the empty text.
        EXPECT_EQ(adapter->ValueAt(2), out.expected);
        EXPECT_EQ(adapter->FieldValue("VSEGO"), out.expected);
        EXPECT_EQ(adapter->FieldText("VSEGO"), out.expected);
    }
}

// Every adapter method raises the host's failing HRESULT with the system's text; a slot the host does
// not implement raises E_NOTIMPL the same way.
TEST(HostComErrors, AFailingHresultAtAnySlotRaisesTheHostError) {
    FakeDocument document;
    FakeTable table;
    FakeCursor cursor;
    FakeNavigator navigator;
    FakeScratchBook book;
    FakeServer server;
    const auto d = hc::wrap_document(document.unknown());
    const auto t = hc::wrap_table(table.unknown());
    const auto c = hc::wrap_cursor(cursor.unknown());
    const auto n = hc::wrap_navigator(navigator.unknown());
    const auto b = hc::wrap_scratch_book(book.unknown());
    const auto s = hc::wrap_server(server.unknown());
    const xls::Variant value = xls::Variant::FromInteger(1);
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"TableAt", [&] { d->TableAt(1); }},
        {"FileName", [&] { d->FileName(); }},
        {"TableIndex", [&] { d->TableIndex("MAIN_TABLE"); }},
        {"RequisitesTable", [&] { d->RequisitesTable(); }},
        {"MainTable", [&] { d->MainTable(); }},
        {"TableList", [&] { d->TableList(); }},
        {"TableByNumber", [&] { d->TableByNumber(2); }},
        {"Cursor", [&] { t->Cursor(); }},
        {"Navigator", [&] { t->Navigator(); }},
        {"ColumnName", [&] { t->ColumnName(0, 1); }},
        {"ColumnCount", [&] { t->ColumnCount(0); }},
        {"RowCount", [&] { t->RowCount(); }},
        {"Evaluate", [&] { t->Evaluate("=1", 2); }},
        {"ColumnIndex", [&] { t->ColumnIndex("NAME", 0); }},
        {"Table TableIndex", [&] { t->TableIndex(); }},
        {"Precision", [&] { t->Precision(0, 1); }},
        {"SetPrecision", [&] { t->SetPrecision(0, 1, 2); }},
        {"LinkedObject", [&] { t->LinkedObject(); }},
        {"SetLinkedObject", [&] { t->SetLinkedObject(nullptr); }},
        {"DefineColumns", [&] { t->DefineColumns(0, "A", "0", "-1"); }},
        {"AppendRow", [&] { c->AppendRow(0); }},
        {"CommitRow", [&] { c->CommitRow(0); }},
        {"EndEdit", [&] { c->EndEdit(); }},
        {"ValueAt", [&] { c->ValueAt(0); }},
        {"SetValueAt", [&] { c->SetValueAt(0, value); }},
        {"GoTo", [&] { c->GoTo(0); }},
        {"RowKind", [&] { c->RowKind(); }},
        {"Level", [&] { c->Level(); }},
        {"SetOption", [&] { c->SetOption(7); }},
        {"SetField", [&] { c->SetField("NAME", value); }},
        {"FieldText", [&] { c->FieldText("NAME"); }},
        {"FieldValue", [&] { c->FieldValue("NAME"); }},
        {"RecalcRow", [&] { c->RecalcRow(); }},
        {"SetFields", [&] { c->SetFields("NAME,ED", value); }},
        {"SelectLevel", [&] { n->SelectLevel(0); }},
        {"AddSection", [&] { n->AddSection(value); }},
        {"OpenBookFile", [&] { b->OpenBookFile("a.bkw", "", 65535, false); }},
        {"AddTable", [&] { b->AddTable("KS6_TABLE", 2); }},
        {"Book TableAt", [&] { b->TableAt(1); }},
        {"NewBook", [&] { s->NewBook(); }},
        {"AcceptsBook", [&] { s->AcceptsBook(u"A.BKW"); }},
    };
    for (FakeObject* fake :
         std::initializer_list<FakeObject*>{&document, &table, &cursor, &navigator, &book, &server}) {
        // failure only affects the filled method slots; QueryInterface, AddRef and Release keep
        // answering, so reference handling still works, and it is set only after every adapter
        // exists.
        fake->failure = DISP_E_BADINDEX;
    }
    // Each adapter method must throw EHostError carrying DISP_E_BADINDEX and the system's text; a
    // call that returns normally fails inside the trace of its name.
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        expect_host_error(call, DISP_E_BADINDEX);
    }
    // The host's own codes, which the system has no text for.
    table.failure = kHostOwnCode;
    // Only RowCount is retried with the host-defined code, whose message is the generic fallback.
    expect_host_error([&] { t->RowCount(); }, kHostOwnCode, "COM error 0x8004A0F1");

    // A table-sized object with no filled slots: every method slot answers E_NOTIMPL through
    // not_implemented, which the adapter must report like any failing HRESULT.
    FakeObject bare(hc::table::kSlotCount);
    const auto unimplemented = hc::wrap_table(bare.unknown());
    expect_host_error([&] { unimplemented->DefineColumns(0, "A", "0", "-1"); }, E_NOTIMPL);
    // An object-returning slot fails the same way as one that returns nothing.
    expect_host_error([&] { unimplemented->Cursor(); }, E_NOTIMPL);
}

// A host that answers S_OK without the object it promised: E_POINTER, not a null adapter that would
// fail later without a message.
TEST(HostComErrors, AMissingObjectWhereTheHostPromisedOneRaises) {
    FakeDocument document;
    FakeTable table;
    FakeServer server;
    const auto d = hc::wrap_document(document.unknown());
    const auto t = hc::wrap_table(table.unknown());
    const auto s = hc::wrap_server(server.unknown());
    // None of the fakes has an object set, so each object slot answers S_OK with a null out
    // pointer.
    expect_host_error([&] { d->MainTable(); }, E_POINTER);
    expect_host_error([&] { d->TableByNumber(5); }, E_POINTER);
    expect_host_error([&] { t->Cursor(); }, E_POINTER);
    expect_host_error([&] { t->Navigator(); }, E_POINTER);
    expect_host_error([&] { s->NewBook(); }, E_POINTER);
    // None is a valid linked object.
    EXPECT_EQ(t->LinkedObject(), nullptr);
}

TEST(HostComReferences, EachAdapterHoldsOneReferenceAndAllAreBackAtTheStart) {
    FakeDocument document;
    FakeTable table;
    FakeCursor cursor;
    FakeObject linked(3);
    {
        const auto adapter = hc::wrap_document(document.unknown());
        // Wrapping adds one reference to the test's own 1.
        EXPECT_EQ(document.references, 2);
        const auto copy = adapter;  // shared owners share the one reference
        EXPECT_EQ(document.references, 2);
        // A second wrap of the same pointer is a separate adapter and takes its own reference.
        const auto second = hc::wrap_document(document.unknown());
        EXPECT_EQ(document.references, 3);

        document.object = &table;
        const auto main = adapter->MainTable();  // the host's reference for the caller is kept, not doubled
        EXPECT_EQ(table.references, 2);
        table.object = &cursor;
        {
            const auto rows = main->Cursor();
            EXPECT_EQ(cursor.references, 2);
        }
        // Leaving the inner scope drops the cursor adapter and with it the reference the table's
        // slot handed out.
        EXPECT_EQ(cursor.references, 1);

        // A three-slot object has only IUnknown's slots, which is all a linked object needs here.
        table.object = &linked;
        const auto held = main->LinkedObject();
        EXPECT_EQ(linked.references, 2);
        main->SetLinkedObject(nullptr);
        main->SetLinkedObject(held);
        // Still 2: the fake table stores the received pointer without adding a reference, so
        // clearing the link and passing it back leave the count unchanged.
        EXPECT_EQ(linked.references, 2);
    }
    // Every count is back to the test's own 1 once all adapters and held objects are gone.
    EXPECT_EQ(document.references, 1);
    EXPECT_EQ(table.references, 1);
    EXPECT_EQ(cursor.references, 1);
    EXPECT_EQ(linked.references, 1);
}

TEST(HostComReferences, WhatTheHostReturnsIsFreedOnTheErrorPathsToo) {
    FakeCursor cursor;
    // Three slots only: IUnknown is all the VARIANT payload needs.
    FakeObject inside(3);
    {
        const auto adapter = hc::wrap_cursor(cursor.unknown());
        // A VARIANT holding an object cannot become a cell value; the VARIANT is still cleared.
        cursor.value.vt = VT_UNKNOWN;
        cursor.value.punkVal = inside.unknown();  // the fake's own reference, cleared with it
        // The fake's value now owns one reference; VariantCopy into each out argument adds
        // another, which the adapter must clear even though the conversion throws.
        ++inside.references;
        for (const std::function<void()>& call : std::initializer_list<std::function<void()>>{
                 [&] { adapter->FieldValue("NAME"); }, [&] { adapter->ValueAt(3); }}) {
            try {
                call();
                ADD_FAILURE() << "no EVariantError";
            } catch (const xls::EVariantError& error) {
                // The text names the VARIANT kind that cannot become a cell value.
                EXPECT_STREQ(error.what(), "Could not convert variant of type (Unknown) into a value");
            }
        }
        EXPECT_EQ(inside.references, 2);  // only the fake's own copy is left
        // Clearing here releases the fake's own reference while inside still exists; locals are
        // destroyed in reverse order, so inside would be gone before cursor's destructor cleared
        // the value.
        VariantClear(&cursor.value);
        EXPECT_EQ(inside.references, 1);
    }
    EXPECT_EQ(cursor.references, 1);
}

// The host gets back the very object it handed out; objects that are not the host's cannot be linked.
TEST(HostComLinkedObject, TheHostGetsItsOwnObjectBack) {
    FakeTable table;
    FakeObject linked(5);
    const auto adapter = hc::wrap_table(table.unknown());
    table.object = &linked;
    // The linked object comes back as an IHostObject adapter holding one reference to the fake.
    const std::shared_ptr<estimate::IHostObject> saved = adapter->LinkedObject();
    ASSERT_NE(saved, nullptr);
    // host_pointer gives the raw IUnknown behind the adapter, the same pointer the table's slot
    // handed out.
    EXPECT_EQ(hc::host_pointer(saved.get()), linked.unknown());

    adapter->SetLinkedObject(nullptr);
    // Slot 59 takes the object; the fake logs null or object and keeps the pointer in
    // received_object.
    EXPECT_EQ(table.last_call(), "59 null");
    EXPECT_EQ(table.received_object, nullptr);
    adapter->SetLinkedObject(saved);
    EXPECT_EQ(table.last_call(), "59 object");
    EXPECT_EQ(table.received_object, linked.unknown());

    // Any adapter of a host object is the host's own object.
    FakeCursor cursor;
    // The cursor adapter is a temporary released at the end of the statement; the host receives
    // the cursor's own pointer.
    adapter->SetLinkedObject(hc::wrap_cursor(cursor.unknown()));
    EXPECT_EQ(table.received_object, cursor.unknown());

    class Foreign final : public estimate::IHostObject {};
    // With the log cleared, the check below shows the foreign object is refused before any host
    // call.
    table.calls.clear();
    // Foreign implements IHostObject but is no adapter, so there is no host pointer to pass and
    // the adapter raises E_INVALIDARG.
    expect_host_error([&] { adapter->SetLinkedObject(std::make_shared<Foreign>()); }, E_INVALIDARG);
    EXPECT_TRUE(table.calls.empty());
    // The temporary cursor adapter from above has given back its reference.
    EXPECT_EQ(cursor.references, 1);
}

TEST(HostComCallRecord, TheDocumentSlotIsQueriedAndTheActTableSlotWrapped) {
    FakeDocument document;
    FakeTable act;
    {
        // A value-initialised record; only the two slots this test uses are set.
        plugin::THandlerCallRecord record{};
        record.Document = document.unknown();
        record.ActTable = act.unknown();
        // QueryEstDocument asks the slot's object for IEstDocument; the fake answers with itself
        // and an added reference, which the returned adapter keeps.
        const auto est = plugin::QueryEstDocument(record.Document);
        ASSERT_NE(est, nullptr);
        document.number = 13;
        EXPECT_EQ(est->TableIndex("MAIN_TABLE"), 13);
        act.number = 15;
        // This table adapter is a temporary, so at the next check only est holds an extra
        // reference on the document and none remains on the act table.
        EXPECT_EQ(plugin::QueryTable(record.ActTable)->TableIndex(), 15);
        EXPECT_EQ(document.references, 2);
    }
    EXPECT_EQ(document.references, 1);
    EXPECT_EQ(act.references, 1);

    // The host may answer the query with another object of the document (a tear-off).
    FakeObject front(7, {hc::kIID_IEstDocument});
    // The query goes to front, but the reference and the returned pointer are document's, so calls
    // reach document and front's count stays at 1.
    front.query_answer = &document;
    {
        const auto est = plugin::QueryEstDocument(front.unknown());
        document.number = 99;
        EXPECT_EQ(est->TableIndex("MAIN_TABLE"), 99);
        EXPECT_EQ(document.references, 2);
        EXPECT_EQ(front.references, 1);
    }
    EXPECT_EQ(document.references, 1);
}

TEST(HostComCallRecord, AnObjectWithoutIEstDocumentAndEmptySlotsRaise) {
    FakeTable table;  // a table is not a document
    // The fake table offers only IQuarnOLETable, so its QueryInterface writes null and adds no
    // reference, leaving the count at 1.
    expect_host_error([&] { plugin::QueryEstDocument(table.unknown()); }, E_NOINTERFACE);
    EXPECT_EQ(table.references, 1);
    // An empty slot raises E_POINTER rather than calling through null.
    expect_host_error([] { plugin::QueryEstDocument(nullptr); }, E_POINTER);
    expect_host_error([] { plugin::QueryTable(nullptr); }, E_POINTER);

    // A linked object can be asked what it is.
    FakeObject linked(3, {hc::kIID_IQuarnOLETable});
    // wrap_host_object takes one reference; the object offers IQuarnOLETable but not IEstDocument.
    const auto any = hc::wrap_host_object(linked.unknown());
    expect_host_error([&] { any->QueryEstDocument(); }, E_NOINTERFACE);
    EXPECT_NE(any->QueryTable(), nullptr);
    // 2 is the test's own plus the one any holds; the table adapter from QueryTable was a
    // temporary and has released its reference.
    EXPECT_EQ(linked.references, 2);
}

// Pathkeep.dll's functions: this program exports them, so the library under test loads it.
std::u16string g_server_computer = u"СЕРВЕР-СМЕТ";
std::u16string g_expanded_argument;

}  // namespace
