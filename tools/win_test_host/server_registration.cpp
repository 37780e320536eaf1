// The class factory of the stand-in database server and its registration with COM and in the registry.
#include "tools/win_test_host/server_registration.hpp"

#include <stdexcept>
#include <utility>

#include "tools/win_test_host/host_com_objects.hpp"

namespace win_test_host {
namespace {

constexpr wchar_t kProgId[] = L"Quarn2.Quarn2Server";
// The stand-in's own class: the real server's CLSID is the host's business, found through the ProgID.
constexpr CLSID kStandInClass = {
    0x6b1d8e34, 0x2f0a, 0x4c57, {0x9e, 0x21, 0x5a, 0x7c, 0x3d, 0x0b, 0x9f, 0x12}};
constexpr wchar_t kStandInClassText[] = L"{6B1D8E34-2F0A-4C57-9E21-5A7C3D0B9F12}";

constexpr std::size_t kCreateInstanceSlot = 3;
constexpr std::size_t kLockServerSlot = 4;

std::wstring class_key_path() {
    return std::wstring(L"Software\\Classes\\CLSID\\") + kStandInClassText;
}

std::wstring prog_id_key_path() {
    return std::wstring(L"Software\\Classes\\") + kProgId;
}

// Sets the default value of a key, creating it; true when the key was new.
bool set_default_value(HKEY root, const std::wstring& key_path, const std::wstring& value) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    LSTATUS status =
        RegCreateKeyExW(root, key_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition);
    if (status != ERROR_SUCCESS) {
        throw std::runtime_error("RegCreateKeyEx of " + std::string(key_path.begin(), key_path.end()) +
                                 " failed with error " + std::to_string(status));
    }
    status = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        throw std::runtime_error("RegSetValueEx of " + std::string(key_path.begin(), key_path.end()) +
                                 " failed with error " + std::to_string(status));
    }
    return disposition == REG_CREATED_NEW_KEY;
}

// The default value of a key, or empty when the key or the value is missing.
std::wstring default_value(HKEY root, const std::wstring& key_path) {
    wchar_t value[128] = {};
    DWORD size = sizeof value - sizeof(wchar_t);
    if (RegGetValueW(root, key_path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return {};
    return value;
}

class ClassFactory final : public ComObject {
public:
    explicit ClassFactory(ServerRegistration::ServerMaker make_server)
        : ComObject(vtable(), {IID_IClassFactory}, "class factory of Quarn2.Quarn2Server"),
          make_server_(std::move(make_server)) {}

    int Created() const { return created_; }

private:
    static HRESULT STDMETHODCALLTYPE create_instance(IUnknown* self, IUnknown* outer, REFIID identifier,
                                                     void** out) {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        ClassFactory& factory = Self<ClassFactory>(self);
        ComObject* server = nullptr;
        const HRESULT made = Guarded([&] { server = MakeServer(factory.make_server_()); });
        if (FAILED(made)) return made;
        ++factory.created_;
        const HRESULT result = server->QueryInterface(identifier, out);
        server->Release();  // the caller's reference, if any, is the one QueryInterface gave
        return result;
    }

    static HRESULT STDMETHODCALLTYPE lock_server(IUnknown*, BOOL) { return S_OK; }

    static const Vtable& vtable() {
        static const Vtable slots = [] {
            Vtable v(5);
            v.Set(plugin::hostcom::Method<IUnknown*, REFIID, void**>{kCreateInstanceSlot}, &create_instance);
            v.Set(plugin::hostcom::Method<BOOL>{kLockServerSlot}, &lock_server);
            return v;
        }();
        return slots;
    }

    ServerRegistration::ServerMaker make_server_;
    int created_ = 0;
};

}  // namespace

ServerRegistration::ServerRegistration(ServerMaker make_server)
    : factory_(std::make_unique<ClassFactory>(std::move(make_server)).release()) {
    try {
        register_prog_id();
        const HRESULT result =
            CoRegisterClassObject(kStandInClass, factory_->Interface(),
                                  CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
        if (FAILED(result)) {
            throw std::runtime_error("CoRegisterClassObject failed with HRESULT " +
                                     std::to_string(static_cast<unsigned long>(result)));
        }
    } catch (...) {
        unregister_prog_id();
        factory_->Release();
        throw;
    }
}

ServerRegistration::~ServerRegistration() {
    if (cookie_ != 0) CoRevokeClassObject(cookie_);
    unregister_prog_id();
    factory_->Release();
}

const ComObject* ServerRegistration::Factory() const {
    return factory_;
}

int ServerRegistration::ServersCreated() const {
    return static_cast<const ClassFactory*>(factory_)->Created();
}

void ServerRegistration::register_prog_id() {
    // A run that did not finish leaves its keys behind: they are this host's and go at the end.
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        if (default_value(root, prog_id_key_path() + L"\\CLSID") == kStandInClassText) {
            created_keys_.emplace_back(root, prog_id_key_path());
            created_keys_.emplace_back(root, class_key_path());
        }
    }
    register_under(HKEY_CURRENT_USER);
    // Windows merges the user's classes into HKEY_CLASSES_ROOT; wine's CLSIDFromProgID reads only the
    // machine's, so there the mapping goes under HKEY_LOCAL_MACHINE\Software\Classes as well.
    CLSID found{};
    if (FAILED(CLSIDFromProgID(kProgId, &found)) || !IsEqualCLSID(found, kStandInClass)) {
        register_under(HKEY_LOCAL_MACHINE);
        if (FAILED(CLSIDFromProgID(kProgId, &found)) || !IsEqualCLSID(found, kStandInClass))
            throw std::runtime_error("CLSIDFromProgID does not find the registered Quarn2.Quarn2Server");
    }
}

// The keys this host owns are removed at the end: the key of its own CLSID, and the ProgID's key when it
// was made here or already named that CLSID. A ProgID key that named another class belongs to someone
// else and is only overwritten for the run.
void ServerRegistration::register_under(HKEY root) {
    if (set_default_value(root, prog_id_key_path() + L"\\CLSID", kStandInClassText))
        created_keys_.emplace_back(root, prog_id_key_path());
    set_default_value(root, class_key_path() + L"\\ProgID", kProgId);
    created_keys_.emplace_back(root, class_key_path());
}

void ServerRegistration::unregister_prog_id() {
    for (const auto& [root, path] : created_keys_) RegDeleteTreeW(root, path.c_str());
    created_keys_.clear();
}

}  // namespace win_test_host
