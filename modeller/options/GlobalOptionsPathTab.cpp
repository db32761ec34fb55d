/*
 * Shows the options as a three-column tree and carries the user's changes back into them. populate
 * builds the rows; afterwards a click, double click or context menu finds its option by the row's
 * label, changes the member and its stored key, and refreshes the caption. Folder rows share the
 * label "path" and are told apart by their parent row. The flag writing_ is raised around changes
 * made by the code, so that itemChanged is not mistaken for a user's edit. editedRow and
 * editedValue hold the row open for editing and its text before the edit.
 */
#include "GlobalOptionsPathTab.h"

#include "GlobalOptionsPromptBox.h"
#include "GlobalVariables.h"
#include "MainWindowServices.h"
#include "core/ByteText.h"
#include "core/NativePath.h"
#include "core/PathFunctions.h"

#include <QBrush>
#include <QFont>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QTreeWidget>

#include <cstring>
#include <sstream>

namespace {

// The section that writeInteger and writeReal store their keys under.
constexpr const char* misc = "Miscellaneous";

// --- rows ------------------------------------------------------------------------------

// The labels that take a typed number in place.
const char* const typedNumberLabels[] = {
    "Sphere Target Diameter",
    "Flat Target Size",
    "Useful Range",
    "Decimal Places",
    "Default 3D Window Size (width x height)",
    "Default 2D Window Size (width x height)",
    "Default Bubble Size (width x height)",
    "Status Message Font Size",
    "Default 2D Window Zoom",
    "Default Bubble Zoom",
    "3D Point Size",
    "Size of Scan Sites in Plan",
};

// Decides whether a click in the value column opens an editor. A label listed above also needs an
// entry in one of the tables of applyMiscellaneousValue, or the typed value goes nowhere.
bool isTypedNumber(const QString& label)
{
    for (const char* name : typedNumberLabels)
        if (label == QLatin1String(name))
            return true;
    return false;
}

// A stream's default form has six significant digits and no trailing zeros: 2.50 shows as 2.5 and
// 1234.5678 as 1234.57.
QString realText(double value)
{
    std::ostringstream out;
    out << value;
    return QString::fromStdString(out.str());
}

// The form readSize takes apart again, such as 800x600.
QString sizeText(int width, int height) { return QString("%1x%2").arg(width).arg(height); }

QString yesNo(bool value) { return value ? "Yes" : "No"; }
// Here 1 alone means World, whereas the three functions below treat any value but 0 as the set
// state.
QString frameText(int value) { return value == 1 ? "World" : "Local"; }
QString coordinateText(int value) { return value != 0 ? "(Northing, Easting, Elevation)" : "Cartesian (X, Y, Z)"; }
QString flightText(int value) { return value != 0 ? "Wheel" : "Classic"; }
QString storeText(int value) { return value != 0 ? "Database" : " Text File"; }

QString unitsText(int value)
{
    switch (value) {
    case 0:
        return "Metres";
    case 1:
        return "Feet and Inches (Decimals)";
    case 2:
        return "Feet and Inches (Fractions)";
    // A value outside 0 to 2 is shown as such, and a double click leaves it alone.
    default:
        return "Uninitialised";
    }
}

// The options' font weights against the toolkit's.
int toolkitWeight(int weight)
{
    // Each step takes in the weights up to its limit, so values between the named ones still find
    // a face: 60 becomes DemiBold and would come back from optionsWeight as 63.
    if (weight <= 25)
        return QFont::Light;
    if (weight <= 50)
        return QFont::Normal;
    if (weight <= 63)
        return QFont::DemiBold;
    if (weight <= 75)
        return QFont::Bold;
    return QFont::Black;
}

// The five values returned here are the ones describeFont can name, and each survives the trip
// through toolkitWeight and back. A weight between two named ones goes to the heavier: Medium
// gives 63.
int optionsWeight(int weight)
{
    if (weight <= QFont::Light)
        return 25;
    if (weight <= QFont::Normal)
        return 50;
    if (weight <= QFont::DemiBold)
        return 63;
    if (weight <= QFont::Bold)
        return 75;
    return 87;
}

// A number read as a text stream reads it: 0 when none can be read.
double readReal(const std::string& text)
{
    // Reading stops at the first character that does not fit, so "12.5 cm" gives 12.5 and "abc"
    // gives 0.
    std::istringstream in(text);
    double value = 0.0;
    if (!(in >> value))
        return 0.0;
    return value;
}

int readInteger(const std::string& text)
{
    std::istringstream in(text);
    int value = 0;
    // A number too large for an int fails as well and gives 0. "3.7" gives 3, as reading stops at
    // the point.
    if (!(in >> value))
        return 0;
    return value;
}

// Width, one separator of any kind, height; a missing part reads as 0.
void readSize(const std::string& text, int& width, int& height)
{
    // "1024x768" gives 1024 and 768; "1024" alone gives 1024 and 0.
    std::istringstream in(text);
    width = 0;
    height = 0;
    if (!(in >> width)) {
        width = 0;
        return;
    }
    char separator = 0;
    // get takes the next character even if it is a blank, which >> would skip, so "1024 768" also
    // yields both numbers.
    if (!in.get(separator))
        return;
    if (!(in >> height))
        height = 0;
}

// A folder's row keeps the name's bytes in its text (core/ByteText.h): a
// name that is not UTF-8 (a Latin-1 folder) would lose them through
// fromStdString/toStdString, and an edit or a deletion would then name
// another folder than the one the options hold.
QString folderText(const std::string& name) { return byteTextToQString(name); }
std::string folderName(const QString& text) { return byteTextFromQString(text); }

QIcon makeBrowseIcon(QWidget* widget) { return widget->style()->standardIcon(QStyle::SP_DirOpenIcon); }

// The five target kinds' icons: a small picture of each mark.
QIcon targetIcon(int type)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    // Types 0 to 3 are a circle, a square, two diagonal black squares and a cross; type 4 and any
    // other number gets the filled disc.
    switch (type) {
    case 0:
        painter.drawEllipse(2, 2, 11, 11);
        break;
    case 1:
        painter.drawRect(2, 2, 11, 11);
        break;
    case 2:
        painter.fillRect(2, 2, 6, 6, Qt::black);
        painter.fillRect(8, 8, 6, 6, Qt::black);
        break;
    case 3:
        painter.drawLine(2, 8, 14, 8);
        painter.drawLine(8, 2, 8, 14);
        break;
    default:
        painter.setBrush(Qt::black);
        painter.drawEllipse(4, 4, 8, 8);
        break;
    }
    return QIcon(picture);
}

}  // namespace

