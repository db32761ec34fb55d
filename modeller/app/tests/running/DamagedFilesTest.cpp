// Files that cannot be read, opened through the program's File menu (models,
// model reports, scans): each message keeps the program's words and names
// the file as this system writes paths, with why it could not be read. Names that a file hands to the
// annotation database are refused when they hold anything but name
// characters, a NUL among them.

#include "PyxCommandObject.h"
#include "RunningProgram.h"

#include <core/NativePath.h>
#include <modeller/shell/GlobalVariables.h>
#include <modeller/shell/PyxFunctionality.h>

#include "scan/tests/DamagedWzc.h"

#include <QMenu>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using namespace running;

class DamagedFiles : public RunningProgram {
protected:
    // A model of one viewpoint and no scan (so that it opens as a model,
    // not as a scan), naming its annotation database.
    std::string savedModel(const char* name, const std::string& schema = {})
    {
        const std::string path = file(name);
        threeDrawMulti_c model(false);
        auto* viewpoint = new RotVkNode(&model, model.getRootNode(), "ViewNode");
        viewpoint->setName("Station 1");
        model.setSchemaName(schema);
        return model.saveModelFile(path) ? path : std::string();
    }
    static std::string bytesOf(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void write(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // File > Open Model of the path; the messages it gave.
    static std::vector<std::string> openModelMessages(PyxInterface* window, const std::string& path)
    {
        messages.clear();
        dialogAnswer = {QString::fromStdString(path)};
        action(window, "fileOpenModelAction")->trigger();
        dialogAnswer.clear();
        QTest::qWait(50);
        return messages;
    }
    // Task > Registration, then File > Import > Model Report of the path.
    static std::vector<std::string> importReportMessages(PyxInterface* window, const std::string& path)
    {
        for (QMenu* menu : window->findChildren<QMenu*>())
            if (menu->title().startsWith(QLatin1String("Task")))
                for (QAction* entry : menu->actions())
                    if (entry->text() == QLatin1String("Registration"))
                        entry->trigger();
        QAction* import = action(window, "fileImportXmlAction");
        EXPECT_TRUE(import != nullptr && import->isEnabled());
        messages.clear();
        if (import == nullptr)
            return messages;
        dialogAnswer = {QString::fromStdString(path)};
        import->trigger();
        dialogAnswer.clear();
        QTest::qWait(50);
        return messages;
    }
    static std::string shown(const std::string& path) { return nativeQPath(path).toStdString(); }
};

// The lines of a message.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

TEST_F(DamagedFiles, AModelThatCannotBeReadIsNamedWithTheReason)
{
    const std::string good = savedModel("good.sat");
    ASSERT_FALSE(good.empty());
    const std::string text = bytesOf(good);
    ASSERT_GT(text.size(), 200u);
    std::string binary;
    {
        threeDrawMulti_c model(false);
        new RotVkNode(&model, model.getRootNode(), "ViewNode");
        ASSERT_TRUE(model.saveModelFile(file("good.sab")));
        binary = bytesOf(file("good.sab"));
    }
    std::string noise(3000, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);

    struct Case {
        const char* name;
        std::string bytes;
        const char* words;
        const char* reasonStart;  // the reader's reason begins so
    };
    const std::vector<Case> cases = {
        {"truncated.sat", text.substr(0, text.size() / 2), "Error reading from SAT file!", "file format error in record "},
        {"noise.sat", noise, "Error reading from SAT file!", "file format error in the header at byte "},
        {"renamed binary.sat", binary, "Error reading from SAT file!", "file format error in the header at byte "},
        {"missing.sat", {}, "Cannot open file!", "No such file or directory"},
    };
    std::vector<std::vector<std::string>> told;
    run([&](PyxInterface* window) {
        for (const Case& c : cases) {
            if (c.bytes.size() > 0)
                write(file(c.name), c.bytes);
            told.push_back(openModelMessages(window, file(c.name)));
            EXPECT_EQ(activeThreeDrawWindow(), nullptr) << c.name;
        }
    });
    ASSERT_EQ(told.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        ASSERT_EQ(told[i].size(), 1u) << c.name;
        const std::vector<std::string> lines = linesOf(told[i][0]);
        ASSERT_EQ(lines.size(), 3u) << told[i][0];
        EXPECT_EQ(lines[0], c.words) << c.name;
        EXPECT_EQ(lines[1], shown(file(c.name))) << c.name;
        EXPECT_EQ(lines[2].rfind(c.reasonStart, 0), 0u) << lines[2];
    }
    // Where the reader stopped is a place inside the file.
    const std::string stop = linesOf(told[0][0])[2];
    const std::size_t at = stop.find(" at byte ");
    ASSERT_NE(at, std::string::npos) << stop;
    EXPECT_LE(std::stoul(stop.substr(at + 9)), cases[0].bytes.size()) << stop;
}

TEST_F(DamagedFiles, AScanWhoseImageBlockIsDamagedIsNamedWithWhatTheBlockClaims)
{
    const std::string sound = file("sound.wzc");
    ASSERT_TRUE(writeSphereWallScan(sound));
    struct Case {
        WzcDamage damage;
        const char* name;
        const char* claim;  // the reader's reason begins so
    };
    const Case cases[] = {
        {WzcDamage::LineRecordLength, "station 4 (line record).wzc",
         "the intensity image: line 0's record claims 2147483667 bytes (its 20-byte head and a block of "
         "2147483647), more than the "},
        {WzcDamage::ColumnCount, "station 5 (2^31-1 columns).wzc",
         "the intensity image: the image block claims 2147483647 columns, more than the "},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = damagedWzcBytes(sound, c.damage);
        ASSERT_FALSE(bytes.isEmpty()) << c.name;
        write(file(c.name), bytes.toStdString());
    }
    std::vector<std::vector<std::string>> told;
    std::vector<int> opened;
    run([&](PyxInterface* window) {
        auto* commands = dynamic_cast<PyxCommandObject*>(pyxFnc);
        ASSERT_NE(commands, nullptr);
        // Scans are opened in the Registration task, where File > Open > Scan is enabled.
        window->registrationTask();
        auto openScan = [&](const std::string& path) {
            messages.clear();
            dialogAnswer = {QString::fromStdString(path)};
            action(window, "fileOpenScanAction")->trigger();
            dialogAnswer.clear();
            QTest::qWait(50);
            told.push_back(messages);
            opened.push_back(commands->standalone.count);
        };
        for (const Case& c : cases)
            openScan(file(c.name));
        // The program goes on: the sound scan opens after them.
        openScan(sound);
    });
    ASSERT_EQ(told.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(opened[i], 0) << c.name;
        ASSERT_EQ(told[i].size(), 1u) << c.name;
        const std::vector<std::string> lines = linesOf(told[i][0]);
        ASSERT_EQ(lines.size(), 3u) << told[i][0];
        EXPECT_EQ(lines[0], "Operation cancelled: Unable to allocate enough memory") << c.name;
        EXPECT_EQ(lines[1], shown(file(c.name))) << c.name;
        EXPECT_EQ(lines[2].rfind(c.claim, 0), 0u) << lines[2];
        EXPECT_NE(lines[2].find(" bytes left in the file"), std::string::npos) << lines[2];
    }
    EXPECT_EQ(opened.back(), 1);
    EXPECT_TRUE(told.back().empty()) << told.back().front();
}

TEST_F(DamagedFiles, AnAnnotationsLockFileThatCannotBeOpenedIsNamedWithTheReason)
{
    // The annotations file is there, but its lock file cannot be opened
    // for update: a folder holds its name.
    const std::string model = savedModel("locked station.sat");
    ASSERT_FALSE(model.empty());
    write(file("locked station.ano"), "AnnotationCount,0\n");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(file("locked station.alk"))));
    std::vector<std::string> told;
    run([&](PyxInterface* window) { told = openModelMessages(window, model); });
    ASSERT_EQ(told.size(), 1u);
    const std::vector<std::string> lines = linesOf(told[0]);
    ASSERT_EQ(lines.size(), 3u) << told[0];
    EXPECT_EQ(lines[0], "Cannot open file!");
    EXPECT_EQ(lines[1], shown(file("locked station.alk")));
    EXPECT_EQ(lines[2], std::strerror(EISDIR));
}

