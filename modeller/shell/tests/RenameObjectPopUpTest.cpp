#include "BrowserEntries.h"
#include "ListFixtures.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

RenameObjectPopUp* openRenameBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<RenameObjectPopUp*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// Runs the prompt while act works on the shown dialog.
int promptWith(std::string& name, const char* title, const char* caption, int allowEmpty,
               std::function<void(RenameObjectPopUp&)> act)
{
    QTimer::singleShot(0, [act] {
        RenameObjectPopUp* box = nullptr;
        if (QTest::qWaitFor([&] { return (box = openRenameBox()) != nullptr; }, 30000))
            act(*box);
    });
    return renameObjectPromptBox(name, title, caption, allowEmpty);
}

class RenameObjectPrompt : public ::testing::Test {
protected:
    void SetUp() override { listTestApplication(); }
};

TEST_F(RenameObjectPrompt, ShowsTitleCaptionAndCurrentName)
{
    std::string name = "Pipe-1";
    std::string seenTitle, seenCaption, seenText;
    QSize size, maximum;
    const int result = promptWith(name, "Rename Object", "New Name", 0, [&](RenameObjectPopUp& box) {
        seenTitle = box.findChild<QGroupBox*>("GroupBox39")->title().toStdString();
        seenCaption = box.windowTitle().toStdString();
        seenText = box.findChild<QLineEdit*>("renameBox")->text().toStdString();
        size = box.size();
        maximum = box.maximumSize();
        QTest::mouseClick(box.findChild<QPushButton*>("thinButtonOk"), Qt::LeftButton);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(name, "Pipe-1");  // unchanged text and OK: accepted, same name
    EXPECT_EQ(seenTitle, "Rename Object");
    EXPECT_EQ(seenCaption, "New Name");
    EXPECT_EQ(seenText, "Pipe-1");
    EXPECT_EQ(maximum, QSize(500, 130));
    EXPECT_LE(size.height(), 130);
}

TEST_F(RenameObjectPrompt, TypedNameAndReturnAccept)
{
    std::string name = "Old";
    const int result = promptWith(name, "Enter New Name", "New Name", 0, [](RenameObjectPopUp& box) {
        auto* edit = box.findChild<QLineEdit*>("renameBox");
        edit->clear();
        QTest::keyClicks(edit, "Tee 7");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(name, "Tee 7");
}

TEST_F(RenameObjectPrompt, CancelAndEscapeKeepTheName)
{
    for (int viaEscape = 0; viaEscape < 2; ++viaEscape) {
        std::string name = "Keep";
        const int result = promptWith(name, "Set Tag", "Set Tag", 0, [viaEscape](RenameObjectPopUp& box) {
            auto* edit = box.findChild<QLineEdit*>("renameBox");
            QTest::keyClicks(edit, "xyz");
            if (viaEscape)
                QTest::keyClick(edit, Qt::Key_Escape);
            else
                QTest::mouseClick(box.findChild<QPushButton*>("thinButtonCancel"), Qt::LeftButton);
        });
        EXPECT_EQ(result, -1) << viaEscape;
        EXPECT_EQ(name, "Keep") << viaEscape;
    }
}

TEST_F(RenameObjectPrompt, EmptyNameIsRefusedUnlessAllowed)
{
    std::string name = "Full";
    bool stayedOpen = false;
    int result = promptWith(name, "Name Target", "Identify Target", 0, [&](RenameObjectPopUp& box) {
        auto* edit = box.findChild<QLineEdit*>("renameBox");
        edit->clear();
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::mouseClick(box.findChild<QPushButton*>("thinButtonOk"), Qt::LeftButton);
        stayedOpen = box.isVisible();
        QTest::mouseClick(box.findChild<QPushButton*>("thinButtonCancel"), Qt::LeftButton);
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(name, "Full");

    result = promptWith(name, nullptr, nullptr, 1, [](RenameObjectPopUp& box) {
        box.findChild<QLineEdit*>("renameBox")->clear();
        QTest::mouseClick(box.findChild<QPushButton*>("thinButtonOk"), Qt::LeftButton);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(name, "");
}

TEST_F(RenameObjectPrompt, LongNamesPassWhole)
{
    // Longer than any fixed copy buffer the name might once have gone through.
    std::string name(700, 'a');
    name += "-end";
    std::string seen;
    const int result = promptWith(name, "Enter New Model Name", "New Model Name", 0, [&](RenameObjectPopUp& box) {
        auto* edit = box.findChild<QLineEdit*>("renameBox");
        seen = edit->text().toStdString();
        edit->end(false);
        QTest::keyClicks(edit, "X");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(seen.size(), 704u);
    EXPECT_EQ(name, std::string(700, 'a') + "-endX");
}

TEST_F(RenameObjectPrompt, ANameOutsideAsciiComesBackAsItWent)
{
    // The model's names are Latin-1 bytes: one shown and accepted unchanged
    // must come back byte for byte, and a typed accent joins it as Latin-1.
    std::string name = "Caf\xe9 Pipe";
    std::string seen;
    const int result = promptWith(name, "Rename Object", "New Name", 0, [&](RenameObjectPopUp& box) {
        auto* edit = box.findChild<QLineEdit*>("renameBox");
        seen = edit->text().toStdString();
        edit->end(false);
        edit->insert(QString::fromUtf8("\u00fc"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(seen, "Caf\u00e9 Pipe");
    EXPECT_EQ(name, "Caf\xe9 Pipe\xfc");
}

}  // namespace
