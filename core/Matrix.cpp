/*
 * Keeps each matrix as one row-major array of doubles and passes identity, transpose, inverse and
 * block copies to routines that take sizes and raw pointers. New arrays come from allocate(),
 * which can fail and leave a matrix with sizes but no array, so loops over elements are guarded by
 * data or count(). A failed check goes through matrixError() to matrixMessage(), which picks the
 * thread's own hook or the shared one, and the status number is latched for the caller to test
 * later.
 */
#include "Matrix.h"

#include "LUDecomposition.h"
#include "MatrixStack.h"
#include "NumericServices.h"
#include "Vector.h"

#include <iostream>
#include <new>

// A text's position is its status number, and the code below passes those numbers as literals (17
// for assignment, 31 for allocation). Adding a text in the middle would shift every later one away
// from its callers.
const char* const MatrixStatus[44] = {
    "Matrix::status is ok",
    "Matrix::getRT needs a 4x4 homogeneous input matrix",
    "Matrix::matToExp needs a 4x4 homogeneous or 3x3 rotation input matrix",
    "Matrix::expToMat needs a 3x1 input matrix",
    "Matrix::display needs a non empty matrix",
    "Matrix::inverse needs a non singular matrix",
    "Matrix::trace needs a square matrix",
    "Matrix::extract a destination matrix smaller than the source",
    "Matrix::insert a source matrix bigger than the destination",
    "Matrix::setid needs a square matrix",
    "Matrix::normalise needs a non zero matrix (null vector)",
    "Matrix::normalise needs a vector matrix",
    "Matrix::addOuterProduct cols and rows don't match",
    "Matrix::rankdiag needs a column matrix",
    "Matrix::invdiag needs a column matrix",
    "Matrix::crossProduct needs 3x1 input matrices",
    "Matrix::invHMatrix needs a 4x4 homogeneous input matrix",
    "Matrix::operator= needs equal-sized matrices",
    "Matrix::operator/= needs equal-sized matrices",
    "Matrix::operator+ needs equal-sized matrices",
    "Matrix::operator- needs equal-sized matrices",
    "Matrix::operator* needs matching-sized matrices",
    "Matrix::operator[] index out of bond. 0 value returned",
    "Matrix::Equality needs to compare equal-sized matrices",
    "Matrix::Different needs to compare equal-sized matrices",
    "Matrix::ludInverse needs a square matrix",
    "Matrix::ludInverse needs a non-sigular matrix",
    "Matrix::svdInverse encounters an ill-conditioned matrix",
    "Matrix::chdInverse needs a square matrix",
    "Matrix::chdInverse needs a non singular matrix",
    "Matrix::chdInverse needs a symmetric, positive definite matrix",
    "Matrix::Matrix array allocation failure",
    "Matrix::ludInverse encounters a singular close matrix",
    "Matrix::svdInverse needs a square matrix",
    "Matrix::genNRPtr allocation failure",
    "Matrix::chdInverse allocation failure",
    "Matrix::SVDecmp allocation failure",
    "Matrix::svd allocation failure",
    "Matrix::length needs a single column or row matrix",
    "Matrix::matrixToVector needs a matrix with at most 3 elements",
    "Matrix::dotProduct needs column matrices of same size",
    "Matrix::",
    "Matrix::",
    "Matrix::",
};

thread_local constinit int matrixStatus = 0;
std::atomic<MatrixMessageHook> matrixMessageHook{nullptr};
thread_local double Matrix::spare = 0.0;

int defaultMatrixMessageHook(const char* text, int n)
{
    std::cout << text << ' ' << n << std::endl;
    return 1;
}

namespace {

// Only the first constructor writes: later ones find the hook set and leave
// it alone, so threads constructing matrices never contend for it.
MatrixMessageHook installDefaultHook()
{
    MatrixMessageHook hook = matrixMessageHook.load();
    // When another thread installs a hook first, the failed exchange loads that hook into the
    // local variable, so the return below is never null.
    if (!hook && matrixMessageHook.compare_exchange_strong(hook, defaultMatrixMessageHook))
        return defaultMatrixMessageHook;
    return hook;
}

// Null means the thread has no hook of its own and reports go to the shared one.
thread_local constinit MatrixMessageHook threadHook = nullptr;

}  // namespace

