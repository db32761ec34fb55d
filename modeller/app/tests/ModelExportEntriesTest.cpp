// The File > Export entries of a model window, chosen from the main window's
// menu with a file named in its file browser: the STL, VRML and IGRIP files
// and the layer folders hold the model's pipe and plane as those formats
// say, and a name the export refuses is told and leaves nothing behind.

#include "MainWindowFixture.h"
#include "ModelWindowEntries.h"

#include <KernelStartup.h>
#include <CommandTrace.h>

#include <modeller/model/ModelServices.h>
#include <modeller/options/MissingFilePrompt.h>
#include <modeller/model/RotVkNode.h>
#include <modeller/pipework/PipeObject.h>
#include <modeller/primitives/PlaneObject.h>
#include <modeller/solids/FitTypes.h>
#include <modeller/solids/PlaneBuilders.h>
#include <modeller/solids/SolidRegistry.h>
#include <modeller/view3d/ActiveThreeDrawWindow.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/view3d/WindowFacetExport.h>

#include <kernel/Startup.h>
#include <scan/regions/BoundaryPoint.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cmath>
#include <map>
#include <sstream>

namespace {

// A file that cannot be opened gives the same empty string as an empty file, so callers find a
// missing export through their checks on the content. Without the text flag, line endings are kept
// as written.
std::string fileText(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// ---------------------------------------------------------------- readers of the written formats

// One facet of an ASCII STL solid.
struct Facet {
    // The normal as it stands in the file. It is not derived from the vertices, so a test can
    // compare the two.
    Vector normal;
    std::vector<Vector> vertices;
};

// The solids of an ASCII STL text as the export writes it (one solid a
// body, "solid ascii" to "end solid"); empty error when well formed.
std::vector<std::vector<Facet>> readStl(const std::string& text, std::string& error)
{
    // An empty text yields no solids and no error, so a caller must check the number of solids as
    // well as the error.
    std::vector<std::vector<Facet>> solids;
    std::istringstream in(text);
    std::string word;
    // Reads one word and compares it. The first error is kept, because later mismatches usually
    // follow from it.
    auto expect = [&](const char* wanted) {
        if (!(in >> word) || word != wanted) {
            if (error.empty()) error = std::string("expected '") + wanted + "', read '" + word + "'";
            return false;
        }
        return true;
    };
    // The error is tested before the next word is read, so a break out of the inner loop with an
    // error ends the outer one too. Running out of words here, between two solids, is the normal
    // end.
    while (error.empty() && in >> word) {
        if (word != "solid" || !expect("ascii")) {
            error = "a solid must open with 'solid ascii', read '" + word + "'";
            break;
        }
        // The reference stays valid because no other solid is appended until this one is finished.
        std::vector<Facet>& facets = solids.emplace_back();
        for (;;) {
            if (!(in >> word)) {
                error = "a solid is not closed";
                break;
            }
            // The closing is two words, "end solid". If the second is wrong, expect records the
            // error and the outer loop stops on it.
            if (word == "end") {
                expect("solid");
                break;
            }
            if (word != "facet" || !expect("normal")) {
                if (error.empty()) error = "expected a facet, read '" + word + "'";
                break;
            }
            Facet facet;
            if (!(in >> facet.normal.x >> facet.normal.y >> facet.normal.z)) {
                error = "a facet's normal is not three numbers";
                break;
            }
            if (!expect("outer") || !expect("loop")) break;
            // The loop stops on the first word that is not "vertex", and that word has already
            // been read. The check for "endloop" below therefore looks at word directly instead of
            // reading on.
            while (in >> word && word == "vertex") {
                Vector v;
                if (!(in >> v.x >> v.y >> v.z)) {
                    error = "a vertex is not three numbers";
                    break;
                }
                facet.vertices.push_back(v);
            }
            // The break on a bad vertex leaves only the vertex loop; this one leaves the solid.
            if (!error.empty()) break;
            if (word != "endloop" || !expect("endfacet")) {
                if (error.empty()) error = "a facet's loop is not closed";
                break;
            }
            facets.push_back(facet);
        }
    }
    return solids;
}

// A VRML node as the export writes them: a type and its fields, each a run
// of numbers and/or a list of nodes.
struct VrmlNode {
    std::string type;
    struct Field {
        std::vector<double> numbers;
        // A vector of the enclosing type, still incomplete at this point, is allowed since C++17.
        // It lets nodes nest to any depth without pointers.
        std::vector<VrmlNode> nodes;
    };
    std::map<std::string, Field> fields;
    // Gives null for a field the node does not have. The pointer leads into this node's own map,
    // so it is valid only as long as the node lives.
    const Field* field(const char* name) const
    {
        const auto found = fields.find(name);
        return found == fields.end() ? nullptr : &found->second;
    }
    // Insists on exactly one node: a field holding only numbers, or a list of two nodes, gives
    // null just like a missing field.
    const VrmlNode* child(const char* name) const
    {
        const Field* f = field(name);
        return f != nullptr && f->nodes.size() == 1 ? &f->nodes[0] : nullptr;
    }
};

// The VRML 2.0 reader for what the export writes: the header line, then
// nodes of fields whose values are numbers, a node or a bracketed list of
// either. The comments' texts are collected in order.
class VrmlReader {
public:
    // Splits the whole text into tokens at once; nodes() then only walks over them. Brackets and
    // braces become tokens of their own even without spaces around them, so "point[0" gives three
    // tokens. A comma does not separate, and "1," would not pass as a number.
    explicit VrmlReader(const std::string& text)
    {
        std::istringstream lines(text);
        std::string line;
        bool first = true;
        while (std::getline(lines, line)) {
            // The first line is set aside whole, because its leading # would otherwise make it a
            // comment.
            if (first) {
                header = line;
                first = false;
                continue;
            }
            if (const std::size_t hash = line.find('#'); hash != std::string::npos) {
                // The text starts right after the #, with its leading space, which is why the
                // expected comments begin with a space.
                comments.push_back(line.substr(hash + 1));
                line.erase(hash);
            }
            std::string token;
            // The added space ends the last token of the line, so no token runs on into the next
            // line. The cast is needed because isspace is undefined for negative char values.
            for (char c : line + ' ') {
                if (c == '{' || c == '}' || c == '[' || c == ']' || std::isspace(static_cast<unsigned char>(c))) {
                    if (!token.empty()) tokens.push_back(token);
                    token.clear();
                    if (!std::isspace(static_cast<unsigned char>(c))) tokens.emplace_back(1, c);
                } else {
                    token += c;
                }
            }
        }
    }
    // The top-level nodes; error set when the text does not parse.
    std::vector<VrmlNode> nodes()
    {
        // Parsing consumes the tokens, so a second call returns nothing. The error is known only
        // after this call and has to be checked before the nodes are used.
        std::vector<VrmlNode> top;
        while (error.empty() && at < tokens.size()) top.push_back(node());
        return top;
    }
    std::string header, error;
    std::vector<std::string> comments;

private:
    // The whole token must be used up: "3" is a number, "3a" is not. The value is written in
    // either case and means something only when true is returned.
    static bool isNumber(const std::string& t, double& value)
    {
        char* end = nullptr;
        value = std::strtod(t.c_str(), &end);
        return !t.empty() && end == t.c_str() + t.size();
    }
    // Tokens are never empty, so an empty string stands for the end of the text. It is static
    // because a reference to it is returned.
    const std::string& peek(std::size_t ahead = 0) const
    {
        static const std::string none;
        return at + ahead < tokens.size() ? tokens[at + ahead] : none;
    }
    // On a mismatch the position stays where it is, and an error that is already set is kept.
    bool take(const char* wanted)
    {
        if (peek() != wanted) {
            if (error.empty()) error = std::string("expected '") + wanted + "' at token " + std::to_string(at) + ", read '" + peek() + "'";
            return false;
        }
        ++at;
        return true;
    }
    // Reads a type, an opening brace, then pairs of field name and value up to the closing brace.
    // For "Coordinate { point [ 0 0 0 ] }" it returns the type Coordinate with one field, point,
    // holding three numbers.
    VrmlNode node()
    {
        VrmlNode n;
        n.type = peek();
        double ignored;
        if (n.type.empty() || n.type == "{" || isNumber(n.type, ignored)) {
            error = "expected a node type, read '" + n.type + "'";
            return n;
        }
        ++at;
        if (!take("{")) return n;
        while (error.empty() && peek() != "}") {
            if (peek().empty()) {
                error = "node " + n.type + " is not closed";
                return n;
            }
            const std::string name = tokens[at++];
            // A field name that occurs twice in a node adds to the same entry, since the map
            // creates the field on first use only.
            value(n.fields[name]);
        }
        take("}");
        return n;
    }
    void value(VrmlNode::Field& field)
    {
        double number;
        // A list may mix numbers and nodes. Whatever is not a number is tried as a node, and
        // node() sets an error if it is none, so the loop cannot spin on one token.
        if (peek() == "[") {
            ++at;
            while (error.empty() && peek() != "]") {
                if (peek().empty()) {
                    error = "a list is not closed";
                    return;
                }
                if (isNumber(peek(), number)) {
                    field.numbers.push_back(number);
                    ++at;
                } else {
                    field.nodes.push_back(node());
                }
            }
            take("]");
        } else if (isNumber(peek(), number)) {
            // Numbers without brackets run on until the first token that is not one. In
            // "translation 10 0 0 children [" the run ends at "children", which is then read as
            // the next field's name.
            while (isNumber(peek(), number)) {
                field.numbers.push_back(number);
                ++at;
            }
        } else if (peek(1) == "{") {
            field.nodes.push_back(node());
        } else {
            // Reached by a bare word with no brace after it, such as TRUE: that form is not
            // supported and stops the parse.
            error = "a field without a value at token " + std::to_string(at);
        }
    }
    std::vector<std::string> tokens;
    // Index of the next unread token; it only moves forward.
    std::size_t at = 0;
};

// ---------------------------------------------------------------- the model and its window

constexpr double pipeRadius = 0.05;
// The model's lengths are a thousand times the STL file's millimetre unit, hence the divisions by
// 1000 in onPipe and onPlane.
constexpr double planeHeight = 1.0;
constexpr double slabThickness = 0.1;
// The viewpoint stands here in the world: exports are in world coordinates.
const Vector viewpointOffset(10, 0, 0);

// Builds one model in memory, a pipe and a plane slab under a shifted viewpoint, and makes it the
// active 3D window, so that the menu entries act on it without a file being opened first.
class ModelExportEntriesTest : public MainWindowTest {
protected:
    // The order matters: the kernel has to run before the faceter is set up and before the pipe
    // and the slab are made, and the model must be complete before it becomes the active window.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The main window's commands go to the program's own command object.
        pyxFnc = real.get();
        ASSERT_EQ(registerSolidClasses(), 14);
        api_stop_modeller();
        ASSERT_TRUE(api_start_modeller(0).ok());
        ASSERT_EQ(setUpFaceter(), 0);
        // The model's messages reach the user's message boxes, as the program's start-up makes them.
        setMessageCallback(showMessage);
        model = std::make_unique<threeDrawMulti_c>();
        viewpoint = new RotVkNode(model.get(), model->getRootNode(), "ViewNode");
        viewpoint->setName("Station");
        // The shift makes a missing placement visible. The pipe runs from 0 to 1 in its own
        // coordinates and from 10 to 11 in the world, which is 10000 to 11000 in the STL file.
        viewpoint->setTransform(Vector(0, 0, 0), viewpointOffset);
        pipe = new PipeObject(Vector(0, 0, 0), Vector(1, 0, 0), pipeRadius, viewpoint, "pipe", nullptr);
        viewpoint->getObjectList().addTail(pipe);
        std::vector<BoundaryPoint> outline;
        for (const Vector& p : {Vector(0, 0, planeHeight), Vector(1, 0, planeHeight), Vector(1, 1, planeHeight),
                                Vector(0, 1, planeHeight)})
            outline.emplace_back(p, 0);
        // The slab is built from the four corners of a unit square at height 1.
        plane = new PlaneObject(makePlaneSlab(outline.data(), static_cast<int>(outline.size()), slabThickness),
                                viewpoint, ArPLANE);
        plane->setName("plane");
        viewpoint->getObjectList().addTail(plane);
        model->noteHistoryState(1);
        // As when the user clicks into the model window.
        setActiveThreeDrawWindow(model.get());
        // Whatever the set-up reported is dropped, so that a test sees only the messages and
        // commands it causes itself.
        messages.clear();
        takeCommandTrace();
    }
    void TearDown() override
    {
        // The global must let go of the window before the model is deleted, or it would point at
        // freed memory.
        setActiveThreeDrawWindow(nullptr);
        model.reset();
        // This is a reference to a shared setting. Putting it back to true keeps one test's choice
        // from reaching the next.
        vrmlTransformForm() = true;
        freeFaceting();
        setMessageCallback(nullptr);
        api_stop_modeller();
        MainWindowTest::TearDown();
    }
    std::string file(const char* name) const { return home_.path().toStdString() + "/" + name; }
    // The menu entry chosen, the named file given to its file browser.
    void exportThrough(const char* actionName, const std::string& chosen)
    {
        // The ASSERTs return from this helper only; the calling test goes on. The enabled check is
        // needed because triggering a disabled action does nothing, which would look like an
        // export that wrote no file.
        QAction* entry = action(actionName);
        ASSERT_NE(entry, nullptr) << actionName;
        ASSERT_TRUE(entry->isEnabled()) << actionName;
        dialogAnswer = {QString::fromStdString(chosen)};
        entry->trigger();
    }
    std::vector<std::string> folderEntries(const std::string& folder) const
    {
        std::vector<std::string> names;
        // Hidden files are left out because QDir::Hidden is not asked for. QDir sorts by name by
        // default, so the result can be compared with an ordered list.
        for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::NoDotAndDotDot))
            names.push_back(name.toStdString());
        return names;
    }

    std::unique_ptr<threeDrawMulti_c> model;
    // These three are not deleted by the fixture; resetting the model is its only clean-up for
    // them, and they must not be used after that.
    RotVkNode* viewpoint = nullptr;
    PipeObject* pipe = nullptr;
    PlaneObject* plane = nullptr;
};

