// The Paths and Masks on View pages of the Global Options dialog: editing in
// place, toggles, the search-path rows and the mask check boxes.

#include "GlobalOptionsFixture.h"
#include "GlobalOptionsMaskTab.h"
#include "GlobalOptionsPathTab.h"
#include "core/NativePath.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <functional>
#include <unistd.h>
#include <QFontDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace global_options_test;

namespace {

struct GlobalOptionsPaths : GlobalOptionsFixture {
    GlobalOptionsPathTab& page()
    {
        GlobalOptionsPopUp& d = dialog();
        d.tabWidget->setCurrentWidget(d.globalOptionsPathTab1);
        d.globalOptionsPathTab1->pathTree->expandAll();
        return *d.globalOptionsPathTab1;
    }

    QTreeWidgetItem* row(const QString& label) { return findRow(page().pathTree, label); }

    // The tree lays its rows out late: rows are placed before they are clicked.
    static void settle(QTreeWidget* tree, QTreeWidgetItem* item)
    {
        QApplication::processEvents();
        tree->scrollToItem(item);
        QApplication::processEvents();
    }

    // A click in a column of the row, as the mouse gives it.
    void click(QTreeWidgetItem* item, int column)
    {
        QTreeWidget* tree = page().pathTree;
        settle(tree, item);
        const QRect rect = tree->visualItemRect(item);
        const int x = tree->header()->sectionViewportPosition(column) + tree->header()->sectionSize(column) / 2;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(x, rect.center().y()));
    }

    void doubleClick(QTreeWidgetItem* item)
    {
        QTreeWidget* tree = page().pathTree;
        settle(tree, item);
        const QRect rect = tree->visualItemRect(item);
        const QPoint at(tree->header()->sectionViewportPosition(0) + 10, rect.center().y());
        // The first press of the pair, then the double click itself.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    }

    // Clicks the row's value, types the text into the editor that opens and
    // accepts it with Return.
    void typeValue(const QString& label, const QString& text)
    {
        QTreeWidgetItem* item = row(label);
        ASSERT_TRUE(item) << label.toStdString();
        click(item, 1);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor) << label.toStdString();
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The tree takes the edit once the key's handling is over.
        QApplication::processEvents();
    }

    QString value(const QString& label) { return row(label)->text(1); }
};

TEST_F(GlobalOptionsPaths, RowsShowTheOptionsInTheirTexts)
{
    options->AnnotationFontWeight = 50;
    GlobalOptionsPathTab& p = page();
    EXPECT_EQ(p.pathTree->objectName(), "ListView");
    EXPECT_EQ(p.pathTree->headerItem()->text(0), "Item");
    EXPECT_EQ(p.pathTree->headerItem()->text(1), "Value");
    QTreeWidgetItem* files = p.pathTree->topLevelItem(0);
    ASSERT_TRUE(files);
    EXPECT_EQ(files->text(0), "Files");
    // Each new row goes on top: the last made comes first.
    EXPECT_EQ(files->child(0)->text(0), "Annotation Font");
    EXPECT_EQ(value("Annotation Font"), "Courier,10,Normal,Not Italic");
    EXPECT_EQ(value("Sphere Target Diameter"), "0.15");
    EXPECT_EQ(value("Useful Range"), "25");
    EXPECT_EQ(value("Default 3D Window Size (width x height)"), "400x400");
    EXPECT_EQ(value("Object Info Frame"), "World");
    EXPECT_EQ(value("Co-ordinate System"), "Cartesian (X, Y, Z)");
    EXPECT_EQ(value("Default Units"), "Metres");
    EXPECT_EQ(value("Draw Object Connectors"), "Yes");
    EXPECT_EQ(describeFont("Arial", 12, 75, true), "Arial,12,Bold,Italic");
    EXPECT_EQ(describeFont("Arial", 12, 63, false), "Arial,12,DemiBold,Not Italic");
}

