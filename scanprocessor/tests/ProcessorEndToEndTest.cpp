#include "ProcessorWindowFixture.h"
#include "RawScanFixture.h"

#include "scanprocessor/ImageGenerators.h"
#include "scanprocessor/ScanProcesserAction.h"
#include "scanprocessor/ScanProcesserWidget.h"
#include "scanprocessor/StartUp.h"

#include "scan/WZCImage.h"
#include "scan/tests/WzsFixtures.h"
#include "scanexchange/ProcessingHooks.h"
#include "scanexchange/tests/PtxFixtures.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>

#include <filesystem>

namespace {

QTreeWidgetItem* taskRow(QTreeWidget* tree, const QString& name)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == name)
            return tree->topLevelItem(i);
    return nullptr;
}

// The checksum comment is the text's xor and character count, line ends
// counted as one character.
bool checksumValid(const std::string& bytes)
{
    const size_t last = bytes.rfind("<!--");
    if (last == std::string::npos)
        return false;
    const std::string body = bytes.substr(0, last);
    unsigned x = 0;
    size_t count = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\r')
            continue;
        x ^= static_cast<unsigned char>(body[i]);
        ++count;
    }
    char expected[64];
    std::snprintf(expected, sizeof expected, "<!--%3u%10zu-->\r\n", x, count);
    return bytes.substr(last) == expected;
}

} // namespace

class ProcessorEndToEnd : public ProcessorWindowTest
{
};

TEST_F(ProcessorEndToEnd, PastedScansAreConvertedWithRegistrationDataAndProjectFile)
{
    ASSERT_TRUE(rawScan().write(file("site.wzs")));
    ptxfixture::write(file("grid.ptx"), ptxfixture::scan(12, 10));
    QDir().mkpath(QString::fromStdString(file("out")));

    const ImageGenerationHooks saved = imageGenerationHooks();
    installImageGenerators();
    BoxAnswerer boxes;
    std::unique_ptr<ScanProcesserWidget> window(createProcessorWindow(false, "1.2.3.4"));
    std::unique_ptr<ScanProcesser> processer(window->scanProcesser());
    window->show();

    auto* mime = new QMimeData;
    mime->setData("text/uri-list", QByteArray::fromStdString("file://" + file("site.wzs") + "\r\nfile://" +
                                                             file("grid.ptx") + "\r\n"));
    QGuiApplication::clipboard()->setMimeData(mime);
    ASSERT_TRUE(ScanProcesserWidget::readClipboardScanList());
    window->pasteInScans();

    ASSERT_TRUE(boxes.saw("Summary"));
    EXPECT_NE(boxes.find("Summary")->text.find("1 WZS Files\n1 PTX Files\n"), std::string::npos);
    ASSERT_EQ(window->filesList->topLevelItemCount(), 2);
    EXPECT_EQ(window->filesList->topLevelItem(0)->text(1).toStdString(), file("site.wzs"));
    EXPECT_EQ(scanPathOfRow(window->filesList->topLevelItem(0)), suite("site.wzs"));
    EXPECT_EQ(window->buttonGo->text(), "Process");
    EXPECT_TRUE(window->controlGroupBox->isEnabled());

    QTreeWidgetItem* registration = taskRow(window->actionsList, "Generate Registration File");
    ASSERT_NE(registration, nullptr);
    registration->setCheckState(0, Qt::Checked);
    window->lineDest->setText(QString::fromStdString(suite("out")));

    window->buttonGo->click();
    EXPECT_EQ(window->buttonGo->text(), "Reset");
    EXPECT_EQ(window->runState, 1);
    EXPECT_EQ(window->filesList->topLevelItem(0)->checkState(0), Qt::Checked);

    WZCImage converted;
    EXPECT_EQ(converted.loadFile(suite("out/site.wzc"), 0, 24.0f), ScanRead);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(file("out/site.png"))));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(file("out/site.wzr"))));

    const std::string project = slurp(file("out/site.pxr"));
    ASSERT_FALSE(project.empty());
    EXPECT_TRUE(checksumValid(project));
    EXPECT_NE(project.find("numViewpoints=\"3\">"), std::string::npos);
    EXPECT_NE(project.find("Image:name = \"./site.wzc\""), std::string::npos);
    {
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(file("out/site.int"))));
        WZCImage foreign;
        EXPECT_EQ(foreign.loadFile(suite("out/grid.wzc"), 0, 24.0f), ScanRead);
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(file("out/grid.int"))));
        EXPECT_NE(project.find("Image:name = \"./grid.wzc\""), std::string::npos);
        EXPECT_EQ(window->filesList->topLevelItem(1)->checkState(0), Qt::Checked);
    }
    // Most of the raw scan's samples are fainter than the intensity limit.
    EXPECT_EQ(window->progressLabel->text().toStdString(),
              "Conversion Finished\nWarning: the intensity limit (50 to 32768) removed 88 of 144 points of site.wzs");
    window->hide();
    imageGenerationHooks() = saved;
}