// Joins the parts with commas: Helvetica, 12, 75, false gives "Helvetica,12,Bold,Not Italic". The
// weight is on the options' scale, not the toolkit's, and one that is not listed below reads as
// Normal.
QString describeFont(const std::string& family, int pointSize, int weight, bool italic)
{
    const char* word = ",Normal,";
    switch (weight) {
    case 25:
        word = ",Light,";
        break;
    case 63:
        word = ",DemiBold,";
        break;
    case 75:
        word = ",Bold,";
        break;
    case 87:
        word = ",Black,";
        break;
    default:
        break;
    }
    return QString::fromStdString(family) + "," + QString::number(pointSize) + word +
           (italic ? "Italic" : "Not Italic");
}

// --- GlobalOptionsPathItem ---------------------------------------------------------------

GlobalOptionsPathItem::GlobalOptionsPathItem(QTreeWidget* tree, const QString& label, unsigned char highlight)
    : QTreeWidgetItem(QStringList{label}), highlight_(highlight)
{
    // New rows go in at the top, so rows stand in the reverse of the order they are made in. The
    // tree owns the row from here on.
    tree->insertTopLevelItem(0, this);
    applyColour();
}

GlobalOptionsPathItem::GlobalOptionsPathItem(GlobalOptionsPathItem* parent, const QString& label,
                                             unsigned char highlight)
    : QTreeWidgetItem(QStringList{label}), highlight_(highlight)
{
    parent->insertChild(0, this);
    applyColour();
}

GlobalOptionsPathItem::GlobalOptionsPathItem(GlobalOptionsPathItem* parent, const QString& label,
                                             const QString& value, unsigned char highlight)
    : QTreeWidgetItem(QStringList{label, value}), highlight_(highlight)
{
    // The row is put in place before it is coloured, so colouring already raises itemChanged;
    // callers that build rows hold writing_ up meanwhile.
    parent->insertChild(0, this);
    applyColour();
}

void GlobalOptionsPathItem::setHighlight(unsigned char highlight)
{
    highlight_ = highlight;
    applyColour();
}

void GlobalOptionsPathItem::applyColour()
{
    // Blue marks an enabled search path, a file type's folder or a newly inserted path; other
    // values are dark green.
    setForeground(1, QBrush(highlight_ == 1 ? QColor(Qt::blue) : QColor(Qt::darkGreen)));
}

// --- GlobalOptionsPathTab ------------------------------------------------------------------