// On the pipe's surface: its side or an end cap, in millimetres.
bool onPipe(const Vector& v)
{
    // The point (10500, 50, 0) gives x 0.5 and radial 0.05 and so lies on the side. The point
    // (10000, 20, 0) gives x 0 and lies on an end cap.
    const double x = v.x / 1000 - viewpointOffset.x, radial = std::hypot(v.y, v.z) / 1000;
    const double eps = 1e-6;
    // Points beyond the ends or outside the radius are refused first. What remains must touch the
    // side or an end, so (10500, 20, 0), inside the pipe, fails.
    if (x < -eps || x > 1 + eps || radial > pipeRadius + eps) return false;
    return std::abs(radial - pipeRadius) < eps || std::abs(x) < eps || std::abs(x - 1) < eps;
}

// Within the plane's slab, in millimetres.
bool onPlane(const Vector& v)
{
    const double x = v.x / 1000 - viewpointOffset.x, y = v.y / 1000, z = v.z / 1000;
    const double eps = 1e-6;
    // The height may differ by the thickness either way, so the test does not depend on which side
    // of the outline the slab grows. The pipe stays below 0.05 in z and the slab above 0.9, so no
    // point counts as on both.
    return x > -eps && x < 1 + eps && y > -eps && y < 1 + eps && std::abs(z - planeHeight) < slabThickness + eps;
}

