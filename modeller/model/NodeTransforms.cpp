/*
 * Converts between a node's rotation vector and translation, its stored matrix pair and 4x4
 * products, and combines these along the parent chain. The stored matrices are in row form
 * (translation in elements 12 to 14), while products along the tree are built in column form
 * (translation in 3, 7 and 11), so most functions transpose on the way in or out. The vectors are
 * the source: after they change, refreshMatrices must run before a matrix-based query. The
 * common-ancestor searches at the end supply the level at which two chains meet.
 */
#include "NodeTransforms.h"
#include "ModelDocument.h"

#include "ModelServices.h"
#include "ModelTrace.h"
#include "RotVkNode.h"

#include "core/Matrix.h"
#include "core/MatrixStack.h"
#include "core/PlaneLineGeometry.h"
#include "modeller/entities/ThreeDEntity.h"

#include <cmath>
#include <iostream>
#include <numbers>
#include <cstring>

void identityMatrix(double m[16])
{
    // Elements 0, 5, 10 and 15 are the diagonal.
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

void multiply4(const double a[16], const double b[16], double out[16])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
            out[i * 4 + j] = s;
        }
}

void transpose4(const double a[16], double out[16])
{
    // The two arrays must differ: in place, elements would be overwritten before they are read.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[j * 4 + i] = a[i * 4 + j];
}

namespace {
// Rot(v) as a 3x3 row-major matrix for column vectors.
void rotation3(const Vector& v, double out[9])
{
    const double r[3] = {v.x, v.y, v.z};
    rotvec2mat(r, out);
}

// Column-form 4x4 [R | t].
void columnTransform(const Vector& r, const Vector& t, double out[16])
{
    double R[9];
    rotation3(r, R);
    identityMatrix(out);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i * 4 + j] = R[i * 3 + j];
    out[3] = t.x;
    out[7] = t.y;
    out[11] = t.z;
}
}  // namespace

void rigidTransformMatrices(const Vector& rotation, const Vector& translation, double rotationMatrix[16],
                            double translationMatrix[16])
{
    double R[9];
    // The negated vector gives the transpose of Rot(r), which is what a row vector multiplied from
    // the left needs.
    rotation3(-rotation, R);
    identityMatrix(rotationMatrix);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rotationMatrix[i * 4 + j] = R[i * 3 + j];
    identityMatrix(translationMatrix);
    const double t[3] = {translation.x, translation.y, translation.z};
    // The row holds R t, not t, because the rotation is applied after it and turns it back. With r
    // a quarter turn about z and t = (1, 0, 0), the row is (0, -1, 0), and multiplying it by
    // rotationMatrix gives (1, 0, 0) again.
    for (int i = 0; i < 3; ++i) translationMatrix[12 + i] = R[i * 3] * t[0] + R[i * 3 + 1] * t[1] + R[i * 3 + 2] * t[2];
}

void rigidTransformFromMatrices(const double rotationMatrix[16], const double translationMatrix[16],
                                Vector& rotation, Vector& translation)
{
    double R[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) R[i * 3 + j] = rotationMatrix[i * 4 + j];
    double r[3];
    mat2rotvec(R, r);
    // Undoes the negation made when the matrix was built. Whole turns are lost: 270 degrees and
    // -90 degrees about z have the same matrix.
    rotation = Vector(-r[0], -r[1], -r[2]);
    const double b[4] = {translationMatrix[12], translationMatrix[13], translationMatrix[14], 1.0};
    double t[3];
    for (int j = 0; j < 3; ++j) {
        t[j] = 0;
        // Multiplying the stored row R t by the rotation matrix recovers t.
        for (int k = 0; k < 4; ++k) t[j] += b[k] * rotationMatrix[k * 4 + j];
    }
    translation = Vector(t[0], t[1], t[2]);
}

void composeRigidTransform(const double rotationMatrix[16], const double q[16], const double translationMatrix[16],
                           const double s[16], double rotationOut[16], double translationOut[16])
{
    double a[16], b[16], c[16];
    // The factors are applied as translation, rotation, s, q, which is not the order of the
    // parameters.
    multiply4(translationMatrix, rotationMatrix, a);
    multiply4(a, s, b);
    multiply4(b, q, c);
    // All inputs have been read by now, so the outputs may be the input arrays themselves. The two
    // outputs must be distinct, since the translation is worked out from rotationOut.
    std::memcpy(rotationOut, c, sizeof(double) * 16);
    rotationOut[12] = rotationOut[13] = rotationOut[14] = 0.0;
    rotationOut[15] = 1.0;
    identityMatrix(translationOut);
    // bottom row of c times the transpose of the rotation out
    for (int j = 0; j < 3; ++j) {
        double v = 0;
        // The transpose stands in for the inverse, so that translationOut times rotationOut gives
        // c again. This needs the linear part of c to be a pure rotation.
        for (int k = 0; k < 3; ++k) v += c[12 + k] * rotationOut[j * 4 + k];
        translationOut[12 + j] = v;
    }
}

