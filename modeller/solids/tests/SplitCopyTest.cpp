// Which attributes follow their owner when the kernel splits it (a cut
// across a slab, api_separate_body), copies it as part of a result (the far
// cap of a sweep) or copies a body (api_copy_body).

#include "SolidsFixture.h"

#include "kernel/Booleans.h"
#include "kernel/Construction.h"
#include "kernel/Sweep.h"

namespace {

// Hangs attributes on small bodies, runs one kernel operation on them and checks what the
// resulting faces or bodies carry. The cut, separation and sweep tests run twice, with
// suppressAttribSplit at 0 and at 1, and there the switch decides only whether the ATTRIB_IDD
// marker is copied. It has to be set before the kernel call under test and is put back to 0 after
// it. Links are the other thing that varies: a split cuts those of labels and key strings, a sweep
// copy keeps them, and a body copy keeps a label's link only if it points into the body.
class SplitCopy : public SolidsTest {};

// Walks from the first attribute of the type to the next of the same type until null, so an entity
// without one gives 0. A find helper that returns non-null can't tell one copy from two; this
// count can.
int countOf(const ENTITY* e, int type)
{
    int n = 0;
    for (ATTRIB* a = find_leaf_attrib(e, type); a; a = find_next_leaf_attrib(a)) ++n;
    return n;
}

// The top face of a slab cut in two: the cut makes two new faces, and each
// hears of the split from the face it came from.
TEST_F(SplitCopy, ACutAcrossASlabCopiesToBothPieces)
{
    for (int suppress : {0, 1}) {
        SCOPED_TRACE(suppress);
        BODY* slab = makeSlab(0.1);
        // The test relies on the first listed face being one that the cut crosses; otherwise the
        // two labelled pieces expected below would not appear.
        FACE* top = facesOf(slab)[0];
        BODY* other = nullptr;
        // This body has no part in the cut. It is only a link target, so a link that outlived the
        // split would show up as non-null.
        ASSERT_TRUE(api_make_cuboid(1, 1, 1, other).ok());
        ASSERT_TRUE(inBracket([&] {
                        ACIS_NEW ATTRIB_IDD(top, 876);
                        ACIS_NEW ATTRIB_LABEL(top, "top", other);
                        ACIS_NEW ATTRIB_KEY_STRING(top, "k=1", other);
                        ACIS_NEW ATTRIB_CONNECT(top, SPAposition(1, 1, 0), SPAvector(0, 0, 1),
                                                SPAvector(1, 0, 0), 2, 3);
                        ACIS_NEW ATTRIB_NODE_PTR(top, nullptr, 7, "n", nullptr);
                    }).ok());
        suppressAttribSplit = suppress;
        // The tool covers x from -0.5 to 0.5 and y from -3 to 3, so what is left of the top face
        // lies in two pieces, one on each side in x.
        BODY* tool = makePrism({{-0.5, -3, 0}, {0.5, -3, 0}, {0.5, 3, 0}, {-0.5, 3, 0}}, 2);
        ASSERT_TRUE(api_boolean(tool, slab, SUBTRACTION).ok());
        suppressAttribSplit = 0;
        int marked = 0, pieces = 0;
        for (FACE* f : facesOf(slab)) {
            // Only the top face was labelled, so a label picks out its descendants and the walls
            // made by the cut are passed over.
            if (!findLabelAttrib(f)) continue;
            ++pieces;
            // Counted rather than expected here, because the right answer depends on the pass.
            marked += findIdentifyAttrib(f) ? 1 : 0;
            EXPECT_STREQ(findLabelAttrib(f)->label, "top");
            // The text comes through the split but the link doesn't, and that holds for both
            // pieces.
            EXPECT_EQ(findLabelAttrib(f)->linkedEntity, nullptr);
            ASSERT_NE(findKeyStringAttrib(f), nullptr);
            EXPECT_EQ(findKeyStringAttrib(f)->getLinkedEntity(), nullptr);
            EXPECT_EQ(findKeyStringAttrib(f)->getText(), "k=1");
            ATTRIB_CONNECT* c = findConnectAttrib(f);
            ASSERT_NE(c, nullptr);
            // The connect attribute goes along with its position, but its type and id word reads
            // -1 on a piece.
            EXPECT_EQ(c->getTypeAndIdWord(), -1);
            EXPECT_EQ(c->getPosition().x(), 1);
            EXPECT_FALSE(c->isConnected());
            // A node pointer attribute is not copied at all, whatever the switch says.
            EXPECT_EQ(findNodePtrAttrib(f), nullptr);
        }
        // The checks in the loop would pass unseen if no face had a label; this count makes sure
        // they ran, once for each piece.
        EXPECT_EQ(pieces, 2);
        EXPECT_EQ(marked, suppress ? 0 : 2);
    }
}

TEST_F(SplitCopy, SeparatedBodiesTakeTheirAttributes)
{
    for (int suppress : {0, 1}) {
        SCOPED_TRACE(suppress);
        BODY* slab = makeSlab(0.1);
        AcisNode* node = nullptr;
        ASSERT_TRUE(api_node_create(0, 0, 0, 0, 0, 0, 1, nullptr, "vp", node).ok());
        ASSERT_TRUE(inBracket([&] {
                        ACIS_NEW ATTRIB_NODE_PTR(slab, node, 7, "slab", nullptr);
                        ATTRIB_FT* ft = ACIS_NEW ATTRIB_FT(slab, 0, nullptr);
                        // Colour and disabled state are set so that a copy can be told from an
                        // attribute that was merely created afresh.
                        ft->setColour(0.25, 0.5, 0.75);
                        ft->setDisabled();
                        ACIS_NEW ATTRIB_KEY_STRING(slab, "k=2", node);
                        ACIS_NEW ATTRIB_LABEL(slab, "body", node);
                        ACIS_NEW ATTRIB_SUBMASK(slab, "m\\a.msk", "g", 1, 2, 3, 4, 5, 6, 7, 8, 9,
                                                10);
                        ACIS_NEW ATTRIB_IDD(slab, 900);
                        ACIS_NEW ATTRIB_CONNECT(slab, SPAposition(0, 0, 0), SPAvector(1, 0, 0),
                                                SPAvector(0, 1, 0), 0, 1);
                    }).ok());
        // The cut itself runs with the switch at 0. It only leaves the slab in two unconnected
        // parts; the split under test is the separation further down.
        BODY* tool = makePrism({{-0.5, -3, 0}, {0.5, -3, 0}, {0.5, 3, 0}, {-0.5, 3, 0}}, 2);
        ASSERT_TRUE(api_boolean(tool, slab, SUBTRACTION).ok());
        int n = 0;
        BODY** parts = nullptr;
        suppressAttribSplit = suppress;
        ASSERT_TRUE(api_separate_body(slab, n, parts).ok());
        suppressAttribSplit = 0;
        ASSERT_EQ(n, 2);
        // The first part is the original body object, so slab stays valid and stands for the
        // owner, while parts[1] is the new piece.
        ASSERT_EQ(parts[0], slab);
        BODY* piece = parts[1];
        // The array is the caller's to delete, but not the bodies it points to, so the piece is
        // taken out first.
        delete[] parts;
        EXPECT_NE(findNodePtrAttrib(slab), nullptr);
        EXPECT_EQ(findNodePtrAttrib(piece), nullptr);
        ATTRIB_FT* ft = findFeaturesAttrib(piece);
        ASSERT_NE(ft, nullptr);
        EXPECT_TRUE(ft->hasColour());
        EXPECT_FALSE(ft->isEnabled());
        double r = 0, g = 0, b = 0;
        ft->getColour(r, g, b);
        EXPECT_EQ(b, 0.75);
        ASSERT_NE(findKeyStringAttrib(piece), nullptr);
        EXPECT_EQ(findKeyStringAttrib(piece)->getLinkedEntity(), nullptr);
        EXPECT_EQ(findLabelAttrib(piece)->linkedEntity, nullptr);
        ATTRIB_SUBMASK* mask = findSubMaskAttrib(piece, nullptr);
        ASSERT_NE(mask, nullptr);
        EXPECT_STREQ(mask->getSubMaskName(), "m\\a.msk");
        EXPECT_EQ(mask->getWindow3(), 10);
        // The marker stays on the owner; the piece gets one only while copies are allowed.
        EXPECT_EQ(findIdentifyAttrib(slab)->reference, 900);
        EXPECT_EQ(countOf(piece, ATTRIB_IDD_TYPE), suppress ? 0 : 1);
        ASSERT_NE(findConnectAttrib(piece), nullptr);
        EXPECT_EQ(findConnectAttrib(piece)->getTypeAndIdWord(), -1);
        // The owner was made with 0 and 1 and still reads 256, while the word on the piece is -1:
        // the split leaves the original alone.
        EXPECT_EQ(findConnectAttrib(slab)->getTypeAndIdWord(), 256);
        // One of each on the piece, none twice, and the owner keeps its own.
        for (int type : {ATTRIB_FT_TYPE, ATTRIB_KEY_STRING_TYPE, ATTRIB_LABEL_TYPE,
                         ATTRIB_SUBMASK_TYPE, ATTRIB_CONNECT_TYPE}) {
            EXPECT_EQ(countOf(piece, type), 1) << type;
            EXPECT_EQ(countOf(slab, type), 1) << type;
        }
        // Only the copy on the piece loses its link; the owner's label still points at the node.
        EXPECT_EQ(findLabelAttrib(slab)->linkedEntity, node);
    }
}

// The far cap of a sweep is a copy of the swept face: copy_owner.
TEST_F(SplitCopy, TheFarCapOfASweepTakesCopies)
{
    for (int suppress : {0, 1}) {
        SCOPED_TRACE(suppress);
        BODY* sheet = polygonSheet({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
        ASSERT_TRUE(api_body_to_2d(sheet).ok());
        FACE* face = sheet->lump()->shell()->face();
        BODY* other = nullptr;
        ASSERT_TRUE(api_make_cuboid(1, 1, 1, other).ok());
        ASSERT_TRUE(inBracket([&] {
                        ACIS_NEW ATTRIB_IDD(face, 876);
                        ACIS_NEW ATTRIB_LABEL(face, "cap", other);
                        ACIS_NEW ATTRIB_KEY_STRING(face, "k=3", other);
                        ACIS_NEW ATTRIB_CONNECT(face, SPAposition(0.5, 0.5, 0), SPAvector(0, 0, 1),
                                                SPAvector(1, 0, 0), 0, 0);
                        ACIS_NEW ATTRIB_FT(face, 0, nullptr);
                        ACIS_NEW ATTRIB_SUBMASK(face, "m\\a.msk", "g", 1, 2, 3, 4, 5, 6, 7, 8, 9,
                                                10);
                        ACIS_NEW ATTRIB_NODE_PTR(face, nullptr, 7, "n", nullptr);
                    }).ok());
        suppressAttribSplit = suppress;
        ASSERT_TRUE(api_sw_face_norm(face, TRUE, 2.0, 0, 0).ok());
        suppressAttribSplit = 0;
        const std::vector<FACE*> faces = facesOf(sheet);
        // The order of faces matters: the test takes the swept face as first and the far cap as
        // last. A square swept into a block has six faces, so the cap is number 5 and the sides
        // are 1 to 4.
        FACE* cap = faces.back();
        ASSERT_NE(cap, face);
        EXPECT_EQ(findIdentifyAttrib(cap) != nullptr, suppress == 0);
        ASSERT_NE(findLabelAttrib(cap), nullptr);
        // Unlike a split, a sweep copy keeps the link, and so does the key string's copy below.
        EXPECT_EQ(findLabelAttrib(cap)->linkedEntity, other);
        ASSERT_NE(findKeyStringAttrib(cap), nullptr);
        EXPECT_EQ(findKeyStringAttrib(cap)->getLinkedEntity(), other);
        ASSERT_NE(findConnectAttrib(cap), nullptr);
        EXPECT_EQ(findConnectAttrib(cap)->getTypeAndIdWord(), -1);
        // Features and sub-masks go to a separated piece but not to a swept cap, and node pointers
        // go to neither.
        EXPECT_EQ(findFeaturesAttrib(cap), nullptr);
        EXPECT_EQ(findSubMaskAttrib(cap, nullptr), nullptr);
        EXPECT_EQ(findNodePtrAttrib(cap), nullptr);
        // The side faces are new faces, not copies: they carry nothing.
        for (std::size_t i = 1; i + 1 < faces.size(); ++i) EXPECT_EQ(faces[i]->attrib(), nullptr);
    }
}

// api_copy_body copies every attribute by copy_data: links into the body stay
// inside the copy, links out of it are cut, and a key string turns enciphered.
TEST_F(SplitCopy, BodyCopiesKeepInnerLinksOnly)
{
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, body).ok());
    BODY* outside = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, outside).ok());
    const std::vector<FACE*> faces = facesOf(body);
    ASSERT_TRUE(inBracket([&] {
                    ACIS_NEW ATTRIB_LABEL(body, "inner", faces[2]);
                    // One link points to a face of the body and one to another body, so a single
                    // copy shows both outcomes.
                    ATTRIB_KEY_STRING* ks = ACIS_NEW ATTRIB_KEY_STRING(body, "k", outside);
                    // Switched off at the source, so that the copy reading as encrypted must come
                    // from the copying.
                    ks->setEncrypted(false);
                    ACIS_NEW ATTRIB_IDD(faces[1], 876);
                    (ACIS_NEW ATTRIB_FT(body, 0, nullptr))->setParameter(2, 3.5);
                    auto* a = ACIS_NEW ATTRIB_CONNECT(faces[0], SPAposition(), SPAvector(1, 0, 0),
                                                      SPAvector(0, 1, 0), 0, 0);
                    auto* c = ACIS_NEW ATTRIB_CONNECT(faces[3], SPAposition(), SPAvector(1, 0, 0),
                                                      SPAvector(0, 1, 0), 0, 1);
                    // Faces 0 and 3 are joined within the body, to show what becomes of a
                    // connection whose two ends are both copied.
                    a->connectTo(c, false);
                }).ok());
    suppressAttribSplit = 1;  // a body copy is not a split: markers are copied whatever the switch
    BODY* copy = nullptr;
    ASSERT_TRUE(api_copy_body(body, copy).ok());
    suppressAttribSplit = 0;
    const std::vector<FACE*> copied = facesOf(copy);
    // The checks below match faces by index, which makes sense only if both bodies list the same
    // number in the same order.
    ASSERT_EQ(copied.size(), faces.size());
    // The link must lead to the copy's own third face, not to the one in the source.
    EXPECT_EQ(findLabelAttrib(copy)->linkedEntity, copied[2]);
    EXPECT_EQ(findKeyStringAttrib(copy)->getLinkedEntity(), nullptr);
    EXPECT_TRUE(findKeyStringAttrib(copy)->isEncrypted());
    EXPECT_EQ(findIdentifyAttrib(copied[1])->reference, 876);
    EXPECT_EQ(findFeaturesAttrib(copy)->getParameter(2), 3.5);
    // A connection is cut even though both of its ends were copied, unlike the label's inner link.
    // The source keeps its own connection, as the last check shows.
    EXPECT_FALSE(findConnectAttrib(copied[0])->isConnected());
    EXPECT_EQ(findConnectAttrib(copied[3])->getPartner(), nullptr);
    EXPECT_TRUE(findConnectAttrib(faces[0])->isConnected());
}

}  // namespace