TEST_F(GlobalOptionsPaths, TypedSizesZoomsAndNumbers)
{
    typeValue("Default 2D Window Size (width x height)", "250x120");
    EXPECT_EQ(options->Default2DWindowSizeX, 250);
    EXPECT_EQ(options->Default2DWindowSizeY, 120);
    EXPECT_EQ(options->getOption("Miscellaneous", "Default2DWindowSizeY"), "120");
    EXPECT_EQ(globalOptionsPopUp->windowTitle(), "Global Options - Unsaved Changes");

    typeValue("Default 2D Window Size (width x height)", "250");
    EXPECT_EQ(options->Default2DWindowSizeX, 250);
    EXPECT_EQ(options->Default2DWindowSizeY, 0);

    typeValue("Default 2D Window Zoom", "12");
    EXPECT_EQ(options->Default2DWindowZoom, 16);
    EXPECT_EQ(value("Default 2D Window Zoom"), "16");
    typeValue("Default 2D Window Zoom", "4");
    EXPECT_EQ(options->Default2DWindowZoom, 4);

    typeValue("Useful Range", "abc");
    EXPECT_EQ(options->UsefulRange, 0.0);
    typeValue("Decimal Places", "3");
    EXPECT_EQ(options->DecimalPlaces, 3);
    typeValue("Sphere Target Diameter", "0.2");
    EXPECT_DOUBLE_EQ(options->SphereTargetSize, 0.2);
}

TEST_F(GlobalOptionsPaths, ATypedSearchPathReplacesItsEntry)
{
    options->addSearchPath("d:\\old");
    globalVariablesPromptBox(options.get());
    QTreeWidgetItem* searchPath = page().searchPathItem();
    ASSERT_TRUE(searchPath);
    ASSERT_EQ(searchPath->childCount(), 1);
    QTreeWidgetItem* entry = searchPath->child(0);
    click(entry, 1);
    EXPECT_EQ(page().editedItem(), entry);
    EXPECT_FALSE(entry->icon(2).isNull());
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "c:/scans/site1");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(entry->text(1), "c:\\scans\\site1");
    std::vector<std::string> paths;
    std::vector<bool> enabled;
    options->getSearchPaths(paths, enabled);
    EXPECT_EQ(paths, std::vector<std::string>{"c:\\scans\\site1"});
}

TEST_F(GlobalOptionsPaths, DoubleClicksToggleTheChoices)
{
    QTreeWidgetItem* units = row("Default Units");
    const char* const expected[] = {"Feet and Inches (Decimals)", "Feet and Inches (Fractions)", "Metres"};
    for (const char* text : expected) {
        doubleClick(units);
        EXPECT_EQ(units->text(1), text);
    }
    EXPECT_EQ(options->defaultIOUnits, 0);

    doubleClick(row("Co-ordinate System"));
    EXPECT_EQ(options->CoordinateSystem, 1);
    EXPECT_EQ(value("Co-ordinate System"), "(Northing, Easting, Elevation)");
    doubleClick(row("Export As Designed"));
    EXPECT_FALSE(options->ExportAsDesigned);
    EXPECT_EQ(value("Export As Designed"), "No");
    EXPECT_EQ(options->getOption("Miscellaneous", "ExportAsDesigned"), "0");
    doubleClick(row("Flight Mode"));
    EXPECT_EQ(value("Flight Mode"), "Wheel");
    doubleClick(row("Store Annotations in "));
    EXPECT_EQ(value("Store Annotations in "), "Database");
    EXPECT_EQ(globalOptionsPopUp->windowTitle(), "Global Options - Unsaved Changes");
}

