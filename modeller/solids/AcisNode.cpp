/*
 * Keeps a node's placement, level, name, parent link and optional image data, and takes them
 * through save, restore, copy and undo. save_data packs the level and markers for the optional
 * blocks into one word, and restore_data takes that word apart to learn what follows, so the two
 * must change together. The api functions create a node or change one inside runSolidApi, backing
 * it up before each change. The plain setters make no backup of their own.
 */
#include "AcisNode.h"

#include "KernelCalls.h"

TRV_CLASS_IMPL(AcisNode, ENTITY_TRV, "node", 2, AcisNode_TYPE)

namespace {
constexpr const char* sourcePath = "src\\ApiTRV\\node";

logical isNodeEntity(const ENTITY* e) { return isAcisNode(e) ? TRUE : FALSE; }
}  // namespace

// Accepts null and answers false for it, so callers need no test of their own.
bool isAcisNode(const ENTITY* e) { return e && e->identity(AcisNode::depth) == AcisNode_TYPE; }

AcisNode::AcisNode(const double rot[3], const double trans[3], int lvl, const char* text, ENTITY* parentNode)
{
    // The backup comes before the first field is set, so that the new node is already in the
    // history when it is filled.
    backup();
    for (int i = 0; i < 3; ++i) {
        rotation[i] = rot[i];
        translation[i] = trans[i];
    }
    level = lvl;
    parent = parentNode;
    solids_detail::copyText(name, text);
}

int AcisNode::lookup(int create) const { return lookup_in(&AcisNode_TYPE, "node", create); }

void AcisNode::save_data(ENTITY_LIST& list) const
{
    write_id_level("node", 2);
    ENTITY_TRV::save_data(list);
    write_vector(SPAvector(rotation[0], rotation[1], rotation[2]));
    write_vector(SPAvector(translation[0], translation[1], translation[2]));
    // Optional blocks are written for level 2 alone. A value of -1 in extraValue, in the first
    // window number or in the view flag means that the block is unset and takes no space in the
    // record.
    const bool scanNode = level == 2;
    const bool withExtra = scanNode && extraValue != -1;
    const bool withWindow = scanNode && imageWindow[0] != -1;
    const bool withView = scanNode && imageViewFlag != -1;
    // The markers are summed onto the level. A level 2 node with a window and no other block is
    // saved as 2 plus the window marker.
    const int word = level + (withExtra ? nodeExtraValueMarker : 0) + (withWindow ? nodeImageWindowMarker : 0) +
                     (withView ? nodeImageViewMarker : 0);
    const bool normalForm = !preBetaSave && (level == 1 || level == 2);
    if (normalForm) {
        // The mask keeps the low eleven bits, 0 to 2047, for level and markers. The flag tells the
        // reader that registrationState comes next; other levels, and saves with preBetaSave set,
        // write the bare word and no state.
        write_int((word & 0x7FF) | nodeStateFlag);
        write_int(registrationState);
    } else {
        write_int(word);
    }
    // Parent and name stand between the word and the optional blocks, and those blocks follow in
    // the order extra value, window, view. restore_data reads in just this order.
    write_ptr(parent, list);
    write_string(name);
    if (withExtra)
        write_int(extraValue);
    if (withWindow)
        for (int v : imageWindow)
            write_int(v);
    if (withView) {
        write_int(imageViewFlag);
        // The view is held in double but saved as float, so about seven significant digits survive
        // a save and restore.
        for (double v : imageView)
            write_float(static_cast<float>(v));
    }
}

void AcisNode::restore_data()
{
    ENTITY_TRV::restore_data();
    const SPAvector r = read_vector();
    const SPAvector t = read_vector();
    for (int i = 0; i < 3; ++i) {
        rotation[i] = r.coordinate(i);
        translation[i] = t.coordinate(i);
    }
    const int word = read_int();
    // Without the flag the record has no state word, and reading one would take the parent link
    // instead. The state is then set to -1.
    registrationState = (word & nodeStateFlag) ? read_int() : -1;
    int lvl = word & 0x7FF;
    read_ptr(parent);
    read_string(name, sizeof name);
    // The markers are peeled off in a fixed order, each test relying on its marker being no
    // smaller than the later ones and the level together. With window and view saved, the word
    // stays below this test, loses the window marker, then the view marker, and ends as 2. The
    // comparison is strict because the level is still contained in the sum.
    if (lvl > nodeExtraValueMarker) {
        lvl -= nodeExtraValueMarker;
        extraValue = read_int();
    }
    if (lvl > nodeImageWindowMarker) {
        lvl -= nodeImageWindowMarker;
        for (int& v : imageWindow)
            v = read_int();
    }
    if (lvl > nodeImageViewMarker) {
        lvl -= nodeImageViewMarker;
        imageViewFlag = read_int();
        for (double& v : imageView)
            v = read_float();
    }
    // What is left after the last marker is the bare level. Blocks that were not in the record
    // leave their members as they were.
    level = lvl;
}

