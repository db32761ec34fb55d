// The four QZ steps follow the published EISPACK formulation operation for
// operation (its control flow included), so that the algebraic fits that
// pick eigenvalues from them see the same values; indices run from 1.

#include "QZ.h"

#include <cmath>

using std::fabs;
using std::sqrt;

// Gives a the sign of b, as in transferSign(3, -2) = -3. A zero b, negative zero included, counts
// as positive, so the Householder steps below get a nonzero r even when the pivot element is
// exactly 0.
double transferSign(double a, double b)
{
    return b >= 0.0 ? fabs(a) : -fabs(a);
}

namespace {

// One Householder reflection of order two, applied to rows r1 and r2 (or
// columns c1 and c2) of m over the index range [from, to].
void reflectRows(double** m, int r1, int r2, int from, int to, double u2, double v1, double v2)
{
    // Each column pair (x, y) becomes (x + t·v1, y + t·v2) with t = x + u2·y. For the pair (3, 4)
    // the callers derive r = 5/7, v1 = -1.6, v2 = -0.8 and u2 = 0.5, so t = 5 and the pair becomes
    // (-5, 0). Both updates need t from the old values, so it is computed before either row is
    // written.
    for (int j = from; j <= to; ++j) {
        const double t = m[r1][j] + u2 * m[r2][j];
        m[r1][j] = m[r1][j] + t * v1;
        m[r2][j] = m[r2][j] + t * v2;
    }
}

// Column counterpart of reflectRows. The first column index is the one that keeps the magnitude
// and the second is the one being cleared, which is why callers working below the diagonal pass
// the higher index first.
void reflectColumns(double** m, int c1, int c2, int from, int to, double u2, double v1, double v2)
{
    for (int i = from; i <= to; ++i) {
        const double t = m[i][c1] + u2 * m[i][c2];
        m[i][c1] = m[i][c1] + t * v1;
        m[i][c2] = m[i][c2] + t * v2;
    }
}

}  // namespace

// Turns the pair into A upper Hessenberg and B upper triangular, the form qzIterate expects. A and
// B are overwritten. Row operations are applied to both and then forgotten, while column
// operations are also accumulated in z, because those are what map eigenvectors back to the
// original coordinates.
void qzHessenberg(int n, double** a, double** b, double** z)
{
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= n; ++i)
            z[i][j] = 0.0;
        z[j][j] = 1.0;
    }
    // With order 1 both matrices already have the required form, and z is the identity set above.
    if (n <= 1)
        return;

    // Reduce B to upper triangular form by Householder reflections.
    const int nm1 = n - 1;
    // Step l clears column l of B below the diagonal. The reflection vector is kept in that same
    // column while it is applied to the later columns of B and to all of A, so the column gets its
    // final values only at the end of the step.
    for (int l = 1; l <= nm1; ++l) {
        const int l1 = l + 1;
        double s = 0.0;
        for (int i = l1; i <= n; ++i)
            s = s + fabs(b[i][l]);
        // The entries below the diagonal are already zero. Skipping here also keeps the divisions
        // by s and rho away from an all-zero column.
        if (s == 0.0)
            continue;
        // Dividing by the sum of magnitudes keeps the squares from overflowing or underflowing.
        // The scale is put back when the diagonal element is stored at the end of the step.
        s = s + fabs(b[l][l]);
        double r = 0.0;
        for (int i = l; i <= n; ++i) {
            b[i][l] = b[i][l] / s;
            r = r + b[i][l] * b[i][l];
        }
        // Giving r the sign of the diagonal element makes the next addition one of like signs, so
        // nothing cancels and rho is positive. For the column (3, 4), s = 7, r = 5/7, rho = 40/49,
        // and the final diagonal is -7 · 5/7 = -5.
        r = transferSign(sqrt(r), b[l][l]);
        b[l][l] = b[l][l] + r;
        const double rho = r * b[l][l];
        for (int j = l1; j <= n; ++j) {
            double t = 0.0;
            for (int i = l; i <= n; ++i)
                t = t + b[i][l] * b[i][j];
            t = -t / rho;
            for (int i = l; i <= n; ++i)
                b[i][j] = b[i][j] + t * b[i][l];
        }
        // A gets the same row reflection over all of its columns, since it has no zero structure
        // yet. Without this the pair would no longer have the same eigenvalues.
        for (int j = 1; j <= n; ++j) {
            double t = 0.0;
            for (int i = l; i <= n; ++i)
                t = t + b[i][l] * a[i][j];
            t = -t / rho;
            for (int i = l; i <= n; ++i)
                a[i][j] = a[i][j] + t * b[i][l];
        }
        b[l][l] = -s * r;
        for (int i = l1; i <= n; ++i)
            b[i][l] = 0.0;
    }

    // Reduce A to upper Hessenberg form while keeping B triangular.
    if (n == 2)
        return;
    const int nm2 = n - 2;
    // Column k of A is cleared from the bottom up to row k + 2. For n = 4 the order is a(4,1),
    // a(3,1), then a(4,2). Working upwards means that each row pair still holds zeros in the
    // columns finished earlier.
    for (int k = 1; k <= nm2; ++k) {
        const int nk1 = nm1 - k;
        for (int lb = 1; lb <= nk1; ++lb) {
            const int l = n - lb;
            const int l1 = l + 1;
            // Zero a(l+1, k).
            double s = fabs(a[l][k]) + fabs(a[l1][k]);
            if (s == 0.0)
                continue;
            double u1 = a[l][k] / s;
            double u2 = a[l1][k] / s;
            double r = transferSign(sqrt(u1 * u1 + u2 * u2), u1);
            double v1 = -(u1 + r) / r;
            double v2 = -u2 / r;
            u2 = v2 / v1;
            // Columns before k are already zero in both rows, so the reflection can start at k.
            // Applying it to B as well creates one nonzero at b(l+1, l), which the column
            // reflection below removes again.
            reflectRows(a, l, l1, k, n, u2, v1, v2);
            a[l1][k] = 0.0;
            reflectRows(b, l, l1, l, n, u2, v1, v2);
            // Zero b(l+1, l).
            s = fabs(b[l1][l1]) + fabs(b[l1][l]);
            if (s == 0.0)
                continue;
            u1 = b[l1][l1] / s;
            u2 = b[l1][l] / s;
            r = transferSign(sqrt(u1 * u1 + u2 * u2), u1);
            v1 = -(u1 + r) / r;
            v2 = -u2 / r;
            u2 = v2 / v1;
            // Column l1 is the pivot and column l is cleared. Rows of B below l1 are zero in both
            // columns, so the range stops there, whereas A and z need all rows. Column k of A is
            // not touched because l is greater than k, so the zero just made survives.
            reflectColumns(b, l1, l, 1, l1, u2, v1, v2);
            b[l1][l] = 0.0;
            reflectColumns(a, l1, l, 1, n, u2, v1, v2);
            reflectColumns(z, l1, l, 1, n, u2, v1, v2);
        }
    }
}

