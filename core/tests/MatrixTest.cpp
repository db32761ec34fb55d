/*
 * Checks the Matrix class from construction and arithmetic to sub-blocks, rotations and rigid
 * transforms, with much of the weight on what happens when sizes do not match. A failing operation
 * passes its message to a hook, which by default prints it to standard output, and records the
 * message's number in matrixStatus. A positive number already there is kept, so tests reset the
 * status to 0 between failures they want to tell apart. They also capture standard output around
 * failing calls, both to compare the text and to keep the log readable.
 */
#include "core/Matrix.h"
#include "core/MatrixStack.h"
#include "core/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double pi = std::numbers::pi;

// Clears the latched status around every test and captures the hook's lines.
class MatrixTest : public ::testing::Test {
protected:
    // A positive status left by an earlier test would hide the number of the next failure, so it
    // has to be cleared before a test starts.
    void SetUp() override { matrixStatus = 0; }
    void TearDown() override { matrixStatus = 0; }
};

// Only a pointer is passed on, so v must hold at least rows * cols values; nothing here checks its
// length.
Matrix fromRows(int rows, int cols, std::vector<double> v)
{
    return Matrix(rows, cols, v.data());
}

// The size checks are ASSERTs because the loop below indexes v by the matrix's own size and would
// run past its end on a mismatch. They leave this helper only; the calling test goes on.
void expectElements(const Matrix& m, int rows, int cols, const std::vector<double>& v, double tol = 1e-12)
{
    ASSERT_EQ(m.rows, rows);
    ASSERT_EQ(m.cols, cols);
    ASSERT_EQ(m.size, rows * cols);
    for (int i = 0; i < m.size; ++i)
        EXPECT_NEAR(m.data[i], v[i], tol) << "element " << i;
}

// The line a failing operation prints: its message and the hook's 0.
std::string reportLine(const char* message) { return std::string(message) + " 0\n"; }

TEST_F(MatrixTest, Construction)
{
    const Matrix filled(3, 4, 1.5);
    expectElements(filled, 3, 4, std::vector<double>(12, 1.5));
    EXPECT_EQ(&filled.data[11], &filled.data[2 * 4 + 3]);
    EXPECT_EQ(filled(2, 3), 1.5);
    // The stream operator works with these two defaults, as the StreamOutput test shows.
    EXPECT_EQ(filled.getWidth(), 7);
    EXPECT_EQ(filled.getPrecision(), 2);

    const Matrix empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.data, nullptr);

    // A single size gives a square matrix of zeros.
    expectElements(Matrix(2), 2, 2, {0, 0, 0, 0});
    // A literal 0 could be read as a fill value or as a null array; zeros are expected either way.
    expectElements(Matrix(2, 2, 0), 2, 2, {0, 0, 0, 0});
    expectElements(fromRows(2, 2, {1, 2, 3, 4}), 2, 2, {1, 2, 3, 4});
    // A Vector becomes a 3 x 1 column.
    expectElements(Matrix(Vector(1, 2, 3)), 3, 1, {1, 2, 3});
    const Matrix copy(filled);
    // The copy has storage of its own, so changing or destroying one matrix leaves the other
    // intact.
    EXPECT_NE(copy.data, filled.data);
    expectElements(copy, 3, 4, std::vector<double>(12, 1.5));
    EXPECT_EQ(matrixMessageHook, &defaultMatrixMessageHook);
}