TEST_F(GlobalOptionsPaths, TheAnnotationFontComesFromTheFontChooser)
{
    QTreeWidgetItem* font = row("Annotation Font");
    ASSERT_TRUE(font);
    // Answers the chooser from its own loop once it is up.
    static std::function<void(bool, int)> answerChooser;
    answerChooser = [](bool accept, int triesLeft) {
        QTimer::singleShot(0, [accept, triesLeft] {
            auto* chooser = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            if (!chooser && triesLeft > 0) {
                answerChooser(accept, triesLeft - 1);
                return;
            }
            ASSERT_TRUE(chooser);
            QFont chosen = chooser->currentFont();
            chosen.setPointSize(12);
            chosen.setWeight(QFont::Bold);
            chosen.setItalic(true);
            chooser->setCurrentFont(chosen);
            accept ? chooser->accept() : chooser->reject();
        });
    };
    answerChooser(false, 100);  // cancelled: nothing changes
    doubleClick(font);
    EXPECT_EQ(font->text(1), "Courier,10,Normal,Not Italic");
    EXPECT_EQ(options->AnnotationFontSize, 10);

    answerChooser(true, 100);
    doubleClick(font);
    // The styles the machine's fonts offer decide weight and slant.
    EXPECT_EQ(options->AnnotationFontSize, 12);
    EXPECT_EQ(font->text(1), describeFont(options->AnnotationFontFamily, 12, options->AnnotationFontWeight,
                                          options->AnnotationFontItalic == 1));
    EXPECT_EQ(options->getOption("Miscellaneous", "AnnotationFontSize"), "12");
    EXPECT_EQ(options->getOption("Miscellaneous", "AnnotationFontWeight"),
              std::to_string(options->AnnotationFontWeight));
    EXPECT_EQ(globalOptionsPopUp->windowTitle(), "Global Options - Unsaved Changes");
}

TEST_F(GlobalOptionsPaths, SearchPathRowsAreBlueOnlyForEnabledEntries)
{
    QDir base(folder.path());
    ASSERT_TRUE(base.mkdir("second"));
    options->addSearchPath((folder.path() + "/first").toStdString());
    options->addSearchPath((folder.path() + "/second").toStdString());
    options->addSearchPath((folder.path() + "/third").toStdString());
    GlobalOptionsPathTab& p = page();
    p.populate();
    p.refreshSearchPathFlags();
    QTreeWidgetItem* searchPath = p.searchPathItem();
    ASSERT_EQ(searchPath->childCount(), 3);
    int blue = 0;
    for (int i = 0; i < 3; ++i) {
        auto* entry = static_cast<GlobalOptionsPathItem*>(searchPath->child(i));
        const bool second = entry->text(1).endsWith("second");
        EXPECT_EQ(entry->highlight(), second ? 1 : 0) << entry->text(1).toStdString();
        EXPECT_EQ(entry->foreground(1).color(), second ? QColor(Qt::blue) : QColor(Qt::darkGreen));
        blue += entry->highlight() == 1;
    }
    EXPECT_EQ(blue, 1);
}

TEST_F(GlobalOptionsPaths, ContextMenusByRow)
{
    options->addSearchPath("d:\\scans");
    GlobalOptionsPathTab& p = page();
    p.populate();
    p.pathTree->expandAll();
    auto menuFor = [&](QTreeWidgetItem* item) -> QMenu* {
        for (QMenu* menu : {p.insertMenu, p.deleteMenu, p.frameMenu})
            menu->hide();
        p.slotRMB(item, p.pathTree->mapToGlobal(QPoint(10, 10)), 0);
        for (QMenu* menu : {p.insertMenu, p.deleteMenu, p.frameMenu})
            if (menu->isVisible())
                return menu;
        return nullptr;
    };
    EXPECT_EQ(menuFor(p.searchPathItem()), p.insertMenu);
    EXPECT_EQ(menuFor(p.searchPathItem()->child(0)), p.deleteMenu);
    EXPECT_EQ(menuFor(row("Object Info Frame")), p.frameMenu);
    QTreeWidgetItem* scanKind = row("Scan");
    ASSERT_TRUE(scanKind);
    QTreeWidgetItem* kindPath = findRow(scanKind, "path");
    ASSERT_TRUE(kindPath);
    EXPECT_EQ(menuFor(kindPath), nullptr);
    p.frameMenu->hide();
}

TEST_F(GlobalOptionsPaths, AFoldersBrowseStartsInItAsThisSystemNamesIt)
{
    options->addSearchPath("\\data\\scans");
    globalVariablesPromptBox(options.get());
    GlobalOptionsPathTab& p = page();
    ASSERT_EQ(p.searchPathItem()->childCount(), 1);
    QTreeWidgetItem* entry = p.searchPathItem()->child(0);
    EXPECT_EQ(entry->text(1).toStdString(), "\\data\\scans");
    click(entry, 1);
    ASSERT_EQ(p.editedItem(), entry);
    directoryAnswer.clear();
    fileRequests.clear();
    click(entry, 2);
    ASSERT_EQ(fileRequests.size(), 1u);
    EXPECT_EQ(fileRequests[0].startIn.toStdString(), "/data/scans");
}

