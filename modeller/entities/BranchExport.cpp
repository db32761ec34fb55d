/*
 * Saves the bodies of an entity tree as .sat files and, separately, straightens a pipe branch into
 * records that say where its members go. The file half walks the tree bottom up, handing copied
 * bodies to the parent until some level writes them. The branch half orders the members, checks
 * that they form one run with two ends, finds a centre line with snapped turn angles and lays the
 * members along it. Its steps share the one list behind exportBranchList, which computing a centre
 * line rebuilds, so a layout must follow the centre line of the same order.
 */
#include "BranchExport.h"

#include "BranchOrdering.h"
#include "EntityHost.h"
#include "Global3DEntity.h"
#include "PlantDesignExport.h"
#include "EntityTransforms.h"
#include "ExportFileNames.h"
#include "ThreeDEntity.h"

#include "modeller/shell/RunLog.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/ATTRIB_FT.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/BuilderSupport.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/RotationTranslation.h"

#include "core/MatrixStack.h"
#include "core/NativeFile.h"
#include "core/NativePath.h"
#include "core/PlaneLineGeometry.h"
#include "core/ReplaceFile.h"
#include "kernel/Construction.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/KernelFile.h"
#include "kernel/SPAtransf.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* sourcePath = "src\\Objects\\threeDEntity";

// The placed, cleaned and scaled export copy of an enabled entity's body.
void addExportCopy(ThreeDEntity* entity, ENTITY_LIST& list, int options, double scale)
{
    runSolidApi(
        [&](outcome&) {
            BODY* e = entity->getExportBody();
            if (e == nullptr)
                return;
            // The host's placement goes in before the scale, so that the scaling below also
            // shrinks the distances between bodies and not just their own sizes.
            if (RotVkNode* host = entity->getHostNode()) {
                double M[16];
                hostCombinedTransform(host, M, 0);
                Vector r, t;
                matrixToRotationTranslation(M, r, t);
                applyRotationTranslation(r, t, e);
            }
            if (ATTRIB_FT* ft = findFeaturesAttrib(e); ft != nullptr && ft->getFlags() == 0)
                ft->lose();
            if ((options & SbCLEAR_NODE_LINKS) != 0)
                if (ATTRIB_NODE_PTR* np = findNodePtrAttrib(e))
                    np->setNodeAndParent(nullptr, nullptr);
            // The scale divides: 1000 turns a length of 2500 into 2.5, and 0 is not allowed.
            // Exactly 1.0 skips both kernel calls.
            if (scale != 1.0) {
                api_transform_entity(e, scale_transf(1.0 / scale));
                // Keep the scale in the geometry: the body's transform becomes the identity.
                api_change_body_trans(e, nullptr);
            }
            list.add(e);
        },
        ApiLocation{sourcePath, __LINE__});
}

// Reserves a new file exclusively: answers its descriptor or -1 (errno set).
int createExclusively(const std::string& path)
{
    // O_EXCL makes the test for an existing file and its creation one step, so two exports running
    // at once cannot both take a name. EEXIST is what makes writeListFile try the next number.
    return ::open(nativePath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

// The kernel's text form of the list.
bool saveListText(const ENTITY_LIST& list, std::string& text)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    FILE* memory = open_memstream(&buffer, &size);
    if (memory == nullptr)
        return false;
    const outcome r = runSolidApi([&](outcome& o) { o = api_save_entity_list(memory, TRUE, list); },
                                  ApiLocation{sourcePath, __LINE__});
    // The stream must be closed before buffer and size are read, since open_memstream brings them
    // up to date only on a flush or close. The buffer then belongs to this function, which frees
    // it.
    std::fclose(memory);
    text.assign(buffer ? buffer : "", size);
    std::free(buffer);
    return r.ok();
}

void deleteListed(ENTITY_LIST& list)
{
    std::vector<ENTITY*> entities;
    list.init();
    for (ENTITY* e = list.next(); e != nullptr; e = list.next())
        entities.push_back(e);
    // The list is emptied before the deletions, so the caller is not left with pointers to deleted
    // entities; the local vector carries them over.
    list.clear();
    runSolidApi(
        [&](outcome&) {
            for (ENTITY* e : entities)
                api_del_entity(e);
        },
        ApiLocation{sourcePath, __LINE__});
}

// Appends one line to the layers list (read, extended, replaced whole).
void appendLayerLine(const std::string& layers, const std::string& line)
{
    // A layers list that cannot be opened for reading, such as one that does not exist yet, counts
    // as empty, and the new line becomes its first.
    std::string old;
    QFile in;
    if (openNativeFile(in, layers, QIODevice::ReadOnly))
        old = in.readAll().toStdString();
    ReplaceFile out(layers, true);
    out.out() << old << line << "\n";
    if (!out.isOpen() || !out.commit())
        runLog << "ThreeDEntity::saveBodiesSat ==> could not open file ||" << nativePath(layers) << "||" << std::endl;
}

bool writeListFile(ThreeDEntity* entity, ENTITY_LIST& list, int options, const char* directory)
{
    const std::string dir = directory ? directory : ".\\";
    std::string stem = branchFileStem(entity->getName());
    std::string placeholder;  // the unique temporary name reserved for a nameless entity
    // mkstemp creates a real file to hold a unique name. Only its last component is used, for the
    // stem of the .sat file, and the placeholder is unlinked once that file has been tried for. If
    // even this fails, the stem is plain "tmp" and the numbering below keeps it unique.
    if (stem.empty()) {
        std::string pattern = nativePath(dir + "/tmpXXXXXX");
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = mkstemp(name.data());
        if (fd >= 0) {
            ::close(fd);
            placeholder = name.data();
            // pathTail answers a pointer into its argument; it is copied into stem within this
            // same statement, before a temporary string could go away.
            stem = pathTail(suitePath(placeholder).c_str());
        } else {
            stem = "tmp";
        }
    }
    const std::string path = dir + "/" + stem;
    std::string number;
    std::string file = path + ".sat";
    int fd = createExclusively(file);
    // With pump.sat taken, pump1.sat and then pump2.sat are tried. Only EEXIST goes on to the next
    // number; another error, such as a missing directory, would fail for every number and ends the
    // loop at once. errno is tested straight after the attempt that set it.
    for (int n = 1; fd < 0 && errno == EEXIST && n < 1000000; ++n) {
        number = std::to_string(n);
        file = path + number + ".sat";
        fd = createExclusively(file);
    }
    if (!placeholder.empty())
        ::unlink(placeholder.c_str());
    runLog << "ThreeDEntity::saveBodiesSat ==> writing to file ||" << nativePath(file) << "||; " << std::endl;
    if (fd < 0) {
        runLog << "ThreeDEntity::saveBodiesSat ==> Problems opening the file: check for permissions and disk space..."
               << std::endl;
        return false;
    }
    ::close(fd);
    std::string text;
    // The whole text is made in memory first, and a failed save skips the commit, so half a body
    // list does not end up in the file.
    const bool saved = saveListText(list, text);
    ReplaceFile out(file, true);
    out.out() << text;
    const bool written = saved && out.isOpen() && out.commit();
    // The reserved name already exists as an empty file, so a failure has to remove it too. The
    // list keeps its bodies in this case.
    if (!written) {
        out.discard();
        ::unlink(nativePath(file).c_str());
        runLog << "ThreeDEntity::saveBodiesSat ==> Problems opening the file: check for permissions and disk space..."
               << std::endl;
        return false;
    }
    // The copies are deleted only after the commit. The list left empty is also the sign to the
    // calling level that these bodies have been dealt with.
    deleteListed(list);
    // The layers list gets the name actually used, without its extension: pump2 for pump2.sat.
    if ((options & SbLIST_IN_LAYERS) != 0)
        appendLayerLine(dir + "/layers.txt", stem + number);
    return true;
}

}  // namespace

