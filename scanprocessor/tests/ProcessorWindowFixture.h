#pragma once

// Shared set-up of the window tests: a scratch folder as HOME and TEMP with
// its own options file, and an answerer for the modal boxes the window shows.

#include "ProcessorTestApp.h"

#include "scanprocessor/GlobalOptionsFileParser.h"
#include "scanprocessor/ProcessorLog.h"

#include "core/NativePath.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Presses a button of every message box that opens while it lives: the
// button given for the box's title, else Yes, else OK.
class BoxAnswerer {
public:
    struct Seen {
        std::string title, text, details;
    };

    BoxAnswerer()
    {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
        timer.start();
    }
    void answer(const std::string& title, QMessageBox::StandardButton button) { answers[title] = button; }
    // Answers in turn for boxes of that title; the last answer then stays.
    void answerInTurn(const std::string& title, std::vector<QMessageBox::StandardButton> buttons)
    {
        turns[title] = std::move(buttons);
    }
    bool saw(const std::string& title) const
    {
        for (const Seen& s : seen)
            if (s.title == title)
                return true;
        return false;
    }
    const Seen* find(const std::string& title) const
    {
        for (const Seen& s : seen)
            if (s.title == title)
                return &s;
        return nullptr;
    }
    std::vector<Seen> seen;

private:
    void poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        Seen s{box->windowTitle().toStdString(), box->text().toStdString(), box->detailedText().toStdString()};
        seen.push_back(s);
        QAbstractButton* button = nullptr;
        auto turn = turns.find(s.title);
        if (turn != turns.end() && !turn->second.empty()) {
            button = box->button(turn->second.front());
            if (turn->second.size() > 1)
                turn->second.erase(turn->second.begin());
        }
        auto it = answers.find(s.title);
        if (!button && it != answers.end())
            button = box->button(it->second);
        if (!button)
            button = box->button(QMessageBox::Yes);
        if (!button)
            button = box->button(QMessageBox::Ok);
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().front();
        if (button)
            button->click();
    }

    QTimer timer;
    std::map<std::string, QMessageBox::StandardButton> answers;
    std::map<std::string, std::vector<QMessageBox::StandardButton>> turns;
};

class ProcessorWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        processorTestApplication();
        ASSERT_TRUE(dir.isValid());
        root = dir.path().toStdString();
        saveEnv("HOME");
        // TEMP stays: the processor's private working folder under it is
        // made once per process.
        setenv("HOME", root.c_str(), 1);
        delete globalOptionsParser;
        globalOptionsParser = new ferrowin::GlobalOptionsFileParser(suitePath(root + "/.ferrowinXmlOptions"));
    }
    void TearDown() override
    {
        delete globalOptionsParser;
        globalOptionsParser = nullptr;
        for (const auto& [name, value] : savedEnv)
            if (value.second)
                setenv(name.c_str(), value.first.c_str(), 1);
            else
                unsetenv(name.c_str());
    }
    void setOption(const std::string& section, const std::string& key, int value)
    {
        globalOptionsParser->setInt(section, key, value);
        globalOptionsParser->save();
    }
    void setOption(const std::string& section, const std::string& key, double value)
    {
        globalOptionsParser->setDouble(section, key, value);
        globalOptionsParser->save();
    }
    std::string file(const std::string& name) const { return root + "/" + name; }
    // The suite form of a file in the scratch folder.
    std::string suite(const std::string& name) const { return suitePath(file(name)); }
    static std::string slurp(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    QTemporaryDir dir;
    std::string root;

private:
    void saveEnv(const char* name)
    {
        const char* v = std::getenv(name);
        savedEnv[name] = {v ? v : "", v != nullptr};
    }
    std::map<std::string, std::pair<std::string, bool>> savedEnv;
};