TEST_F(GlobalOptionsPaths, EntriesAreInsertedAndDeletedThroughTheOptions)
{
    GlobalOptionsPathTab& p = page();
    directoryAnswer = QStringList{"/data/site2"};
    p.slotInsertItem(0);
    ASSERT_EQ(fileRequests.size(), 1u);
    EXPECT_EQ(fileRequests[0].caption, "Choose a directory");
    EXPECT_EQ(fileRequests[0].objectName, "get path directory");
    EXPECT_EQ(fileRequests[0].startIn.toStdString(), "./") << "the working folder as this system names it";
    ASSERT_EQ(p.searchPathItem()->childCount(), 1);
    QTreeWidgetItem* entry = p.searchPathItem()->child(0);
    EXPECT_EQ(entry->text(1), "\\data\\site2");
    std::vector<std::string> paths;
    std::vector<bool> enabled;
    options->getSearchPaths(paths, enabled);
    EXPECT_EQ(paths, std::vector<std::string>{"\\data\\site2"});

    directoryAnswer.clear();  // a cancelled chooser adds nothing
    p.slotInsertItem(0);
    EXPECT_EQ(p.searchPathItem()->childCount(), 1);

    p.pathTree->setCurrentItem(entry);
    p.slotDeleteItem(0);
    EXPECT_EQ(p.searchPathItem()->childCount(), 0);
    EXPECT_EQ(p.editedItem(), nullptr);
    options->getSearchPaths(paths, enabled);
    EXPECT_TRUE(paths.empty());
}

// Folders whose names are not UTF-8 (a Latin-1 "caf\xE9") keep their bytes
// through the rows: an edit, the enabled colour and a deletion all name the
// folder the options hold.
TEST_F(GlobalOptionsPaths, FolderNamesThatAreNotUtf8KeepTheirBytes)
{
    const std::string latin = suitePath(QFile::encodeName(folder.path()).toStdString()) + "\\caf\xE9";
    ASSERT_TRUE(makeFolders(latin));
    // Qt cannot name that folder, so its temporary folder cannot remove it.
    struct Removed {
        std::string name;
        ~Removed() { ::rmdir(nativePath(name).c_str()); }
    } removed{latin};
    options->addSearchPath(latin);
    std::string scanFolder;
    std::vector<std::string> extensions;
    ASSERT_TRUE(options->getFileTypeSettings("Scan", scanFolder, extensions));
    ASSERT_TRUE(options->setFileTypeSettings("Scan", "\\scans\\caf\xE9", extensions));
    globalVariablesPromptBox(options.get());
    GlobalOptionsPathTab& p = page();
    p.refreshSearchPathFlags();
    ASSERT_EQ(p.searchPathItem()->childCount(), 1);
    auto* entry = static_cast<GlobalOptionsPathItem*>(p.searchPathItem()->child(0));
    EXPECT_EQ(entry->highlight(), 1) << "the folder exists";

    auto appendTo = [&](QTreeWidgetItem* item, const QString& text) {
        click(item, 1);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor);
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    };
    appendTo(entry, "\\sub");
    std::vector<std::string> paths;
    std::vector<bool> enabled;
    options->getSearchPaths(paths, enabled);
    EXPECT_EQ(paths, std::vector<std::string>{latin + "\\sub"});

    QTreeWidgetItem* scanPath = findRow(row("Scan"), "path");
    ASSERT_TRUE(scanPath);
    appendTo(scanPath, "\\2024");
    ASSERT_TRUE(options->getFileTypeSettings("Scan", scanFolder, extensions));
    EXPECT_EQ(scanFolder, "\\scans\\caf\xE9\\2024");

    p.pathTree->setCurrentItem(entry);
    p.slotDeleteItem(0);
    EXPECT_EQ(p.searchPathItem()->childCount(), 0);
    options->getSearchPaths(paths, enabled);
    EXPECT_TRUE(paths.empty());
}

