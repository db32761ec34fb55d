#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

// A small component layer in the shape of the one the makers' scan
// libraries are served through: classes registered by identifier, created
// with CoCreateInstance, interfaces found with QueryInterface, results as
// HRESULTs and failures raised as ComError. Only what the readers call.

using HRESULT = int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
constexpr HRESULT STG_E_FILENOTFOUND = HRESULT(0x80030002u);
constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = HRESULT(0x800401F0u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Every class context at once, as the readers pass it.
constexpr uint32_t CLSCTX_ALL = 23;

struct GUID {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};

    // From the registry form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    // throws std::invalid_argument for any other text.
    static GUID fromString(const char* text);
    std::string toString() const;
    friend bool operator==(const GUID&, const GUID&) = default;
};
using CLSID = GUID;
using IID = GUID;

extern const IID IID_IUnknown;

class IUnknown {
public:
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

// Text handed across an interface: the bytes as given (file names stay the
// bytes the caller had), NUL-terminated, freed with SysFreeString.
using BSTR = char*;
BSTR SysAllocString(const std::string& text);
void SysFreeString(BSTR text);

// Owns one BSTR for the length of a call.
class ComString {
public:
    explicit ComString(const std::string& text) : text_(SysAllocString(text)) {}
    ~ComString() { SysFreeString(text_); }
    ComString(const ComString&) = delete;
    ComString& operator=(const ComString&) = delete;
    operator BSTR() const { return text_; }

private:
    BSTR text_;
};

// The error a failing HRESULT is raised as.
class ComError : public std::runtime_error {
public:
    explicit ComError(HRESULT hr);
    HRESULT Error() const { return hr_; }

private:
    HRESULT hr_;
};

// Raises ComError for a failing result; answers a succeeding one.
HRESULT comCheck(HRESULT hr);

// Per thread, counted like the platform's: every successful CoInitialize
// needs its CoUninitialize.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
bool comInitialised();

// A class of the registry makes a new object holding one reference.
using ComClassFactory = std::function<IUnknown*()>;
void registerComClass(const CLSID& clsid, ComClassFactory factory);
void unregisterComClass(const CLSID& clsid);

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context,
                         const IID& iid, void** object);
// Puts a created object into its running state; the stand-in servers are
// running from creation, so this only checks the pointer.
HRESULT OleRun(IUnknown* object);

// Reference counting shared by the stand-in objects.
class ComRefCount {
public:
    uint32_t addRef() { return ++count_; }
    uint32_t release() { return --count_; }

private:
    std::atomic<uint32_t> count_{1};
};

// Holds one interface reference and releases it.
template <class I>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    I* get() const { return p_; }
    I* operator->() const
    {
        // A missing interface raises as an invalid pointer, as the
        // generated wrappers do.
        if (!p_)
            throw ComError(E_POINTER);
        return p_;
    }
    explicit operator bool() const { return p_ != nullptr; }
    void** out()
    {
        reset();
        return reinterpret_cast<void**>(&p_);
    }
    void reset()
    {
        if (p_)
            p_->Release();
        p_ = nullptr;
    }

private:
    I* p_ = nullptr;
};
