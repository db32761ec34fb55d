#pragma once

// Dense matrix of doubles with its own sizes, row-major, indices from 0.
//
// Operations never throw: a failed check reports a numbered status through
// matrixMessageHook, latches the number in matrixStatus (the first failure
// since it was cleared) and carries on with a defined result, usually a zero
// matrix of the expected size or the target left unchanged. Callers that
// care clear matrixStatus, compute, and test it afterwards.
//
// Assignment never resizes a matrix that has sizes: only an empty matrix
// takes the sizes of what is assigned to it (see operator=).
//
// matrixStatus, the spare element and the temporary stack used by
// extract/insert are the calling thread's own, so matrices may be used on
// several threads at once; the message hook is shared by every thread.

#include <atomic>
#include <iosfwd>

struct Vector;

// Message texts indexed by status number (0-43).
extern const char* const MatrixStatus[44];
constexpr int matrixStatusCount = 44;

// First status reported on the calling thread since that thread last
// cleared it; a report sets it only while it is 0 or negative (-1 marks a
// failure a later report may replace).
extern thread_local constinit int matrixStatus;

using MatrixMessageHook = int (*)(const char* text, int n);
// Where reports go; every constructor installs the default while it is null.
// Installed at start-up; reports from any thread go to it.
extern std::atomic<MatrixMessageHook> matrixMessageHook;
// Writes the text, a blank and n to standard output as one flushed line.
int defaultMatrixMessageHook(const char* text, int n);

// Passes text and n to the calling thread's hook: its ThreadMatrixMessageHook
// while one lives, else matrixMessageHook (the default installed when null).
int matrixMessage(const char* text, int n);

// Passes the text of status to the hook with n and latches the status.
int matrixError(int status, int n);

// While it lives, the calling thread's reports go to hook (for a run whose
// questions are answered without asking); every other thread keeps
// reporting to matrixMessageHook. Scopes nest; each restores the one before.
class ThreadMatrixMessageHook {
public:
    explicit ThreadMatrixMessageHook(MatrixMessageHook hook);
    ~ThreadMatrixMessageHook();
    ThreadMatrixMessageHook(const ThreadMatrixMessageHook&) = delete;
    ThreadMatrixMessageHook& operator=(const ThreadMatrixMessageHook&) = delete;

private:
    MatrixMessageHook saved;
};

class Matrix {
public:
    Matrix();
    explicit Matrix(int n);  // n x n zeros
    Matrix(int rows, int cols, double value = 0.0);
    Matrix(int rows, int cols, int value) : Matrix(rows, cols, static_cast<double>(value)) {}
    Matrix(int rows, int cols, const double* values);  // row-major copy
    Matrix(const Matrix& m);
    Matrix(Matrix&& m) noexcept;
    Matrix(const Vector& v);  // 3 x 1 column
    ~Matrix();

    // The right-hand side is taken by value. Same sizes: elements copied.
    // Empty target: takes the sizes. Otherwise status 17, unchanged.
    Matrix& operator=(Matrix m);
    // Empty target becomes 3 x 1; 3 x 1 gets (x, y, z), 4 x 1 (x, y, z, 1);
    // any other size: status 17, unchanged.
    Matrix& operator=(const Vector& v);

    // Element i of the row-major array; out of range: status 22 and a shared
    // spare element.
    double& operator[](int i);
    double operator[](int i) const;
    // Element (row, col), unchecked.
    double operator()(int row, int col) const { return data[row * cols + col]; }
    double& operator()(int row, int col) { return data[row * cols + col]; }

    int getWidth() const { return printWidth; }
    int getPrecision() const { return printPrecision; }
    int getRows() const { return rows; }
    int getCols() const { return cols; }
    int getSize() const { return size; }
    bool isEmpty() const { return rows == 0 && cols == 0 && size == 0 && data == nullptr; }

    void fill(double value);
    void copyFromArray(const double* values);
    // New sizes, new array filled with value (status 31 on allocation failure).
    void resize(int rows, int cols, double value);
    bool makeIdentity();
    static void setid(Matrix& m);

    Matrix& operator+=(const Matrix& b);
    Matrix& operator*=(const Matrix& b);
    Matrix& operator/=(double x);

    static Matrix transpose(const Matrix& m);
    // Inverse through LU; singular: status 5 and the zero matrix.
    static Matrix inverse(const Matrix& m);

    // Layout 0: rows with "%12.5e " and blank lines; 1: a brace-nested
    // literal; 2: all elements on one line. Empty matrix: status 4.
    void display(int layout) const;

    // Copies the block at (row0, col0) of this matrix into the top left of
    // dst; 0 x 0 means dst's size. 7 when dst does not fit there.
    int extract(int row0, int col0, Matrix& dst, int blockRows = 0, int blockCols = 0) const;
    // Copies the top left block of this matrix into dst at (row0, col0);
    // 0 x 0 means the whole matrix. 8 when it does not fit.
    int insert(int row0, int col0, Matrix& dst, int blockRows = 0, int blockCols = 0) const;

    // ---- vector and transform operations ----
    static double dotProduct(const Matrix& a, const Matrix& b, bool clamp = false);
    double length() const;
    static Matrix normalise(const Matrix& v);
    static Matrix crossProduct(const Matrix& a, const Matrix& b);
    static Vector matrixToVector(const Matrix& m);
    Matrix expToMat() const;
    Matrix matToExp() const;
    void getRT(Matrix& r, Matrix& t) const;
    void setRT(const Matrix& r, const Matrix& t);
    static Matrix invHMatrix(const Matrix& h);
    Matrix inverseRotate(const Matrix& h) const;

    // ---- singular value decomposition ----
    // Row pointers into this matrix's elements; free the array with delete[].
    double** genNRPtr() const;
    // Decomposes this matrix: u = U, w = unsorted singular values, v = V.
    void svd(Matrix& u, Matrix& w, Matrix& v) const;
    // New U, descending singular values (column) and V, owned by the caller.
    static void SVDecmp(Matrix a, Matrix** u, Matrix** w, Matrix** v);
    // Elements >= threshold inverted, others zeroed; count inverted.
    static int invdiag(Matrix& w, double threshold);
    // out = v * diag(w) * u^T.
    static void svdRecompose(const Matrix& u, const Matrix& w, const Matrix& v, Matrix& out);
    static Matrix svdPseudoInverse(const Matrix& a);

    int cols = 0;
    int rows = 0;
    int size = 0;
    double* data = nullptr;
    int printWidth = 7;
    int printPrecision = 2;

private:
    // Elements that can be read: size, or 0 when the array failed to allocate.
    int count() const { return data ? size : 0; }
    bool allocate(double value);

    static thread_local double spare;
};

Matrix operator+(const Matrix& a, const Matrix& b);
Matrix operator-(const Matrix& a, const Matrix& b);
Matrix operator*(const Matrix& a, const Matrix& b);
Matrix operator*(const Matrix& m, double x);
Matrix operator*(double x, const Matrix& m);

std::ostream& operator<<(std::ostream& os, const Matrix& m);