// Reduces A from Hessenberg to quasi-triangular form, with diagonal blocks of order 1 or 2, while
// B stays triangular. It expects the output of qzHessenberg and continues accumulating into the
// same z. The active block runs from l to en, and en shrinks as blocks split off at the bottom.
void qzIterate(int n, double** a, double** b, double** z, double tolerance)
{
    int i, j, k, l = 1, en, k1, k2, ld = 1, ll, l1 = 2, na, ish, itn, its, km1, lm1 = 0, enm2;
    double r, s, t, a1 = 0, a2 = 0, a3 = 0, ep, sh = 0, u1, u2, u3, v1, v2, v3, ani;
    double a11, a12, a21, a22, a33 = 0, a34 = 0, a43 = 0, a44 = 0, bni, b11, b12, b22 = 0, b33, b34 = 0, b44;
    double epsa, epsb, anorm, bnorm;
    bool notlas;
    // Z is always accumulated, so every transformation spans the whole matrix.
    const int lor1 = 1;
    const int enorn = n;

    anorm = 0.0;
    bnorm = 0.0;
    for (i = 1; i <= n; ++i) {
        // Both norms are the largest row sum of magnitudes. For A the sum includes the one
        // subdiagonal element that the Hessenberg form allows.
        ani = 0.0;
        if (i != 1)
            ani = fabs(a[i][i - 1]);
        bni = 0.0;
        for (j = i; j <= n; ++j) {
            ani = ani + fabs(a[i][j]);
            bni = bni + fabs(b[i][j]);
        }
        if (ani > anorm)
            anorm = ani;
        if (bni > bnorm)
            bnorm = bni;
    }
    // A zero matrix would give a zero threshold, and epsb also replaces tiny divisors further
    // down, so the norm falls back to 1.
    if (anorm == 0.0)
        anorm = 1.0;
    if (bnorm == 0.0)
        bnorm = 1.0;
    ep = tolerance > 0.0 ? tolerance : 1e-15;
    epsa = ep * anorm;
    epsb = ep * bnorm;

    en = n;
    // The sweep budget is shared by all blocks, so n = 6 allows 180 sweeps in total, however they
    // are spread. The counter its, in contrast, restarts for each new en.
    itn = 30 * n;

L60:  // begin QZ step
    // A remaining leading block of order 2 or less is already an acceptable diagonal block.
    // qzEigenvalues splits it if its roots are real.
    if (en <= 2)
        goto L1001;
    its = 0;
    na = en - 1;
    enm2 = na - 1;
L70:
    ish = 2;
    // Check for convergence or reducibility, l = en down to 1.
    for (ll = 1; ll <= en; ++ll) {
        // The scan goes upwards and stops at the lowest negligible subdiagonal element, or at l =
        // 1, where there is no element to the left to test. The loop therefore always leaves
        // through one of its jumps.
        lm1 = en - ll;
        l = lm1 + 1;
        if (l == 1)
            goto L95;
        if (fabs(a[l][lm1]) <= epsa)
            goto L90;
    }
L90:
    a[l][lm1] = 0.0;
    // The position of the split decides what happens. With en = 5, l = 5 isolates one row and en
    // becomes 4, l = 4 isolates a 2 x 2 block and en becomes 3, and l = 3 or less leaves a block
    // of at least order 3 to iterate on.
    if (l < na)
        goto L95;
    // 1 x 1 or 2 x 2 block isolated.
    en = lm1;
    goto L60;
L95:  // check for small top of B
    ld = l;
L100:
    l1 = l + 1;
    b11 = b[l][l];
    if (fabs(b11) > epsb)
        goto L120;
    // A negligible b(l, l) means an infinite eigenvalue at the top of the block. The row
    // reflection moves a(l+1, l) into a(l, l), and the block then restarts one row lower through
    // L90, which stores the exact zero.
    b[l][l] = 0.0;
    s = fabs(a[l][l]) + fabs(a[l1][l]);
    u1 = a[l][l] / s;
    u2 = a[l1][l] / s;
    r = transferSign(sqrt(u1 * u1 + u2 * u2), u1);
    v1 = -(u1 + r) / r;
    v2 = -u2 / r;
    u2 = v2 / v1;
    reflectRows(a, l, l1, l, enorn, u2, v1, v2);
    reflectRows(b, l, l1, l, enorn, u2, v1, v2);
    // The reflection began at column l, so a(l, l-1) was left out. That element is negligible
    // here, and changing its sign stands in for the transformation. The single-shift branch at
    // L140 does the same when it starts below ld.
    if (l != 1)
        a[l][lm1] = -a[l][lm1];
    lm1 = l;
    l = l1;
    goto L90;
L120:
    a11 = a[l][l] / b11;
    a21 = a[l1][l] / b11;
    // ish is 1 only when the search for small subdiagonal elements has jumped back to L100 with a
    // new l. The shift sh is already chosen then and is kept.
    if (ish == 1)
        goto L140;
    // Iteration strategy.
    if (itn == 0)
        goto L1001;
    if (its == 10)
        goto L155;
    // Determine the type of shift.
    b22 = b[l1][l1];
    // The shift only steers convergence, so tiny diagonal elements of B can be replaced by epsb as
    // divisors without changing the matrices themselves.
    if (fabs(b22) < epsb)
        b22 = epsb;
    b33 = b[na][na];
    if (fabs(b33) < epsb)
        b33 = epsb;
    b44 = b[en][en];
    if (fabs(b44) < epsb)
        b44 = epsb;
    a33 = a[na][na] / b33;
    a34 = a[na][en] / b44;
    a43 = a[en][na] / b33;
    a44 = a[en][en] / b44;
    b34 = b[na][en] / b44;
    // These are the roots of the trailing 2 x 2 block of A times the inverse of B: -t is half its
    // trace and r the discriminant. A negative r means a complex pair, which goes to the double
    // shift and so keeps the arithmetic real.
    t = 0.5 * (a43 * b34 - a33 - a44);
    r = t * t + a34 * a43 - a33 * a44;
    if (r < 0.0)
        goto L150;
    // Single shift: zeroth column of A.
    ish = 1;
    r = sqrt(r);
    sh = -t + r;
    s = -t - r;
    // The root nearer to a44 becomes the shift. With a33 = 2, a44 = 3, a34 = a43 = 1 and b34 = 0,
    // t = -2.5 and r = 1.25, the roots are about 3.618 and 1.382, and sh becomes 3.618.
    if (fabs(s - a44) < fabs(sh - a44))
        sh = s;
    // Look for two consecutive small subdiagonal elements of A,
    // l = en-2 down to ld.
    for (ll = ld; ll <= enm2; ++ll) {
        l = enm2 + ld - ll;
        if (l == ld)
            goto L140;
        lm1 = l - 1;
        l1 = l + 1;
        t = a[l][l];
        if (fabs(b[l][l]) > epsb)
            t = t - sh * b[l][l];
        if (fabs(a[l][lm1]) <= fabs(t / a[l1][l]) * epsa)
            goto L100;
    }
L140:
    a1 = a11 - sh;
    a2 = a21;
    if (l != ld)
        a[l][lm1] = -a[l][lm1];
    goto L160;
L150:  // double shift: zeroth column of A
    a12 = a[l][l1] / b22;
    a22 = a[l1][l1] / b22;
    b12 = b[l][l1] / b22;
    a1 = ((a33 - a11) * (a44 - a11) - a34 * a43 + a43 * b34 * a11) / a21 + a12 - a11 * b12;
    a2 = (a22 - a11) - a21 * b12 - (a33 - a11) - (a44 - a11) + a43 * b34;
    a3 = a[l1 + 1][l1] / b22;
    goto L160;
L155:  // ad hoc shift
    a1 = 0.0;
    a2 = 1.0;
    a3 = 1.1605;
L160:
    its = its + 1;
    itn = itn - 1;
    // Main loop.
    for (k = l; k <= na; ++k) {
        // A double shift works on three rows at a time except at k = na, where only two rows are
        // left. A single shift always works on two.
        notlas = k != na && ish == 2;
        k1 = k + 1;
        k2 = k + 2;
        // For k = l the first column comes from the shift (a1, a2, a3) and there is no column to
        // the left in the block, so km1 is held at l. For later k it names the column holding the
        // bulge that the reflection must clear.
        km1 = k - 1 > l ? k - 1 : l;
        // Below row ll the columns being combined are still zero in A, so the column reflections
        // on A and B can stop there.
        ll = en < k1 + ish ? en : k1 + ish;
        if (notlas)
            goto L190;
        // Zero a(k+1, k-1).
        if (k == l)
            goto L170;
        a1 = a[k][km1];
        a2 = a[k1][km1];
    L170:
        s = fabs(a1) + fabs(a2);
        // There is nothing to reflect, so the sweep ends and the block is checked for a split
        // again.
        if (s == 0.0)
            goto L70;
        u1 = a1 / s;
        u2 = a2 / s;
        r = transferSign(sqrt(u1 * u1 + u2 * u2), u1);
        v1 = -(u1 + r) / r;
        v2 = -u2 / r;
        u2 = v2 / v1;
        reflectRows(a, k, k1, km1, enorn, u2, v1, v2);
        reflectRows(b, k, k1, km1, enorn, u2, v1, v2);
        if (k != l)
            a[k1][km1] = 0.0;
        goto L240;
    L190:  // zero a(k+1, k-1) and a(k+2, k-1)
        if (k == l)
            goto L200;
        a1 = a[k][km1];
        a2 = a[k1][km1];
        a3 = a[k2][km1];
    L200:
        s = fabs(a1) + fabs(a2) + fabs(a3);
        if (s == 0.0)
            continue;
        u1 = a1 / s;
        u2 = a2 / s;
        u3 = a3 / s;
        r = transferSign(sqrt(u1 * u1 + u2 * u2 + u3 * u3), u1);
        v1 = -(u1 + r) / r;
        v2 = -u2 / r;
        v3 = -u3 / r;
        u2 = v2 / v1;
        u3 = v3 / v1;
        for (j = km1; j <= enorn; ++j) {
            t = a[k][j] + u2 * a[k1][j] + u3 * a[k2][j];
            a[k][j] = a[k][j] + t * v1;
            a[k1][j] = a[k1][j] + t * v2;
            a[k2][j] = a[k2][j] + t * v3;
            t = b[k][j] + u2 * b[k1][j] + u3 * b[k2][j];
            b[k][j] = b[k][j] + t * v1;
            b[k1][j] = b[k1][j] + t * v2;
            b[k2][j] = b[k2][j] + t * v3;
        }
        if (k == l)
            goto L220;
        a[k1][km1] = 0.0;
        a[k2][km1] = 0.0;
    L220:  // zero b(k+2, k+1) and b(k+2, k)
        // The row reflection over three rows has filled B below its diagonal. Row k+2 is cleared
        // here with columns k and k+1, and L240 then clears b(k+1, k), so B is triangular again
        // before k advances.
        s = fabs(b[k2][k2]) + fabs(b[k2][k1]) + fabs(b[k2][k]);
        if (s == 0.0)
            goto L240;
        u1 = b[k2][k2] / s;
        u2 = b[k2][k1] / s;
        u3 = b[k2][k] / s;
        r = transferSign(sqrt(u1 * u1 + u2 * u2 + u3 * u3), u1);
        v1 = -(u1 + r) / r;
        v2 = -u2 / r;
        v3 = -u3 / r;
        u2 = v2 / v1;
        u3 = v3 / v1;
        for (i = lor1; i <= ll; ++i) {
            t = a[i][k2] + u2 * a[i][k1] + u3 * a[i][k];
            a[i][k2] = a[i][k2] + t * v1;
            a[i][k1] = a[i][k1] + t * v2;
            a[i][k] = a[i][k] + t * v3;
            t = b[i][k2] + u2 * b[i][k1] + u3 * b[i][k];
            b[i][k2] = b[i][k2] + t * v1;
            b[i][k1] = b[i][k1] + t * v2;
            b[i][k] = b[i][k] + t * v3;
        }
        b[k2][k] = 0.0;
        b[k2][k1] = 0.0;
        for (i = 1; i <= n; ++i) {
            t = z[i][k2] + u2 * z[i][k1] + u3 * z[i][k];
            z[i][k2] = z[i][k2] + t * v1;
            z[i][k1] = z[i][k1] + t * v2;
            z[i][k] = z[i][k] + t * v3;
        }
    L240:  // zero b(k+1, k)
        s = fabs(b[k1][k1]) + fabs(b[k1][k]);
        if (s == 0.0)
            continue;
        u1 = b[k1][k1] / s;
        u2 = b[k1][k] / s;
        r = transferSign(sqrt(u1 * u1 + u2 * u2), u1);
        v1 = -(u1 + r) / r;
        v2 = -u2 / r;
        u2 = v2 / v1;
        reflectColumns(a, k1, k, lor1, ll, u2, v1, v2);
        reflectColumns(b, k1, k, lor1, ll, u2, v1, v2);
        b[k1][k] = 0.0;
        reflectColumns(z, k1, k, 1, n, u2, v1, v2);
    }
    goto L70;

L1001:  // keep epsb for the eigenvalue and eigenvector steps
    // The corner b(n, 1) lies below the diagonal of B and carries epsb to the next two steps. For
    // n = 1 it would be the diagonal element itself, so it is left alone.
    if (n > 1)
        b[n][1] = epsb;
}

