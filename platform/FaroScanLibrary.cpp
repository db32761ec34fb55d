/*
 * Serves one scan file through two COM interfaces on a single reference-counted object. load maps
 * and checks the file and copies its header into members, which the size, position and orientation
 * calls answer from. getXYZScanPoints decodes one column at a time from the mapping, which is kept
 * until the next load or the object's end. Whether it gives colour or intensity depends on the
 * attribute as it stood at load and on the current colour mode, and stored values of the other
 * kind are converted.
 */
#include "FaroScanLibrary.h"

#include "MappedFile.h"
#include "StandInFormat.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

using namespace standin;

const CLSID CLSID_FaroScanLibrary = GUID::fromString("{EAC3C8B5-1D3F-48FB-A96F-97D90B726C53}");
const IID IID_IFaroScanLibrary = GUID::fromString("{2E2092CF-6741-4F76-8902-20A313DE108F}");
const IID IID_IFaroScan = GUID::fromString("{04C30767-2E10-4231-802B-F9DF2D5F8C5B}");

namespace {

// Grey and colour views of one stored value, so that either kind of scan
// can be read either way.
uint32_t greyColour(uint32_t intensity)
{
    // Intensities 0 to 2047 spread over 0 to 255 and larger ones stay at 255: 1000 gives 125, so
    // 0x7D7D7D.
    const uint32_t g = std::min<uint32_t>(intensity >> 3, 255);
    return g << 16 | g << 8 | g;
}

uint32_t colourIntensity(uint32_t rgb)
{
    const uint32_t sum = (rgb >> 16 & 0xff) + (rgb >> 8 & 0xff) + (rgb & 0xff);
    // Eight times the mean of the channels, which roughly undoes greyColour: 0x7D7D7D sums to 375
    // and gives 1000. Multiplying first loses less to integer division.
    return sum * 8 / 3;
}

// Both bases bring their own IUnknown, so a plain conversion to IUnknown would be ambiguous. One
// set of overrides serves both, sharing one count.
class FaroScanObject final : public IFaroScanLibrary, public IFaroScan {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // IUnknown is answered with the same base each time, so callers can compare these pointers
        // for identity. The casts matter because the two bases lie at different addresses and
        // void** carries no type to adjust by.
        if (iid == IID_IUnknown || iid == IID_IFaroScanLibrary)
            *object = static_cast<IFaroScanLibrary*>(this);
        else if (iid == IID_IFaroScan)
            *object = static_cast<IFaroScan*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        refs_.addRef();
        return S_OK;
    }
    uint32_t AddRef() override { return refs_.addRef(); }
    uint32_t Release() override
    {
        // The count is kept in a local because no member may be touched after the delete.
        const uint32_t left = refs_.release();
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT load(BSTR path, int* status) override
    {
        if (!path || !status)
            return E_POINTER;
        // The earlier scan goes first, so after a load that fails from here on, the other calls
        // answer E_UNEXPECTED instead of old data.
        file_.close();
        loaded_ = false;
        // A local mapping, so that a throw below unmaps the file; it moves into the member only
        // once everything is checked.
        MappedFile file;
        if (!file.open(path))
            return STG_E_FILENOTFOUND;
        const unsigned char* d = file.data();
        const uint64_t size = file.size();
        // The size test also covers the reads at fixed header offsets that follow.
        if (!hasMagic(d, size, kFaroMagic) || size < kFaroHeaderSize)
            throw std::runtime_error(std::string("not a FARO scan: ") + path);
        if (get<uint32_t>(d + 8) != kVersion)
            throw std::runtime_error(std::string("unsupported FARO scan version: ") + path);
        const uint32_t columns = get<uint32_t>(d + 12);
        const uint32_t rows = get<uint32_t>(d + 16);
        // Both sizes are handed out as int and the points must be there. The
        // record count is compared by division: the product of two sizes
        // near 2^31 and the record size wraps 64 bits and could match a
        // short file.
        const uint64_t body = size - kFaroHeaderSize;
        // The quotient alone would let spare records through: 5 columns by 2 rows need 10, and 11
        // / 5 is still 2, but the remainder 1 refuses it. A grid with a zero side must have no
        // body, and is tested apart to avoid dividing by zero.
        if (columns > INT32_MAX || rows > INT32_MAX || body % kFaroPointSize != 0 ||
            (columns == 0 || rows == 0 ? body != 0
                                       : body / kFaroPointSize / columns != rows ||
                                             body / kFaroPointSize % columns != 0))
            throw std::runtime_error(std::string("FARO scan sizes do not match the file: ") + path);
        columns_ = int(columns);
        rows_ = int(rows);
        storedColour_ = (get<uint32_t>(d + 20) & kFaroColourFlag) != 0;
        for (int k = 0; k < 3; ++k) {
            position_[k] = get<double>(d + 24 + 8 * k);
            axis_[k] = get<double>(d + 48 + 8 * k);
        }
        angle_ = get<double>(d + 72);
        file_ = std::move(file);
        // Fixed here for this scan: a later setAttribute takes effect only with the next load.
        loadedColour_ = colourAttribute_;
        loaded_ = true;
        *status = 0;
        return S_OK;
    }

    HRESULT setAttribute(BSTR name, BSTR value, int* status) override
    {
        if (!name || !value || !status)
            return E_POINTER;
        if (std::strcmp(name, "#app/ScanLoadColor") != 0)
            return E_INVALIDARG;
        // Any value other than "1" turns colour off.
        colourAttribute_ = std::strcmp(value, "1") == 0;
        *status = 0;
        return S_OK;
    }

    HRESULT getNumRows(int scan, int* rows) override
    {
        // The output is written only on success, so a failed call leaves the caller's value alone.
        const HRESULT hr = check(scan, rows);
        if (SUCCEEDED(hr))
            *rows = rows_;
        return hr;
    }

    HRESULT getNumCols(int scan, int* columns) override
    {
        const HRESULT hr = check(scan, columns);
        if (SUCCEEDED(hr))
            *columns = columns_;
        return hr;
    }

    HRESULT getScanPosition(int scan, double* x, double* y, double* z, int* status) override
    {
        const HRESULT hr = check(scan, status);
        if (FAILED(hr))
            return hr;
        // check has tested only status. These are tested before the first write, so no failure
        // leaves a half-filled result.
        if (!x || !y || !z)
            return E_POINTER;
        *x = position_[0];
        *y = position_[1];
        *z = position_[2];
        *status = 0;
        return S_OK;
    }

    HRESULT getScanOrientation(int scan, double* ax, double* ay, double* az, double* angle,
                               int* status) override
    {
        const HRESULT hr = check(scan, status);
        if (FAILED(hr))
            return hr;
        if (!ax || !ay || !az || !angle)
            return E_POINTER;
        *ax = axis_[0];
        *ay = axis_[1];
        *az = axis_[2];
        *angle = angle_;
        *status = 0;
        return S_OK;
    }

    // The caller provides room for 3 x rows doubles and rows values. The unnamed second argument
    // is ignored.
    HRESULT getXYZScanPoints(int scan, int, int column, int rows, double* xyz, uint32_t* values,
                             int* status) override
    {
        const HRESULT hr = check(scan, status);
        if (FAILED(hr))
            return hr;
        if (!xyz || !values)
            return E_POINTER;
        // Only whole columns are read, so rows must equal the scan's own count; the loop then
        // stays within the column.
        if (column < 0 || column >= columns_ || rows != rows_)
            return E_INVALIDARG;
        // Both settings are needed. The mode can change between columns without a new load.
        const bool colour = loadedColour_ && colourMode_ == 2;
        // Columns lie one after another: with 100 rows, column 3 starts at record 300. The product
        // is formed in 64 bits.
        const unsigned char* p =
            file_.data() + kFaroHeaderSize + uint64_t(column) * uint64_t(rows_) * kFaroPointSize;
        for (int j = 0; j < rows; ++j, p += kFaroPointSize) {
            xyz[3 * j] = get<float>(p);
            xyz[3 * j + 1] = get<float>(p + 4);
            xyz[3 * j + 2] = get<float>(p + 8);
            const uint32_t v = get<uint32_t>(p + 12);
            // The mask drops the top byte, leaving 0xRRGGBB.
            if (colour)
                values[j] = storedColour_ ? v & 0xffffff : greyColour(v);
            else
                values[j] = storedColour_ ? colourIntensity(v) : v;
        }
        *status = 0;
        return S_OK;
    }

    HRESULT setColourMode(int mode) override
    {
        // A refused mode leaves the earlier one in force.
        if (mode != 1 && mode != 2)
            return E_INVALIDARG;
        colourMode_ = mode;
        return S_OK;
    }

private:
    // Private, so that the object can only end through Release.
    ~FaroScanObject() = default;

    // Tests the pointer, then whether a scan is loaded, then its index. One scan is held at a
    // time, so 0 is the only valid index.
    template <class T>
    HRESULT check(int scan, T* out) const
    {
        if (!out)
            return E_POINTER;
        if (!loaded_)
            return E_UNEXPECTED;
        return scan == 0 ? S_OK : E_INVALIDARG;
    }

    ComRefCount refs_;
    MappedFile file_;
    bool loaded_ = false;
    // The setting asked for, which may differ from the one the current scan was loaded with.
    bool colourAttribute_ = false;
    bool loadedColour_ = false;
    bool storedColour_ = false;
    // Starts with intensity, so the colour attribute alone does not give colour.
    int colourMode_ = 1;
    int columns_ = 0;
    int rows_ = 0;
    double position_[3] = {};
    double axis_[3] = {};
    double angle_ = 0;
};

}  // namespace

void registerFaroScanLibrary()
{
    // The new object's single reference passes to whoever calls the factory.
    registerComClass(CLSID_FaroScanLibrary,
                     [] { return static_cast<IFaroScanLibrary*>(new FaroScanObject); });
}