// The old hook is saved in the initialiser, before the body overwrites it. Scopes must end on the
// thread that opened them and in reverse order, or a stale hook is put back.
ThreadMatrixMessageHook::ThreadMatrixMessageHook(MatrixMessageHook hook) : saved(threadHook)
{
    threadHook = hook;
}

ThreadMatrixMessageHook::~ThreadMatrixMessageHook()
{
    threadHook = saved;
}

int matrixMessage(const char* text, int n)
{
    const MatrixMessageHook hook = threadHook ? threadHook : installDefaultHook();
    return hook(text, n);
}

int matrixError(int status, int n)
{
    // A number outside the table still produces a report, with only the bare prefix as its text.
    const char* text = (status >= 0 && status < matrixStatusCount) ? MatrixStatus[status] : "Matrix::";
    matrixMessage(text, n);
    // Starting from 0, a report of 21 followed by one of 5 leaves 21, the root cause. The hook
    // runs before the latch, so it still sees the earlier status.
    if (matrixStatus <= 0)
        matrixStatus = status;
    return 0;
}

// ---- construction ----------------------------------------------------------------

bool Matrix::allocate(double value)
{
    // Any array already held must be freed before this call, because data is overwritten without a
    // delete. The print settings are reset too, which is why assignment and resize() save them
    // around the call.
    printWidth = 7;
    printPrecision = 2;
    size = rows * cols;
    data = nullptr;
    // The sizes stay as given after a failure, but data is null, so count() is 0 and element loops
    // do not run.
    if (rows < 0 || cols < 0) {
        matrixError(31, 0);
        return false;
    }
    // No elements is a success with a null array. A 0 x 3 matrix keeps its sizes, so isEmpty() is
    // false for it and it does not take new sizes on assignment.
    if (size == 0)
        return true;
    data = new (std::nothrow) double[size];
    if (!data) {
        matrixError(31, 0);
        return false;
    }
    for (int i = 0; i < size; ++i)
        data[i] = value;
    return true;
}

Matrix::Matrix()
{
    installDefaultHook();
}

Matrix::Matrix(int n) : cols(n), rows(n)
{
    installDefaultHook();
    allocate(0.0);
}

Matrix::Matrix(int rows_, int cols_, double value) : cols(cols_), rows(rows_)
{
    installDefaultHook();
    allocate(value);
}

Matrix::Matrix(int rows_, int cols_, const double* values) : cols(cols_), rows(rows_)
{
    installDefaultHook();
    if (allocate(0.0) && values)
        for (int i = 0; i < size; ++i)
            data[i] = values[i];
}

Matrix::Matrix(const Matrix& m) : cols(m.cols), rows(m.rows)
{
    installDefaultHook();
    // If m has sizes but no array, m.count() is 0 and the copy stays all zeros. The print settings
    // are not copied; the new matrix gets the defaults.
    if (allocate(0.0))
        for (int i = 0; i < m.count() && i < size; ++i)
            data[i] = m.data[i];
}

Matrix::Matrix(Matrix&& m) noexcept
    : cols(m.cols), rows(m.rows), size(m.size), data(m.data)
{
    installDefaultHook();
    // Leaves m as isEmpty() wants it, so its destructor frees nothing and it can take new sizes by
    // assignment.
    m.cols = m.rows = m.size = 0;
    m.data = nullptr;
}

Matrix::Matrix(const Vector& v) : cols(1), rows(3)
{
    installDefaultHook();
    if (allocate(0.0)) {
        data[0] = v.x;
        data[1] = v.y;
        data[2] = v.z;
    }
}

Matrix::~Matrix()
{
    delete[] data;
    data = nullptr;
}

// ---- assignment ---------------------------------------------------------------------