// Delivers each eigenvalue as (alfr + i·alfi) / beta with beta never negative, so an infinite
// eigenvalue appears as beta = 0 and needs no division here. Blocks with real roots are made
// triangular in a, b and z. Blocks with complex roots stay 2 x 2, which qzEigenvectors relies on.
void qzEigenvalues(int n, double** a, double** b, double* alfr, double* alfi, double* beta, double** z)
{
    int i, j, en, na, nn, isw;
    double c, d, e = 0, r, s, t, an = 0, a1, a2, bn = 0, cq, cz, di, dr, ei, ti, tr, u1, u2, v1, v2;
    double a1i, a11 = 0, a12 = 0, a2i, a21 = 0, a22 = 0, b11 = 0, b12 = 0, b22 = 0;
    double sqi, sqr, ssi, ssr, szi, szr, a11i, a11r, a12i, a12r, a22i, a22r, epsb;

    if (n < 1)
        return;
    epsb = b[n][1];
    isw = 1;
    // Eigenvalues of the quasi-triangular pencil, en = n down to 1.
    for (nn = 1; nn <= n; ++nn) {
        en = n + 1 - nn;
        na = en - 1;
        // isw is 2 when the previous pass handled a 2 x 2 block, and this pass would be its upper
        // row. It only resets the flag.
        if (isw == 2)
            goto L505;
        if (en == 1)
            goto L410;
        if (a[en][na] != 0.0)
            goto L420;
    L410:  // 1 x 1 block, one real root
        alfr[en] = a[en][en];
        if (b[en][en] < 0.0)
            alfr[en] = -alfr[en];
        beta[en] = fabs(b[en][en]);
        alfi[en] = 0.0;
        continue;
    L420:  // 2 x 2 block
        if (fabs(b[na][na]) <= epsb)
            goto L455;
        if (fabs(b[en][en]) > epsb)
            goto L430;
        // With b(en, en) negligible, one column reflection that clears a(en, na) is enough.
        // Setting bn to 0 marks this case and skips the row reflection later.
        a1 = a[en][en];
        a2 = a[en][na];
        bn = 0.0;
        goto L435;
    L430:
        an = fabs(a[na][na]) + fabs(a[na][en]) + fabs(a[en][na]) + fabs(a[en][en]);
        bn = fabs(b[na][na]) + fabs(b[na][en]) + fabs(b[en][en]);
        a11 = a[na][na] / an;
        a12 = a[na][en] / an;
        a21 = a[en][na] / an;
        a22 = a[en][en] / an;
        b11 = b[na][na] / bn;
        b12 = b[na][en] / bn;
        b22 = b[en][en] / bn;
        // The smaller of the two diagonal ratios becomes the origin e, and the quadratic is solved
        // for the distance from it, which loses less accuracy than solving for the root directly.
        e = a11 / b11;
        ei = a22 / b22;
        s = a21 / (b11 * b22);
        t = (a22 - e * b22) / b22;
        if (fabs(e) <= fabs(ei))
            goto L431;
        e = ei;
        t = (a11 - e * b11) / b11;
    L431:
        // For A = [2 1; 1 2] and B the identity, an = 6 and bn = 2, so e = 2/3, s = 2/3 and t = 0.
        // Then c = 0 and d = 1/9, and e becomes 1. Scaled back by an / bn = 3 this is the
        // eigenvalue 3.
        c = 0.5 * (t - s * b12);
        d = c * c + s * (a12 - e * b12);
        if (d < 0.0)
            goto L480;
        // Two real roots: zero both a(en, na) and b(en, na).
        e = e + (c + transferSign(sqrt(d), c));
        a11 = a11 - e * b11;
        a12 = a12 - e * b12;
        a22 = a22 - e * b22;
        // The column reflection is built from the larger row of A - e·B, because the smaller one
        // may be mostly rounding error.
        if (fabs(a11) + fabs(a12) < fabs(a21) + fabs(a22))
            goto L432;
        a1 = a12;
        a2 = a11;
        goto L435;
    L432:
        a1 = a22;
        a2 = a21;
    L435:  // choose and apply real z
        s = fabs(a1) + fabs(a2);
        u1 = a1 / s;
        u2 = a2 / s;
        r = transferSign(sqrt(u1 * u1 + u2 * u2), u1);
        v1 = -(u1 + r) / r;
        v2 = -u2 / r;
        u2 = v2 / v1;
        reflectColumns(a, en, na, 1, en, u2, v1, v2);
        reflectColumns(b, en, na, 1, en, u2, v1, v2);
        reflectColumns(z, en, na, 1, n, u2, v1, v2);
        if (bn == 0.0)
            goto L475;
        // The row reflection is taken from the first column of A or of B, whichever is larger
        // relative to the root, so that it clears both subdiagonal elements as accurately as
        // possible.
        if (an < fabs(e) * bn)
            goto L455;
        a1 = b[na][na];
        a2 = b[en][na];
        goto L460;
    L455:
        a1 = a[na][na];
        a2 = a[en][na];
    L460:  // choose and apply real q
        s = fabs(a1) + fabs(a2);
        if (s == 0.0)
            goto L475;
        u1 = a1 / s;
        u2 = a2 / s;
        r = transferSign(sqrt(u1 * u1 + u2 * u2), u1);
        v1 = -(u1 + r) / r;
        v2 = -u2 / r;
        u2 = v2 / v1;
        reflectRows(a, na, en, na, n, u2, v1, v2);
        reflectRows(b, na, en, na, n, u2, v1, v2);
    L475:
        a[en][na] = 0.0;
        b[en][na] = 0.0;
        alfr[na] = a[na][na];
        alfr[en] = a[en][en];
        if (b[na][na] < 0.0)
            alfr[na] = -alfr[na];
        if (b[en][en] < 0.0)
            alfr[en] = -alfr[en];
        beta[na] = fabs(b[na][na]);
        beta[en] = fabs(b[en][en]);
        alfi[en] = 0.0;
        alfi[na] = 0.0;
        goto L505;
    L480:  // two complex roots
        // The roots are e ± i·ei in scaled units. The complex transformations below are never
        // applied to a, b or z. They only yield the diagonal values from which alfr, alfi and beta
        // are computed.
        e = e + c;
        ei = sqrt(-d);
        a11r = a11 - e * b11;
        a11i = ei * b11;
        a12r = a12 - e * b12;
        a12i = ei * b12;
        a22r = a22 - e * b22;
        a22i = ei * b22;
        if (fabs(a11r) + fabs(a11i) + fabs(a12r) + fabs(a12i) < fabs(a21) + fabs(a22r) + fabs(a22i))
            goto L482;
        a1 = a12r;
        a1i = a12i;
        a2 = -a11r;
        a2i = -a11i;
        goto L485;
    L482:
        a1 = a22r;
        a1i = a22i;
        a2 = -a21;
        a2i = 0.0;
    L485:  // choose complex z
        cz = sqrt(a1 * a1 + a1i * a1i);
        if (cz == 0.0)
            goto L487;
        szr = (a1 * a2 + a1i * a2i) / cz;
        szi = (a1 * a2i - a1i * a2) / cz;
        r = sqrt(cz * cz + szr * szr + szi * szi);
        cz = cz / r;
        szr = szr / r;
        szi = szi / r;
        goto L490;
    L487:
        szr = 1.0;
        szi = 0.0;
    L490:
        if (an < (fabs(e) + ei) * bn)
            goto L492;
        a1 = cz * b11 + szr * b12;
        a1i = szi * b12;
        a2 = szr * b22;
        a2i = szi * b22;
        goto L495;
    L492:
        a1 = cz * a11 + szr * a12;
        a1i = szi * a12;
        a2 = cz * a21 + szr * a22;
        a2i = szi * a22;
    L495:  // choose complex q
        cq = sqrt(a1 * a1 + a1i * a1i);
        if (cq == 0.0)
            goto L497;
        sqr = (a1 * a2 + a1i * a2i) / cq;
        sqi = (a1 * a2i - a1i * a2) / cq;
        r = sqrt(cq * cq + sqr * sqr + sqi * sqi);
        cq = cq / r;
        sqr = sqr / r;
        sqi = sqi / r;
        goto L500;
    L497:
        sqr = 1.0;
        sqi = 0.0;
    L500:  // diagonal elements that the transformations would give
        ssr = sqr * szr + sqi * szi;
        ssi = sqr * szi - sqi * szr;
        i = 1;
        tr = cq * cz * a11 + cq * szr * a12 + sqr * cz * a21 + ssr * a22;
        ti = cq * szi * a12 - sqi * cz * a21 + ssi * a22;
        dr = cq * cz * b11 + cq * szr * b12 + ssr * b22;
        di = cq * szi * b12 + ssi * b22;
        goto L503;
    L502:
        i = 2;
        tr = ssr * a11 - sqr * cz * a12 - cq * szr * a21 + cq * cz * a22;
        ti = -ssi * a11 - sqi * cz * a12 + cq * szi * a21;
        dr = ssr * b11 - sqr * cz * b12 + cq * cz * b22;
        di = -ssi * b11 - sqi * cz * b12;
    L503:
        t = ti * dr - tr * di;
        // The value with the positive imaginary part goes to na and the one with the negative part
        // to en. qzEigenvectors reads the pair from na and so works with the positive one.
        j = na;
        if (t < 0.0)
            j = en;
        r = sqrt(dr * dr + di * di);
        beta[j] = bn * r;
        alfr[j] = an * (tr * dr + ti * di) / r;
        alfi[j] = an * t / r;
        if (i == 1)
            goto L502;
    L505:
        isw = 3 - isw;
    }
    // The slot is written again because for n = 2 it is also the subdiagonal element of the block,
    // which L475 sets to zero.
    b[n][1] = epsb;
}