GlobalOptionsPathTab::GlobalOptionsPathTab(QWidget* parent, const char* name) : QWidget(parent)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("GlobalOptionsPathTab"));
    setFont(QFont("Helvetica", 8));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setSpacing(6);
    groupBox = new QGroupBox(this);
    groupBox->setObjectName("groupBox");
    auto* row = new QHBoxLayout(groupBox);
    pathTree = new QTreeWidget(groupBox);
    pathTree->setObjectName("ListView");
    pathTree->setColumnCount(3);
    pathTree->setHeaderLabels({tr("Item"), tr("Value"), QString()});
    pathTree->setSortingEnabled(false);
    // Values are edited only where a click starts it.
    pathTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this policy a right click arrives as customContextMenuRequested, which is connected to
    // slotRMB below.
    pathTree->setContextMenuPolicy(Qt::CustomContextMenu);
    row->addWidget(pathTree);
    grid->addWidget(groupBox, 0, 0);

    browseIcon = makeBrowseIcon(this);

    insertMenu = new QMenu(this);
    insertMenu->setObjectName("insertMenu");
    // The number is not used by the slot; the same goes for the delete action.
    insertMenu->addAction(tr("Insert new path item"), this, [this] { slotInsertItem(0); });
    deleteMenu = new QMenu(this);
    deleteMenu->setObjectName("deleteMenu");
    deleteMenu->addAction(tr("Delete path item"), this, [this] { slotDeleteItem(0); });
    frameMenu = new QMenu(this);
    frameMenu->setObjectName("frameMenu");
    frameMenu->addAction(tr("World"), this, &GlobalOptionsPathTab::slotWorldCoords);
    frameMenu->addAction(tr("Local"), this, &GlobalOptionsPathTab::slotLocalCoords);
    targetMenu = new QMenu(this);
    targetMenu->setObjectName("targetMenu");
    targetMenu->addAction(targetIcon(0), QString(), this, &GlobalOptionsPathTab::slotTargetChanged0);
    targetMenu->addAction(targetIcon(1), QString(), this, &GlobalOptionsPathTab::slotTargetChanged1);
    targetMenu->addAction(targetIcon(2), QString(), this, &GlobalOptionsPathTab::slotTargetChanged2);
    targetMenu->addAction(targetIcon(3), QString(), this, &GlobalOptionsPathTab::slotTargetChanged3);
    targetMenu->addAction(targetIcon(4), QString(), this, &GlobalOptionsPathTab::slotTargetChanged4);

    connect(pathTree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int column) { slotClicked(item, QCursor::pos(), column); });
    // The position is in the viewport's coordinates, which itemAt and columnAt expect, while a
    // menu needs screen coordinates. A click below the last row gives a null item.
    connect(pathTree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        QTreeWidgetItem* item = pathTree->itemAt(position);
        slotRMB(item, pathTree->viewport()->mapToGlobal(position), pathTree->columnAt(position.x()));
    });
    // This signal comes for changes by the code as well as by the user; itemEdited sorts them out.
    connect(pathTree, &QTreeWidget::itemChanged, this, &GlobalOptionsPathTab::itemEdited);
    // Rows that have just come into view may be wider than the column was fitted for.
    connect(pathTree, &QTreeWidget::itemExpanded, this, &GlobalOptionsPathTab::fitItemColumn);
    connect(pathTree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { slotDoubleClicked(item); });
}