std::string branchFileStem(const char* name)
{
    // A null name gives an empty stem, which sends writeListFile to its temporary name.
    if (name == nullptr)
        return std::string();
    std::string stem = name;
    for (char& c : stem)
        if (c == ' ')
            c = '_';
    // Made safe before the cut, so a leading dot becomes "_" rather than
    // leaving nothing of the name.
    stem = safeFileStem(stem);
    // At this step Line_12.5 becomes Line_12. Spaces do not cut the name, because they have
    // already been turned into underscores.
    const std::size_t cut = stem.find_first_of(" ,.*;!?");
    if (cut != std::string::npos)
        stem.resize(cut);
    if (stem.size() > 256)
        stem.resize(256);
    return stem;
}

// Splits at backslashes only. "dir\pump" gives "pump", "dir\pump\" gives "pump\", and a path
// without a backslash comes back whole. The result points into the argument and lives no longer
// than it does.
const char* pathTail(const char* path)
{
    if (path == nullptr)
        return nullptr;
    std::size_t n = std::strlen(path);
    if (n > 0 && path[n - 1] == '\\')
        --n;  // a single trailing backslash stays with the last component
    for (std::size_t i = n; i > 0; --i)
        if (path[i - 1] == '\\')
            return path + i;
    return path;
}

bool saveBodiesSat(ThreeDEntity* entity, ENTITY_LIST& list, int mode, int options, const char* directory,
                   double scale)
{
    if (entity == nullptr)
        return false;
    // bits collects the conditions in mode that this entity meets. With none met, nothing is
    // written here and the bodies stay in list for the caller, which may write them at its own
    // level.
    int bits = 0;
    int memberMode = mode;
    // The members are visited with mode 0, under which no condition can be met, so none of them
    // writes a file and their bodies all come up into this one.
    if ((mode & SbWHOLE_BRANCH) != 0) {
        bits = SbWHOLE_BRANCH;
        memberMode = 0;
    }
    for (ThreeDEntity* child : listElements(entity->getChildren())) {
        ENTITY_LIST local;
        saveBodiesSat(child, local, memberMode, options, directory, scale);
        // A member that wrote its own file has emptied local, so it adds nothing here and its
        // bodies are not saved twice. Its return value is not used; one failing member does not
        // stop the others.
        const bool delivered = local.count() > 0;
        list.add(local);
        if (delivered && child->getEntityKind() == EkOBJECT)
            bits |= mode & (SbGROUP_OF_OBJECTS | SbGROUP_OF_OBJECTS_TOO);
    }
    const bool isGroup = entity->getEntityKind() == EkGROUP;
    if (entity->getBody() != nullptr) {
        if (entity->isEnabled()) {
            // The count is compared because an entity with a body may still have no export body,
            // and then addExportCopy adds nothing.
            const int before = list.count();
            addExportCopy(entity, list, options, scale);
            if (list.count() > before)
                bits |= mode & SbOBJECT;
        } else if (isGroup) {
            // A group whose body is disabled is treated like a group that has none.
            bits |= mode & SbGROUP_WITHOUT_BODY;
        }
    } else if (isGroup) {
        bits |= mode & SbGROUP_WITHOUT_BODY;
    }
    if (bits == 0)
        return true;
    // An empty list is a failure only when the whole branch was asked for. For the other modes
    // there is simply nothing to write, and no file is made.
    if (list.count() == 0) {
        if ((bits & SbWHOLE_BRANCH) != 0) {
            runLog << "ThreeDEntity::saveBodiesSat ==> Empty list !!" << std::endl;
            return false;
        }
        return true;
    }
    return writeListFile(entity, list, options, directory);
}

