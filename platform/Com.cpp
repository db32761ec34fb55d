/*
 * Keeps a table of class factories and creates objects from it, with the identifier, string and
 * error helpers this needs. registerComClass stores a factory under a mutex, and CoCreateInstance
 * copies it out, runs it and asks the new object for the wanted interface. The table is shared by
 * all threads, but initialisation is counted per thread, so each creating thread needs its own
 * CoInitialize first.
 */
#include "Com.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

const IID IID_IUnknown = GUID::fromString("{00000000-0000-0000-C000-000000000046}");

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Any consistent order will do for the map. Comparing raw bytes works because the fields fill all
// 16 bytes, with no padding.
struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const
    {
        return std::memcmp(&a, &b, sizeof(GUID)) < 0;
    }
};

std::mutex registryMutex;
// Callers hold registryMutex while they use the returned map.
std::map<GUID, ComClassFactory, GuidLess>& registry()
{
    static std::map<GUID, ComClassFactory, GuidLess> classes;
    return classes;
}

thread_local int initialisations = 0;

}  // namespace

GUID GUID::fromString(const char* text)
{
    // 8-4-4-4-12 hexadecimal digits between braces.
    static const int groups[] = {8, 4, 4, 4, 12};
    // 32 digits, 4 hyphens and 2 braces make 38. Once the length is known, the fixed steps below
    // stay inside the text.
    if (!text || std::strlen(text) != 38 || text[0] != '{' || text[37] != '}')
        throw std::invalid_argument("not a class identifier");
    uint8_t bytes[16];
    int n = 0;
    const char* p = text + 1;
    for (int g = 0; g < 5; ++g) {
        for (int i = 0; i < groups[g]; i += 2) {
            const int hi = hexDigit(p[0]);
            const int lo = hexDigit(p[1]);
            if (hi < 0 || lo < 0)
                throw std::invalid_argument("not a class identifier");
            bytes[n++] = uint8_t(hi * 16 + lo);
            p += 2;
        }
        // No hyphen follows the last group; the closing brace there was checked above.
        if (g < 4 && *p++ != '-')
            throw std::invalid_argument("not a class identifier");
    }
    GUID id;
    // The text has the most significant digits first, so shifting gives the same number on any
    // byte order: "04C30767" becomes 0x04C30767.
    id.data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    id.data2 = uint16_t(bytes[4] << 8 | bytes[5]);
    id.data3 = uint16_t(bytes[6] << 8 | bytes[7]);
    std::memcpy(id.data4, bytes + 8, 8);
    return id;
}

std::string GUID::toString() const
{
    // 38 characters and the terminating NUL.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  unsigned(data1), unsigned(data2), unsigned(data3), data4[0], data4[1],
                  data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
    return text;
}

// The caller owns the copy and must free it with SysFreeString, which matches the new[] here.
BSTR SysAllocString(const std::string& text)
{
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

void SysFreeString(BSTR text)
{
    delete[] text;
}

ComError::ComError(HRESULT hr)
    : std::runtime_error([hr] {
          char text[40];
          std::snprintf(text, sizeof text, "COM error 0x%08X", unsigned(hr));
          return std::string(text);
      }()),
      hr_(hr)
{
}

HRESULT comCheck(HRESULT hr)
{
    if (FAILED(hr))
        throw ComError(hr);
    return hr;
}

HRESULT CoInitialize(void*)
{
    // S_FALSE is a success too: a repeated call counts and needs its own CoUninitialize.
    return initialisations++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    // Surplus calls are ignored, so the count cannot go negative and spoil a later CoInitialize.
    if (initialisations > 0)
        --initialisations;
}

bool comInitialised()
{
    return initialisations > 0;
}

void registerComClass(const CLSID& clsid, ComClassFactory factory)
{
    std::lock_guard lock(registryMutex);
    // Registering an identifier again replaces its factory.
    registry()[clsid] = std::move(factory);
}

void unregisterComClass(const CLSID& clsid)
{
    std::lock_guard lock(registryMutex);
    registry().erase(clsid);
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t, const IID& iid,
                         void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!comInitialised())
        return CO_E_NOTINITIALIZED;
    if (outer)
        return E_NOTIMPL;  // no stand-in class can be aggregated
    // Copied so that the factory runs without the lock; one that used the registry itself would
    // otherwise block on the mutex its own thread holds.
    ComClassFactory factory;
    {
        std::lock_guard lock(registryMutex);
        const auto it = registry().find(clsid);
        if (it == registry().end())
            return REGDB_E_CLASSNOTREG;
        factory = it->second;
    }
    IUnknown* created = nullptr;
    try {
        created = factory();
    } catch (const std::bad_alloc&) {
        // Only lack of memory becomes a result code; other exceptions from the factory reach the
        // caller.
        return E_OUTOFMEMORY;
    }
    if (!created)
        return E_FAIL;
    // The object starts with one reference and a successful query adds another. Release drops the
    // first, leaving the caller's; after a failed query it drops the last one.
    const HRESULT hr = created->QueryInterface(iid, object);
    created->Release();
    return hr;
}

HRESULT OleRun(IUnknown* object)
{
    return object ? S_OK : E_INVALIDARG;
}