Matrix& Matrix::operator=(Matrix m)
{
    // m is already a separate copy, so assigning a matrix to itself is harmless. The target keeps
    // its array and print settings, and if either side has no array its elements are left alone.
    if (rows == m.rows && cols == m.cols) {
        if (data && m.data)
            for (int i = 0; i < size; ++i)
                data[i] = m.data[i];
        return *this;
    }
    if (isEmpty()) {
        rows = m.rows;
        cols = m.cols;
        // allocate() puts the print settings back to their defaults; the target's own are restored
        // after it.
        const int width = printWidth, precision = printPrecision;
        if (allocate(0.0) && m.data)
            for (int i = 0; i < size; ++i)
                data[i] = m.data[i];
        printWidth = width;
        printPrecision = precision;
        return *this;
    }
    matrixError(17, 0);
    return *this;
}

Matrix& Matrix::operator=(const Vector& v)
{
    // An empty target is first turned into a 3 x 1 column and then filled by the branch below,
    // like one that already had that size.
    if (isEmpty()) {
        rows = 3;
        cols = 1;
        const int width = printWidth, precision = printPrecision;
        const bool ok = allocate(0.0);
        printWidth = width;
        printPrecision = precision;
        // Status 31 has been reported by now; going on with a null array would reach the last
        // branch and report 17 as well.
        if (!ok)
            return *this;
    }
    if (rows == 3 && cols == 1 && data) {
        data[0] = v.x;
        data[1] = v.y;
        data[2] = v.z;
    } else if (rows == 4 && cols == 1 && data) {
        data[0] = v.x;
        data[1] = v.y;
        data[2] = v.z;
        // A 4 x 1 target is taken as a homogeneous point, so its last element is set to 1.
        data[3] = 1.0;
    } else {
        matrixError(17, 0);
    }
    return *this;
}

// ---- element access --------------------------------------------------------------------

double& Matrix::operator[](int i)
{
    // count() is 0 without an array, so every index is then out of range and data is never
    // dereferenced.
    if (i < 0 || i >= count()) {
        matrixError(22, 0);
        return spare;
    }
    return data[i];
}

double Matrix::operator[](int i) const
{
    if (i < 0 || i >= count()) {
        matrixError(22, 0);
        return spare;
    }
    return data[i];
}

void Matrix::fill(double value)
{
    for (int i = 0; i < count(); ++i)
        data[i] = value;
}

// values must hold rows * cols elements in row-major order; for 2 x 3, element (1, 2) is read from
// values[5].
void Matrix::copyFromArray(const double* values)
{
    for (int i = 0; i < rows && data; ++i)
        for (int j = 0; j < cols; ++j)
            data[i * cols + j] = values[i * cols + j];
}

void Matrix::resize(int rows_, int cols_, double value)
{
    // The old elements are gone whatever follows: if the allocation fails, the matrix has the new
    // sizes and no array.
    delete[] data;
    data = nullptr;
    rows = rows_;
    cols = cols_;
    const int width = printWidth, precision = printPrecision;
    allocate(value);
    printWidth = width;
    printPrecision = precision;
}

bool Matrix::makeIdentity()
{
    // Failure is told only by the return value; setid() is the variant that reports a status for a
    // matrix that is not square.
    if (rows != cols || count() == 0)
        return false;
    mident(rows, cols, data);
    return true;
}

void Matrix::setid(Matrix& m)
{
    if (m.rows != m.cols) {
        matrixError(9, 0);
        return;
    }
    // A square matrix without elements is left as it is, with no status.
    if (m.count() > 0)
        mident(m.rows, m.cols, m.data);
}

// ---- arithmetic --------------------------------------------------------------------------

Matrix operator+(const Matrix& a, const Matrix& b)
{
    // Built before the size check so that a mismatch can return zeros of a's size.
    Matrix result(a.rows, a.cols, 0.0);
    if (a.rows != b.rows || a.cols != b.cols) {
        matrixError(19, 0);
        return result;
    }
    if (result.data && a.data && b.data)
        for (int i = 0; i < result.size; ++i)
            result.data[i] = a.data[i] + b.data[i];
    return result;
}

Matrix operator-(const Matrix& a, const Matrix& b)
{
    Matrix result(a.rows, a.cols, 0.0);
    if (a.rows != b.rows || a.cols != b.cols) {
        matrixError(20, 0);
        return result;
    }
    if (result.data && a.data && b.data)
        for (int i = 0; i < result.size; ++i)
            result.data[i] = a.data[i] - b.data[i];
    return result;
}