// Rebuilds the whole tree from the options. Pointers to rows taken before the call are dead
// afterwards.
void GlobalOptionsPathTab::populate()
{
    writing_ = true;
    // Both row pointers are dropped around the clearing, since the rows they point to are deleted
    // by it.
    editedRow = nullptr;
    pathTree->clear();
    searchPathRow = nullptr;
    auto* files = new GlobalOptionsPathItem(pathTree, tr("Files"), 0);
    files->setExpanded(true);
    // Without options the tree holds just the empty "Files" row. The early return has to lower the
    // flag too, or later edits would be ignored.
    if (!globalVariables) {
        writing_ = false;
        return;
    }
    GlobalVariables& o = *globalVariables;

    std::vector<std::string> directories;
    std::vector<bool> enabled;
    o.getSearchPaths(directories, enabled);
    searchPathRow = new GlobalOptionsPathItem(files, tr("Search path"), 0);
    // The two lists run in parallel; a folder beyond the end of the flags counts as disabled. The
    // first folder ends up at the bottom, as each row goes in at the top.
    for (std::size_t i = 0; i < directories.size(); ++i)
        new GlobalOptionsPathItem(searchPathRow, "path", folderText(directories[i]),
                                  i < enabled.size() && enabled[i] ? 1 : 0);
    searchPathRow->setExpanded(false);

    for (const std::string& kind : o.getFileTypeNames()) {
        std::string directory;
        std::vector<std::string> extensions;
        // A file type whose settings cannot be read gets no row.
        if (!o.getFileTypeSettings(kind, directory, extensions))
            continue;
        auto* row = new GlobalOptionsPathItem(files, QString::fromStdString(kind), 0);
        // The folder is made first, so the extensions end up above it.
        new GlobalOptionsPathItem(row, "path", folderText(directory), 1);
        for (const std::string& extension : extensions)
            new GlobalOptionsPathItem(row, "extension", QString::fromStdString(extension), 0);
    }

    // The labels given here are what applyMiscellaneousValue and slotDoubleClicked compare with
    // later, down to the trailing blank in "Store Annotations in ". A label changed in one place
    // alone would leave its row without effect.
    auto add = [&](const char* label, const QString& value) { new GlobalOptionsPathItem(files, tr(label), value, 0); };
    add("Sphere Target Diameter", realText(o.SphereTargetSize));
    add("Flat Target Size", realText(o.FlatTargetSize));
    add("Size of Scan Sites in Plan", realText(o.SizeOfScanSitesInPlan));
    add("Object Info Frame", frameText(o.ObjectInfoInWorldCoords));
    add("Co-ordinate System", coordinateText(o.CoordinateSystem));
    add("Useful Range", realText(o.UsefulRange));
    add("Flight Mode", flightText(o.FlightMode));
    add("Decimal Places", QString::number(o.DecimalPlaces));
    add("Default Units", unitsText(o.defaultIOUnits));
    add("Use Target Normals For Predictions", yesNo(o.UseTargetNormalsForPredictions));
    add("Draw Object Connectors", yesNo(o.DrawObjectConnectors));
    add("Export As Designed", yesNo(o.ExportAsDesigned));
    add("Store Annotations in ", storeText(o.AnnotationsInDatabase));
    add("Store Model Reports in ", storeText(o.ModelReportsInDatabase));
    add("Default 3D Window Size (width x height)", sizeText(o.DefaultWindowSizeX, o.DefaultWindowSizeY));
    add("Default 2D Window Size (width x height)", sizeText(o.Default2DWindowSizeX, o.Default2DWindowSizeY));
    add("Default 2D Window Zoom", QString::number(o.Default2DWindowZoom));
    add("Default Bubble Size (width x height)", sizeText(o.DefaultBubbleSizeX, o.DefaultBubbleSizeY));
    add("Default Bubble Zoom", QString::number(o.DefaultBubbleZoom));
    add("Show Co-ordinate Axes", yesNo(o.DefaultShowCoordAxes != 0));
    add("Save Passwords", yesNo(o.SavePasswords != 0));
    add("Status Message Font Size", QString::number(o.StatusAreaFontSize));
    add("3D Point Size", QString::number(o.GlobalPointSize));
    add("Annotation Font",
        describeFont(o.AnnotationFontFamily, o.AnnotationFontSize, o.AnnotationFontWeight, o.AnnotationFontItalic > 0));
    fitItemColumn();
    // Lowered last, after the final row has been made and coloured.
    writing_ = false;
}

void GlobalOptionsPathTab::fitItemColumn()
{
    // An option's name cut short cannot be told from its neighbours'.
    pathTree->resizeColumnToContents(0);
}

// Brings the colours of the search path rows into line with the options without rebuilding the
// tree, so open branches stay as they are.
void GlobalOptionsPathTab::refreshSearchPathFlags()
{
    if (!globalVariables || !searchPathRow)
        return;
    std::vector<std::string> directories;
    std::vector<bool> enabled;
    globalVariables->getSearchPaths(directories, enabled);
    for (int i = 0; i < searchPathRow->childCount(); ++i) {
        auto* row = static_cast<GlobalOptionsPathItem*>(searchPathRow->child(i));
        // Rows are matched by folder name and not by index, because they stand in reverse order to
        // the options' list.
        const std::string directory = folderName(row->text(1));
        unsigned char flag = 0;
        // The first entry with the name decides; a folder the options no longer hold gets 0.
        for (std::size_t k = 0; k < directories.size(); ++k)
            if (directories[k] == directory) {
                flag = k < enabled.size() && enabled[k] ? 1 : 0;
                break;
            }
        row->setHighlight(flag);
    }
}

void GlobalOptionsPathTab::setRowValue(QTreeWidgetItem* row, const QString& value)
{
    // The earlier state is put back instead of false, so a call from within a guarded stretch does
    // not end the guard early.
    const bool was = writing_;
    writing_ = true;
    row->setText(1, value);
    writing_ = was;
}

