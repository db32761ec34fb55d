// The STEP export of a structure group, through the running program, read
// back by Open CASCADE's STEP reader: the group's row menu "Intelligent
// Export ", the file dialog and the equivalents message answered as a user
// answers them, the written file taken by a reader we did not write.

#include "RoadModelScene.h"

#include <modeller/entities/GenericGroupObjectL.h>
#include <modeller/model/ModellingControl.h>
#include <modeller/options/GlobalOptionsPathTab.h>
#include <modeller/options/GlobalOptionsPopUp.h>
#include <modeller/view3d/ModellingControlWindow.h>
#include <modeller/primitives/ExtrudedSection.h>
#include <modeller/solids/ATTRIB_KEY_STRING.h>
#include <modeller/solids/FitTypes.h>
#include <modeller/solids/KernelCalls.h>
#include <modeller/solids/SteelSections.h>

#include "kernel/SPAtransf.h"
#include "kernel/Topology.h"

#include <HeaderSection_FileName.hxx>
#include <HeaderSection_FileSchema.hxx>
#include <Interface_Check.hxx>
#include <Interface_CheckIterator.hxx>
#include <Interface_EntityIterator.hxx>
#include <Interface_UndefinedContent.hxx>
#include <STEPControl_Reader.hxx>
#include <StepData_StepModel.hxx>
#include <StepData_UndefinedEntity.hxx>
#include <StepGeom_CartesianPoint.hxx>
#include <TCollection_HAsciiString.hxx>
#include <XSControl_WorkSession.hxx>

#include <QComboBox>
#include <QHeaderView>
#include <QTabWidget>
#include <QFileInfo>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>