// A vertex shared by several facets is counted once for each, so this is not the exact centre. The
// caller needs only a point inside a convex body, and a mean of its vertices is one. With no
// vertices it returns zero and does not divide.
Vector centroidOf(const std::vector<Facet>& facets)
{
    Vector sum(0, 0, 0);
    int count = 0;
    for (const Facet& f : facets)
        for (const Vector& v : f.vertices) {
            sum = sum + v;
            ++count;
        }
    return count > 0 ? sum * (1.0 / count) : sum;
}

TEST_F(ModelExportEntriesTest, TheStlModelHoldsEachBodysFacetsInWorldMillimetres)
{
    const std::string path = file("plant.stl");
    exportThrough("fileExportStlAction", path);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
    std::string error;
    const std::vector<std::vector<Facet>> solids = readStl(fileText(path), error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(solids.size(), 2u) << "one solid a body";

    std::size_t facetCount = 0;
    for (std::size_t s = 0; s < solids.size(); ++s) {
        const std::vector<Facet>& facets = solids[s];
        ASSERT_FALSE(facets.empty()) << s;
        facetCount += facets.size();
        // The first vertex decides which body this solid is, and the other vertices are then held
        // to that choice. The order of the bodies in the file is left open.
        const bool isPipe = onPipe(facets[0].vertices.at(0));
        const Vector centre = centroidOf(facets);
        for (const Facet& f : facets) {
            ASSERT_GE(f.vertices.size(), 3u);
            EXPECT_NEAR(vectorLength(f.normal), 1.0, 1e-5);
            // The normal is the facet's own, pointing out of the body.
            const Vector a = f.vertices[1] - f.vertices[0], b = f.vertices[2] - f.vertices[1];
            // The cross product of two successive edges points to the side from which the corners
            // run counter-clockwise. Its length is zero when the three corners lie on a line,
            // which the next check catches.
            Vector n = crossProduct(a, b);
            ASSERT_GT(normaliseInPlace(n), 0.0) << "a degenerate facet";
            // The product of two vectors is their dot product: 1 when both unit normals agree, and
            // -1 when the corners are listed the wrong way round.
            EXPECT_NEAR(n * f.normal, 1.0, 1e-5);
            Vector mid(0, 0, 0);
            for (const Vector& v : f.vertices) {
                EXPECT_TRUE(isPipe ? onPipe(v) : onPlane(v)) << v.x << " " << v.y << " " << v.z;
                mid = mid + v;
            }
            mid = mid * (1.0 / f.vertices.size());
            // The line from the body's centre to the middle of the facet leads outwards, so an
            // outward normal makes a positive product with it.
            EXPECT_GT(f.normal * (mid - centre), 0.0) << "a facet facing into its body";
        }
    }
    // Unequal means that one solid is the pipe and the other is not, in either order. Two copies
    // of the same body would fail.
    EXPECT_NE(onPipe(solids[0][0].vertices[0]), onPipe(solids[1][0].vertices[0])) << "the pipe and the plane";

    // A hidden plane is left out: only the pipe's facets remain.
    plane->disable();
    exportThrough("fileExportStlAction", path);
    const std::vector<std::vector<Facet>> pipeOnly = readStl(fileText(path), error);
    ASSERT_EQ(pipeOnly.size(), 1u);
    EXPECT_TRUE(onPipe(pipeOnly[0][0].vertices[0]));
    // Guards against the hidden plane's facets being merged into the remaining solid, which the
    // number of solids alone would not show.
    EXPECT_LT(pipeOnly[0].size(), facetCount);
    // The second export asked before it replaced the first file.
    EXPECT_EQ(messages, std::vector<std::string>{"File already exists!\nDo you want to overwrite this file?"});
}

TEST_F(ModelExportEntriesTest, TheVrmlModelIsOneTransformAShapeWithItsFaces)
{
    const std::string path = file("plant.wrl");
    exportThrough("fileExportVrmlAction", path);
    EXPECT_TRUE(messages.empty()) << messages.front();
    VrmlReader reader(fileText(path));
    EXPECT_EQ(reader.header, "#VRML V2.0 utf8");
    const std::vector<VrmlNode> top = reader.nodes();
    ASSERT_TRUE(reader.error.empty()) << reader.error;
    ASSERT_EQ(top.size(), 2u);
    // Pins the order as pipe first, then plane; the check on the second transform below relies on
    // it.
    EXPECT_EQ(reader.comments, (std::vector<std::string>{" entity name: pipe", " entity name: plane"}));
    for (const VrmlNode& transform : top) {
        SCOPED_TRACE(transform.type);
        EXPECT_EQ(transform.type, "Transform");
        const VrmlNode::Field* translation = transform.field("translation");
        ASSERT_NE(translation, nullptr);
        ASSERT_EQ(translation->numbers.size(), 3u);
        const VrmlNode::Field* children = transform.field("children");
        ASSERT_NE(children, nullptr);
        ASSERT_EQ(children->nodes.size(), 1u);
        const VrmlNode& shape = children->nodes[0];
        EXPECT_EQ(shape.type, "Shape");
        const VrmlNode* appearance = shape.child("appearance");
        ASSERT_NE(appearance, nullptr);
        const VrmlNode* material = appearance->child("material");
        ASSERT_NE(material, nullptr);
        ASSERT_NE(material->field("diffuseColor"), nullptr);
        EXPECT_EQ(material->field("diffuseColor")->numbers.size(), 3u);
        const VrmlNode* faces = shape.child("geometry");
        ASSERT_NE(faces, nullptr);
        EXPECT_EQ(faces->type, "IndexedFaceSet");
        const VrmlNode* coord = faces->child("coord");
        ASSERT_NE(coord, nullptr);
        const VrmlNode::Field* points = coord->field("point");
        ASSERT_NE(points, nullptr);
        ASSERT_FALSE(points->numbers.empty());
        // Points are a flat run of coordinates, three to a point.
        ASSERT_EQ(points->numbers.size() % 3, 0u);
        const std::size_t pointCount = points->numbers.size() / 3;
        const VrmlNode::Field* index = faces->field("coordIndex");
        ASSERT_NE(index, nullptr);
        ASSERT_FALSE(index->numbers.empty());
        // Each polygon is closed by -1, the last one included: "0 1 2 -1" is one triangle. The
        // corner count in the loop is therefore checked for every polygon, with none left open at
        // the end.
        EXPECT_EQ(index->numbers.back(), -1);
        int corners = 0, polygons = 0;
        for (double i : index->numbers) {
            // Comparing doubles for equality is exact here, since small whole numbers are
            // represented exactly.
            if (i == -1) {
                EXPECT_GE(corners, 3);
                corners = 0;
                ++polygons;
                continue;
            }
            EXPECT_GE(i, 0);
            EXPECT_LT(i, static_cast<double>(pointCount));
            ++corners;
        }
        EXPECT_GT(polygons, 0);
        // Points are relative to the first one, which is the translation:
        // the first point of each shape is the origin.
        EXPECT_EQ(points->numbers[0], 0);
        // The model's z is VRML's y: the plane lies at the height 1.
        if (&transform == &top[1]) {
            // The first point of the slab may lie anywhere in its thickness, hence the tolerance.
            EXPECT_NEAR(translation->numbers[1], planeHeight, slabThickness + 1e-6);
        }
        // Unlike the STL file, the lengths here are not in millimetres. Both bodies span 10 to 11
        // in x, so their first point lies within 1 of the viewpoint's offset.
        EXPECT_NEAR(translation->numbers[0], viewpointOffset.x, 1 + 1e-6);
    }
}

TEST_F(ModelExportEntriesTest, TheIgripPartCountsTheRecordsItHolds)
{
    const std::string path = file("plant.igrip");
    exportThrough("fileExportIgripAction", path);
    EXPECT_TRUE(messages.empty()) << messages.front();
    std::istringstream in(fileText(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
              (std::vector<std::string>{"12", "0", "0", "0"}));
    // The fifth line announces the number of records. It is compared only after the records have
    // been counted one by one.
    const int count = std::stoi(lines[4]);
    // The same nine lines close each record, whatever its number of nodes.
    const std::vector<std::string> tail = {"0", "3", "0 1", "1 2", "2 0", "1", "3 1 2 3", "0", "0"};
    std::size_t at = 5;
    int records = 0;
    bool pipeSeen = false, planeSeen = false;
    int offTheModel = 0;
    while (at < lines.size()) {
        // A record is "-2", "*", the node count, the nodes and the nine closing lines, so one with
        // three nodes takes 15 lines. The ASSERTs stop the test at the first record out of step,
        // since the position of each later one follows from those before it.
        ASSERT_EQ(lines[at], "-2") << "record " << records;
        ASSERT_EQ(lines.at(at + 1), "*");
        const int nodes = std::stoi(lines.at(at + 2));
        ASSERT_GE(nodes, 3);
        at += 3;
        for (int n = 0; n < nodes; ++n, ++at) {
            std::istringstream xyz(lines.at(at));
            Vector v;
            ASSERT_TRUE(xyz >> v.x >> v.y >> v.z) << lines[at];
            // Scaled up only so that the checks made for the STL file can be used again.
            const Vector mm = v * 1000.0;
            pipeSeen = pipeSeen || onPipe(mm);
            planeSeen = planeSeen || onPlane(mm);
            // World points, unscaled: the viewpoint's placement is in them.
            if (!onPipe(mm) && !onPlane(mm)) ++offTheModel;
        }
        // Has to come before the comparison, which would otherwise read past the last line in a
        // file that is cut short.
        ASSERT_LE(at + tail.size(), lines.size());
        EXPECT_EQ(std::vector<std::string>(lines.begin() + at, lines.begin() + at + tail.size()), tail);
        at += tail.size();
        ++records;
    }
    EXPECT_EQ(records, count);
    EXPECT_GT(records, 0);
    EXPECT_TRUE(pipeSeen && planeSeen);
    EXPECT_EQ(offTheModel, 0);
}

TEST_F(ModelExportEntriesTest, EachLayerEntryWritesTheLayersAtItsVersion)
{
    struct Case {
        const char* entry;
        const char* header;  // the kernel file's save version
        bool unitsTold;
    };
    const Case cases[] = {
        {"fileExportLayerCurrentVersionAction", "600 ", false},
        {"fileExportLayerVersion5Action", "500 ", false},
        {"fileExportLayerVersion4Action", "400 ", false},
        {"fileExportLayerVersion3Action", "300 ", false},
        {"fileExportLayerVersion21Action", "201 ", false},
        {"fileExportLayerVersion20Action", "200 ", false},
        {"fileExportLayerVersion17Action", "107 ", true},
        {"fileExportLayerVersion16Action", "106 ", true},
    };
    // Each case gets a folder of its own, layers0, layers1 and so on, so the exact listing below
    // cannot include files from an earlier version.
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const std::string folder = file(("layers" + std::to_string(round++)).c_str());
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        messages.clear();
        exportThrough(c.entry, folder + "/");
        // The two versions before 2.0 each bring one message about units; the others must stay
        // silent.
        EXPECT_EQ(messages, c.unitsTold ? std::vector<std::string>{"For SAT files prior to version 2.0,\nunits "
                                                                   "scaling must be specified."}
                                        : std::vector<std::string>{});
        EXPECT_EQ(fileText(folder + "/layers.txt"), "pipe\nplane\n");
        EXPECT_EQ(folderEntries(folder),
                  (std::vector<std::string>{"layers.txt", "pipe.sat", "plane.sat", "wztvLayers.scr"}));
        for (const char* layer : {"/pipe.sat", "/plane.sat"}) {
            const std::string text = fileText(folder + layer);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The space at the end of the header keeps "600 " from matching a longer number.
            EXPECT_EQ(text.rfind(c.header, 0), 0u) << layer << ": " << text.substr(0, 20);
            EXPECT_NE(text.find("body"), std::string::npos) << layer;
        }
        EXPECT_EQ(fileText(folder + "/wztvLayers.scr").rfind("(Progn\n(Defun ReadLayer(FILENAME PATHNAME / FULLNAME)\n", 0),
                  0u);
    }
    // The set-up emptied the trace, so anything found here would come from the exports above.
    EXPECT_TRUE(takeCommandTrace().empty());
}

TEST_F(ModelExportEntriesTest, ANameTheExportRefusesIsToldAndNothingIsWritten)
{
    struct Case {
        const char* entry;
        const char* name;
        const char* told;
    };
    // The ending is compared with its case: "plant.STL" is refused although ".stl" is the default.
    // A different ending and a missing one are refused with the same message.
    const Case cases[] = {
        {"fileExportStlAction", "plant.STL", "File does not have default extension (.stl)!"},
        {"fileExportVrmlAction", "plant.vrml", "File does not have default extension (.wrl)!"},
        {"fileExportIgripAction", "plant", "File does not have default extension (.igrip)!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        messages.clear();
        exportThrough(c.entry, file(c.name));
        EXPECT_EQ(messages, std::vector<std::string>{c.told});
    }
    // A folder that is not there: told, with the file named.
    messages.clear();
    // The ending is correct here, so the name passes that check and the export fails only on
    // opening the file.
    exportThrough("fileExportStlAction", file("missing/plant.stl"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Cannot open file!"), std::string::npos) << messages[0];
    messages.clear();
    exportThrough("fileExportLayerCurrentVersionAction", file("missing"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Cannot open file!"), std::string::npos) << messages[0];
    // Only the options file and the run log are in HOME.
    for (const std::string& name : folderEntries(home_.path().toStdString()))
        EXPECT_TRUE(name == "run.log" || name.rfind(".pyx", 0) == 0) << name;
}

// A single-scan window has no model to write as IGRIP parts.
TEST_F(ModelExportEntriesTest, TheIgripPartNeedsAModelWindow)
{
    threeDrawSingle_c scan;
    setActiveThreeDrawWindow(&scan);
    const std::string path = file("scan.igrip");
    // Called directly instead of through the menu, so the refusal tested is the operation's own
    // and not that of a disabled entry.
    runWindowFileOperation(GV_IGRIP_EXPORT, path);
    EXPECT_EQ(messages, std::vector<std::string>{"No active 3D Modelling Window selected!"});
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    // The scan is a local object and is destroyed at the end of the test, so the global must point
    // elsewhere before then.
    setActiveThreeDrawWindow(model.get());
}

}  // namespace

namespace {

// The registration report's file dialog, once it is up.
FilterFileDialog* shownReportDialog()
{
    // Top-level widgets include hidden ones, so a dialog that was closed but not yet deleted has
    // to be passed over.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<FilterFileDialog*>(widget); dialog != nullptr && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Answers the dialog when it shows: the file chosen, or Cancel for an empty
// name. The poll goes with its owner, whether or not a dialog showed.
void answerReportDialog(QObject* owner, const std::string& chosen, QString& caption, QStringList& filters)
{
    // Must be called before the entry is triggered. The timer ticks inside the dialog's own event
    // loop, while the triggering call is still waiting for an answer.
    auto* poll = new QTimer(owner);
    poll->setInterval(5);
    // The chosen name is copied into the lambda, but caption and filters are held by reference and
    // must outlive the timer.
    QObject::connect(poll, &QTimer::timeout, [poll, chosen, &caption, &filters] {
        FilterFileDialog* dialog = shownReportDialog();
        if (dialog == nullptr) return;
        // Stopped before the dialog is answered, so that no later tick answers it twice.
        // deleteLater is used because the timer is still emitting its signal at this point.
        poll->stop();
        poll->deleteLater();
        // Read while the dialog is still up, before either answer closes it.
        caption = dialog->windowTitle();
        filters = dialog->nameFilters();
        if (chosen.empty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(QString::fromStdString(chosen));
        // accept is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    poll->start();
}

TEST_F(ModelExportEntriesTest, TheRegistrationReportAsksForItsFileAndWritesTheModelsTargets)
{
    // What the dialog showed; kept by the test, which outlives the poll.
    static QString caption;
    static QStringList filters;
    model->setFileName(file("plant.sat"));
    // The entry belongs to the registration task.
    EXPECT_FALSE(action("fileExportTargetReportAction")->isEnabled());
    window->registrationTask();
    QAction* entry = action("fileExportTargetReportAction");
    ASSERT_TRUE(entry->isEnabled());

    // The empty name cancels the dialog. This round runs first, so that the missing plant.csv
    // proves that a cancel writes nothing.
    answerReportDialog(window.get(), "", caption, filters);
    entry->trigger();
    EXPECT_EQ(caption, "Registration Report");
    EXPECT_EQ(filters, (QStringList{"Text File (*.txt)", "Comma-Separated Format (*.csv)"}));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file("plant.csv"))));

    // The first poll removed itself after its answer, so the second dialog needs a new one.
    answerReportDialog(window.get(), file("plant.csv"), caption, filters);
    entry->trigger();
    const std::string report = fileText(file("plant.csv"));
    // A model without surveyed or bundle targets: no survey lists and a zero mean.
    EXPECT_EQ(report.rfind(",\nMean error from survey,0,\n", 0), 0u) << report.substr(0, 80);
    EXPECT_NE(report.find("\nMean error from bundle,0,\n"), std::string::npos);
    EXPECT_NE(report.find("\nProduced by Pyx Plastor version "), std::string::npos);
    EXPECT_NE(report.find("\nSource file is: " + model->getFileName() + ",\n"), std::string::npos) << report;
    EXPECT_TRUE(messages.empty());
}

// A single-scan window has no model to report on: nothing is asked.
TEST_F(ModelExportEntriesTest, TheReportsOfAScanWindowAskNothing)
{
    threeDrawSingle_c scan;
    setActiveThreeDrawWindow(&scan);
    bool asked = false;
    // Fires in the first event loop that runs. Had a report opened a dialog, that would be the
    // dialog's own loop, and asked would become true.
    QTimer::singleShot(0, [&asked] { asked = shownReportDialog() != nullptr; });
    runTargetReport();
    runExportModelReport();
    // With no dialog, nothing has run the timer yet. Processing events here lets it fire before
    // the local it refers to goes out of scope.
    QApplication::processEvents();
    EXPECT_FALSE(asked);
    EXPECT_TRUE(messages.empty());
    // The contrast to the scan window: with no active window at all, the report does complain.
    setActiveThreeDrawWindow(nullptr);
    runTargetReport();
    EXPECT_EQ(messages, std::vector<std::string>{"No active 3D Modelling Window selected!"});
    setActiveThreeDrawWindow(model.get());
}

}  // namespace

#include <core/NativePath.h>
#include <modeller/database/DatabaseConnection.h>
#include <modeller/database/ModelDatabase.h>
#include <modeller/database/SqlDialect.h>

#include <QSqlQuery>

#include <algorithm>

namespace {

// With the model reports kept in the database, "Model Report ..." writes
// the model's rows there and asks for no file.
TEST_F(ModelExportEntriesTest, WithReportsInTheDatabaseTheModelReportWritesTheModelsRows)
{
    model->setFileName(file("plant.sat"));
    {
        // The block ends the life of the local connection object before the connection is closed
        // by name. Qt expects no copies of a connection to be in use when it is removed.
        int dialect = -1;
        QSqlDatabase connection =
            openDatabaseConnection("exportEntries", dialect, suitePath(file("models.db")), SqliteAccess::ReadWrite);
        ASSERT_TRUE(connection.isOpen());
        setModelDatabaseConnection(connection, SqlDialectSqlite);
        // This option sends the report to the database, which the empty list of dialog requests
        // below confirms.
        real->options()->ModelReportsInDatabase = 1;
        window->registrationTask();
        QAction* entry = action("fileExportModelInfoAction");
        ASSERT_TRUE(entry->isEnabled());
        entry->trigger();
        EXPECT_TRUE(dialogRequests.empty());
        EXPECT_TRUE(messages.empty()) << messages.front();
        // Returns the first column of each row. A query that fails gives an empty list, and so
        // fails the comparison instead of stopping the test. The query object ends with the call
        // and does not keep the connection busy.
        auto names = [&connection](const char* sql) {
            std::vector<std::string> out;
            QSqlQuery query(connection);
            if (query.exec(sql))
                while (query.next()) out.push_back(query.value(0).toString().toStdString());
            return out;
        };
        // The model is stored under its file name without folder or ending: plant.sat becomes
        // "plant".
        EXPECT_EQ(names("SELECT name FROM db_models"), std::vector<std::string>{"plant"});
        const std::vector<std::string> viewpoints = names("SELECT name FROM db_viewpoints");
        // Looks for the one name, so further viewpoints in the table do no harm.
        EXPECT_NE(std::find(viewpoints.begin(), viewpoints.end(), "Station"), viewpoints.end());
        // Takes the shared connection back out of use, replacing it with an empty one before the
        // named connection is closed.
        setModelDatabaseConnection(QSqlDatabase(), -1);
    }
    closeDatabaseConnection("exportEntries");
}

}  // namespace