// Takes away the editable flag and the browse icon under the guard. editedRow itself is left as it
// is; clearing it is up to the caller.
void GlobalOptionsPathTab::stopEditing(GlobalOptionsPathItem* row)
{
    if (!row)
        return;
    const bool was = writing_;
    writing_ = true;
    row->setFlags(row->flags() & ~Qt::ItemIsEditable);
    row->setIcon(2, QIcon());
    writing_ = was;
}

void GlobalOptionsPathTab::startEditing(GlobalOptionsPathItem* row, bool withBrowseIcon)
{
    editedRow = row;
    // Kept because the options know a search path by its name: after the edit, the old name is
    // needed to remove the old entry.
    editedValue = row->text(1);
    const bool was = writing_;
    writing_ = true;
    // editItem opens an editor only on an editable row, and rows are made editable just for the
    // length of an edit.
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    if (withBrowseIcon)
        row->setIcon(2, browseIcon);
    writing_ = was;
    // Opened after the guard is back to its former state, so that the text the user accepts gets
    // through itemEdited.
    pathTree->editItem(row, 1);
}

// Works in a fixed order: the browse column of the edited row, then the end of an edit elsewhere,
// then the start of a new one. If the edit were ended first, the browse click would no longer find
// its row.
void GlobalOptionsPathTab::slotClicked(QTreeWidgetItem* item, const QPoint&, int column)
{
    if (!item)
        return;
    auto* row = static_cast<GlobalOptionsPathItem*>(item);
    // A click in the browse column of the row being edited chooses its directory.
    if (column == 2 && row == editedRow && row->text(0) == "path") {
        FileDialogRequest request;
        request.kind = FileDialogRequest::Directory;
        request.parent = this;
        request.objectName = "get path directory";
        request.caption = tr("Choose a directory");
        // The row holds the folder in the suite's form.
        request.startIn = nativeQPath(folderName(row->text(1)));
        const QStringList chosen = runFileDialog(request);
        // A cancelled dialog gives no name and changes nothing.
        if (!chosen.isEmpty() && !chosen.first().isEmpty()) {
            // Setting the text under the guard keeps itemEdited out, so slotPathChanged is called
            // directly, and just once.
            setRowValue(row, folderText(fileSystemName(chosen.first())));
            slotPathChanged(row, 1, row->text(1));
        }
        return;
    }
    // A click on another row or outside the value column ends the edit; a click on the value being
    // edited keeps it.
    if (editedRow && (editedRow != row || column != 1)) {
        stopEditing(editedRow);
        editedRow = nullptr;
    }
    const QString label = row->text(0);
    if (label == "path" && column == 1) {
        startEditing(row, true);
        return;
    }
    // A click opens these two rows but does not close them again.
    if (label == tr("Search path") || label == tr("Files")) {
        row->setExpanded(true);
        return;
    }
    if (isTypedNumber(label) && column == 1)
        startEditing(row, false);
}

void GlobalOptionsPathTab::itemEdited(QTreeWidgetItem* item, int column)
{
    // Only an edit the user accepted in the value column of the edited row.
    if (writing_ || column != 1 || item != editedRow)
        return;
    slotPathChanged(item, column, item->text(1));
}

// Writes the stored key and leaves the member to the caller. globalVariables is not checked here,
// so callers have to do it first.
void GlobalOptionsPathTab::writeInteger(const char* key, int value) { globalVariables->setIntegerOption(misc, key, value); }

void GlobalOptionsPathTab::writeReal(const char* key, double value) { globalVariables->setOption(misc, key, value); }

// Stores the value of a row after an edit or a folder choice. The text is taken from the row, not
// from the arguments, and the parent row decides which kind of option it is.
void GlobalOptionsPathTab::slotPathChanged(QTreeWidgetItem* item, int, const QString&)
{
    if (!item || !globalVariables)
        return;
    auto* row = static_cast<GlobalOptionsPathItem*>(item);
    const std::string value = toBackslashes(folderName(row->text(1)));
    // The row shows the text in the form it is stored in, so later comparisons by name find it.
    setRowValue(row, folderText(value));
    QTreeWidgetItem* parent = row->parent();
    QTreeWidgetItem* grandparent = parent ? parent->parent() : nullptr;
    if (parent && parent == searchPathRow) {
        // A changed search path is a removal of the old name and an addition of the new one.
        globalVariables->removeSearchPath(folderName(editedValue));
        globalVariables->addSearchPath(value);
        // The row may be edited again without a new click. After D:\a, D:\b and D:\c, the second
        // change has to remove D:\b, not D:\a.
        editedValue = folderText(value);
    } else if (grandparent && grandparent->text(0) == tr("Files") && row->text(0) == "path") {
        // The parent row's label is the file type's name, under which its settings are kept.
        std::vector<std::string> keep;
        globalVariables->setFileTypeSettings(parent->text(0).toStdString(), value, keep);
    } else {
        applyMiscellaneousValue(row, value);
    }
    refreshGlobalOptionsCaption();
}