TEST_F(MatrixTest, AssignmentGivesSizesOnlyToAnEmptyMatrix)
{
    const Matrix three = fromRows(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Matrix target;
    // An empty target takes its size from the source.
    target = three;
    expectElements(target, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(matrixStatus, 0);

    Matrix small = fromRows(2, 2, {1, 2, 3, 4});
    testing::internal::CaptureStdout();
    // A matrix that already has a size keeps it: the 3 x 3 source is refused and the four old
    // values stay.
    small = target;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Matrix::operator= needs equal-sized matrices 0\n");
    EXPECT_EQ(matrixStatus, 17);
    expectElements(small, 2, 2, {1, 2, 3, 4});

    Matrix column;
    column = Vector(1, 2, 3);
    expectElements(column, 3, 1, {1, 2, 3});
    Matrix homogeneous(4, 1, 0.0);
    // A 4 x 1 column also accepts a Vector and gets 1 as its fourth element, the form a 4 x 4
    // transform works on.
    homogeneous = Vector(4, 5, 6);
    expectElements(homogeneous, 4, 1, {4, 5, 6, 1});
    // The 17 from the refused matrix assignment is still latched; without this reset the last
    // check would pass even if the Vector assignment set nothing.
    matrixStatus = 0;
    testing::internal::CaptureStdout();
    small = Vector(1, 1, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              reportLine("Matrix::operator= needs equal-sized matrices"));
    EXPECT_EQ(matrixStatus, 17);
}

TEST_F(MatrixTest, StatusLatchesTheFirstFailure)
{
    struct Case {
        int before;
        int after;
    };
    // Only a positive status counts as a failure already recorded: 5 survives, while 0 and -1 are
    // both replaced by 19.
    const Case cases[] = {{0, 19}, {5, 5}, {-1, 19}};
    for (const Case& c : cases) {
        matrixStatus = c.before;
        testing::internal::CaptureStdout();
        const Matrix sum = Matrix(2, 2, 1.0) + Matrix(3, 3, 1.0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(matrixStatus, c.after) << "before " << c.before;
        // The failed sum is a matrix of zeros with the size of the left operand.
        expectElements(sum, 2, 2, {0, 0, 0, 0});
    }
}

TEST_F(MatrixTest, StatusTable)
{
    // Texts no test of a failing operation prints; the others are checked
    // where their operation fails.
    EXPECT_STREQ(MatrixStatus[0], "Matrix::status is ok");
    EXPECT_STREQ(MatrixStatus[26], "Matrix::ludInverse needs a non-sigular matrix");
    // These entries hold the bare prefix with no message after it.
    for (int i = 41; i < 44; ++i)
        EXPECT_STREQ(MatrixStatus[i], "Matrix::");

    // A lambda without captures can reach static variables but not locals, and capturing nothing
    // is what lets it convert to a plain function pointer.
    static std::string seen;
    static int seenN;
    MatrixMessageHook saved = matrixMessageHook;
    matrixMessageHook = [](const char* text, int n) { seen = text; seenN = n; return 1; };
    // The result is 0 although the hook returns 1, so the hook's answer is not what the caller
    // gets.
    EXPECT_EQ(matrixError(9, 0), 0);
    // The hook is shared beyond this test, so the saved one goes back before anything else is
    // checked.
    matrixMessageHook = saved;
    EXPECT_EQ(seen, "Matrix::setid needs a square matrix");
    EXPECT_EQ(seenN, 0);
    EXPECT_EQ(matrixStatus, 9);
}

TEST_F(MatrixTest, IndexOperator)
{
    Matrix m = fromRows(2, 2, {1, 2, 3, 4});
    EXPECT_EQ(m[3], 4);
    // For four elements, 4 is the first index past the end and -1 the first before the start.
    for (int bad : {4, -1}) {
        matrixStatus = 0;
        testing::internal::CaptureStdout();
        // The cast makes the matrix const, so this is a plain read; an index out of range gives 0
        // and status 22.
        const double v = static_cast<const Matrix&>(m)[bad];
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  reportLine("Matrix::operator[] index out of bond. 0 value returned"));
        EXPECT_EQ(v, 0.0);
        EXPECT_EQ(matrixStatus, 22);
    }
    m[1] = 7;
    // The single index counts along the rows, so in a 2 x 2 matrix element 1 is row 0, column 1.
    EXPECT_EQ(m(0, 1), 7);
}

TEST_F(MatrixTest, ArithmeticAndMismatches)
{
    const Matrix a = fromRows(2, 3, {1, 2, 3, 4, 5, 6});
    const Matrix b = fromRows(3, 2, {7, 8, 9, 10, 11, 12});
    expectElements(a * b, 2, 2, {58, 64, 139, 154});
    expectElements(a + a, 2, 3, {2, 4, 6, 8, 10, 12});
    expectElements(a - a, 2, 3, {0, 0, 0, 0, 0, 0});
    expectElements(a * 2.0, 2, 3, {2, 4, 6, 8, 10, 12});
    expectElements(0.5 * a, 2, 3, {0.5, 1, 1.5, 2, 2.5, 3});
    expectElements(Matrix::transpose(a), 3, 2, {1, 4, 2, 5, 3, 6});

    testing::internal::CaptureStdout();
    matrixStatus = 0;
    // The left operand has 3 columns and the right one 2 rows, so the product fails and yields
    // zeros in 2 x 3.
    Matrix product = a * a;
    // Each status is saved before the reset that lets the next failure record its own number.
    const int productStatus = matrixStatus;
    matrixStatus = 0;
    // Both matrices hold six elements but differ in shape, 2 x 3 against 3 x 2, so comparing
    // element counts would not be enough to refuse them.
    Matrix sum = a + b;
    const int sumStatus = matrixStatus;
    matrixStatus = 0;
    Matrix difference = a - b;
    const int differenceStatus = matrixStatus;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(productStatus, 21);
    expectElements(product, 2, 3, {0, 0, 0, 0, 0, 0});
    EXPECT_EQ(sumStatus, 19);
    expectElements(sum, 2, 3, {0, 0, 0, 0, 0, 0});
    EXPECT_EQ(differenceStatus, 20);
    EXPECT_EQ(out, reportLine("Matrix::operator* needs matching-sized matrices") +
                       reportLine("Matrix::operator+ needs equal-sized matrices") +
                       reportLine("Matrix::operator- needs equal-sized matrices"));
}

TEST_F(MatrixTest, CompoundAssignment)
{
    Matrix m = fromRows(2, 2, {1, 2, 3, 4});
    m += fromRows(2, 2, {1, 1, 1, 1});
    expectElements(m, 2, 2, {2, 3, 4, 5});
    // Multiplies from the right, which here swaps the columns: the row (2, 3) becomes (3, 2). From
    // the left it would swap the rows.
    m *= fromRows(2, 2, {0, 1, 1, 0});
    expectElements(m, 2, 2, {3, 2, 5, 4});
    m /= 2.0;
    expectElements(m, 2, 2, {1.5, 1, 2.5, 2});

    testing::internal::CaptureStdout();
    // Mismatched sum: the zero sum has m's size, so m becomes zeros.
    Matrix z = fromRows(2, 2, {1, 2, 3, 4});
    z += Matrix(3, 3, 1.0);
    expectElements(z, 2, 2, {0, 0, 0, 0});
    EXPECT_EQ(matrixStatus, 19);

    // b.rows differs from cols but b.cols equals cols: zeros, status 21.
    matrixStatus = 0;
    Matrix p = fromRows(2, 2, {1, 2, 3, 4});
    // The failed product has the rows of p and the columns of the right operand, 2 x 2, so it can
    // be assigned back to p.
    p *= Matrix(3, 2, 1.0);
    expectElements(p, 2, 2, {0, 0, 0, 0});
    EXPECT_EQ(matrixStatus, 21);

    // Both differ: unchanged, 17 reported, 21 kept.
    matrixStatus = 0;
    Matrix q = fromRows(2, 2, {1, 2, 3, 4});
    // Here the failed product is 2 x 3 and does not fit back into q. Two failures are reported,
    // but the status keeps the first.
    q *= Matrix(3, 3, 1.0);
    expectElements(q, 2, 2, {1, 2, 3, 4});
    EXPECT_EQ(matrixStatus, 21);

    // Only b.cols differs: unchanged, 17.
    matrixStatus = 0;
    Matrix r = fromRows(2, 2, {1, 2, 3, 4});
    // The multiplication itself is valid and gives 2 x 3; the assignment back into a 2 x 2 matrix
    // is what fails.
    r *= Matrix(2, 3, 1.0);
    expectElements(r, 2, 2, {1, 2, 3, 4});
    EXPECT_EQ(matrixStatus, 17);
    const std::string out = testing::internal::GetCapturedStdout();
    // Five lines for four operations, since the 3 x 3 factor fails in the product and again in the
    // assignment.
    EXPECT_EQ(out, reportLine("Matrix::operator+ needs equal-sized matrices") +
                       reportLine("Matrix::operator* needs matching-sized matrices") +
                       reportLine("Matrix::operator* needs matching-sized matrices") +
                       reportLine("Matrix::operator= needs equal-sized matrices") +
                       reportLine("Matrix::operator= needs equal-sized matrices"));
}

TEST_F(MatrixTest, IdentityAndResize)
{
    Matrix m(3, 3, 5.0);
    EXPECT_TRUE(m.makeIdentity());
    expectElements(m, 3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    Matrix rect(2, 3, 5.0);
    // makeIdentity tells of a matrix that is not square, or is empty, by its return value alone
    // and leaves the status at 0; setid below reports the same case through the hook.
    EXPECT_FALSE(rect.makeIdentity());
    Matrix none;
    EXPECT_FALSE(none.makeIdentity());
    EXPECT_EQ(matrixStatus, 0);

    testing::internal::CaptureStdout();
    Matrix::setid(rect);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              reportLine("Matrix::setid needs a square matrix"));
    expectElements(rect, 2, 3, std::vector<double>(6, 5.0));
    Matrix square(2, 2, 3.0);
    Matrix::setid(square);
    expectElements(square, 2, 2, {1, 0, 0, 1});

    // Unlike assignment, resize changes the size of a matrix that already has one, and the new
    // elements take the fill value.
    rect.resize(1, 2, 9.0);
    expectElements(rect, 1, 2, {9, 9});
    rect.fill(-1);
    expectElements(rect, 1, 2, {-1, -1});
    const double values[2] = {4, 5};
    // The array carries no length; it must supply as many values as the matrix holds, two here.
    rect.copyFromArray(values);
    expectElements(rect, 1, 2, {4, 5});
}

TEST_F(MatrixTest, Inverse)
{
    const Matrix a = fromRows(2, 2, {4, 7, 2, 6});
    // The determinant is 4 * 6 - 7 * 2 = 10, so the inverse is {6, -7, -2, 4} divided by 10.
    expectElements(Matrix::inverse(a), 2, 2, {0.6, -0.7, -0.2, 0.4}, 1e-14);
    testing::internal::CaptureStdout();
    // The second row is zero. The caller gets a zero matrix of the same size, so the failure shows
    // in the status and the report.
    const Matrix singular = Matrix::inverse(fromRows(2, 2, {1, 2, 0, 0}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Matrix::inverse needs a non singular matrix 0\n");
    EXPECT_EQ(matrixStatus, 5);
    expectElements(singular, 2, 2, {0, 0, 0, 0});
}

TEST_F(MatrixTest, StreamOutput)
{
    const Matrix m = fromRows(2, 2, {1.234, 2, 3, 40.5});
    std::ostringstream os;
    os << m;
    // The width of 7 holds for the first number only, as a stream drops it after one formatted
    // output. The precision of 2 counts significant digits, which turns 40.5 into 40.
    EXPECT_EQ(os.str(), "    1.2 2 \n3 40 \n");
    // The precision, unlike the width, stays set on the caller's stream.
    EXPECT_EQ(os.precision(), 2);
}

TEST_F(MatrixTest, Display)
{
    const Matrix m = fromRows(2, 2, {1, -2, 0.5, 3});
    struct Case {
        int layout;
        std::string text;
    };
    // Layout 0 prints a line per row with blank lines between, 1 a braced list, 2 everything on a
    // single line, and 3 prints nothing.
    const Case cases[] = {
        {0, " 1.00000e+00 -2.00000e+00 \n\n 5.00000e-01  3.00000e+00 \n\n\n\n"},
        {1, "\n{{ 1.00000000,  -2.00000000 },\n{ 0.50000000,  3.00000000 }}\n"},
        {2, " 1.00000e+00 -2.00000e+00  5.00000e-01  3.00000e+00 \n"},
        {3, ""},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        m.display(c.layout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text) << "layout " << c.layout;
    }
    testing::internal::CaptureStdout();
    // An empty matrix is reported with status 4 instead of being printed.
    Matrix().display(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              reportLine("Matrix::display needs a non empty matrix"));
    EXPECT_EQ(matrixStatus, 4);
}

TEST_F(MatrixTest, ExtractAndInsert)
{
    const Matrix T = fromRows(4, 4, {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1});
    Matrix t(3, 1, 0.0);
    // Reads a 3 x 1 block starting at row 0, column 3, which is the translation of the transform.
    EXPECT_EQ(T.extract(0, 3, t, 3, 1), 0);
    expectElements(t, 3, 1, {5, 6, 7});

    Matrix R(3, 3, 0.0);
    // Without explicit counts the block has the size of the destination, here 3 x 3.
    EXPECT_EQ(T.extract(0, 0, R), 0);
    expectElements(R, 3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1});

    testing::internal::CaptureStdout();
    Matrix big(3, 3, 9.0);
    // Only 2 rows and 2 columns remain from (2, 2) in a 4 x 4 matrix, too few for 3 x 3. The
    // message number is also the return value, and the destination is not touched.
    EXPECT_EQ(T.extract(2, 2, big), 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              reportLine("Matrix::extract a destination matrix smaller than the source"));
    expectElements(big, 3, 3, std::vector<double>(9, 9.0));

    Matrix dst(3, 3, 0.0);
    // The matrix insert is called on is the source; the row and column say where its first element
    // lands in dst.
    EXPECT_EQ(fromRows(2, 2, {1, 2, 3, 4}).insert(1, 1, dst), 0);
    expectElements(dst, 3, 3, {0, 0, 0, 0, 1, 2, 0, 3, 4});
    // The 7 from the failed extract would otherwise stay in place of the 8 expected next.
    matrixStatus = 0;
    testing::internal::CaptureStdout();
    // From (2, 2) a 2 x 2 block would need row and column 3, which a 3 x 3 matrix does not have.
    EXPECT_EQ(fromRows(2, 2, {1, 2, 3, 4}).insert(2, 2, dst), 8);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              reportLine("Matrix::insert a source matrix bigger than the destination"));
    EXPECT_EQ(matrixStatus, 8);

    // Source and destination may be the same matrix.
    Matrix self = fromRows(2, 3, {1, 2, 3, 4, 5, 6});
    testing::internal::CaptureStdout();
    // The 2 x 2 block alone would fit, since columns 1 and 2 exist; it is the full width of the
    // destination that counts, and 1 + 3 exceeds 3.
    EXPECT_EQ(self.extract(0, 1, self, 2, 2), 7);  // self does not fit at column 1
    testing::internal::GetCapturedStdout();
    Matrix wide = fromRows(2, 4, {1, 2, 3, 4, 5, 6, 7, 8});
    // Here the explicit counts decide: the matrix is four columns wide, yet the 2 x 2 block fits
    // at column 2. Source and target columns do not overlap.
    EXPECT_EQ(wide.insert(0, 2, wide, 2, 2), 0);
    expectElements(wide, 2, 4, {1, 2, 1, 2, 5, 6, 5, 6});
}

// ---- vector and transform operations ----

TEST_F(MatrixTest, DotProduct)
{
    const Matrix c1 = fromRows(3, 1, {1, 2, 3}), c2 = fromRows(3, 1, {4, 5, 6});
    const Matrix r1 = fromRows(1, 3, {1, 2, 3}), r2 = fromRows(1, 3, {4, 5, 6});
    EXPECT_EQ(Matrix::dotProduct(c1, c2), 32);
    EXPECT_EQ(Matrix::dotProduct(r1, r2), 32);
    // With the third argument true the product is divided by both lengths, leaving the cosine of
    // the angle: 2 / (1 * 2) = 1.
    EXPECT_EQ(Matrix::dotProduct(fromRows(3, 1, {1, 0, 0}), fromRows(3, 1, {2, 0, 0}), true), 1);
    EXPECT_EQ(Matrix::dotProduct(fromRows(3, 1, {-1, 0, 0}), fromRows(3, 1, {2, 0, 0}), true), -1);
    EXPECT_EQ(matrixStatus, 0);

    testing::internal::CaptureStdout();
    // A column and a row are refused with 40 although both hold three elements.
    EXPECT_EQ(Matrix::dotProduct(c1, r2), 0);
    EXPECT_EQ(matrixStatus, 40);
    matrixStatus = 0;
    // Two columns of different length fail with the message and number of the matrix product
    // instead.
    EXPECT_EQ(Matrix::dotProduct(c1, fromRows(2, 1, {1, 1})), 0);
    EXPECT_EQ(matrixStatus, 21);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              reportLine("Matrix::dotProduct needs column matrices of same size") +
                  reportLine("Matrix::operator* needs matching-sized matrices"));
}

TEST_F(MatrixTest, LengthAndNormalise)
{
    EXPECT_DOUBLE_EQ(fromRows(3, 1, {3, 4, 0}).length(), 5);
    EXPECT_DOUBLE_EQ(fromRows(1, 2, {3, 4}).length(), 5);
    testing::internal::CaptureStdout();
    // A matrix that is neither a row nor a column has no length; 0 is returned along with the
    // report.
    EXPECT_EQ(Matrix(2, 2, 1.0).length(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              reportLine("Matrix::length needs a single column or row matrix"));

    expectElements(Matrix::normalise(fromRows(3, 1, {3, 4, 0})), 3, 1, {0.6, 0.8, 0});
    matrixStatus = 0;
    testing::internal::CaptureStdout();
    // A null vector has no direction, so it comes back as zeros with status 10 rather than as the
    // result of a division by zero.
    expectElements(Matrix::normalise(fromRows(3, 1, {0, 0, 0})), 3, 1, {0, 0, 0});
    EXPECT_EQ(matrixStatus, 10);
    matrixStatus = 0;
    // length() accepts a row but normalise does not, and the result is an empty matrix, not zeros.
    const Matrix row = Matrix::normalise(fromRows(1, 3, {1, 2, 3}));
    EXPECT_TRUE(row.isEmpty());
    EXPECT_EQ(matrixStatus, 11);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              reportLine("Matrix::normalise needs a non zero matrix (null vector)") +
                  reportLine("Matrix::normalise needs a vector matrix"));
}

TEST_F(MatrixTest, CrossProductAndConversionToVector)
{
    expectElements(Matrix::crossProduct(fromRows(3, 1, {1, 0, 0}), fromRows(3, 1, {0, 1, 0})), 3, 1, {0, 0, 1});
    testing::internal::CaptureStdout();
    // A row as the first operand is refused, though it holds the same three numbers as a column;
    // the result is still 3 x 1.
    expectElements(Matrix::crossProduct(fromRows(1, 3, {1, 0, 0}), fromRows(3, 1, {0, 1, 0})), 3, 1, {0, 0, 0});
    EXPECT_EQ(matrixStatus, 15);
    testing::internal::GetCapturedStdout();

    struct Case {
        Matrix m;
        Vector v;
        int status;
    };
    // A fourth element is dropped and absent ones become 0. Five elements are too many, and a 2 x
    // 2 matrix is refused although it has only four.
    const Case cases[] = {
        {fromRows(4, 1, {1, 2, 3, 1}), {1, 2, 3}, 0},
        {fromRows(1, 2, {1, 2}), {1, 2, 0}, 0},
        {fromRows(1, 1, {7}), {7, 0, 0}, 0},
        {fromRows(5, 1, {1, 2, 3, 4, 5}), {0, 0, 0}, 39},
        {Matrix(2, 2, 1.0), {0, 0, 0}, 39},
    };
    for (const Case& c : cases) {
        matrixStatus = 0;
        testing::internal::CaptureStdout();
        const Vector v = Matrix::matrixToVector(c.m);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(v.x, c.v.x);
        EXPECT_EQ(v.y, c.v.y);
        EXPECT_EQ(v.z, c.v.z);
        EXPECT_EQ(matrixStatus, c.status);
    }
}

TEST_F(MatrixTest, RotationVectorsAndTransforms)
{
    const Matrix quarter = fromRows(3, 1, {0, 0, pi / 2}).expToMat();
    expectElements(quarter, 3, 3, {0, -1, 0, 1, 0, 0, 0, 0, 1});
    expectElements(quarter.matToExp(), 3, 1, {0, 0, pi / 2});
    // A row holding the rotation vector is accepted as well as a column.
    expectElements(fromRows(1, 3, {0, 0, pi / 2}).expToMat(), 3, 3, {0, -1, 0, 1, 0, 0, 0, 0, 1});

    const Matrix T = fromRows(4, 4, {0, -1, 0, 5, 1, 0, 0, 5, 0, 0, 1, 5, 0, 0, 0, 1});
    // From a 4 x 4 transform only the rotation part counts; the translation of 5 along each axis
    // leaves no trace in the result.
    expectElements(T.matToExp(), 3, 1, {0, 0, pi / 2});

    testing::internal::CaptureStdout();
    // On failure the result keeps the size a success would have had, 3 x 1 here and 3 x 3 for
    // expToMat, filled with zeros.
    expectElements(Matrix(2, 2, 1.0).matToExp(), 3, 1, {0, 0, 0});
    EXPECT_EQ(matrixStatus, 2);
    matrixStatus = 0;
    expectElements(Matrix(2, 2, 1.0).expToMat(), 3, 3, std::vector<double>(9, 0.0));
    EXPECT_EQ(matrixStatus, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              reportLine("Matrix::matToExp needs a 4x4 homogeneous or 3x3 rotation input matrix") +
                  reportLine("Matrix::expToMat needs a 3x1 input matrix"));
}

TEST_F(MatrixTest, GetAndSetRT)
{
    const Matrix T = fromRows(4, 4, {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1});
    Matrix r, t;
    // r receives the rotation as a vector, not as a matrix, and both empty matrices take their
    // sizes here.
    T.getRT(r, t);
    expectElements(r, 3, 1, {0, 0, pi / 2});
    expectElements(t, 3, 1, {1, 2, 3});

    Matrix wrongR(2, 2, 9.0), t2;
    testing::internal::CaptureStdout();
    // The rotation cannot be stored in a 2 x 2 matrix, but the translation is still delivered: one
    // bad destination does not stop the other.
    T.getRT(wrongR, t2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              reportLine("Matrix::operator= needs equal-sized matrices"));
    EXPECT_EQ(matrixStatus, 17);
    expectElements(wrongR, 2, 2, {9, 9, 9, 9});
    expectElements(t2, 3, 1, {1, 2, 3});

    matrixStatus = 0;
    Matrix r3, t3;
    testing::internal::CaptureStdout();
    // An input of the wrong size is refused before anything is stored, so r3 stays empty.
    Matrix(3, 3, 1.0).getRT(r3, t3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              reportLine("Matrix::getRT needs a 4x4 homogeneous input matrix"));
    EXPECT_TRUE(r3.isEmpty());

    // The 7s show that setRT writes the bottom row 0 0 0 1 itself.
    Matrix H(4, 4, 7.0);
    Matrix identity(3, 3, 0.0);
    identity.makeIdentity();
    // setRT takes the rotation as a 3 x 3 matrix, so the vector from getRT has to go through
    // expToMat before it can be passed back.
    H.setRT(identity, fromRows(3, 1, {1, 2, 3}));
    expectElements(H, 4, 4, {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1});
    // Operands of other sizes are skipped without a report.
    matrixStatus = 0;
    Matrix K(4, 4, 7.0);
    // The upper three rows keep their 7s because neither operand has the right size, 3 x 3 and 3 x
    // 1, yet the bottom row is set all the same.
    K.setRT(Matrix(2, 2, 1.0), Matrix(1, 3, 1.0));
    expectElements(K, 4, 4, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 0, 0, 0, 1});
    EXPECT_EQ(matrixStatus, 0);
}