// Goes down the tree to the first level that is an object or directly holds one, and saves
// everything below it as one file without descending further. A group of two groups that each hold
// objects thus gives two files. The answer is 1 in every case, a null entity or a failed save
// included.
int exportBranchBodies(ThreeDEntity* entity, const char* directory, double scale)
{
    if (entity == nullptr)
        return 1;
    bool holdsObject = entity->getEntityKind() == EkOBJECT;
    for (ThreeDEntity* child : listElements(entity->getChildren()))
        holdsObject = holdsObject || child->getEntityKind() == EkOBJECT;
    if (holdsObject) {
        ENTITY_LIST list;
        saveBodiesSat(entity, list, SbWHOLE_BRANCH, SbCLEAR_NODE_LINKS | SbLIST_IN_LAYERS, directory, scale);
    } else {
        for (ThreeDEntity* child : listElements(entity->getChildren()))
            exportBranchBodies(child, directory, scale);
    }
    return 1;
}

// ---------------------------------------------------------------- branch records

std::vector<FObject>& exportBranchList()
{
    // One list serves the whole program. A pointer or reference to a record in it, such as
    // recordOf answers, holds only until the next buildBranchRecords clears the list.
    static std::vector<FObject> list;
    return list;
}

// The first test that answers true decides, so the order matters for an object that passes more
// than one.
BranchItemKind branchItemKind(const Global3DEntity& o)
{
    if (o.isPipe())
        return BkPIPE;
    if (o.isValve())
        return BkVALVE;
    if (o.isFlange())
        return BkFLANGE;
    if (o.isReducer())
        return BkREDUCER;
    if (o.isDishedEnd())
        return BkDISHED_END;
    if (o.isTee())
        return BkTEE;
    if (o.isElbow())
        return BkELBOW;
    if (o.isBend())
        return BkBEND;
    if (o.isActuator())
        return BkACTUATOR;
    if (o.isNozzle())
        return BkNOZZLE;
    return BkNONE;
}

namespace {

// The run ends of an object: a tee's three connectors of type 0 when
// asked for, otherwise its two end connectors (one for a cap).
std::vector<ATTRIB_CONNECT*> runEnds(Global3DEntity& object)
{
    std::vector<ATTRIB_CONNECT*> ends;
    if (object.isTee()) {
        for (int sub = 0; sub < 3; ++sub)
            if (ATTRIB_CONNECT* c = object.getConnector(0, sub))
                ends.push_back(c);
    } else {
        ATTRIB_CONNECT* a = object.getEndConnector(0);
        ATTRIB_CONNECT* b = object.getEndConnector(1);
        if (a)
            ends.push_back(a);
        // An object with one connector may answer it for both ends; it must count once, as
        // findArriveAndLeaveConnectors tells a cap by its single end.
        if (b && b != a)
            ends.push_back(b);
    }
    return ends;
}

// The object behind a connector when it is a member of the same group.
Global3DEntity* partnerInGroup(Global3DEntity& object, ATTRIB_CONNECT* c)
{
    if (c == nullptr || !c->isConnected())
        return nullptr;
    Global3DEntity* owner = object.ownerObjectOf(c->getConnectedPartner());
    // The null test on the parent matters: without it two objects that both lack a parent would
    // compare equal and pass as members of one group.
    if (owner == nullptr || owner == &object || owner->getParentEntity() == nullptr ||
        owner->getParentEntity() != object.getParentEntity())
        return nullptr;
    return owner;
}

Global3DEntity* asObject(ThreeDEntity* e) { return dynamic_cast<Global3DEntity*>(e); }

// P, D and U read a connector in world coordinates, while Pl and Dl further down read it in the
// object's own. The two must not be mixed in one calculation.
Vector P(Global3DEntity* o, ATTRIB_CONNECT* c)
{
    Vector v;
    return o->getConnectorPositionWorld(v, c);
}

Vector D(Global3DEntity* o, ATTRIB_CONNECT* c)
{
    Vector v;
    return o->getConnectorDirectionWorld(v, c);
}

Vector U(Global3DEntity* o, ATTRIB_CONNECT* c)
{
    Vector v;
    return o->getConnectorReferenceWorld(v, c);
}

// v made to point the way of `toward`.
Vector agreeing(const Vector& v, const Vector& toward) { return v * toward < 0.0 ? -v : v; }

// The TRIAD placement carrying the object's own arrive frame (its direction
// and reference) onto the record's run direction C and reference E, with
// the arrive connector landing on `anchor`.
void placeRecord(FObject& r, const Vector& C, const Vector& B, const Vector& E, const Vector& anchor)
{
    const Vector Dl = toVector(r.arriveConnector->getDirection());
    Vector rotvec;
    triadRotationVector(unitVector(Dl), unitVector(C), B, E, rotvec);
    const double v[3] = {rotvec.x, rotvec.y, rotvec.z};
    double R[9];
    rotvec2mat(v, R);
    // The matrix is stored transposed. R turns column vectors, but getBranchObjectTransform hands
    // the rows of rotation to a kernel transform that works on row vectors.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.rotation[3 * i + j] = R[3 * j + i];
    r.origin = anchor;
    const Vector Pl = toVector(r.arriveConnector->getPosition());
    // A connector at the object's own origin needs no correction. Otherwise the origin steps back
    // by the turned connector position: unturned, with the connector at (0, 0, 5) and the anchor
    // at (10, 0, 0), it becomes (10, 0, -5).
    if (vectorLengthSquared(Pl) > 0.0) {
        // R acts on column vectors: the arrive connector goes to R Pl + origin.
        const Vector moved(R[0] * Pl.x + R[1] * Pl.y + R[2] * Pl.z, R[3] * Pl.x + R[4] * Pl.y + R[5] * Pl.z,
                           R[6] * Pl.x + R[7] * Pl.y + R[8] * Pl.z);
        r.origin = anchor - moved;
    }
}

const FObject* recordOf(const Global3DEntity* object)
{
    for (const FObject& r : exportBranchList())
        if (r.entity == object)
            return &r;
    return nullptr;
}

}  // namespace