TEST_F(DamagedFiles, ADamagedModelReportIsNamedWithTheParsersReason)
{
    const std::string report = file("station report.pxr");
    write(report, "<model><viewpoint><image numTargets=\"3\"><target/></image></viewpoint><viewpoint>");
    std::vector<std::string> told;
    run([&](PyxInterface* window) { told = importReportMessages(window, report); });
    ASSERT_EQ(told.size(), 1u);
    const std::vector<std::string> lines = linesOf(told[0]);
    ASSERT_EQ(lines.size(), 4u) << told[0];
    EXPECT_EQ(lines[0], "Error parsing PXR File ");
    EXPECT_EQ(lines[1].rfind("Please report to ", 0), 0u) << lines[1];
    EXPECT_NE(lines[2].find(" 1,"), std::string::npos) << "the parser's reason and line: " << lines[2];
    EXPECT_EQ(lines[3], shown(report));
}

TEST_F(DamagedFiles, AnAnnotationDatabaseNameBeyondTheNameCharactersIsRefused)
{
    // Named in a model file: with a character a name may not hold, and with
    // a NUL (the file's text keeps its length, so the NUL is inside it).
    const std::string semicolon = savedModel("semicolon.sat", "x;DROP_TABLE_db_models");
    const std::string nul = savedModel("nul.sat", "xQ;DROP_TABLE_db_models");
    ASSERT_FALSE(semicolon.empty());
    ASSERT_FALSE(nul.empty());
    std::string bytes = bytesOf(nul);
    const std::size_t q = bytes.find("xQ;DROP");
    ASSERT_NE(q, std::string::npos);
    bytes[q + 1] = '\0';
    write(nul, bytes);
    // Named in a model report: U+EFE9 stands for the byte 0xE9 (a Latin-1
    // name from an older system).
    const std::string report = file("plant.pxr");
    write(report, "<model><schema>x&#xEFE9;;DROP TABLE db_models</schema>"
                  "<viewpoint><Viewpoint:name>a</Viewpoint:name></viewpoint></model>");

    std::vector<std::string> fromSemicolon, fromNul, fromReport;
    run([&](PyxInterface* window) {
        currentOptions()->AnnotationsInDatabase = 1;
        fromSemicolon = openModelMessages(window, semicolon);
        EXPECT_EQ(activeThreeDrawWindow(), nullptr);
        fromNul = openModelMessages(window, nul);
        EXPECT_EQ(activeThreeDrawWindow(), nullptr);
        fromReport = importReportMessages(window, report);
        currentOptions()->AnnotationsInDatabase = 0;
    });
    const std::string refused = " cannot be used: a database name holds only letters, digits and '_'";
    ASSERT_EQ(fromSemicolon.size(), 1u);
    EXPECT_EQ(fromSemicolon[0], "The annotations database \"x;DROP_TABLE_db_models\"" + refused);
    // A NUL inside a label is a damaged record: the model is not read.
    ASSERT_EQ(fromNul.size(), 1u);
    EXPECT_EQ(fromNul[0].rfind("Error reading from SAT file!\n" + shown(nul) + "\nfile format error in record ", 0),
              0u)
        << fromNul[0];
    ASSERT_FALSE(fromReport.empty());
    EXPECT_EQ(fromReport.back(), "The annotations database \"x\\xE9;DROP TABLE db_models\"" + refused);
}

}  // namespace