TEST_F(MatrixTest, InverseOfRigidTransform)
{
    const Matrix R = fromRows(3, 1, {0.3, -0.2, 0.9}).expToMat();
    Matrix T(4, 4, 0.0);
    T.setRT(R, fromRows(3, 1, {1, -2, 3}));
    // Multiplying back with T checks the rotation and the translation of the inverse together,
    // without tabled numbers.
    const Matrix product = Matrix::invHMatrix(T) * T;
    expectElements(product, 4, 4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-12);

    testing::internal::CaptureStdout();
    expectElements(Matrix::invHMatrix(Matrix(3, 3, 1.0)), 4, 4, std::vector<double>(16, 0.0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              reportLine("Matrix::invHMatrix needs a 4x4 homogeneous input matrix"));
    EXPECT_EQ(matrixStatus, 16);
}

TEST_F(MatrixTest, InverseRotateIgnoresTheTranslation)
{
    const Matrix T = fromRows(4, 4, {0, -1, 0, 5, 1, 0, 0, 5, 0, 0, 1, 5, 0, 0, 0, 1});
    // The inverse of a quarter turn about z carries x to -y. A translation taken into account
    // would show up as 5s in the result, and the fourth element stays 1.
    expectElements(fromRows(4, 1, {1, 0, 0, 1}).inverseRotate(T), 4, 1, {0, -1, 0, 1});
    testing::internal::CaptureStdout();
    // The report comes from getRT, which inverseRotate relies on to split the transform. The
    // result in this case is four ones, not the zeros many other failures give.
    expectElements(fromRows(4, 1, {1, 0, 0, 1}).inverseRotate(Matrix(3, 3, 1.0)), 4, 1, {1, 1, 1, 1});
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              reportLine("Matrix::getRT needs a 4x4 homogeneous input matrix"));
}

}  // namespace