bool findArriveAndLeaveConnectors(Global3DEntity& object, Global3DEntity* previous, ATTRIB_CONNECT*& arrive,
                                  ATTRIB_CONNECT*& leave)
{
    arrive = leave = nullptr;
    const std::vector<ATTRIB_CONNECT*> ends = runEnds(object);
    if (ends.empty())
        return false;
    // A cap arrives and leaves at the same connector and is an end of the branch.
    // computeBranchCentreLine relies on the two being equal to recognise it.
    if (ends.size() == 1) {
        arrive = leave = ends[0];
        return false;
    }
    std::vector<ATTRIB_CONNECT*> inGroup, free;
    for (ATTRIB_CONNECT* c : ends)
        (partnerInGroup(object, c) ? inGroup : free).push_back(c);
    // Arrive where the member before it is; without one, at a free end.
    for (ATTRIB_CONNECT* c : ends)
        if (previous && partnerInGroup(object, c) == previous) {
            arrive = c;
            break;
        }
    if (arrive == nullptr)
        arrive = !free.empty() ? free.front() : ends.front();
    // An end joined to another member is preferred for leaving, since the run goes on there. Any
    // other end is taken only when there is none.
    for (ATTRIB_CONNECT* c : inGroup)
        if (c != arrive) {
            leave = c;
            break;
        }
    if (leave == nullptr)
        for (ATTRIB_CONNECT* c : ends)
            if (c != arrive) {
                leave = c;
                break;
            }
    // Two ends inside the group make a through member; a tee may lead out of
    // the group with its third connector, but an open connector is an end of
    // the branch (a fork inside the group thus has three ends).
    bool open = false;
    for (ATTRIB_CONNECT* c : ends)
        open = open || !c->isConnected();
    return inGroup.size() == 2 && !open;
}

// Counts the members that are not through members and wants exactly two. A row of five pipes has
// its first and last; a closed ring has 0, a lone member 1 and a fork 3, and all of these are
// refused. Actuators are passed over, as they are in buildBranchRecords.
bool isBranchConsistent(const std::vector<ThreeDEntity*>& members)
{
    int ends = 0;
    Global3DEntity* previous = nullptr;
    bool any = false;
    for (ThreeDEntity* e : members) {
        Global3DEntity* o = asObject(e);
        if (o == nullptr || o->isActuator())
            continue;
        any = true;
        ATTRIB_CONNECT *arrive = nullptr, *leave = nullptr;
        if (!findArriveAndLeaveConnectors(*o, previous, arrive, leave))
            ++ends;
        previous = o;
    }
    return any && ends == 2;
}

bool buildBranchRecords(const std::vector<ThreeDEntity*>& members)
{
    // Rebuilds the shared list in the order given, and answers whether any member turns the run.
    // The order decides which connector each member arrives at, so the same members reversed give
    // different records.
    std::vector<FObject>& list = exportBranchList();
    list.clear();
    Global3DEntity* previous = nullptr;
    bool turns = false;
    for (ThreeDEntity* e : members) {
        Global3DEntity* o = asObject(e);
        if (o == nullptr || o->isActuator())
            continue;
        FObject r;
        r.kind = branchItemKind(*o);
        r.entity = o;
        const bool through = findArriveAndLeaveConnectors(*o, previous, r.arriveConnector, r.leaveConnector);
        // 0 means the member runs straight. Of the other codes, 2 is handled below as a sideways
        // offset between parallel axes and 1 as a plain turn.
        r.runCode = o->checkEccentricity(r.arriveConnector, r.leaveConnector);
        r.isTurn = r.runCode != 0 ? 1 : 0;
        // 2 is a through member, 0 an end that opens the list and 1 an end met later. In an
        // ordered, consistent branch the first record has 0 and the last has 1.
        r.position = through ? 2 : (list.empty() ? 0 : 1);
        turns = turns || r.isTurn;
        list.push_back(r);
        previous = o;
    }
    return turns;
}