void AcisNode::copy_step(ENTITY_LIST& list, const AcisNode* src, pointer_map* pm, int dpcpy_skip, SCAN_TYPE reason)
{
    ENTITY_TRV::copy_step(list, src, pm, dpcpy_skip, reason);
    // The fields below are overwritten directly, so the backup has to come before them.
    backup();
    for (int i = 0; i < 3; ++i) {
        rotation[i] = src->rotation[i];
        translation[i] = src->translation[i];
    }
    copy_ptr(parent, src->parent, list);
    level = src->level;
    std::memcpy(name, src->name, sizeof name);
    // Window and view both have four entries, so one loop serves the two arrays.
    for (int i = 0; i < 4; ++i) {
        imageWindow[i] = src->imageWindow[i];
        imageView[i] = src->imageView[i];
    }
    imageViewFlag = src->imageViewFlag;
    extraValue = src->extraValue;
    registrationState = src->registrationState;
}

void AcisNode::fix_pointers(ENTITY** array, SCAN_TYPE reason)
{
    ENTITY_TRV::fix_pointers(array, reason);
    // The parent must be an AcisNode; the link is tested here, once the array can turn it into an
    // entity.
    fix_ptr(array, parent, isNodeEntity);
}

void AcisNode::setName(const char* text) { solids_detail::copyText(name, text); }

bool AcisNode::getImageWindow(int& a, int& b, int& c, int& d) const
{
    a = imageWindow[0];
    b = imageWindow[1];
    c = imageWindow[2];
    d = imageWindow[3];
    // The outputs are filled in either case, so a caller must look at the result before using
    // them. A first number of -1 means that no window is set.
    return imageWindow[0] != -1;
}

void AcisNode::setImageWindow(int a, int b, int c, int d)
{
    // Passing -1 as the first number unsets the window, and save_data then leaves the block out.
    imageWindow[0] = a;
    imageWindow[1] = b;
    imageWindow[2] = c;
    imageWindow[3] = d;
}

bool AcisNode::getImageView(double& a, double& b, double& c, double& d) const
{
    a = imageView[0];
    b = imageView[1];
    c = imageView[2];
    d = imageView[3];
    // Here the flag decides, not the four values, which may themselves be -1.
    return imageViewFlag != -1;
}

void AcisNode::setImageView(double a, double b, double c, double d, int flag)
{
    imageView[0] = a;
    imageView[1] = b;
    imageView[2] = c;
    imageView[3] = d;
    imageViewFlag = flag;
}

namespace {
// The setters back the node up first, so that undoing a step brings back
// what it changed.
template <class Change>
outcome changeNode(AcisNode* node, int line, Change change)
{
    // A null node ends in a failed outcome with nothing changed. The caller's line number is
    // passed on so that the source position names the api function.
    return runSolidApi(
        [&](outcome& result) {
            if (!node) {
                result = outcome(solidApiFailure);
                return;
            }
            node->backup();
            change(*node);
        },
        {sourcePath, line});
}
}  // namespace

outcome api_node_create(double rx, double ry, double rz, double tx, double ty, double tz, int level, ENTITY* parent,
                        const char* name, AcisNode*& node)
{
    // Cleared first, so the caller does not keep an old pointer if creation fails.
    node = nullptr;
    const outcome made = runSolidApi(
        [&](outcome& result) {
            const double r[3] = {rx, ry, rz};
            const double t[3] = {tx, ty, tz};
            node = ACIS_NEW AcisNode(r, t, level, name, parent);
            if (!node)
                result = outcome(solidApiFailure);
        },
        {sourcePath, __LINE__});
    // A failed bracket took the new node away again.
    if (!made.ok())
        node = nullptr;
    return made;
}

outcome api_node_set_rotation(double x, double y, double z, AcisNode*& node)
{
    // All three numbers change after a single backup, so undo treats them as one change.
    return changeNode(node, __LINE__, [&](AcisNode& n) {
        n.rotation[0] = x;
        n.rotation[1] = y;
        n.rotation[2] = z;
    });
}

outcome api_node_set_translation(double x, double y, double z, AcisNode*& node)
{
    return changeNode(node, __LINE__, [&](AcisNode& n) {
        n.translation[0] = x;
        n.translation[1] = y;
        n.translation[2] = z;
    });
}

outcome api_node_set_level(int level, AcisNode*& node)
{
    // The level also governs saving: moving a node away from level 2 keeps its image data in
    // memory but drops it from the record.
    return changeNode(node, __LINE__, [&](AcisNode& n) { n.level = level; });
}

outcome api_node_set_parent(ENTITY* parent, AcisNode*& node)
{
    // Any entity is accepted here, yet fix_pointers tests the link for an AcisNode, so pass a node
    // or null.
    return changeNode(node, __LINE__, [&](AcisNode& n) { n.parent = parent; });
}

outcome api_node_set_name(const char* name, AcisNode*& node)
{
    return changeNode(node, __LINE__, [&](AcisNode& n) { n.setName(name); });
}