Matrix operator*(const Matrix& a, const Matrix& b)
{
    // The result takes its rows from a and its columns from b: 2 x 3 times 3 x 4 gives 2 x 4. When
    // the inner sizes differ, zeros of that same shape are returned with status 21.
    Matrix result(a.rows, b.cols, 0.0);
    if (a.cols != b.rows) {
        matrixError(21, 0);
        return result;
    }
    if (result.data && a.data && b.data)
        for (int i = 0; i < a.rows; ++i)
            for (int j = 0; j < b.cols; ++j) {
                // Summing in a local writes each result element once, after its row of a and
                // column of b have been walked.
                double s = 0.0;
                for (int k = 0; k < a.cols; ++k)
                    s += a.data[i * a.cols + k] * b.data[k * b.cols + j];
                result.data[i * b.cols + j] = s;
            }
    return result;
}

Matrix operator*(const Matrix& m, double x)
{
    Matrix result(m);
    for (int i = 0; result.data && i < result.size; ++i)
        result.data[i] *= x;
    return result;
}

Matrix operator*(double x, const Matrix& m)
{
    Matrix result(m);
    for (int i = 0; result.data && i < result.size; ++i)
        result.data[i] = x * result.data[i];
    return result;
}

// The sum is a new matrix of this one's size, so the assignment always fits. On a size mismatch
// that sum is all zeros, and the target becomes zero along with status 19.
Matrix& Matrix::operator+=(const Matrix& b)
{
    *this = *this + b;
    return *this;
}

// Assignment does not resize, so the product must keep this matrix's shape. A 2 x 3 target accepts
// a 3 x 3 factor; a 3 x 4 factor gives a 2 x 4 product, which the assignment refuses with status
// 17, leaving the target unchanged.
Matrix& Matrix::operator*=(const Matrix& b)
{
    *this = *this * b;
    return *this;
}

Matrix& Matrix::operator/=(double x)
{
    // One reciprocal serves all elements, so results can differ in the last bit from dividing each
    // one. The caller must rule out x = 0, for which no status is reported.
    const double r = 1.0 / x;
    for (int i = 0; i < count(); ++i)
        data[i] *= r;
    return *this;
}

Matrix Matrix::transpose(const Matrix& m)
{
    // Sizes are swapped for the result: a 2 x 3 input gives 3 x 2. If either array is missing, no
    // status is added here.
    Matrix result(m.cols, m.rows, 0.0);
    if (result.data && m.data)
        mtrans(m.rows, m.cols, m.data, result.data);
    return result;
}

Matrix Matrix::inverse(const Matrix& m)
{
    Matrix result(m.rows, m.cols, 0.0);
    // A non-square matrix has no inverse; minv would read past its array.
    if (m.rows != m.cols || !m.data || !result.data ||
        !minv(m.cols, m.data, result.data)) {
        // Wrong shape, a missing array and a singular matrix all end here with the same status.
        // The fill clears anything a failed attempt left in the result, so callers get plain
        // zeros.
        matrixError(5, 0);
        result.fill(0.0);
    }
    return result;
}

// ---- printing ----------------------------------------------------------------------------------

std::ostream& operator<<(std::ostream& os, const Matrix& m)
{
    os.precision(m.printPrecision);
    os.width(m.printWidth);
    for (int i = 0; i < m.rows; ++i) {
        // A matrix that has sizes but no array prints as zeros.
        for (int j = 0; j < m.cols; ++j)
            os << (m.data ? m.data[i * m.cols + j] : 0.0) << ' ';
        os << '\n';
    }
    return os;
}

