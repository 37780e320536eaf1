// The host library on Windows: Pathkeep.dll's three functions (this test program exports them itself,
// so the library under test loads it), a missing library or function, and the creation of the database
// server by ProgID here or on another computer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "estimate/host_library.hpp"
#include "platform/module.hpp"
#include "plugin/win32/pathkeep_library.hpp"
#include "win32/fake_host_com.hpp"

namespace {

using namespace host_com_test;

// Pathkeep.dll's functions: this program exports them, so the library under test loads it.
std::u16string g_server_computer = u"СЕРВЕР-СМЕТ";
std::u16string g_expanded_argument;

}  // namespace

extern "C" KS6_EXPORT BSTR STDMETHODCALLTYPE GetServerComputerName() {
    return bstr(g_server_computer);
}

extern "C" KS6_EXPORT BSTR STDMETHODCALLTYPE GetBooksPath() {
    return bstr(u"\\\\СЕРВЕР-СМЕТ\\Базы\\ФЕР");
}

extern "C" KS6_EXPORT BSTR STDMETHODCALLTYPE ExpandNetFileName(BSTR file_name) {
    g_expanded_argument =
        file_name == nullptr ? u"" : std::u16string(file_name, file_name + SysStringLen(file_name));
    return bstr(u"\\\\СЕРВЕР-СМЕТ\\C$" +
                g_expanded_argument.substr(std::min<std::size_t>(2, g_expanded_argument.size())));
}