namespace {

using namespace road;
using namespace running;

// The two members of the frame: their kind, catalogue keys, length and
// where the member starts.
struct FrameMember {
    int kind;
    const char* keys;
    const char* size;
    double length;
    Vector shift;
    double width, depth;
    // Where the member's first end connector stands in the world.
    Vector origin() const { return shift + Vector(width / 2, 0, depth / 2); }
};
const FrameMember frameMembers[] = {
    {ArUNIVERSAL_BEAM, "h-0.2+w-0.1+wb-0.0056+fg-0.0085+sz-IPE200", "IPE200", 2.5, Vector(1.0, 0.5, 2.0), 0.1, 0.2},
    {ArUNIVERSAL_COLUMN, "h-0.096+w-0.1+wb-0.005+fg-0.008+sz-HEA100", "HEA100", 1.75, Vector(-0.5, 1.0, 0.0), 0.1,
     0.096},
};

// A model of one viewpoint holding the structure group "Frame" with the
// frame's members, saved to path. The members are built here: the sample
// catalogue has no steel sections to fit them from.
bool saveFrameModel(const std::string& path)
{
    threeDrawMulti_c source(false);
    auto* viewpoint = new RotVkNode(&source, source.getRootNode(), "ViewNode");
    viewpoint->setName("Station 1");
    auto* group = new GenericGroupObjectL(viewpoint, nullptr, 1, ArCOMPOSITE_GROUP, "Frame", GbGROUP);
    group->setAttributeMap({{"Structure", "Structure"}});
    viewpoint->getObjectList().addTail(group);
    for (const FrameMember& m : frameMembers) {
        BODY* body = nullptr;
        if (!makeSectionBody(m.kind, m.keys, m.length, body).ok() || body == nullptr)
            return false;
        runSolidApi([&](outcome&) { ACIS_NEW ATTRIB_KEY_STRING(body, m.keys, nullptr); });
        auto* section = new ExtrudedSection(body, viewpoint, m.kind);
        section->setName(m.size);
        section->transformBody(translate_transf(SPAvector(m.shift.x, m.shift.y, m.shift.z)), false);
        section->writeNodePointer();
        source.addObjectToNode(section, viewpoint, group);
    }
    return source.saveModelFile(path);
}

// What the model holds of a member, as the export writes it.
struct ModelMember {
    std::string size;
    double lengthMm = 0;
};

// What Open CASCADE's reader saw.
struct ReaderView {
    int status = 0;
    int entities = 0;
    std::string schema, fileName;
    std::vector<std::string> fails;
    std::map<std::string, int> types;     // type name (complex: joined by '+') -> count
    std::multiset<std::string> profiles;  // SECTION_PROFILE's name, as written
    std::multiset<std::string> parts;     // DESIGN_PART's name
    std::vector<double> lengths;          // POSITIVE_LENGTH_MEASURE values
    std::vector<Vector> points;           // CARTESIAN_POINT coordinates
};

std::string typeName(const Handle(Standard_Transient) & e)
{
    auto u = Handle(StepData_UndefinedEntity)::DownCast(e);
    if (u.IsNull())
        return e->DynamicType()->Name();
    std::string name = u->StepType();
    for (Handle(StepData_UndefinedEntity) next = u->Next(); !next.IsNull(); next = next->Next())
        name += std::string("+") + next->StepType();
    return name;
}

std::string literal(const Handle(Interface_UndefinedContent) & c, int n)
{
    if (c.IsNull() || n > c->NbParams() || c->IsParamEntity(n) || c->ParamValue(n).IsNull())
        return {};
    return c->ParamValue(n)->ToCString();
}

ReaderView readWithOpenCascade(const std::string& path)
{
    ReaderView v;
    STEPControl_Reader reader;
    v.status = int(reader.ReadFile(path.c_str()));
    Handle(StepData_StepModel) model = reader.StepModel();
    if (model.IsNull())
        return v;
    v.entities = model->NbEntities();
    Interface_CheckIterator checks = reader.WS()->ModelCheckList();
    for (checks.Start(); checks.More(); checks.Next())
        for (int k = 1; k <= checks.Value()->NbFails(); ++k)
            v.fails.push_back(std::to_string(checks.Number()) + ": " + checks.Value()->CFail(k));
    Interface_EntityIterator header = model->Header();
    for (header.Start(); header.More(); header.Next()) {
        if (auto schema = Handle(HeaderSection_FileSchema)::DownCast(header.Value()))
            for (int k = 1; k <= schema->NbSchemaIdentifiers(); ++k)
                v.schema += schema->SchemaIdentifiersValue(k)->ToCString();
        if (auto name = Handle(HeaderSection_FileName)::DownCast(header.Value()))
            v.fileName = name->Name()->ToCString();
    }
    for (int i = 1; i <= v.entities; ++i) {
        const Handle(Standard_Transient) e = model->Value(i);
        const std::string type = typeName(e);
        ++v.types[type];
        if (auto point = Handle(StepGeom_CartesianPoint)::DownCast(e); !point.IsNull() && point->NbCoordinates() == 3)
            v.points.emplace_back(point->CoordinatesValue(1), point->CoordinatesValue(2), point->CoordinatesValue(3));
        auto u = Handle(StepData_UndefinedEntity)::DownCast(e);
        if (u.IsNull())
            continue;
        const Handle(Interface_UndefinedContent) c = u->UndefinedContent();
        if (type == "SECTION_PROFILE")
            v.profiles.insert(literal(c, 2));
        else if (type == "DESIGN_PART")
            v.parts.insert(literal(c, 1));
        else if (type == "POSITIVE_LENGTH_MEASURE_WITH_UNIT" && c->NbParams() >= 1 && c->IsParamEntity(1))
            // The typed value is a sub-record of its own: POSITIVE_LENGTH_MEASURE(value).
            if (auto measure = Handle(StepData_UndefinedEntity)::DownCast(c->ParamEntity(1)))
                v.lengths.push_back(std::stod(literal(measure->UndefinedContent(), 1)));
    }
    return v;
}

// The instance lines of the written file: every "#n=" that starts a line.
int instanceLines(const std::string& path)
{
    std::ifstream in(path);
    const std::regex instance("^#[0-9]+=.*");
    int n = 0;
    for (std::string line; std::getline(in, line);)
        n += std::regex_match(line, instance) ? 1 : 0;
    return n;
}

// The units the export writes its lengths in, as the options' "Default
// Units" row gives them, and what the reader must see of them.
struct ExportUnits {
    int clicks;         // double clicks on the row from "Metres"
    const char* shown;  // the row's value then
    double perMetre;
    std::map<std::string, int> unitEntities;
};
const ExportUnits metres = {0, "Metres", 1000.0, {{"NAMED_UNIT+PRESSURE_UNIT+SI_UNIT", 1}, {"StepBasic_SiUnitAndLengthUnit", 2}}};
// The inch is a unit defined by its millimetres, with its dimensions.
const ExportUnits inches = {1, "Feet and Inches (Decimals)", 39.3700787, {{"NAMED_UNIT+PRESSURE_UNIT+SI_UNIT", 1}, {"StepBasic_DimensionalExponents", 1}, {"StepBasic_SiUnitAndLengthUnit", 1}, {"StepBasic_LengthMeasureWithUnit", 1}, {"StepBasic_ConversionBasedUnitAndLengthUnit", 2}}};

// Options > Global Options, the "Default Units" row double-clicked the
// given number of times; its value afterwards.
std::string chooseDefaultUnits(PyxInterface* window, int clicks)
{
    action(window, "optionsGlobalOptionsAction")->trigger();
    QTest::qWait(100);
    GlobalOptionsPopUp* options = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<GlobalOptionsPopUp*>(top); found != nullptr && found->isVisible())
            options = found;
    if (options == nullptr)
        return "no Global Options";
    EXPECT_TRUE(QTest::qWaitForWindowExposed(options));
    options->tabWidget->setCurrentWidget(options->globalOptionsPathTab1);
    QTreeWidget* tree = options->globalOptionsPathTab1->pathTree;
    tree->expandAll();
    QTest::qWait(50);
    QTreeWidgetItem* row = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == "Default Units")
            row = *it;
    if (row == nullptr)
        return "no Default Units row";
    for (int i = 0; i < clicks; ++i) {
        QCoreApplication::processEvents();
        tree->scrollToItem(row);
        QCoreApplication::processEvents();
        const QPoint at(tree->header()->sectionViewportPosition(0) + 10, tree->visualItemRect(row).center().y());
        // The first press of the pair, then the double click itself.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    }
    const std::string shown = row->text(1).toStdString();
    options->close();
    return shown;
}