// Looks the label up in four tables, by the kind of value, and stops at the first match. A label
// in none of them changes nothing. Each entry ties a label to its stored key and its member, so a
// new typed option needs a line here.
void GlobalOptionsPathTab::applyMiscellaneousValue(GlobalOptionsPathItem* row, const std::string& value)
{
    GlobalVariables& o = *globalVariables;
    const QString label = row->text(0);
    struct Real {
        const char* label;
        const char* key;
        double* member;
    };
    const Real reals[] = {{"Useful Range", "UsefulRange", &o.UsefulRange},
                          {"Sphere Target Diameter", "SphereTargetSize", &o.SphereTargetSize},
                          {"Flat Target Size", "FlatTargetSize", &o.FlatTargetSize},
                          {"Size of Scan Sites in Plan", "SizeOfScanSitesInPlan", &o.SizeOfScanSitesInPlan}};
    for (const Real& r : reals)
        if (label == tr(r.label)) {
            *r.member = readReal(value);
            // The stored key gets the number that was read, not the typed text, so member and key
            // agree.
            writeReal(r.key, *r.member);
            return;
        }
    struct Integer {
        const char* label;
        const char* key;
        int* member;
    };
    const Integer integers[] = {{"Decimal Places", "DecimalPlaces", &o.DecimalPlaces},
                                {"Status Message Font Size", "StatusAreaFontSize", &o.StatusAreaFontSize},
                                {"3D Point Size", "GlobalPointSize", &o.GlobalPointSize}};
    for (const Integer& r : integers)
        if (label == tr(r.label)) {
            *r.member = readInteger(value);
            writeInteger(r.key, *r.member);
            return;
        }
    struct Size {
        const char* label;
        const char* keyX;
        const char* keyY;
        int* x;
        int* y;
    };
    const Size sizes[] = {
        {"Default 3D Window Size (width x height)", "DefaultWindowSizeX", "DefaultWindowSizeY", &o.DefaultWindowSizeX,
         &o.DefaultWindowSizeY},
        {"Default 2D Window Size (width x height)", "Default2DWindowSizeX", "Default2DWindowSizeY",
         &o.Default2DWindowSizeX, &o.Default2DWindowSizeY},
        {"Default Bubble Size (width x height)", "DefaultBubbleSizeX", "DefaultBubbleSizeY", &o.DefaultBubbleSizeX,
         &o.DefaultBubbleSizeY}};
    for (const Size& r : sizes)
        if (label == tr(r.label)) {
            // "1280x720" puts 1280 in the first member and 720 in the second, and each has its own
            // key.
            readSize(value, *r.x, *r.y);
            writeInteger(r.keyX, *r.x);
            writeInteger(r.keyY, *r.y);
            return;
        }
    // Zooms have a table apart from the other integers because they are checked before they are
    // stored.
    const Integer zooms[] = {{"Default 2D Window Zoom", "Default2DWindowZoom", &o.Default2DWindowZoom},
                             {"Default Bubble Zoom", "DefaultBubbleZoom", &o.DefaultBubbleZoom}};
    for (const Integer& r : zooms)
        if (label == tr(r.label)) {
            const int zoom = readInteger(value);
            // Powers of two from 1 to 32 are accepted. For 3, or for text that reads as 0, nothing
            // is stored and the row goes back to the present zoom.
            if (zoom == 1 || zoom == 2 || zoom == 4 || zoom == 8 || zoom == 16 || zoom == 32) {
                *r.member = zoom;
                writeInteger(r.key, zoom);
            } else {
                setRowValue(row, QString::number(*r.member));
            }
            return;
        }
}