namespace {

TEST(PathkeepLibrary, TheThreeFunctionsThroughTheLoadedLibrary) {
    CodePage1251 code_page;
    hc::PathkeepLibrary library(platform::own_module_file_name());
    EXPECT_EQ(library.GetServerComputerName(), cp1251(u"СЕРВЕР-СМЕТ"));
    EXPECT_EQ(library.GetBooksPath(), cp1251(u"\\\\СЕРВЕР-СМЕТ\\Базы\\ФЕР"));
    EXPECT_EQ(library.ExpandNetFileName(cp1251(u"C:\\Программа\\$TmpBook.bkw")),
              cp1251(u"\\\\СЕРВЕР-СМЕТ\\C$\\Программа\\$TmpBook.bkw"));
    EXPECT_EQ(g_expanded_argument, u"C:\\Программа\\$TmpBook.bkw");
    // A null BSTR is the empty text.
    g_server_computer.clear();
    EXPECT_EQ(library.GetServerComputerName(), "");
    g_server_computer = u"СЕРВЕР-СМЕТ";
}

TEST(PathkeepLibrary, AMissingLibraryOrFunctionRaisesNamingIt) {
    hc::PathkeepLibrary missing("Ks6NoSuchPathkeep.dll");
    for (const std::function<void()>& call : std::initializer_list<std::function<void()>>{
             [&] { missing.GetServerComputerName(); }, [&] { missing.GetBooksPath(); },
             [&] { missing.ExpandNetFileName("a.bkw"); }}) {
        try {
            call();
            ADD_FAILURE() << "no EHostError";
        } catch (const estimate::EHostError& error) {
            const std::string prefix = "The host library Ks6NoSuchPathkeep.dll is not loaded: ";
            EXPECT_EQ(error.HResult(), static_cast<std::int32_t>(E_FAIL));
            EXPECT_EQ(std::string(error.what()).substr(0, prefix.size()), prefix);
            EXPECT_GT(std::string(error.what()).size(), prefix.size()) << "the loader's reason";
        }
    }

    hc::PathkeepLibrary other("kernel32.dll");
    const HRESULT procedure_not_found = HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    expect_host_error([&] { other.GetServerComputerName(); }, procedure_not_found,
                      "The host library kernel32.dll has no function GetServerComputerName.");
    expect_host_error([&] { other.GetBooksPath(); }, procedure_not_found,
                      "The host library kernel32.dll has no function GetBooksPath.");
    expect_host_error([&] { other.ExpandNetFileName("a"); }, procedure_not_found,
                      "The host library kernel32.dll has no function ExpandNetFileName.");
}

// COM on this thread for the length of a test, as the host has it on its user-interface thread.
class ComApartment {
public:
    ComApartment() { EXPECT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    ~ComApartment() { CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"  // COM objects are never deleted through the interface
// The class object of the test's server class: every instance is the one fake server.
class ServerFactory final : public IClassFactory {
public:
    explicit ServerFactory(FakeServer& server) : server_(server) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        if (!IsEqualGUID(iid, kIID_IUnknownOfCom) && !IsEqualGUID(iid, kIID_IClassFactoryOfCom))
            return E_NOINTERFACE;
        AddRef();
        *out = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        *out = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        ++created;
        return fake_query_interface(server_.unknown(), iid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

    LONG references = 1;
    int created = 0;

private:
    FakeServer& server_;
};
#pragma GCC diagnostic pop

constexpr GUID kTestServerClass = {
    0x5b0c7e21, 0x8f3a, 0x4d6e, {0x9a, 0x41, 0x2c, 0x77, 0x10, 0xe5, 0x3b, 0x96}};
constexpr const wchar_t* kTestProgIdKey = L"Ks6Test.Quarn2Server";

// The test's server class: its ProgID among the classes (Wine's COM reads only the machine's, which
// its user may write), its class object registered by this process as an in-process one, so that a
// creation on another computer cannot reach it; both gone at the end.
class RegisteredServerClass {
public:
    explicit RegisteredServerClass(ServerFactory& factory) {
        HKEY key = nullptr;
        const std::wstring clsid_key = std::wstring(kTestProgIdKey) + L"\\CLSID";
        EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, clsid_key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        wchar_t text[64] = {};
        StringFromGUID2(kTestServerClass, text, 64);
        EXPECT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                 static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(CoRegisterClassObject(kTestServerClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                        &cookie_),
                  S_OK);
    }
    ~RegisteredServerClass() {
        CoRevokeClassObject(cookie_);
        RegDeleteTreeW(HKEY_CLASSES_ROOT, kTestProgIdKey);
    }
    RegisteredServerClass(const RegisteredServerClass&) = delete;
    RegisteredServerClass& operator=(const RegisteredServerClass&) = delete;

private:
    DWORD cookie_ = 0;
};

std::string local_computer_name() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    EXPECT_TRUE(GetComputerNameW(name, &size));
    return platform::from_utf16(platform::ansi_code_page(), std::u16string(name, name + size));
}

std::string lower_ascii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

TEST(ServerCreation, TheNamesOfThisComputer) {
    const std::string name = local_computer_name();
    ASSERT_FALSE(name.empty());
    struct Case {
        std::string computer;
        bool local;
    };
    for (const Case& c : std::initializer_list<Case>{{"", true},
                                                     {".", true},
                                                     {"localhost", true},
                                                     {"LocalHost", true},
                                                     {name, true},
                                                     {lower_ascii(name), true},
                                                     {"\\\\" + name, true},
                                                     {"ks6-no-such-computer", false},
                                                     {name + "x", false}}) {
        SCOPED_TRACE(c.computer);
        EXPECT_EQ(platform::is_local_computer(c.computer), c.local);
    }
}

TEST(ServerCreation, AServerOfARegisteredClassHereByEmptyOrOwnName) {
    ComApartment apartment;
    FakeServer server;
    ServerFactory factory(server);
    {
        RegisteredServerClass registered(factory);
        hc::PathkeepLibrary library(platform::own_module_file_name());
        for (const std::string& computer : {std::string(), local_computer_name()}) {
            SCOPED_TRACE(computer);
            const auto created = library.CreateServerObject("Ks6Test.Quarn2Server", computer);
            ASSERT_NE(created, nullptr);
            server.number = 1;
            EXPECT_TRUE(created->AcceptsBook(u"ГЭСН-2020.BKW"));
            EXPECT_EQ(server.last_call(), "26 \"ГЭСН-2020.BKW\"");
            EXPECT_EQ(server.references, 2);
        }
        EXPECT_EQ(factory.created, 2);

        // Through the bound library as the catalogue and the scratch book reach it, by the computer
        // Pathkeep.dll names; a class not registered fails with CLSIDFromProgID's code.
        estimate::bind_host_library(&library);
        g_server_computer.clear();
        expect_host_error([] { estimate::CreateDatabaseServer(); }, CO_E_CLASSSTRING);
        g_server_computer = u"СЕРВЕР-СМЕТ";
        estimate::bind_host_library(nullptr);
    }
    EXPECT_EQ(server.references, 1);
}

TEST(ServerCreation, AnUnregisteredClassOrAnUnreachableComputerFailsCleanly) {
    ComApartment apartment;
    hc::PathkeepLibrary library("Ks6NoSuchPathkeep.dll");  // creation does not need the helper library
    expect_host_error([&] { library.CreateServerObject("Ks6Test.NoSuchServer", ""); }, CO_E_CLASSSTRING);

    FakeServer server;
    ServerFactory factory(server);
    RegisteredServerClass registered(factory);
    try {
        library.CreateServerObject("Ks6Test.Quarn2Server", "ks6-no-such-computer");
        ADD_FAILURE() << "no EHostError";
    } catch (const estimate::EHostError& error) {
        // Windows: the RPC server is unavailable; Wine, which has no DCOM, looks for a local server and
        // finds none. The in-process class object here is not asked either way.
        EXPECT_LT(error.HResult(), 0);
        EXPECT_EQ(std::string(error.what()), platform::com_error_message(error.HResult()));
    }
    EXPECT_EQ(factory.created, 0);
    EXPECT_EQ(server.references, 1);
}

}  // namespace