namespace {

constexpr double kPi = 3.14159265358979323846;

Vector Pl(const ATTRIB_CONNECT* c) { return toVector(c->getPosition()); }
Vector Dl(const ATTRIB_CONNECT* c) { return toVector(c->getDirection()); }

// A tee's connector that is neither its arrive nor its leave connector.
ATTRIB_CONNECT* teeBranchConnector(const FObject& r)
{
    if (r.kind != BkTEE || r.entity == nullptr)
        return nullptr;
    for (ATTRIB_CONNECT* c : runEnds(*r.entity))
        if (c != r.arriveConnector && c != r.leaveConnector)
            return c;
    return nullptr;
}

// Where a turn's connector axes meet, and how far that lies from its arrive
// connector, in the object's own coordinates.
double tangentLength(const FObject& r)
{
    const Vector c = intersectAxes(Dl(r.leaveConnector), Pl(r.leaveConnector), Dl(r.arriveConnector),
                                   Pl(r.arriveConnector));
    return std::fabs((c - Pl(r.arriveConnector)) * Dl(r.arriveConnector));
}

Vector trueCorner(const FObject& r)
{
    return intersectAxes(D(r.entity, r.leaveConnector), P(r.entity, r.leaveConnector), D(r.entity, r.arriveConnector),
                         P(r.entity, r.arriveConnector));
}

bool isPlainTurn(const FObject& r) { return r.runCode == 1; }

// The normal must have unit length, or the distance taken off would be scaled by its square.
Vector projectedOnPlane(const Vector& p, const Vector& through, const Vector& normal)
{
    return p - ((p - through) * normal) * normal;
}

// Rodrigues' formula, with the angle in radians and right-handed: the x axis turned by 90 degrees
// about z gives y. The axis may have any length but zero.
Vector rotatedAbout(const Vector& v, const Vector& axis, double angle)
{
    const Vector k = unitVector(axis);
    return v * std::cos(angle) + crossProduct(k, v) * std::sin(angle) + k * ((k * v) * (1.0 - std::cos(angle)));
}

}  // namespace

// The elevation is 90 degrees less the angle by which the run turns, so the four values allowed
// for other members stand for turns of 90, 60, 45 and 30 degrees. A bend goes to the nearest whole
// degree instead: 44.4 becomes 44 for a bend and 45 for an elbow. In a tie the lower value stays.
double snapTurnElevation(double elevation, bool bend)
{
    const double degrees = elevation * 180.0 / kPi;
    if (bend) {
        const double k = std::floor(degrees);
        return (degrees - k > (k + 1.0) - degrees ? k + 1.0 : k) * kPi / 180.0;
    }
    const double candidates[] = {0.0, 30.0, 45.0, 60.0};
    double best = candidates[0];
    for (double c : candidates)
        if (std::fabs(degrees - c) < std::fabs(degrees - best))
            best = c;
    return best * kPi / 180.0;
}

// Answers the sum of the distances between the snapped corners and the real ones, so a lower score
// means a line closer to the branch as modelled. An empty list scores 0.
double computeBranchCentreLine(const std::vector<ThreeDEntity*>& members, std::vector<Vector>& polyline)
{
    polyline.clear();
    const bool turns = buildBranchRecords(members);
    const std::vector<FObject>& list = exportBranchList();
    if (list.empty())
        return 0.0;
    const FObject& first = list.front();
    const FObject& last = list.back();
    const Vector start = P(first.entity, first.position == 1 ? first.leaveConnector : first.arriveConnector);
    // A straight branch is just its two ends. Its score is the same in both directions, so
    // prepareExportBranch keeps the forward order.
    if (!turns) {
        polyline.push_back(start);
        polyline.push_back(P(last.entity, last.leaveConnector));
        return 1.0;
    }
    // The current leg runs from u to v; X points from v back towards u.
    Vector u = start, v = start, X;
    bool cornered = false;
    double score = 0.0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const FObject& r = list[i];
        Global3DEntity* o = r.entity;
        const Vector pa = P(o, r.arriveConnector), pl = P(o, r.leaveConnector);
        const Vector da = D(o, r.arriveConnector), dl = D(o, r.leaveConnector);
        if (r.position != 2) {
            if (r.isTurn) {
                const double t = tangentLength(r);
                // A turn at an end of the branch gives the line only the connector that faces the
                // run. Its other leg is not part of the line and is swung into place by
                // layOutBranchRecords.
                if (r.position == 0) {
                    v = pl;
                    u = pl - t * dl;
                    polyline.push_back(v);
                } else {
                    u = pa;
                    v = pa - t * da;
                    polyline.push_back(u);
                }
            } else {
                u = pa;
                v = pl;
                // A cap has one connector, so u and v would coincide and the leg would have no
                // direction; a step of 0.01 gives it one.
                if (r.arriveConnector == r.leaveConnector)
                    v = v + 0.01 * da;
                polyline.push_back(r.position == 0 ? u : v);
            }
            continue;
        }
        if (!r.isTurn)
            continue;
        if (r.runCode == 2) {
            // o2 is the sideways offset and a the length along the run: connectors at (0, 0, 0)
            // and (100, 20, 0) on axes along x give 20 and 100. Two corners go into the line, p1
            // and p2 beside it, and the next leg runs on from p2 in the old direction. The layout
            // steps over both with k += 2.
            const double o2 = vectorLength(projectedOnPlane(pa, pl, unitVector(da)) - pl);
            const double a = std::fabs((pa - pl) * unitVector(da));
            if (o2 > 0.001) {
                const Vector Z = unitVector(v - u);
                const Vector p1 = v + std::fabs((pa - v) * Z) * Z;
                const Vector p2 = p1 - o2 * perpendicularToward(Z, unitVector(pa - pl));
                polyline.push_back(p1);
                polyline.push_back(p2);
                u = p2;
                v = p2 + a * Z;
            }
            continue;
        }
        // A turn through the branch: its corner on the current leg.
        Vector F = pl;
        // Up to the first corner the leg ends at the measured connector. After it, v already holds
        // the target set at the end of the previous turn.
        if (!cornered)
            v = pa;
        std::size_t n = i + 1;
        while (n < list.size() && !list[n].isTurn)
            ++n;
        bool ends = false;
        Vector G;
        const bool backToBack = i + 1 < list.size() && list[i + 1].isTurn;
        // G is the point the next leg aims at: the far end of the branch when no turn follows,
        // otherwise the next turn's arrive connector or its corner.
        if (n >= list.size()) {
            G = P(last.entity, last.leaveConnector);
            ends = true;
        } else {
            const FObject& next = list[n];
            G = P(next.entity, next.arriveConnector);
            // When two turns touch there is no straight piece to measure, so the leg is taken from
            // this turn's own corner to the next one's arrive connector.
            if (backToBack && isPlainTurn(r))
                F = pl - tangentLength(r) * dl;
            else if (isPlainTurn(next))
                G = trueCorner(next);
            ends = next.position != 2;
        }
        if (!cornered)
            X = unitVector(u - v);
        // h is the way from F to G along the current leg and l the way across it. With 98 along
        // and 100 across, the elevation is 44.4 degrees. Two tiny values are set to zero, since
        // atan2 would make an arbitrary angle out of rounding noise.
        double h = std::fabs((G - F) * X);
        double l = vectorLength(projectedOnPlane(F, v, X) - projectedOnPlane(G, v, X));
        if (h < 0.00001 && l < 0.00001)
            h = l = 0.0;
        double e = std::atan2(h, l);
        // Between touching plain turns the turn's own connectors give a steadier angle than so
        // short a leg. They point outwards, so a 45 degree elbow has 135 between them, which gives
        // an elevation of 45.
        if (backToBack && isPlainTurn(list[i + 1]))
            e = std::fabs(angleBetween(Dl(r.arriveConnector), Dl(r.leaveConnector)) - 0.5 * kPi);
        e = snapTurnElevation(e, o->isBend());
        // q is the foot of the perpendicular from G on the current leg, and the corner H is moved
        // back from it until the next leg has the snapped angle. From v at the origin with G at
        // (200, 100), q is (200, 0), and at 45 degrees H is (100, 0).
        const Vector q = v + ((G - v) * X) * X;
        const double d = vectorLength(q - G);
        const Vector H = q + d * std::tan(e) * X;
        polyline.push_back(H);
        score += vectorLength(H - trueCorner(r));
        cornered = true;
        if (ends) {
            polyline.push_back(G);
            return score;
        }
        u = H;
        v = G;
        X = unitVector(H - G);
    }
    return score;
}