// Changes options that are chosen and not typed: the font through a dialog, the others by stepping
// to the next value. Rows with any other label do nothing here.
void GlobalOptionsPathTab::slotDoubleClicked(QTreeWidgetItem* item)
{
    if (!item || !globalVariables)
        return;
    GlobalVariables& o = *globalVariables;
    const QString label = item->text(0);
    if (label == tr("Annotation Font")) {
        QFont start(QString::fromStdString(o.AnnotationFontFamily), o.AnnotationFontSize);
        // The options keep their own weight scale, so it is converted on the way into the dialog
        // and back on the way out.
        start.setWeight(static_cast<QFont::Weight>(toolkitWeight(o.AnnotationFontWeight)));
        start.setItalic(o.AnnotationFontItalic > 0);
        bool accepted = false;
        const QFont chosen = QFontDialog::getFont(&accepted, start, this);
        // A cancelled dialog leaves row, members and stored keys as they were.
        if (!accepted)
            return;
        // Converted once and then used for row, member and key alike. A Medium face is therefore
        // shown and kept as DemiBold, 63.
        const int weight = optionsWeight(chosen.weight());
        setRowValue(item, describeFont(chosen.family().toStdString(), chosen.pointSize(), weight, chosen.italic()));
        o.AnnotationFontFamily = chosen.family().toStdString();
        o.AnnotationFontSize = chosen.pointSize();
        o.AnnotationFontWeight = weight;
        o.AnnotationFontItalic = chosen.italic() ? 1 : 0;
        o.setOption(misc, "AnnotationFontFamily", o.AnnotationFontFamily);
        writeInteger("AnnotationFontSize", o.AnnotationFontSize);
        writeInteger("AnnotationFontWeight", o.AnnotationFontWeight);
        writeInteger("AnnotationFontItalic", o.AnnotationFontItalic);
        refreshGlobalOptionsCaption();
        return;
    }
    // Each toggle writes, refreshes the caption, stores and shows, in that order.
    auto toggle = [&](const char* key, int& member, int value, const QString& shown) {
        writeInteger(key, value);
        refreshGlobalOptionsCaption();
        member = value;
        setRowValue(item, shown);
    };
    // The counterpart for bool members: it works out the opposite value itself and stores it as 1
    // or 0.
    auto toggleFlag = [&](const char* key, bool& member) {
        const bool value = !member;
        writeInteger(key, value ? 1 : 0);
        refreshGlobalOptionsCaption();
        member = value;
        setRowValue(item, yesNo(value));
    };
    if (label == tr("Object Info Frame")) {
        // 0 becomes 1, and any other value becomes 0.
        const int value = o.ObjectInfoInWorldCoords == 0 ? 1 : 0;
        toggle("ObjectInfoInWorldCoords", o.ObjectInfoInWorldCoords, value, frameText(value));
    } else if (label == tr("Flight Mode")) {
        // 1 becomes 0, and any other value becomes 1; the co-ordinate system below follows the
        // same rule.
        const int value = o.FlightMode == 1 ? 0 : 1;
        toggle("FlightMode", o.FlightMode, value, flightText(value));
    } else if (label == tr("Co-ordinate System")) {
        const int value = o.CoordinateSystem == 1 ? 0 : 1;
        toggle("CoordinateSystem", o.CoordinateSystem, value, coordinateText(value));
    } else if (label == tr("Default Units")) {
        // The units step 0, 1, 2 and back to 0. A value outside that range is kept, since the
        // remainder would turn it into a unit nobody chose.
        if (o.defaultIOUnits < 0 || o.defaultIOUnits > 2)
            return;
        const int value = (o.defaultIOUnits + 1) % 3;
        toggle("defaultIOUnits", o.defaultIOUnits, value, unitsText(value));
    } else if (label == tr("Store Annotations in ")) {
        const int value = o.AnnotationsInDatabase == 0 ? 1 : 0;
        toggle("AnnotationsInDatabase", o.AnnotationsInDatabase, value, storeText(value));
    } else if (label == tr("Store Model Reports in ")) {
        const int value = o.ModelReportsInDatabase == 0 ? 1 : 0;
        toggle("ModelReportsInDatabase", o.ModelReportsInDatabase, value, storeText(value));
    } else if (label == tr("Use Target Normals For Predictions")) {
        toggleFlag("UseTargetNormalsForPredictions", o.UseTargetNormalsForPredictions);
    } else if (label == tr("Draw Object Connectors")) {
        toggleFlag("DrawObjectConnectors", o.DrawObjectConnectors);
    } else if (label == tr("Export As Designed")) {
        toggleFlag("ExportAsDesigned", o.ExportAsDesigned);
    } else if (label == tr("Show Co-ordinate Axes")) {
        const int value = o.DefaultShowCoordAxes != 0 ? 0 : 1;
        toggle("DefaultShowCoordAxes", o.DefaultShowCoordAxes, value, yesNo(value != 0));
    } else if (label == tr("Save Passwords")) {
        const int value = o.SavePasswords != 0 ? 0 : 1;
        toggle("SavePasswords", o.SavePasswords, value, yesNo(value != 0));
    } else if (label == tr("Name Unnamed Targets")) {
        const int value = o.NameUnnamedTargets != 0 ? 0 : 1;
        toggle("NameUnnamedTargets", o.NameUnnamedTargets, value, yesNo(value != 0));
    }
}