void Matrix::display(int layout) const
{
    // An unknown layout returns silently, even for an empty matrix, because this test comes before
    // the status 4 one.
    if (layout < 0 || layout > 2)
        return;
    if (count() == 0) {
        matrixError(4, 0);
        return;
    }
    switch (layout) {
    case 0:
        for (int i = 0; i < rows; ++i) {
            for (int j = 0; j < cols; ++j)
                std::cout << formatToStaticBuffer("%12.5e ", data[i * cols + j]);
            // The formatted newline ends the row and std::endl adds a blank line after it.
            std::cout << formatToStaticBuffer("\n") << std::endl;
        }
        std::cout << formatToStaticBuffer("\n") << std::endl;
        break;
    case 1:
        std::cout << formatToStaticBuffer("\n{");
        for (int i = 0; i < rows; ++i) {
            std::cout << formatToStaticBuffer("{");
            // Commas go between elements and between rows but not after the last. The 2 x 2
            // identity prints as { { 1.00000000,  0.00000000 }, then { 0.00000000,  1.00000000 } }
            // on the next line, with the outer braces directly against the inner ones.
            for (int j = 0; j < cols; ++j)
                std::cout << formatToStaticBuffer(j + 1 < cols ? " %.8f, " : " %.8f ", data[i * cols + j]);
            std::cout << formatToStaticBuffer(i + 1 < rows ? "},\n" : "}}\n");
        }
        break;
    case 2:
        for (int i = 0; i < size; ++i)
            std::cout << formatToStaticBuffer("%12.5e ", data[i]);
        std::cout << std::endl;
        break;
    }
}

// ---- block copies ----------------------------------------------------------------------------------

int Matrix::extract(int row0, int col0, Matrix& dst, int blockRows, int blockCols) const
{
    // Both sizes must be 0 to mean all of dst; a 0 x 3 block is taken literally and copies
    // nothing.
    const bool whole = blockRows == 0 && blockCols == 0;
    if (whole) {
        blockRows = dst.rows;
        blockCols = dst.cols;
    }
    // An explicit block larger than dst would be written past dst's array.
    if (row0 < 0 || col0 < 0 || cols - col0 < dst.cols || rows - row0 < dst.rows ||
        blockRows < 0 || blockCols < 0 || blockRows > dst.rows || blockCols > dst.cols) {
        // The room behind the offset is measured against all of dst, even for a smaller explicit
        // block. From a 4 x 4 matrix at (2, 2), a 3 x 3 dst is refused with a 1 x 1 block too,
        // since 4 - 2 is less than 3.
        matrixError(7, 0);
        return 7;
    }
    if (!data || !dst.data || blockRows == 0 || blockCols == 0)
        return 0;
    // No temporary is needed even if dst is this matrix: only offset (0, 0) then passes the check,
    // so each element lands on itself.
    if (whole) {
        mgetsub(rows, cols, row0, col0, blockRows, blockCols, data, dst.data);
        return 0;
    }
    // Through a temporary block, so that dst may be this matrix.
    const int mark = mmark();
    // With a null destination mgetsub supplies the block itself, from the temporary stack marked
    // above. It must be copied out before mrelease() gives the space back.
    double* block = mgetsub(rows, cols, row0, col0, blockRows, blockCols, data, nullptr);
    mputsub(blockRows, blockCols, dst.rows, dst.cols, 0, 0, block, dst.data);
    mrelease(mark);
    return 0;
}

int Matrix::insert(int row0, int col0, Matrix& dst, int blockRows, int blockCols) const
{
    // Here 0 x 0 stands for this matrix's own size, the source, while in extract() it stands for
    // the destination's.
    if (blockRows == 0 && blockCols == 0) {
        blockRows = rows;
        blockCols = cols;
    }
    // An explicit block larger than this matrix would be read past its array.
    if (row0 < 0 || col0 < 0 || dst.cols - col0 < blockCols || dst.rows - row0 < blockRows ||
        blockRows < 0 || blockCols < 0 || blockRows > rows || blockCols > cols) {
        // The room is measured against the block, not the whole source. A 3 x 1 column fits a 4 x
        // 4 dst at (0, 3), but at (2, 3) only two rows remain and the call returns 8.
        matrixError(8, 0);
        return 8;
    }
    if (!data || !dst.data || blockRows == 0 || blockCols == 0)
        return 0;
    const int mark = mmark();
    // The block is read out in full before dst is written, so dst may be this matrix even where
    // the two areas overlap.
    double* block = mgetsub(rows, cols, 0, 0, blockRows, blockCols, data, nullptr);
    mputsub(blockRows, blockCols, dst.rows, dst.cols, row0, col0, block, dst.data);
    mrelease(mark);
    return 0;
}