void relativeNodeTransform(const RotVkNode* a, const RotVkNode* b, Vector& rotation, Vector& translation)
{
    // With a null node the outputs keep what the caller had in them.
    if (a == nullptr || b == nullptr) return;
    double A[16], B[16];
    // Only the nodes' own transforms are used, no parents, so the answer relates the two frames
    // when both nodes hang under the same parent. Unrotated nodes at (1, 0, 0) and (3, 0, 0) give
    // the translation (2, 0, 0).
    columnTransform(a->getRotation(), a->getTranslation(), A);
    columnTransform(b->getRotation(), b->getTranslation(), B);
    Matrix ma(4, 4, A);
    Matrix inverse = Matrix::invHMatrix(ma);
    double product[16], rowForm[16];
    multiply4(inverse.data, B, product);
    transpose4(product, rowForm);
    // Row form: rows 0-2 the linear part, row 3 the translation.
    double R[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) R[i * 3 + j] = rowForm[i * 4 + j];
    double r[3];
    mat2rotvec(R, r);
    // The row form holds the transposed rotation, whose vector is the opposite one.
    rotation = Vector(-r[0], -r[1], -r[2]);
    translation = Vector(rowForm[12], rowForm[13], rowForm[14]);
}

void stepNodeRotation(int component, RotVkNode* node, double degrees)
{
    if (node == nullptr) return;
    Vector r = node->getRotation();
    const double step = degrees * std::numbers::pi / 180.0;
    // The step is added to the vector's component and is not composed as a turn: it equals a turn
    // about that axis only while the other two components are zero. Another component number
    // changes nothing, but the node is still stored and repainted.
    if (component == 0) r.x += step;
    else if (component == 1) r.y += step;
    else if (component == 2) r.z += step;
    node->setTransform(r, node->getTranslation());
    // setTransform leaves the matrices as they were, so they are rebuilt before the repaint.
    node->refreshMatrices();
    node->repaintWindow();
}

// ---------------------------------------------------------------- node operations

void RotVkNode::setTransform(const Vector& r, const Vector& t)
{
    rotation = r;
    translation = t;
    updateAcisNode();
}

void RotVkNode::getTransform(Vector& rotationOut, Vector& translationOut) const
{
    rotationOut = rotation;
    translationOut = translation;
}

void RotVkNode::refreshMatrices() { rigidTransformMatrices(rotation, translation, rotationMatrix, translationMatrix); }

void RotVkNode::getCombinedTransform(double out[16], int toLevel, bool ignoreTranslation, bool useVectors) const
{
    double M[16], T[16], next[16];
    identityMatrix(M);
    // The node at toLevel is included. From level 2 with toLevel 1 the product is T1 T2; a node
    // already above toLevel gives the identity.
    for (const RotVkNode* d = this; d != nullptr && d->level >= toLevel; d = d->getParentNode()) {
        if (useVectors) {
            columnTransform(d->rotation, ignoreTranslation ? Vector() : d->translation, T);
        } else {
            double rt[16], tt[16];
            transpose4(d->rotationMatrix, rt);
            if (ignoreTranslation)
                identityMatrix(tt);
            else
                transpose4(d->translationMatrix, tt);
            // Transposing reverses a product: translation then rotation in row form becomes
            // rotation times translation here.
            multiply4(rt, tt, T);
        }
        // The parent's transform goes on the left, as it acts after the child's.
        multiply4(T, M, next);
        std::memcpy(M, next, sizeof M);
    }
    // A negative level also adds the document's view as the outermost transform, if it has one.
    // Its translation is applied whatever ignoreTranslation says.
    const ModelDocument* document = toLevel < 0 ? getDocument() : nullptr;
    if (document != nullptr && document->getViewRotation() != nullptr) {
        double vr[16], vt[16], v[16];
        transpose4(document->getViewRotation(), vr);
        transpose4(document->getViewTranslation(), vt);
        multiply4(vr, vt, v);
        multiply4(v, M, next);
        std::memcpy(M, next, sizeof M);
    }
    // Back to row form, so callers find the translation in elements 12 to 14.
    transpose4(M, out);
}

Matrix RotVkNode::getCombinedRT(int toLevel, bool ignoreTranslation, bool useVectors) const
{
    if (useVectors) {
        rvkTrace("WARNING:: Matrix RotVkNode::getCombinedRT");
        rvkTrace("WARNING:: you are using untested code ");
        std::cout << '\a' << std::endl;
    }
    // The same product as getCombinedTransform, but returned in column form, with the translation
    // in elements 3, 7 and 11.
    Matrix M(4, 4, 0.0);
    Matrix::setid(M);
    for (const RotVkNode* d = this; d != nullptr && d->level >= toLevel; d = d->getParentNode()) {
        double T[16];
        if (useVectors) {
            columnTransform(d->rotation, ignoreTranslation ? Vector() : d->translation, T);
        } else {
            identityMatrix(T);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) T[i * 4 + j] = d->rotationMatrix[j * 4 + i];
            if (!ignoreTranslation)
                for (int i = 0; i < 3; ++i) {
                    double v = 0;
                    // The stored row is R t; multiplying by the transposed rotation already in T
                    // gives t itself.
                    for (int k = 0; k < 3; ++k) v += T[i * 4 + k] * d->translationMatrix[12 + k];
                    T[i * 4 + 3] = v;
                }
        }
        Matrix mt(4, 4, T);
        M = mt * M;
    }
    const ModelDocument* document = toLevel < 0 ? getDocument() : nullptr;
    if (document != nullptr && document->getViewRotation() != nullptr) {
        double vr[16], vt[16], v[16];
        transpose4(document->getViewRotation(), vr);
        transpose4(document->getViewTranslation(), vt);
        multiply4(vr, vt, v);
        Matrix mv(4, 4, v);
        M = mv * M;
    }
    return M;
}