// Opens the menu that fits the row: insertion on the search path's heading, deletion on one of its
// folders, and the frame choice on its option. File type folders are also labelled "path", so the
// parent row is compared as well.
void GlobalOptionsPathTab::slotRMB(QTreeWidgetItem* item, const QPoint& point, int)
{
    if (!item)
        return;
    auto* row = static_cast<GlobalOptionsPathItem*>(item);
    stopEditing(row);
    // The menu's slots work on the current row, so the clicked one has to be made current before
    // the menu opens.
    pathTree->setCurrentItem(row);
    const QString label = row->text(0);
    if (label == tr("Search path"))
        insertMenu->popup(point);
    else if (label == "path" && row->parent() && row->parent() == searchPathRow)
        deleteMenu->popup(point);
    else if (label == tr("Object Info Frame"))
        frameMenu->popup(point);
}

void GlobalOptionsPathTab::slotInsertItem(int)
{
    if (!globalVariables || !searchPathRow)
        return;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Directory;
    request.parent = this;
    request.objectName = "get path directory";
    request.caption = tr("Choose a directory");
    request.startIn = nativeQPath(".\\");
    const QStringList chosen = runFileDialog(request);
    // Nothing is added when the dialog was cancelled.
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    const std::string directory = fileSystemName(chosen.first());
    // The options decide first; if they do not take the folder, no row is made for it.
    if (!globalVariables->addSearchPath(directory))
        return;
    // The constructor colours the row once it is in the tree, which raises itemChanged, hence the
    // guard.
    const bool was = writing_;
    writing_ = true;
    new GlobalOptionsPathItem(searchPathRow, "path", folderText(toBackslashes(directory)), 1);
    writing_ = was;
    refreshGlobalOptionsCaption();
}

void GlobalOptionsPathTab::slotDeleteItem(int)
{
    QTreeWidgetItem* row = pathTree->currentItem();
    // The current row is checked again, as it must be a direct child of the search path for its
    // text to name one.
    if (!globalVariables || !row || row->parent() != searchPathRow)
        return;
    // The row goes only after the options have removed the folder, so tree and options stay in
    // agreement.
    if (!globalVariables->removeSearchPath(folderName(row->text(1))))
        return;
    refreshGlobalOptionsCaption();
    delete row;
    // The deleted row may have been the one being edited, and a pointer to it must not be kept.
    editedRow = nullptr;
}

// One slot for each action of the target menu; the number is the type that is stored and also
// picks the icon.
void GlobalOptionsPathTab::slotTargetChanged0() { slotTargetChanged(0); }
void GlobalOptionsPathTab::slotTargetChanged1() { slotTargetChanged(1); }
void GlobalOptionsPathTab::slotTargetChanged2() { slotTargetChanged(2); }
void GlobalOptionsPathTab::slotTargetChanged3() { slotTargetChanged(3); }
void GlobalOptionsPathTab::slotTargetChanged4() { slotTargetChanged(4); }

void GlobalOptionsPathTab::slotTargetChanged(int type)
{
    if (!globalVariables)
        return;
    // The key is written and the caption refreshed before the member changes, the same order as in
    // the toggles above.
    writeInteger("DefaultTargetType", type);
    refreshGlobalOptionsCaption();
    globalVariables->DefaultTargetType = type;
    if (QTreeWidgetItem* row = pathTree->currentItem()) {
        // Setting an icon raises itemChanged like a change of text, so it needs the guard.
        const bool was = writing_;
        writing_ = true;
        row->setIcon(1, targetIcon(type));
        writing_ = was;
    }
}

// Chosen from the frame menu, whose row slotRMB has made current. The outcome is that of a double
// click, except that the value is set to 1 whatever it was before.
void GlobalOptionsPathTab::slotWorldCoords()
{
    if (!globalVariables)
        return;
    writeInteger("ObjectInfoInWorldCoords", 1);
    refreshGlobalOptionsCaption();
    globalVariables->ObjectInfoInWorldCoords = 1;
    if (QTreeWidgetItem* row = pathTree->currentItem())
        setRowValue(row, "World");
}

// The counterpart of slotWorldCoords: it stores 0, and the text matches what frameText gives for
// 0.
void GlobalOptionsPathTab::slotLocalCoords()
{
    if (!globalVariables)
        return;
    writeInteger("ObjectInfoInWorldCoords", 0);
    refreshGlobalOptionsCaption();
    globalVariables->ObjectInfoInWorldCoords = 0;
    if (QTreeWidgetItem* row = pathTree->currentItem())
        setRowValue(row, "Local");
}
