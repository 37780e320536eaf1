// The Windows test host's own machinery, checked before it judges the plug-in: the COM objects over the
// simulated host answer their interfaces and slots, turn host failures into HRESULTs with error
// information, and show every reference not given back; the stand-in server is reached through its
// ProgID and unregistered afterwards; the stand-in Pathkeep.dll answers from the environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "estimate/ansi_text.hpp"
#include "host/estimate_json.hpp"
#include "host/host_document.hpp"
#include "plugin/com_variant.hpp"
#include "tools/win_test_host/host_com_objects.hpp"
#include "tools/win_test_host/server_registration.hpp"

namespace {

namespace contract = plugin::hostcom;
using win_test_host::ComObject;

// A single-threaded apartment for one test. It is needed where error information or class
// registration is used.
class ComApartment {
public:
    ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComApartment() { CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};

// Loads the sample estimate from the file named by KS6_SAMPLE_ESTIMATE.
host::SimulatedEstimate sample() {
    return host::LoadEstimateFile(KS6_SAMPLE_ESTIMATE);
}

// Names of the ComObjects still alive, so a test can show which object was not released.
std::vector<std::string> alive_names() {
    std::vector<std::string> names;
    for (const ComObject* object : ComObject::Alive()) names.push_back(object->Name());
    return names;
}

TEST(WinTestHostObjects, TheDocumentAnswersItsInterfacesAndRefusesOthers) {
    const host::SimulatedEstimate estimate = sample();
    ComObject* document = win_test_host::MakeDocument(estimate.document);
    IUnknown* pointer = document->Interface();
    // Each successful query hands back the same pointer and adds one reference, making 2 with the
    // creation's. Releasing it straight away returns the count to 1 for the next round.
    for (const IID& identifier : {contract::kIID_IEstDocument, IID_IDispatch, IID_IUnknown}) {
        void* out = nullptr;
        EXPECT_EQ(pointer->QueryInterface(identifier, &out), S_OK);
        EXPECT_EQ(out, pointer);
        EXPECT_EQ(document->References(), 2u);
        pointer->Release();
    }
    // out starts non-null, so the check below shows a refused query clears it.
    void* out = pointer;
    EXPECT_EQ(pointer->QueryInterface(contract::kIID_IQuarnOLETable, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    ComObject* plain = win_test_host::MakePlainObject("another kind");
    EXPECT_EQ(plain->Interface()->QueryInterface(contract::kIID_IEstDocument, &out), E_NOINTERFACE);
    // Release returning 0 means the last reference went. The empty Alive list confirms both
    // objects are gone.
    EXPECT_EQ(plain->Release(), 0u);
    EXPECT_EQ(document->Release(), 0u);
    EXPECT_TRUE(ComObject::Alive().empty());
}

TEST(WinTestHostObjects, SlotsReachTheHostAndUnsetSlotsAnswerNotImplemented) {
    const host::SimulatedEstimate estimate = sample();
    ComObject* document = win_test_host::MakeDocument(estimate.document);
    IUnknown* pointer = document->Interface();

    IUnknown* table = nullptr;
    // The table comes back with a reference the caller owns; it is released at the end of the
    // test.
    ASSERT_EQ(contract::Call(pointer, contract::document::MainTable, &table), S_OK);
    ASSERT_NE(table, nullptr);
    LONG rows = -1;
    EXPECT_EQ(contract::Call(table, contract::table::RowCount, &rows), S_OK);
    EXPECT_EQ(rows, static_cast<LONG>(estimate.document->Main()->Rows().size()));
    BSTR name = plugin::allocate_bstr("NAME");
    LONG column = -1;
    // The 0 passed to ColumnIndex is the same first argument given to FindColumn, so both look the
    // name up the same way.
    EXPECT_EQ(contract::Call(table, contract::table::ColumnIndex, name, 0, &column), S_OK);
    EXPECT_EQ(column, estimate.document->Main()->FindColumn(0, "NAME"));
    SysFreeString(name);

    plugin::OwnedVariant file_name;
    EXPECT_EQ(contract::Call(pointer, contract::document::FileName, file_name.get()), S_OK);
    EXPECT_EQ(file_name->vt, VT_BSTR);
    EXPECT_EQ(plugin::bstr_text(file_name->bstrVal), estimate.document->FileName().OleStrValue());

    // Slot 10 of the document is a method the plug-in never calls.
    EXPECT_EQ(contract::Call(pointer, contract::Method<>{10}), E_NOTIMPL);
    // An unset slot of the table also answers E_NOTIMPL, even when called with an argument.
    EXPECT_EQ(contract::Call(table, contract::Method<LONG>{40}, 1), E_NOTIMPL);

    table->Release();
    EXPECT_EQ(document->Release(), 0u);
    EXPECT_TRUE(ComObject::Alive().empty());
}

TEST(WinTestHostObjects, HostFailuresBecomeTheirHResultWithTheHostsMessage) {
    // GetErrorInfo below reads the thread's error information, so COM is initialized first.
    const ComApartment apartment;
    const host::SimulatedEstimate estimate = sample();
    ComObject* document = win_test_host::MakeDocument(estimate.document);
    BSTR name = plugin::allocate_bstr("NO_TABLE");
    LONG index = 0;
    EXPECT_EQ(contract::Call(document->Interface(), contract::document::TableIndex, name, &index),
              static_cast<HRESULT>(0x80020006u));  // DISP_E_UNKNOWNNAME
    SysFreeString(name);
    IErrorInfo* information = nullptr;
    // GetErrorInfo hands over the error object set by the failing call; it is released after its
    // description is checked.
    ASSERT_EQ(GetErrorInfo(0, &information), S_OK);
    ASSERT_NE(information, nullptr);
    BSTR description = nullptr;
    EXPECT_EQ(information->GetDescription(&description), S_OK);
    EXPECT_EQ(plugin::bstr_text(description), u"There is no table named \"NO_TABLE\"");
    SysFreeString(description);
    information->Release();

    // A null out pointer is refused, not written through.
    EXPECT_EQ(contract::Call(document->Interface(), contract::document::MainTable, nullptr), E_POINTER);
    EXPECT_EQ(document->Release(), 0u);
}

TEST(WinTestHostObjects, AReferenceNotGivenBackStaysVisible) {
    const host::SimulatedEstimate estimate = sample();
    ComObject* document = win_test_host::MakeDocument(estimate.document);
    IUnknown* table = nullptr;
    ASSERT_EQ(contract::Call(document->Interface(), contract::document::MainTable, &table), S_OK);
    IUnknown* cursor = nullptr;
    // The cursor is kept while the table and document are released. It must then be the only
    // object left, with just this one reference.
    ASSERT_EQ(contract::Call(table, contract::table::Cursor, &cursor), S_OK);
    table->Release();
    EXPECT_EQ(document->Release(), 0u);
    EXPECT_EQ(alive_names(), std::vector<std::string>{"cursor of MAIN_TABLE"});
    // Of maps an interface pointer back to its ComObject; the count of 1 is the caller's own
    // reference.
    EXPECT_EQ(ComObject::Of(cursor)->References(), 1u);
    cursor->Release();
    EXPECT_TRUE(ComObject::Alive().empty());
}

TEST(WinTestHostObjects, TheStandInServerIsFoundByItsProgIdAndUnregisteredAfterwards) {
    const ComApartment apartment;
    const host::SimulatedEstimate estimate = sample();
    CLSID found{};
    {
        const host::HostEnvironment environment = estimate.environment;
        // The registration lives only in this block. Each server is built by the lambda from its
        // own copy of the environment.
        win_test_host::ServerRegistration registration(
            [environment] { return std::make_shared<host::HostServer>(environment); });
        ASSERT_EQ(CLSIDFromProgID(L"Quarn2.Quarn2Server", &found), S_OK);
        // Asks for the server interface directly at creation instead of querying afterwards.
        MULTI_QI query{&contract::kIID_IQuarn2Server, nullptr, S_OK};
        // CLSCTX_SERVER lets COM use an in-process, local or remote server, whichever the
        // registration provides.
        ASSERT_EQ(CoCreateInstanceEx(found, nullptr, CLSCTX_SERVER, nullptr, 1, &query), S_OK);
        ASSERT_EQ(query.hr, S_OK);
        IUnknown* server = query.pItf;
        IUnknown* book = nullptr;
        EXPECT_EQ(contract::Call(server, contract::server::NewBook, &book), S_OK);
        EXPECT_NE(book, nullptr);
        BSTR rejected = plugin::allocate_bstr("archive2001.bkw");
        VARIANT_BOOL accepted = VARIANT_TRUE;
        EXPECT_EQ(contract::Call(server, contract::server::AcceptsBook, rejected, &accepted), S_OK);
        EXPECT_EQ(accepted, VARIANT_FALSE);
        SysFreeString(rejected);
        book->Release();
        server->Release();
        EXPECT_EQ(registration.ServersCreated(), 1);
        EXPECT_EQ(registration.Factory()->References(), 2u);  // the registration's and COM's
    }
    // Once the registration is destroyed, no object may remain and the ProgID must no longer
    // resolve.
    EXPECT_TRUE(ComObject::Alive().empty());
    EXPECT_EQ(CLSIDFromProgID(L"Quarn2.Quarn2Server", &found), CO_E_CLASSSTRING);
}

TEST(WinTestHostPathkeep, TheThreeFunctionsAnswerFromTheEnvironment) {
    wchar_t own[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
    std::wstring path(own, length);
    // Keeps the directory of the test program, with its trailing backslash, and expects
    // Pathkeep.dll beside it.
    path = path.substr(0, path.find_last_of(L'\\') + 1) + L"Pathkeep.dll";
    const HMODULE library = LoadLibraryW(path.c_str());
    ASSERT_NE(library, nullptr);
    using Function = BSTR(STDMETHODCALLTYPE*)();
    using Expand = BSTR(STDMETHODCALLTYPE*)(BSTR);
    // Each address is cast to the generic void (*)() before the final function type.
    const auto books =
        reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, "GetBooksPath")));
    const auto computer = reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "GetServerComputerName")));
    const auto expand =
        reinterpret_cast<Expand>(reinterpret_cast<void (*)()>(GetProcAddress(library, "ExpandNetFileName")));
    ASSERT_TRUE(books != nullptr && computer != nullptr && expand != nullptr);

    // The variables are set before the calls, since the functions answer from the environment. The
    // server computer is left unset on purpose.
    SetEnvironmentVariableW(L"KS6_PATHKEEP_BOOKS_PATH", L"C:\\Книги");
    SetEnvironmentVariableW(L"KS6_PATHKEEP_SERVER_COMPUTER", nullptr);
    BSTR folder = books();
    EXPECT_EQ(plugin::bstr_text(folder), u"C:\\Книги");
    SysFreeString(folder);
    EXPECT_EQ(computer(), nullptr);  // unset: this computer
    BSTR name = plugin::allocate_bstr_utf16(u"Z:\\сметы\\book.bkw");
    BSTR expanded = expand(name);
    // The result is a new BSTR rather than the argument, so each is freed on its own.
    EXPECT_NE(expanded, name);
    EXPECT_EQ(plugin::bstr_text(expanded), u"Z:\\сметы\\book.bkw");
    SysFreeString(expanded);
    SysFreeString(name);
    // A null name gives a null result.
    EXPECT_EQ(expand(nullptr), nullptr);
    // Restores the environment; the server computer variable was already unset above.
    SetEnvironmentVariableW(L"KS6_PATHKEEP_BOOKS_PATH", nullptr);
    FreeLibrary(library);
}

}  // namespace