TEST_F(GlobalOptionsPaths, RestoreDefaultsKeepsTheSearchPath)
{
    options->addSearchPath("d:\\scans");
    options->UsefulRange = 3;
    GlobalOptionsPathTab& p = page();
    QTest::mouseClick(globalOptionsPopUp->defaultsButtn, Qt::LeftButton);
    EXPECT_EQ(options->UsefulRange, 25.0);
    EXPECT_EQ(p.searchPathItem()->childCount(), 1);
    EXPECT_EQ(p.editedItem(), nullptr);
}

// --- Masks on View ---------------------------------------------------------------------------

struct GlobalOptionsMasks : GlobalOptionsFixture {
    GlobalOptionsMaskTab& page()
    {
        GlobalOptionsPopUp& d = dialog();
        d.tabWidget->setCurrentWidget(d.globalOptionsMaskTab1);
        return *d.globalOptionsMaskTab1;
    }

    static QStringList visibleRows(QTreeWidget* list)
    {
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (!list->topLevelItem(i)->isHidden())
                rows << list->topLevelItem(i)->text(0);
        return rows;
    }

    // A click on the row's check box.
    static void clickCheckBox(QTreeWidget* list, QTreeWidgetItem* item)
    {
        QApplication::processEvents();
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.rect = list->visualItemRect(item);
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = item->text(0);
        const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
    }
};

TEST_F(GlobalOptionsMasks, RowsFollowTheOptionsOfTheirList)
{
    // The options' own defaults: every kind shows when made; after reopening
    // mixed pixels are not shown.
    GlobalOptionsMaskTab& p = page();
    const int kinds[] = {9, 8, 4, 3};
    for (QTreeWidget* list : {p.createdList, p.displayedList}) {
        const bool created = list == p.createdList;
        EXPECT_EQ(list->topLevelItemCount(), 9);
        ASSERT_EQ(visibleRows(list), (QStringList{"PartialMask", "VolumeClipMask", "MixedPixelMask", "DeletionMask"}));
        int row = 0;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            if (item->isHidden())
                continue;
            const int kind = kinds[row++];
            const bool shown = created ? options->isMaskOnViewWhenCreated(kind) : options->isMaskKindShown(kind);
            EXPECT_EQ(item->checkState(0), shown ? Qt::Checked : Qt::Unchecked) << item->text(0).toStdString();
        }
    }
    EXPECT_EQ(findRow(p.createdList, "MixedPixelMask")->checkState(0), Qt::Checked);
    EXPECT_EQ(findRow(p.displayedList, "MixedPixelMask")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(p.createdList->headerItem()->text(0), "Creation (2D window)");
    EXPECT_EQ(p.displayedList->headerItem()->text(0), "Display and Save (2D window)");
}

TEST_F(GlobalOptionsMasks, UncheckingACreationRowLeavesTheOtherList)
{
    GlobalOptionsMaskTab& p = page();
    QTreeWidgetItem* created = findRow(p.createdList, "DeletionMask");
    ASSERT_TRUE(created);
    clickCheckBox(p.createdList, created);
    EXPECT_EQ(created->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(options->isMaskOnViewWhenCreated(3));
    EXPECT_TRUE(options->isMaskKindShown(3));
    EXPECT_EQ(findRow(p.displayedList, "DeletionMask")->checkState(0), Qt::Checked);
    EXPECT_EQ(globalOptionsPopUp->windowTitle(), "Global Options - Unsaved Changes");
    EXPECT_EQ(options->getOption("MasksOnViewWhenCreated", "DeletionMask"), "0");
}

TEST_F(GlobalOptionsMasks, PartialMaskRowsCannotBeToggled)
{
    GlobalOptionsMaskTab& p = page();
    for (QTreeWidget* list : {p.createdList, p.displayedList}) {
        QTreeWidgetItem* partial = findRow(list, "PartialMask");
        ASSERT_TRUE(partial);
        EXPECT_FALSE(partial->flags() & Qt::ItemIsEnabled);
        clickCheckBox(list, partial);
        EXPECT_EQ(partial->checkState(0), Qt::Checked);
    }
    EXPECT_TRUE(options->isMaskOnViewWhenCreated(9));
    EXPECT_TRUE(options->isMaskKindShown(9));
}

}  // namespace
