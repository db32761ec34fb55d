#include "Riegl3ddLibrary.h"

#include "MappedFile.h"
#include "StandInFormat.h"

#include <climits>

using namespace standin;

const CLSID CLSID_Riegl3ddLibrary = GUID::fromString("{DE65DA79-7A56-47F7-90AF-71891E30CCE7}");
const IID IID_I3ddScan = GUID::fromString("{49E8CFD2-6619-4369-82E3-64B6457666BE}");

namespace {

class Riegl3ddObject final : public I3ddScan {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (!(iid == IID_IUnknown || iid == IID_I3ddScan)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<I3ddScan*>(this);
        refs_.addRef();
        return S_OK;
    }
    uint32_t AddRef() override { return refs_.addRef(); }
    uint32_t Release() override
    {
        const uint32_t left = refs_.release();
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT open(BSTR path, BSTR, int, int, int) override
    {
        if (!path)
            return E_POINTER;
        close();
        MappedFile file;
        if (!file.open(path))
            return STG_E_FILENOTFOUND;
        const unsigned char* d = file.data();
        const uint64_t size = file.size();
        if (!hasMagic(d, size, k3ddMagic) || size < k3ddHeaderSize ||
            get<uint32_t>(d + 8) != kVersion)
            return S_FALSE;
        const uint64_t lines = get<uint32_t>(d + 12);
        const uint64_t points = get<uint32_t>(d + 16);
        // Point numbers are ints: the whole grid must be numbered by them.
        if (lines * points > uint64_t(INT_MAX) ||
            size - k3ddHeaderSize != lines * points * k3ddPointSize)
            return S_FALSE;
        lines_ = int(lines);
        points_ = int(points);
        ready_ = get<uint32_t>(d + 20) != 0;
        for (int k = 0; k < 16; ++k)
            matrix_[k] = get<double>(d + 24 + 8 * k);
        file_ = std::move(file);
        return S_OK;
    }

    HRESULT close() override
    {
        file_.close();
        return S_OK;
    }

    HRESULT ready() override
    {
        if (!file_.isOpen())
            return E_UNEXPECTED;
        return ready_ ? S_OK : S_FALSE;
    }

    HRESULT size(int* lines, int* pointsPerLine) override
    {
        if (!lines || !pointsPerLine)
            return E_POINTER;
        if (!file_.isOpen())
            return E_UNEXPECTED;
        *lines = lines_;
        *pointsPerLine = points_;
        return S_OK;
    }

    HRESULT readPoints(int* status, float* xyz, int bytes, int components, int first,
                       int count) override
    {
        const HRESULT hr = checkRead(status, xyz, first, count);
        if (FAILED(hr))
            return hr;
        if (bytes != 4 || components != 3)
            return E_INVALIDARG;
        const unsigned char* p = file_.data() + k3ddHeaderSize + uint64_t(first) * k3ddPointSize;
        for (int n = 0; n < count; ++n, p += k3ddPointSize)
            for (int k = 0; k < 3; ++k)
                xyz[3 * n + k] = get<float>(p + 4 * k);
        *status = count;
        return S_OK;
    }

    HRESULT readAmplitudes(int* status, float* amplitude, int first, int count) override
    {
        const HRESULT hr = checkRead(status, amplitude, first, count);
        if (FAILED(hr))
            return hr;
        const unsigned char* p =
            file_.data() + k3ddHeaderSize + uint64_t(first) * k3ddPointSize + 12;
        for (int n = 0; n < count; ++n, p += k3ddPointSize)
            amplitude[n] = get<float>(p);
        *status = count;
        return S_OK;
    }

    HRESULT transform(double* matrix16) override
    {
        if (!matrix16)
            return E_POINTER;
        if (!file_.isOpen())
            return E_UNEXPECTED;
        for (int k = 0; k < 16; ++k)
            matrix16[k] = matrix_[k];
        return S_OK;
    }

private:
    ~Riegl3ddObject() = default;

    HRESULT checkRead(int* status, float* out, int first, int count) const
    {
        if (!status || !out)
            return E_POINTER;
        if (!file_.isOpen() || !ready_)
            return E_UNEXPECTED;
        if (first < 0 || count < 0 || int64_t(first) + count > int64_t(lines_) * points_)
            return E_INVALIDARG;
        return S_OK;
    }

    ComRefCount refs_;
    MappedFile file_;
    int lines_ = 0;
    int points_ = 0;
    bool ready_ = false;
    double matrix_[16] = {};
};

}  // namespace

void registerRiegl3ddLibrary()
{
    registerComClass(CLSID_Riegl3ddLibrary, [] { return new Riegl3ddObject; });
}