TEST_F(ProcessorEndToEnd, ForeignScanGoesThroughItsReaderProgram)
{
    const std::string saved = programDirectory();
    setProgramDirectory(std::string(READER_BIN_DIR) + "/");
    QFile::copy(QString(TEST_DATA_DIR) + "/readers/calder-test.fls", QString::fromStdString(file("faro.fls")));
    QDir().mkpath(QString::fromStdString(file("out")));
    const ImageGenerationHooks hooks = imageGenerationHooks();
    installImageGenerators();
    BoxAnswerer boxes;
    std::unique_ptr<ScanProcesserWidget> window(createProcessorWindow(false, ""));
    std::unique_ptr<ScanProcesser> processer(window->scanProcesser());
    auto* mime = new QMimeData;
    mime->setData("text/uri-list", QByteArray::fromStdString("file://" + file("faro.fls") + "\r\n"));
    QGuiApplication::clipboard()->setMimeData(mime);
    window->pasteInScans();
    ASSERT_EQ(window->filesList->topLevelItemCount(), 1);
    // The reader program described the scan.
    QTreeWidgetItem* row = window->filesList->topLevelItem(0);
    EXPECT_NE(row->text(3), "-1");
    EXPECT_FALSE(row->text(5).isEmpty());
    EXPECT_FALSE(boxes.saw("Error"));
    window->lineDest->setText(QString::fromStdString(suite("out")));
    window->buttonGo->click();
    EXPECT_EQ(window->buttonGo->text(), "Reset");
    WZCImage converted;
    EXPECT_EQ(converted.loadFile(suite("out/faro.wzc"), 0, 24.0f), ScanRead);
    EXPECT_EQ(row->checkState(0), Qt::Checked);
    EXPECT_NE(slurp(file("out/faro.pxr")).find("Image:name = \"./faro.wzc\""), std::string::npos);
    imageGenerationHooks() = hooks;
    setProgramDirectory(saved);
}

TEST_F(ProcessorEndToEnd, ProgramStartsWithItsRunLogAndOptionsFile)
{
    QDir().mkpath(QString::fromStdString(file("home")));
    QDir().mkpath(QString::fromStdString(file("work")));
    QDir().mkpath(QString::fromStdString(file("temp")));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(file("home")));
    // The log lies where the end of a run with errors sends the user.
    env.insert("TEMP", QString::fromStdString(file("temp")));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(QString::fromStdString(file("work")));
    program.start(FERROWIN_PATH, {"-C", "Acme", "ext"});
    ASSERT_TRUE(program.waitForStarted(10000));
    const std::string log = file("temp/ferrowinRunA.log");
    const std::string options = file("home/.ferrowinXmlOptions");
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text = slurp(log);
        if (text.rfind("WZCImageCore 01.00.00.06\n", 0) == 0 && QFileInfo::exists(QString::fromStdString(options)))
            break;
        program.waitForFinished(100);
    }
    program.kill();
    program.waitForFinished(5000);
    EXPECT_EQ(text.rfind("WZCImageCore 01.00.00.06\n", 0), 0u) << text;
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(options)));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file("work/ferrowinRunA.log"))));
}