void RotVkNode::transformPointTo(Vector& out, const RotVkNode* source, const Vector& point, int toLevel) const
{
    if (source == this || source == nullptr) {
        out = point;
        return;
    }
    int used = toLevel;
    // -2 asks for the nearest level that serves both nodes. The common ancestor's transform then
    // enters both products and cancels. Nodes without one fall back to level 1.
    if (toLevel == -2) {
        RotVkNode* common =
            findCommonAncestorOfTwo(const_cast<RotVkNode*>(this), const_cast<RotVkNode*>(source));
        used = common != nullptr ? common->level : 1;
    }
    Matrix Ms = source->getCombinedRT(used, false, false);
    Matrix Mt(4, 4, 0.0);
    // At -1 the source's product already ends in the view's coordinates, and the identity leaves
    // the point there instead of taking it into this node's frame.
    if (used == -1)
        Matrix::setid(Mt);
    else
        Mt = getCombinedRT(used, false, false);
    Matrix inverse = Matrix::invHMatrix(Mt);
    Matrix p(4, 1, 0.0);
    p[0] = point.x;
    p[1] = point.y;
    p[2] = point.z;
    p[3] = 1.0;
    // Up from the source's frame, then down into this node's. Under a parent at x = 10, with the
    // source at 4 and this node at 1, the source's origin goes to 14 and comes out as 14 - 11 = 3.
    Matrix r = inverse * Ms * p;
    out = Vector(r[0], r[1], r[2]);
}

void RotVkNode::getWorldPosition(Vector& out) const
{
    if (!visible) {
        // A hidden node answers the default vector, so the result alone does not tell that it is
        // hidden.
        out = Vector();
        return;
    }
    double m[16];
    // Level 0 takes in the root's own transform but not the document's view.
    getCombinedTransform(m, 0, false, false);
    out = Vector(m[12], m[13], m[14]);
}

void RotVkNode::viewFromNode()
{
    if (ModelDocument* document = getDocument(); document != nullptr && document->getViewingNode() != this)
        document->setViewpointNode(this);
}

void RotVkNode::setViewStatic(int flag)
{
    viewStatic = flag;
    if (ModelDocument* document = getDocument()) document->setViewpointNode(document->getViewingNode());
}

void RotVkNode::addMarkerLine(const Vector& position, const Vector& colour)
{
    if (!modelTree::markersOn) return;
    // Once the arrays are full, further markers are dropped without notice.
    if (markerCount < maxMarkers) {
        markerPositions[markerCount] = position;
        markerColours[markerCount] = colour;
        ++markerCount;
    }
    repaintWindow();
}

void RotVkNode::clearMarkers()
{
    // Only the count is reset; old entries are overwritten by later markers.
    markerCount = 0;
    repaintWindow();
}

// ---------------------------------------------------------------- common ancestors

RotVkNode* findCommonAncestorOfTwo(RotVkNode* a, RotVkNode* b)
{
    // A node counts as its own ancestor, so a parent and its child give the parent. Nodes of
    // separate trees give null.
    if (a == nullptr || b == nullptr) return nullptr;
    for (RotVkNode* x = b; x != nullptr; x = x->getParentNode())
        for (RotVkNode* y = a; y != nullptr; y = y->getParentNode())
            if (x == y) return x;
    return nullptr;
}

RotVkNode* findCommonAncestor(RotVkNode** nodes, int n)
{
    if (nodes == nullptr || n <= 0) return nullptr;
    RotVkNode* result = nodes[0];
    for (int i = 1; i < n; ++i) {
        RotVkNode* c = findCommonAncestorOfTwo(nodes[0], nodes[i]);
        // Each pairwise ancestor lies on the chain of nodes[0], so the one with the lowest level
        // is above all the others. Nodes sharing no ancestor with nodes[0] are passed over.
        if (c != nullptr && result != nullptr && c->getLevel() < result->getLevel()) result = c;
    }
    return result;
}

RotVkNode* findCommonAncestorOfSet(const std::set<RotVkNode*>& nodes)
{
    if (nodes.empty()) return nullptr;
    auto it = nodes.begin();
    RotVkNode* result = *it;
    RotVkNode* before = *it;
    for (++it; it != nodes.end(); ++it) {
        RotVkNode* c = findCommonAncestorOfTwo(before, *it);
        // Neighbours are compared here, not each node with the first. Within one tree the highest
        // of these ancestors still covers the whole set, whatever order the pointers sort in.
        if (c != nullptr && result != nullptr && c->getLevel() < result->getLevel()) result = c;
        before = *it;
    }
    return result;
}
