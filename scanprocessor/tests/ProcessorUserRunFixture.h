#pragma once

// The processor as a user meets it: the window the program's own start-up
// builds, scans added with "Add Scans" and converted with "Process", the run
// log and the working folders in a TEMP of the test's own.

#include "ProcessorWindowFixture.h"

#include "scanprocessor/ProcessorSeams.h"
#include "scanprocessor/ScanProcesser.h"
#include "scanprocessor/ScanProcesserAction.h"
#include "scanprocessor/ScanProcesserWidget.h"
#include "scanprocessor/StartUp.h"

#include "scan/support/ScanHooks.h"
#include "scanexchange/ProcessingHooks.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

class ProcessorUserRun : public ProcessorWindowTest {
protected:
    void SetUp() override
    {
        ProcessorWindowTest::SetUp();
        savedScanHooks = scanHooks;
        savedImageHooks = imageGenerationHooks();
        savedProcessingHooks = processing::hooks();
        QDir().mkpath(QString::fromStdString(file("out")));
        // The run log and the working folders go to TEMP: a folder of this
        // test's own, so tests running side by side read their own logs.
        const char* temp = std::getenv("TEMP");
        hadTemp = temp != nullptr;
        savedTemp = temp ? temp : "";
        QDir().mkpath(QString::fromStdString(file("tmp")));
        setenv("TEMP", file("tmp").c_str(), 1);
        static char name[] = "ferrowin";
        static char* argv[] = {name, nullptr};
        window.reset(startScanProcessor(1, argv));
        processer.reset(window->scanProcesser());
        conversionErrors = false;
    }
    void TearDown() override
    {
        ScanProcesserWidget::openFilesHook = nullptr;
        ScanProcesserWidget::batchWorkerLimit = 0;
        ScanProcesserWidget::batchAvailableMemory = 0;
        ScanProcesserWidget::batchRowHook = nullptr;
        processer.reset();
        window.reset();
        processorlog::closeRunLog();
        setBatchQuestionRules(false);
        scanHooks = savedScanHooks;
        imageGenerationHooks() = savedImageHooks;
        processing::installHooks(savedProcessingHooks);
        if (hadTemp)
            setenv("TEMP", savedTemp.c_str(), 1);
        else
            unsetenv("TEMP");
        ProcessorWindowTest::TearDown();
    }
    // "Add Scans", the files picked in the dialog, no more files; the boxes
    // of the analysis are answered by `boxes`.
    void addScans(const std::vector<std::string>& paths, BoxAnswerer& boxes)
    {
        ScanProcesserWidget::openFilesHook = [paths] {
            QStringList list;
            for (const std::string& p : paths)
                list << QString::fromStdString(p);
            return list;
        };
        boxes.answer("Add More Files", QMessageBox::No);
        ASSERT_EQ(window->buttonGo->text(), "Add Scans");
        QTest::mouseClick(window->buttonGo, Qt::LeftButton);
        ScanProcesserWidget::openFilesHook = nullptr;
        window->lineDest->setText(QString::fromStdString(suite("out")));
    }
    void process()
    {
        ASSERT_EQ(window->buttonGo->text(), "Process");
        QTest::mouseClick(window->buttonGo, Qt::LeftButton);
    }
    std::string label() const { return window->progressLabel->text().toStdString(); }
    bool exists(const std::string& name) const { return QFileInfo::exists(QString::fromStdString(file(name))); }
    // The run log the start-up opened.
    std::string runLog()
    {
        processorlog::runLog.flush();
        std::string all;
        for (const char* name : processorlog::runLogNames)
            all += slurp(processorlog::runLogFolder() + name);
        return all;
    }

    std::unique_ptr<ScanProcesserWidget> window;
    std::unique_ptr<ScanProcesser> processer;
    bool hadTemp = false;
    std::string savedTemp;
    ScanHooks savedScanHooks;
    ImageGenerationHooks savedImageHooks;
    processing::Hooks savedProcessingHooks;
};

// A PTX point line of a room of walls 4 and 9 m away by turns, every 25
// columns, so the edges between them give mixed pixels; with `colour` the
// line carries a colour of the column and row.
inline std::string roomPoint(int c, int r, int columns, int rows, bool colour = false)
{
    const double azimuth = 6.283185307 * (c + 0.5) / columns, polar = 3.141592654 * 0.8 * (r + 0.5) / rows;
    const double range = (c / 25) % 2 ? 4.0 : 9.0;
    std::string line = std::to_string(range * std::sin(polar) * std::cos(azimuth)) + " " +
                       std::to_string(range * std::sin(polar) * std::sin(azimuth)) + " " +
                       std::to_string(range * std::cos(polar)) + " 0.5";
    if (colour)
        line += " " + std::to_string(c % 256) + " " + std::to_string(r % 256) + " " + std::to_string((c + r) % 256);
    return line + "\n";
}
