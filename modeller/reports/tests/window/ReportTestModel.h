/*
 * Gives report tests a closed surrounding: file lookups see one temporary folder, and message
 * boxes are answered by code instead of a user. SetUp swaps the program's global hooks for its own
 * and keeps the previous ones, which TearDown puts back. A test typically writes scans into the
 * folder, hangs nodes with their names below viewpoints, produces a report and compares its lines.
 * Files written after a lookup need a cleared search cache, which writeScan() sees to itself.
 */
#pragma once
// A model window for the report tests: scans saved in a temporary folder
// that is the whole search path, scripted answers to the program's
// questions, and the target report's file question restored afterwards.

#include "modeller/model/tests/window/RegistrationTestModel.h"

#include "modeller/reports/ModelReport.h"

#include "modeller/model/support/SearchPath.h"
#include "modeller/shell/MessageBox.h"

#include "core/NativePath.h"
#include "scan/images/WZCImage.h"
#include "scan/support/ScanStatusCode.h"
#include "scan/tests/ScanFixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

class ReportTestModel : public RegistrationModelTest {
protected:
    void SetUp() override
    {
        RegistrationModelTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        SearchPathHooks hooks;
        const std::string folder = suitePath(dir.path().toStdString());
        // The folder is captured by value because the hook is called long after SetUp has
        // returned.
        hooks.searchPaths = [folder](std::vector<std::string>& paths, std::vector<bool>& flags) {
            paths = {folder};
            flags = {true};
        };
        hooks.editSearchPath = [](const std::string&) { return -1; };
        savedSearch = setSearchPathHooks(hooks);
        clearSearchPathCache();
        // The list is static and outlives a test, so answers left over from the previous one are
        // dropped.
        answers().clear();
        setMessageCallback(answerFromList);
        // The plans' own boxes (a plan file that cannot be read) are not shown either.
        savedBoxEntry = setMessageBoxEntry([](const char*, int) { return 1; });
        savedChooser = targetReportFileChooser();
        // Just a name, the file is not created; reports quote it as their source file.
        window->setFileName(path("plant.sat"));
    }
    void TearDown() override
    {
        targetReportFileChooser() = savedChooser;
        setMessageBoxEntry(savedBoxEntry);
        setSearchPathHooks(savedSearch);
        // Cleared after the hooks are back, so that no cached path into the temporary folder
        // reaches a later test.
        clearSearchPathCache();
        RegistrationModelTest::TearDown();
    }

    MessageBoxEntry savedBoxEntry = nullptr;
    static std::vector<int>& answers()
    {
        static std::vector<int> list;
        return list;
    }
    // Records the question, then takes the next scripted answer, or 1 when none is left. With
    // answers {0} the first question gets 0 and the second gets 1. A null text is recorded as an
    // empty one.
    static int answerFromList(const char* text, int kind)
    {
        messages().emplace_back(text != nullptr ? text : "", kind);
        if (answers().empty()) return 1;
        const int a = answers().front();
        answers().erase(answers().begin());
        return a;
    }

    std::string path(const std::string& file) const { return dir.path().toStdString() + "/" + file; }

    // A small scan holding its targets (name, local position, used).
    void writeScan(const std::string& file, const std::vector<std::tuple<std::string, Vector, bool>>& targets)
    {
        WZCImage scan;
        fillSyntheticScan(scan, 8, 4);
        scan.clearTargets();
        for (const auto& [name, position, used] : targets) {
            TargetPos target(name, FloatVector(position), FloatVector(0, 0, 1), 0);
            target.usedForRegistration = used ? 1 : 0;
            scan.insertTarget(target, false);
        }
        MessageRecorder quiet;
        // A failed assertion leaves just this helper; the calling test goes on.
        ASSERT_EQ(scan.saveScanFile(path(file), 0, 0), ScanWritten);
        clearSearchPathCache();
    }
    // The name is stored without looking for the file, so tests can also add scans that do not
    // exist.
    ImageNode* addScanNode(RotVkNode* viewpoint, const std::string& name)
    {
        auto* node = new ImageNode(window.get(), viewpoint, "ImageNode");
        node->setName(name.c_str());
        return node;
    }

    // A final line break adds no empty last entry, so back() is the last line written; blank lines
    // in between are kept.
    static std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    static bool contains(const std::vector<std::string>& all, const std::string& line)
    {
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    static std::string gap(std::size_t n) { return std::string(n, ' '); }
    // A file that does not exist reads as an empty string, which tests use to show that nothing
    // was written.
    static std::string readFile(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    QTemporaryDir dir;
    SearchPathHooks savedSearch;
    TargetReportFileChooser savedChooser = nullptr;
};