// Solves (beta·A - alfa·B)·x = 0 for each eigenvalue by back substitution, then multiplies by z.
// The solutions overwrite the upper triangle of b, while a is only read. A real vector fills one
// column of z; a complex pair fills two, real part first and imaginary part second, and the
// conjugate vector is not stored.
void qzEigenvectors(int n, double** a, double** b, double* alfr, double* alfi, double* beta, double** z)
{
    int i, j, k, m, en, ii, jj, na, nn, isw, enm2;
    double d, q, r = 0, s = 0, t, w, x = 0, y, di, dr, ra, rr, sa, ti, tr, t1, t2;
    double w1, x1 = 0, zz = 0, z1 = 0, alfm, almi, almr, betm, epsb;

    if (n < 1)
        return;
    epsb = b[n][1];
    isw = 1;
    // Back substitution, en = n down to 1.
    for (nn = 1; nn <= n; ++nn) {
        en = n + 1 - nn;
        na = en - 1;
        if (isw == 2)
            goto L795;
        if (alfi[en] != 0.0)
            goto L710;
        // Real vector.
        m = en;
        b[en][en] = 1.0;
        if (na == 0)
            continue;
        alfm = alfr[m];
        betm = beta[m];
        for (ii = 1; ii <= na; ++ii) {
            i = en - ii;
            // w is the diagonal coefficient of row i, and r collects the contributions of the
            // components already solved, from m to en.
            w = betm * a[i][i] - alfm * b[i][i];
            r = 0.0;
            for (j = m; j <= en; ++j)
                r = r + (betm * a[i][j] - alfm * b[i][j]) * b[j][en];
            if (i == 1 || isw == 2)
                goto L630;
            if (betm * a[i][i - 1] == 0.0)
                goto L630;
            // Row i is the lower row of a 2 x 2 block, so its equation also involves the unknown
            // above it. Its w and r are saved as zz and s until the next pass solves both rows
            // together. m stays as it is, so the sum for the upper row leaves out the component
            // still unknown.
            zz = w;
            s = r;
            goto L690;
        L630:
            m = i;
            if (isw == 2)
                goto L640;
            // Real 1 x 1 block.
            t = w;
            // A zero coefficient occurs with a repeated eigenvalue. Dividing by epsb instead gives
            // a large but finite component, which the final normalisation scales down.
            if (w == 0.0)
                t = epsb;
            b[i][en] = -r / t;
            continue;
        L640:  // real 2 x 2 block
            x = betm * a[i][i + 1] - alfm * b[i][i + 1];
            y = betm * a[i + 1][i];
            q = w * zz - x * y;
            t = (x * s - zz * r) / q;
            b[i][en] = t;
            // The second component comes from whichever equation has the larger coefficient for
            // it, x in the upper row or zz in the lower.
            if (fabs(x) <= fabs(zz))
                goto L650;
            b[i + 1][en] = (-r - w * t) / x;
            goto L690;
        L650:
            b[i + 1][en] = (-s - y * t) / zz;
        L690:
            isw = 3 - isw;
        }
        continue;
    L710:  // complex vector
        m = na;
        almr = alfr[m];
        almi = alfi[m];
        betm = beta[m];
        // Last component chosen imaginary so that the eigenvector matrix
        // is triangular.
        y = betm * a[en][na];
        // Columns na and en hold the real and imaginary parts. The last component is fixed at 0 +
        // 1i, and row en of the block then determines the component above it.
        b[na][na] = -almi * b[en][en] / y;
        b[na][en] = (almr * b[en][en] - betm * a[en][en]) / y;
        b[en][na] = 0.0;
        b[en][en] = 1.0;
        enm2 = na - 1;
        if (enm2 == 0)
            goto L795;
        for (ii = 1; ii <= enm2; ++ii) {
            i = na - ii;
            w = betm * a[i][i] - almr * b[i][i];
            w1 = -almi * b[i][i];
            ra = 0.0;
            sa = 0.0;
            for (j = m; j <= en; ++j) {
                x = betm * a[i][j] - almr * b[i][j];
                x1 = -almi * b[i][j];
                ra = ra + x * b[j][na] - x1 * b[j][en];
                sa = sa + x * b[j][en] + x1 * b[j][na];
            }
            if (i == 1 || isw == 2)
                goto L770;
            if (betm * a[i][i - 1] == 0.0)
                goto L770;
            zz = w;
            z1 = w1;
            r = ra;
            s = sa;
            isw = 2;
            continue;
        L770:
            m = i;
            if (isw == 2)
                goto L780;
            // Complex 1 x 1 block.
            tr = -ra;
            ti = -sa;
        L773:
            dr = w;
            di = w1;
        L775:  // complex divide (t1, t2) = (tr, ti) / (dr, di)
            // Dividing through by the larger part of the divisor avoids squaring it, so the
            // quotient does not overflow early. For (1 + 2i) / (2 + i), rr = 0.5, d = 2.5, and the
            // result is 0.8 + 0.6i.
            if (fabs(di) > fabs(dr))
                goto L777;
            rr = di / dr;
            d = dr + di * rr;
            t1 = (tr + ti * rr) / d;
            t2 = (ti - tr * rr) / d;
            // isw tells where the quotient belongs: with 1 it is the component of row i, with 2 it
            // is the lower component of a 2 x 2 block, and the upper one still has to follow.
            if (isw == 1)
                goto L787;
            goto L782;
        L777:
            rr = dr / di;
            d = dr * rr + di;
            t1 = (tr * rr + ti) / d;
            t2 = (ti * rr - tr) / d;
            if (isw == 1)
                goto L787;
            goto L782;
        L780:  // complex 2 x 2 block
            x = betm * a[i][i + 1] - almr * b[i][i + 1];
            x1 = -almi * b[i][i + 1];
            y = betm * a[i + 1][i];
            tr = y * ra - w * r + w1 * s;
            ti = y * sa - w * s - w1 * r;
            dr = w * zz - w1 * z1 - x * y;
            di = w * z1 + w1 * zz - x1 * y;
            if (dr == 0.0 && di == 0.0)
                dr = epsb;
            goto L775;
        L782:
            b[i + 1][na] = t1;
            b[i + 1][en] = t2;
            isw = 1;
            // The upper component is taken from the lower row when its coefficient y dominates,
            // otherwise from the upper row through another complex division. isw is already 1 at
            // that point, so that division ends at L787.
            if (fabs(y) > fabs(w) + fabs(w1))
                goto L785;
            tr = -ra - x * b[i + 1][na] + x1 * b[i + 1][en];
            ti = -sa - x * b[i + 1][en] - x1 * b[i + 1][na];
            goto L773;
        L785:
            t1 = (-r - zz * b[i + 1][na] + z1 * b[i + 1][en]) / y;
            t2 = (-s - zz * b[i + 1][en] - z1 * b[i + 1][na]) / y;
        L787:
            b[i][na] = t1;
            b[i][en] = t2;
        }
    L795:
        isw = 3 - isw;
    }

    // Transform to the original coordinate system, j = n down to 1.
    for (jj = 1; jj <= n; ++jj) {
        // Column j of the product needs only columns 1 to j of the old z, since the vectors in b
        // are upper triangular. Going from the last column down lets z be overwritten in place.
        j = n + 1 - jj;
        for (i = 1; i <= n; ++i) {
            zz = 0.0;
            for (k = 1; k <= j; ++k)
                zz = zz + z[i][k] * b[k][j];
            z[i][j] = zz;
        }
    }

    // Normalise so that the largest component of each vector has modulus 1.
    for (j = 1; j <= n; ++j) {
        d = 0.0;
        // For a complex pair the first column only sets isw to 2, and the second pass scales both
        // columns by one common factor. Scaling them separately would change the direction of the
        // complex vector.
        if (isw == 2)
            goto L920;
        if (alfi[j] != 0.0)
            goto L945;
        for (i = 1; i <= n; ++i)
            if (fabs(z[i][j]) > d)
                d = fabs(z[i][j]);
        for (i = 1; i <= n; ++i)
            z[i][j] = z[i][j] / d;
        continue;
    L920:
        for (i = 1; i <= n; ++i) {
            r = fabs(z[i][j - 1]) + fabs(z[i][j]);
            // The modulus is computed from values divided by r, so the squares stay in range. For
            // (3, 4), r = 7 and 7 · sqrt(9/49 + 16/49) = 5.
            if (r != 0.0)
                r = r * sqrt((z[i][j - 1] / r) * (z[i][j - 1] / r) + (z[i][j] / r) * (z[i][j] / r));
            if (r > d)
                d = r;
        }
        for (i = 1; i <= n; ++i) {
            z[i][j - 1] = z[i][j - 1] / d;
            z[i][j] = z[i][j] / d;
        }
    L945:
        isw = 3 - isw;
    }
}