class RoadStepExport : public RunningProgram {
protected:
    // The frame's model opened through File > Open Model, the export's
    // units chosen in the options, the group exported through its row in
    // View > Modelling Control, and the written file read back.
    void exportAndRead(const ExportUnits& units);
};

void RoadStepExport::exportAndRead(const ExportUnits& units)
{
    // A folder name outside ASCII: the header names the file in the
    // exchange structure's encodings, which the reader must turn back into
    // this path.
    const std::string folder = temp.path().toStdString() + "/site Pl\xc3\xa4ne \xe2\x82\xac";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string framePath = folder + "/frame.sat";
    const std::string stepPath = folder + "/frame.stp";
    ASSERT_TRUE(saveFrameModel(framePath));
    std::vector<ModelMember> held;
    std::string groupName, unitsShown;
    bool exported = false;
    ModalDialogs dialogs;
    run([&](PyxInterface* window) {
        dialogs.answers = {{"Intelligent Export", {}, chooseFile(QString::fromStdString(stepPath))}};
        dialogs.start();
        threeDrawClass_c* model = openModel(window, framePath);
        ASSERT_NE(model, nullptr) << joined(messages);
        unitsShown = chooseDefaultUnits(window, units.clicks);
        const std::vector<GenericGroupObjectL*> groups = objectsOfKind<GenericGroupObjectL>(model->getRootNode());
        ASSERT_EQ(groups.size(), 1u);
        GenericGroupObjectL* frame = groups.front();
        groupName = frame->getName() ? frame->getName() : "";
        EXPECT_EQ(frame->getGroupCategory(), GcSTRUCTURE);
        for (ExtrudedSection* s : objectsOfKind<ExtrudedSection>(model->getRootNode())) {
            ModelMember m;
            bool prefixed = false;
            s->getKeyString("sz", m.size, prefixed);
            Vector start, end;
            m.lengthMm = 1000.0 * std::fabs(s->getProfileAxis(start, end, nullptr));
            held.push_back(m);
        }
        // View > Modelling Control lists the viewpoint's groups; the
        // group's row menu holds the export.
        QAction* control = action(window, "viewModellingControlAction");
        ASSERT_NE(control, nullptr);
        control->trigger();
        QTest::qWait(100);
        ModellingControl* tree = ModellingControl::of(model, false);
        ASSERT_TRUE(tree != nullptr && tree->getPopUp() != nullptr) << "no Modelling Control";
        // Its viewpoint choice, stepped with the arrow keys to the station.
        QComboBox* viewpoints = tree->getPopUp()->getViewpointsComboBox();
        ASSERT_NE(viewpoints, nullptr);
        for (int i = 0; i < viewpoints->count() && viewpoints->currentText() != "Station 1"; ++i)
            QTest::keyClick(viewpoints, Qt::Key_Down);
        ASSERT_EQ(viewpoints->currentText(), "Station 1");
        QTest::qWait(100);
        exported = chooseRowEntry(window, frame, "Intelligent Export ", -1);
        waitFor([&] { return QFileInfo::exists(QString::fromStdString(stepPath)); }, 5000);
        dialogs.timer.stop();
    });
    EXPECT_EQ(unitsShown, units.shown);
    ASSERT_TRUE(exported) << "no Intelligent Export on the group's row";
    EXPECT_EQ(groupName, "Frame");
    ASSERT_EQ(held.size(), std::size(frameMembers)) << joined(messages);
    // The members' sizes were new to the equivalents table beside the model.
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "2 Entries in stpEquivalents.xml has been updated , please edit before continuing"),
              messages.end())
        << joined(messages);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder + "/stpEquivalents.xml")));
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(stepPath)))
        << joined(messages) << "\ndialogs: " << joined(dialogs.seen);

    const ReaderView read = readWithOpenCascade(stepPath);
    ASSERT_EQ(read.status, int(IFSelect_RetDone));
    EXPECT_TRUE(read.fails.empty()) << joined(read.fails);
    const int written = instanceLines(stepPath);
    int unitEntities = 0;
    for (const auto& [type, count] : units.unitEntities)
        unitEntities += count;
    // Thirteen entities a member, and the units that every member shares.
    EXPECT_EQ(written, 13 * int(held.size()) + unitEntities);
    EXPECT_EQ(read.entities, written);
    EXPECT_EQ(read.schema, "STRUCTURAL_FRAME_SCHEMA");
    EXPECT_EQ(read.fileName, stepPath);

    const int members = int(held.size());
    const std::map<std::string, int> perMember = {
        {"COORD_SYSTEM_CARTESIAN_3D", 1},
        {"StepGeom_Direction", 2},
        {"StepGeom_CartesianPoint", 1},
        {"StepGeom_Axis2Placement3d", 1},
        {"SECTION_PROFILE", 1},
        {"POSITIVE_LENGTH_MEASURE_WITH_UNIT", 1},
        {"PART+PART_PRISMATIC+PART_PRISMATIC_SIMPLE+STRUCTURAL_FRAME_ITEM+STRUCTURAL_FRAME_PRODUCT", 1},
        {"DESIGN_PART", 1},
        {"ASSEMBLY_DESIGN_STRUCTURAL_MEMBER_LINEAR", 1},
        {"GLOBAL_UNIT_ASSIGNED_CONTEXT+REPRESENTATION_CONTEXT", 1},
        {"StepGeom_GeometricRepresentationContextAndGlobalUnitAssignedContext", 1},
        {"StepRepr_Representation", 1},
    };
    std::map<std::string, int> expected = units.unitEntities;
    for (const auto& [type, count] : perMember)
        expected[type] = count * members;
    EXPECT_EQ(read.types, expected);

    std::multiset<std::string> sizes;
    std::vector<double> lengths;
    for (const ModelMember& m : held) {
        sizes.insert("'" + m.size + "'");
        lengths.push_back(m.lengthMm / 1000.0 * units.perMetre);
    }
    EXPECT_EQ(read.profiles, sizes);
    EXPECT_EQ(read.parts, sizes);
    std::vector<double> seen = read.lengths;
    std::sort(seen.begin(), seen.end());
    std::sort(lengths.begin(), lengths.end());
    ASSERT_EQ(seen.size(), lengths.size());
    std::vector<double> made;
    for (const FrameMember& m : frameMembers)
        made.push_back(m.length * units.perMetre);
    std::sort(made.begin(), made.end());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_NEAR(seen[i], lengths[i], 1e-6);
        EXPECT_NEAR(seen[i], made[i], 1e-6);
    }
    // Each member's origin where its first end stands.
    ASSERT_EQ(read.points.size(), std::size(frameMembers));
    for (const FrameMember& m : frameMembers) {
        const Vector at = m.origin() * units.perMetre;
        EXPECT_TRUE(std::any_of(read.points.begin(), read.points.end(),
                                [&](const Vector& p) { return vectorLength(p - at) < 1e-3; }))
            << m.size << " at " << at.x << " " << at.y << " " << at.z;
    }
}

TEST_F(RoadStepExport, AStructureGroupsStepFileInMetresIsReadByOpenCascadesReader)
{
    exportAndRead(metres);
}

TEST_F(RoadStepExport, AStructureGroupsStepFileInInchesIsReadByOpenCascadesReader)
{
    exportAndRead(inches);
}

}  // namespace