void layOutBranchRecords(ThreeDEntity&, const std::vector<ThreeDEntity*>&, const std::vector<Vector>& polyline)
{
    // The polyline must have been computed for the same member order that the shared list now
    // holds. With fewer than two points there is no leg, and the records stay as they were built.
    std::vector<FObject>& list = exportBranchList();
    if (polyline.size() < 2)
        return;
    std::size_t k = 0;
    for (FObject& r : list) {
        Global3DEntity* o = r.entity;
        // k counts the corners already passed. It is held to the last leg so that f and e always
        // exist: with four points, k = 3 still uses points 2 and 3. There g falls back to e.
        const std::size_t kf = std::min(k, polyline.size() - 2);
        const Vector f = polyline[kf], e = polyline[kf + 1];
        const Vector g = kf + 2 < polyline.size() ? polyline[kf + 2] : e;
        const Vector pa = P(o, r.arriveConnector), pl = P(o, r.leaveConnector);
        const Vector Da = D(o, r.arriveConnector);
        const double chord = vectorLength(pa - pl);
        // C and E are directions in the world, while B is in the object's own coordinates.
        // placeRecord turns the arrive direction onto C and B onto E.
        Vector C, B, E;
        Vector anchor;
        if (!r.isTurn) {
            Vector h = unitVector(e - f);
            // The member keeps its distance along the leg, measured to its nearer end. With ends
            // at 30 and 50 from f it is laid from 30 to 50, wherever it stood beside the line. If
            // its middle lies behind f, h is reversed.
            const double ta = (pa - f) * h, tl = (pl - f) * h;
            const double s = std::fabs(std::fabs(ta) <= std::fabs(tl) ? ta : tl);
            if ((0.5 * (pa + pl) - f) * h < 0.0)
                h = -h;
            r.startPoint = f + s * h;
            r.endPoint = r.startPoint + chord * h;
            r.inDirection = h;
            r.outDirection = -h;
            r.angleOrLength = chord;
            C = agreeing(r.inDirection, Da);
            if (ATTRIB_CONNECT* branch = teeBranchConnector(r)) {
                // A tee keeps the side its branch leaves on.
                B = Dl(branch);
                E = D(o, branch);
            } else {
                B = toVector(r.arriveConnector->getUpDirection());
                E = crossProduct(unitVector(crossProduct(Da, U(o, r.arriveConnector))), C);
            }
            anchor = r.startPoint;
        } else if (r.runCode == 2) {
            const Vector w = perpendicularToward(Da, unitVector(pa - pl));
            const double a = std::fabs((pa - pl) * unitVector(Da));
            const double off = vectorLength(projectedOnPlane(pa, pl, unitVector(Da)) - pl);
            const Vector h = unitVector(e - f);
            // A through offset starts at its first corner e and ends a past its second corner g.
            // At an end of the branch it is instead hung on the end of the line, with its far
            // connector off by w.
            if (r.position == 2) {
                r.startPoint = e;
                r.endPoint = g + a * h;
                r.inDirection = h;
                r.outDirection = -unitVector(g - e);
                k += 2;
                E = unitVector(g - e);
            } else {
                if (r.position == 0) {
                    r.startPoint = f - a * h + off * w;
                    r.endPoint = f;
                } else {
                    r.startPoint = e;
                    r.endPoint = e + a * h + off * w;
                }
                r.inDirection = -h;
                r.outDirection = h;
                E = -w;
            }
            C = agreeing(r.inDirection, Da);
            B = perpendicularToward(Dl(r.arriveConnector), unitVector(Pl(r.leaveConnector) - Pl(r.arriveConnector)));
            anchor = r.startPoint;
        } else {
            if (r.position == 2) {
                const Vector h = unitVector(e - f), l = unitVector(e - g);
                // L is the angle between the two legs at the corner, 180 degrees for a straight
                // run. The clamp keeps rounding just past 1 from making acos answer NaN.
                const double L = std::acos(std::clamp(h * l, -1.0, 1.0));
                double ri = 0.0, ro = 0.0;
                bool prefixed = false;
                o->getKeyReal("ri", ri, prefixed);
                o->getKeyReal("ro", ro, prefixed);
                const double mean = 0.5 * (ri + ro);
                double R = 0.0;
                const double half = std::sin(0.5 * L);
                if (o->isBend() && mean > 1e-6) {
                    // R is the distance from the corner to each connector, not the radius of the
                    // bend. It is the mean of the two keys times the tangent of half the turn, so
                    // at 90 degrees it equals that mean. Without a usable mean it comes from the
                    // chord, as for an elbow: 141.4 at 90 degrees gives 100.
                    R = half > 0.0 ? mean * std::sin(0.5 * (kPi - L)) / half : 0.0;
                    r.angleOrLength = kPi - L;
                } else {
                    R = half > 0.0 ? chord / (2.0 * half) : 0.0;
                }
                r.startPoint = e - R * h;
                r.endPoint = e - R * l;
                r.cornerPoint = e;
                if (r.kind == BkTEE) {
                    // A tee turning the run: each leg as long as its own
                    // connector lies from where its two axes meet.
                    const Vector meet = intersectAxes(Dl(r.leaveConnector), Pl(r.leaveConnector),
                                                      Dl(r.arriveConnector), Pl(r.arriveConnector));
                    const double ta = vectorLength(meet - Pl(r.arriveConnector));
                    const double tb = vectorLength(meet - Pl(r.leaveConnector));
                    const SPAtransf own;
                    Vector centre;
                    o->getCentre(centre, &own);
                    r.startPoint = e - ta * h;
                    r.endPoint = e - tb * l;
                    r.cornerPoint = r.startPoint + 2.0 * vectorLength(centre) * h;
                }
                r.inDirection = h;
                r.outDirection = l;
                // The corner at e is used up, and the members that follow lie on the leg that
                // starts there.
                ++k;
            } else {
                Vector dirA, dirB;
                o->getConnectorDirection(dirA, r.arriveConnector);
                o->getConnectorDirection(dirB, r.leaveConnector);
                const double A = angleBetween(dirA, dirB);
                const double half = std::sin(0.5 * A);
                const double R = half > 0.0 ? chord / (2.0 * half) : 0.0;
                Vector h = unitVector(e - f);
                // V is the corner of an end turn, placed R beyond the end of the line so that the
                // connector facing the run lands exactly on that end. From here on h points from V
                // back to the line, for the last member as for the first.
                const Vector V = r.position == 0 ? f - R * h : e + R * h;
                if (r.position != 0)
                    h = -h;
                ATTRIB_CONNECT *first = nullptr, *second = nullptr;
                const Vector ref = (r.position != 0 && (o->getRunConnectors(first, second), first != nullptr)) ? pl : pa;
                const Vector W = projectedOnPlane(ref, V, h);
                // Turning about this axis swings h towards W, so the free leg leaves on the side
                // where the connector was modelled. If W coincides with V there is no side to
                // choose, and l stays h.
                Vector axis = crossProduct(unitVector(V - W), h);
                const Vector l = vectorLengthSquared(axis) > 0.0 ? rotatedAbout(h, axis, A) : h;
                if (r.position == 0) {
                    r.startPoint = V + R * l;
                    r.endPoint = V + R * h;
                    r.inDirection = l;
                    r.outDirection = h;
                } else {
                    r.startPoint = V + R * h;
                    r.endPoint = V + R * l;
                    r.inDirection = h;
                    r.outDirection = l;
                }
                r.cornerPoint = e;
            }
            C = agreeing(r.inDirection, Da);
            B = perpendicularToward(Dl(r.arriveConnector), Dl(r.leaveConnector));
            E = agreeing(r.outDirection, perpendicularToward(Da, D(o, r.leaveConnector)));
            // A tee arriving at its branch is placed from its corner.
            anchor = r.kind == BkTEE && connectorSubtypeOf(r.arriveConnector) == 2 ? r.cornerPoint : r.startPoint;
        }
        placeRecord(r, C, B, E, anchor);
    }
    // Pipes take the ends of their neighbours, so the line has no gaps.
    for (std::size_t i = 0; i < list.size(); ++i) {
        // This needs a pass of its own, because the start point of the following record is known
        // only after the loop above has placed them all.
        FObject& r = list[i];
        if (r.kind != BkPIPE)
            continue;
        if (i > 0)
            r.startPoint = list[i - 1].endPoint;
        if (i + 1 < list.size())
            r.endPoint = list[i + 1].startPoint;
        // The placement lands the pipe's first connector on the end it
        // takes; a pipe whose own frame does not start at that connector
        // (a fitted pipe carries its ends where it was fitted) is moved back
        // by where the rotation carries it.
        r.origin = connectorSubtypeOf(r.arriveConnector) == 0 ? r.startPoint : r.endPoint;
        if (ATTRIB_CONNECT* first = r.entity->getConnector(0, 0)) {
            const Vector p0 = toVector(first->getPosition());
            // The same product as in placeRecord, with the indices swapped because rotation holds
            // the transposed matrix.
            const double* m = r.rotation;
            r.origin = r.origin - Vector(m[0] * p0.x + m[3] * p0.y + m[6] * p0.z, m[1] * p0.x + m[4] * p0.y + m[7] * p0.z,
                                         m[2] * p0.x + m[5] * p0.y + m[8] * p0.z);
        }
        // The length comes from the neighbours and not from the pipe: between a turn ending at 100
        // and one starting at 480 it is 380, whatever the pipe measured before.
        r.angleOrLength = vectorLength(r.startPoint - r.endPoint);
    }
}

