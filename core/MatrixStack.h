#pragma once

// Small dense linear algebra on bare row-major arrays of doubles (element
// (i, j) of an r x c matrix at i*c + j). A routine that produces a matrix
// writes it into the caller's destination, or, given a null destination,
// into space taken from the calling thread's temporary stack, and returns it.
// Callers chain such calls and give the space back in one step:
//
//     int mark = mmark();
//     mat r = mmul(3, 3, 1, mtrans(3, 3, R, nullptr), p, nullptr);
//     ... copy r out ...
//     mrelease(mark);
//
// Every thread has a stack of its own (allocated at its first use), so these
// routines may run on several threads at once; a mark and the space above it
// belong to the thread that took them and are released on that thread.
// Routines given a destination touch only their arguments.

#include <cstdio>

struct Vector;
struct FloatVector;

using mat = double*;

// Number of doubles in each thread's temporary stack.
constexpr int mstackCapacity = 10000;

// ---- temporary stack ---------------------------------------------------------

// n doubles of the calling thread's temporary space, contents undefined.
// When the stack cannot hold them, "mat mtmp(): stack overflow" goes to
// standard error and the block comes from the heap instead; that block lives
// until the stack is released to a mark at or below the point where it was
// taken, so space still in use is never handed out twice.
double* mtmp(int n);
int mmark();
void mrelease(int mark);
// Blocks currently served from the heap because the calling thread's stack
// ran out.
int mstackOverflowBlocks();

// ---- element-wise and block routines (null destination: stack space) ---------

double* mfill(int n, double* out, double value);
double* mident(int rows, int cols, double* out);
double* mcopy(int n, const double* src, double* out);
double* mgetsub(int srcRows, int srcCols, int row0, int col0, int rows, int cols,
                const double* src, double* out);
double* mputsub(int rows, int cols, int dstRows, int dstCols, int row0, int col0,
                const double* src, double* out);
double* madd(int n, const double* a, const double* b, double* out);
double* msub(int n, const double* a, const double* b, double* out);
double* mscale(int n, double x, const double* v, double* out);
// out must differ from a.
double* mtrans(int rows, int cols, const double* a, double* out);
// out (rows x cols) = a (rows x inner) * b (inner x cols); out must differ
// from a and b.
double* mmul(int rows, int inner, int cols, const double* a, const double* b, double* out);

// ---- rotations ---------------------------------------------------------------

// 3 x 3 rotation matrix of a rotation vector (axis times angle, radians,
// right-handed); R acts on column vectors.
double* rotvec2mat(const double* v, double* out);
// Rotation vector of a 3 x 3 rotation matrix, angle in [0, pi].
double* mat2rotvec(const double* R, double* out);

// Rotation vector (into out, which must be given) of the rotation carrying
// unit vector p into q and unit vector r into s. 1 on success, 0 when the
// input is inconsistent ("initial conditions not met" on standard error) or
// out is null.
int r3rotation(const double* p, const double* q, const double* r, const double* s, double* out);
// r3rotation, always answering 1.
int r3solve(const double* p, const double* q, const double* r, const double* s, double* out);

// ---- other routines ------------------------------------------------------------

double mnorm(int n, const double* v);
// out must not be a or b; null out takes 3 doubles of the stack.
double* vcross(const double* a, const double* b, double* out);
// Transposes the n x n matrix a in place.
double* mtranssq(int n, double* a);
// One line per row, each element written with format.
void mfprint(FILE* stream, const char* format, int rows, int cols, const double* m);
void mprint(int rows, int cols, const double* m);

// 3 x 3 product; out must be given.
void mmul33(const double* a, const double* b, double* out);
// out = m * v for a 3 x 3 m.
void mxform33(const double* m, const Vector& v, Vector& out);
// out = upper 3 x 4 of the 4 x 4 m applied to (p, 1).
void mxformPoint(const double* m, const Vector& p, Vector& out);
// The same for float points, computed in double and rounded once.
void mxformPointF(const double* m, const FloatVector& p, FloatVector& out);
// out[0..2] = upper 3 x 4 of m applied to (p, 1); out[3] = row 3 dotted with
// (p.x, p.y, p.z) plus 1 (m(3,3) is not read).
void mxform4(const double* m, const double* p, double* out);