bool prepareExportBranch(ThreeDEntity& group)
{
    // Ordering has to come first: the arrive connector of each member depends on the member before
    // it.
    orderBranchByConnectivity(group, false);
    List<ThreeDEntity> collected;
    // Tree order: each entity, then its members.
    std::vector<ThreeDEntity*> stack{&group};
    while (!stack.empty()) {
        ThreeDEntity* e = stack.back();
        stack.pop_back();
        if (e != &group)
            e->collectForExport(&collected);
        std::vector<ThreeDEntity*> children = listElements(e->getChildren());
        // Members are pushed last to first, so that the first is popped first and its own members
        // come before its next sibling.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
    }
    const std::vector<ThreeDEntity*> members = listElements(collected);
    if (!isBranchConsistent(members)) {
        // Clearing drops the records of a branch prepared earlier, which the lookups below would
        // otherwise still answer for.
        exportBranchList().clear();
        return false;
    }
    std::vector<Vector> forward, reversed;
    const double F = computeBranchCentreLine(members, forward);
    const std::vector<ThreeDEntity*> backwards(members.rbegin(), members.rend());
    const double R = computeBranchCentreLine(backwards, reversed);
    // The direction that fits the modelled branch better wins, and a tie goes to the forward
    // order. The backward line was computed last, so the shared list already matches it.
    if (R < F) {
        layOutBranchRecords(group, backwards, reversed);
    } else {
        // The list still holds the backward records at this point, so the forward ones must be
        // built again before the layout.
        computeBranchCentreLine(members, forward);
        layOutBranchRecords(group, members, forward);
    }
    return true;
}

bool isInExportBranch(const Global3DEntity* object) { return recordOf(object) != nullptr; }

bool getBranchObjectTransform(Global3DEntity* object, SPAtransf& placement)
{
    const FObject* r = recordOf(object);
    // Without a record the answer is false and placement is left untouched.
    if (r == nullptr)
        return false;
    const double* m = r->rotation;
    // Row-vector convention: the rows are the images of the unit axes.
    const SPAmatrix A(SPAvector(m[0], m[1], m[2]), SPAvector(m[3], m[4], m[5]), SPAvector(m[6], m[7], m[8]));
    placement = SPAtransf(A, SPAvector(r->origin.x, r->origin.y, r->origin.z));
    return true;
}

double getBranchObjectMeasure(const Global3DEntity* object)
{
    const FObject* r = recordOf(object);
    // For a pipe this is its fitted length, for a through bend with usable radii its turn in
    // radians. An object without a record gives 1.0.
    return r ? r->angleOrLength : 1.0;
}

Vector intersectAxes(const Vector& dirA, const Vector& pointA, const Vector& dirB, const Vector& pointB)
{
    // The point of line B nearest to line A: where both meet when they cross.
    const Vector w = pointB - pointA;
    const double a = dirA * dirA, b = dirA * dirB, c = dirB * dirB, d = dirA * w, e = dirB * w;
    const double denominator = a * c - b * b;
    // The denominator is a * c times the squared sine of the angle between the lines, so the test
    // refuses lines within about a millionth of a radian of parallel, however long the direction
    // vectors are.
    if (std::fabs(denominator) <= 1e-12 * a * c || a == 0.0 || c == 0.0)
        return Vector();
    // With A along x through the origin and B along y through (5, 3, 0), t is -3 and the answer is
    // (5, 0, 0).
    const double t = (b * d - a * e) / denominator;
    return pointB + t * dirB;
}

Vector perpendicularToward(const Vector& axis, const Vector& v)
{
    // This is the part of v square to the axis, made unit length: (3, 4, 0) against the x axis
    // gives (0, 1, 0). A v along the axis has no such part, so callers must pass one that leans
    // away from it.
    Vector p = unitVector(crossProduct(axis, crossProduct(axis, v)));
    if (p * v < 0.0)
        p = -p;
    return p;
}

namespace {

bool consistentMembers(const std::vector<ThreeDEntity*>& members) { return isBranchConsistent(members); }

double measuredRoute(const std::vector<ThreeDEntity*>& members)
{
    // The polyline is thrown away, but the call still rebuilds the shared records in this order.
    std::vector<Vector> polyline;
    return computeBranchCentreLine(members, polyline);
}

void laidOutAsDesigned(ThreeDEntity& group, const std::vector<ThreeDEntity*>& order)
{
    // Takes the order as given and does not try the reverse. The centre line is computed here even
    // if it was just measured, because the list may hold another order by now.
    std::vector<Vector> polyline;
    computeBranchCentreLine(order, polyline);
    layOutBranchRecords(group, order, polyline);
}

}  // namespace

void installBranchRecordServices()
{
    // The macro export reaches this code through these function pointers, so the installation has
    // to run before an export uses them. Running it again just sets the same values.
    MacroExportState& s = macroExportState();
    s.isExportableBranch = consistentMembers;
    s.measureBranchRoute = measuredRoute;
    s.layOutBranchAsDesigned = laidOutAsDesigned;
    branchPlacementFunction() = getBranchObjectTransform;
}
