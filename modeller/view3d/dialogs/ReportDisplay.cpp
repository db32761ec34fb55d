// The report viewer: both panes are filled by the same parse, node ids
// counted from 0 in each, so that an element has one id in both.

#include "ReportDisplay.h"

#include "modeller/reports/ModelReport.h"

#include "core/ByteText.h"
#include "core/NativeFile.h"
#include "core/NativePath.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QResizeEvent>
#include <QXmlStreamReader>

#include <cmath>
#include <vector>

// ---- nodes ------------------------------------------------------------------------

ReportNode::ReportNode(QTreeWidget* pane, const QString& name, int number, const QString& text, bool value)
    : QTreeWidgetItem(pane), id(number), details(text), valueNode(value)
{
    setText(0, name);
}

ReportNode::ReportNode(ReportNode* parent, const QString& name, int number, const QString& text, bool value)
    : QTreeWidgetItem(parent), id(number), details(text), valueNode(value)
{
    setText(0, name);
}

// Counts the children that have children of their own; for an image these are targets or survey
// points with something measured under them.
int ReportNode::countBranchChildren() const
{
    int n = 0;
    for (int i = 0; i < childCount(); ++i)
        if (child(i)->childCount() > 0) ++n;
    return n;
}

// True as soon as one child has nothing under it, such as a target without a distance or vector.
bool ReportNode::hasLeafChild() const
{
    for (int i = 0; i < childCount(); ++i)
        if (child(i)->childCount() == 0) return true;
    return false;
}

// Several marks can be set at once and the order of the tests ranks them: bad, marginal, good,
// incomplete. A node with both good and bad values below it is therefore red. With no mark, marked
// is false and the colour is not to be used.
QColor ReportNode::markColour(bool& marked) const
{
    marked = true;
    if (bad) return QColor(255, 0, 0);
    if (marginal) return QColor(255, 127, 0);
    if (good) return QColor(0, 128, 0);
    if (incomplete) return QColor(0, 0, 255);
    marked = false;
    return QColor();
}

void ReportNode::refreshColour()
{
    bool marked = false;
    const QColor colour = markColour(marked);
    // An empty brush gives the default text colour back. Setting a foreground makes the tree emit
    // itemChanged, which is why the code that recolours whole panes blocks signals.
    for (int column = 0; column < 2; ++column) setForeground(column, marked ? QBrush(colour) : QBrush());
}

namespace {

enum class Mark {
    bad,
    marginal,
    good,
    incomplete
};

// A file name the report stores in the suite's form, shown as this system
// names files; its bytes are kept through the round trip.
QString shownPath(const QString& stored) { return byteTextToQString(nativePath(byteTextFromQString(stored))); }

// Marks the node and its ancestors up to the root, so a bad coordinate can be seen from a
// collapsed model node.
void markUp(ReportNode* node, Mark mark)
{
    for (; node != nullptr; node = node->parentNode()) switch (mark) {
        case Mark::bad: node->markBad(); break;
        case Mark::marginal: node->markMarginal(); break;
        case Mark::good: node->markGood(); break;
        case Mark::incomplete: node->markIncomplete(); break;
        }
}

// Steps through the tree parent first: with A holding A1 and A2 and followed by B, the order is A,
// A1, A2, B, then null.
ReportNode* nextInDepthOrder(QTreeWidgetItem* item, QTreeWidget* pane)
{
    if (item->childCount() > 0) return static_cast<ReportNode*>(item->child(0));
    // Without children, climb until some level has a next sibling; running out of parents means
    // the walk is over.
    for (; item != nullptr; item = item->parent()) {
        QTreeWidgetItem* parent = item->parent();
        const int at = parent ? parent->indexOfChild(item) : pane->indexOfTopLevelItem(item);
        const int count = parent ? parent->childCount() : pane->topLevelItemCount();
        if (at + 1 < count)
            return static_cast<ReportNode*>(parent ? parent->child(at + 1) : pane->topLevelItem(at + 1));
    }
    return nullptr;
}

void clearMarksFrom(QTreeWidgetItem* item)
{
    static_cast<ReportNode*>(item)->clearMarks();
    for (int i = 0; i < item->childCount(); ++i) clearMarksFrom(item->child(i));
}

// Marks values whose size exceeds the tolerance: with 2, a value of -3 is bad, and 1.5 or exactly
// 2 gets no mark. Other nodes just pass the search on to their children. Text that is not a number
// counts as 0.
void markOutOfTolerance(ReportNode* node, double tolerance)
{
    if (node->isValue() && std::fabs(node->getValue().toDouble()) > tolerance) {
        markUp(node, Mark::bad);
        return;
    }
    if (node->isValue()) return;
    for (int i = 0; i < node->childCount(); ++i) markOutOfTolerance(static_cast<ReportNode*>(node->child(i)), tolerance);
}

// "Target:x" becomes "x"; a name without a colon stays as it is.
QString localName(QStringView qualified)
{
    const qsizetype colon = qualified.indexOf(u':');
    return (colon < 0 ? qualified : qualified.mid(colon + 1)).toString();
}

// Splits at runs of white space, so " 1  2 3" gives three fields. The fields are views into the
// text, which must outlive them.
QList<QStringView> whiteSpaceFields(QStringView text)
{
    QList<QStringView> parts;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // The position after the last character counts as blank, which closes a final field;
        // testing it first keeps text[i] within range.
        const bool blank = i == text.size() || text[i].isSpace();
        if (blank && start >= 0) {
            parts.append(text.mid(start, i - start));
            start = -1;
        } else if (!blank && start < 0) {
            start = i;
        }
    }
    return parts;
}

}  // namespace

// Hangs a node under the innermost open one, or at the top of the pane, and makes it the
// innermost. Ids are handed out in opening order, so parsing the same bytes again from a reset
// count gives the same ids.
ReportNode* ReportFileParser::open(const QString& name, const QString& details, bool value)
{
    ReportNode* node = stack.empty() ? new ReportNode(view, name, count++, details, value)
                                     : new ReportNode(stack.back(), name, count++, details, value);
    if (stack.empty()) node->setExpanded(true);
    stack.push_back(node);
    return node;
}
// Leaves the innermost node and names the state of its parent; the stack and the state must move
// together.
void ReportFileParser::close(State next)
{
    if (!stack.empty()) stack.pop_back();
    state = next;
}

// Marks a measured value good below the tolerance, marginal from there up to twice the tolerance,
// and bad from twice on: with 2, 1.9 is good, 2 marginal and 4 bad. The stack must not be empty,
// which characters() sees to.
void ReportFileParser::classify(const QString& text)
{
    ReportNode* node = stack.back();
    double d = text.toDouble();
    double range = 10;
    // The target's distance from the local origin replaces the default of 10 if its position has
    // at least three fields.
    if (!targetPositionLocal.isEmpty()) {
        const auto fields = whiteSpaceFields(targetPositionLocal);
        if (fields.size() > 2) {
            const double x = fields[0].toDouble(), y = fields[1].toDouble(), z = fields[2].toDouble();
            range = std::sqrt(x * x + y * y + z * z);
        }
    }
    bool scaled = false;
    double t = display->getTolerance(scaled);
    const double angle = std::fabs(std::atan(0.1 * t));
    // Beyond a distance of 10 a scaled tolerance compares angles, and at exactly 10 both ways
    // agree. With tolerance 2 and a target at 20, the limit is atan(0.2) = 0.197; a value of 3
    // becomes atan(0.15) = 0.149 and is good, though 3 is more than 2.
    if (scaled && range > 10) {
        d = std::atan(d / range);
        t = angle;
    }
    const double a = std::fabs(d);
    markUp(node, t > a ? Mark::good : a < 2 * t ? Mark::marginal
                                                : Mark::bad);
    node->setValue(text);
}

// Opens a node when the element is one the current state expects, and moves to that element's
// state. Other elements change neither the stack nor the state, so unknown content is passed over.
bool ReportFileParser::startElement(const QXmlStreamReader& xml)
{
    const QStringView qualified = xml.qualifiedName();
    // Noted even for elements that get no node: characters() needs it to know that a text belongs
    // to, say, Target:name.
    current = qualified.toString();
    QString details;
    // One line per attribute, local name and value with a tab between, as showDetails() will
    // append it.
    for (const QXmlStreamAttribute& a : xml.attributes())
        details += localName(a.qualifiedName()) + "\t" + a.value().toString() + "\n";
    if (details.isEmpty()) details = QStringLiteral("No details for this node");
    auto is = [&](const char16_t* name) { return qualified == QStringView(name); };
    switch (state) {
    case State::document:
        if (is(u"model") && stack.empty()) {
            open("Model", details, false);
            state = State::model;
        }
        break;
    case State::model:
        if (is(u"viewpoint")) {
            open("Viewpoint", details, false);
            state = State::viewpoint;
        } else if (is(u"tolerance")) {
            // The tolerance is the one node made editable; a new value typed there reaches
            // slotToleranceChanged.
            open("Tolerance", details, false)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            state = State::tolerance;
        }
        break;
    case State::viewpoint:
        if (is(u"image")) {
            open("Image", details, false);
            state = State::image;
        }
        break;
    case State::image:
        if (is(u"target")) {
            open("Target", details, false);
            // Kept for the values inside this target, since classify() needs the distance when
            // their text arrives.
            targetPositionLocal = xml.attributes().value(QStringLiteral("targetPositionLocal")).toString();
            state = State::target;
        } else if (is(u"surveyPoint")) {
            open("Survey point", details, false);
            state = State::surveyPoint;
        }
        break;
    case State::surveyPoint:
        if (is(u"SurveyPoint:vector")) {
            open("Vector", details, false);
            state = State::surveyVector;
        }
        break;
    case State::target:
        if (is(u"resultantDistance")) {
            // The last argument marks a value node, which a later change of tolerance tests again.
            open("Displacement from survey or bundle", details, true);
            state = State::distance;
        } else if (is(u"displacementVector")) {
            open("Vector", details, false);
            state = State::displacement;
        }
        break;
    case State::displacement:
        if (is(u"Target:x") || is(u"Target:y") || is(u"Target:z")) {
            open(localName(qualified), details, true);
            state = State::coordinate;
        }
        break;
    case State::surveyVector:
        if (is(u"SurveyPoint:x") || is(u"SurveyPoint:y") || is(u"SurveyPoint:z")) {
            // Survey coordinates are positions, not deviations, so they are not value nodes and
            // are never held against the tolerance.
            open(localName(qualified), details, false);
            state = State::coordinate;
        }
        break;
    default: break;
    }
    return true;
}

// An end tag counts when it matches the state that its start tag set; that of an element without a
// node, such as Target:name, falls through without closing anything.
bool ReportFileParser::endElement(QStringView qualified)
{
    auto is = [&](const char16_t* name) { return qualified == QStringView(name); };
    switch (state) {
    case State::model:
        if (is(u"model")) close(State::document);
        break;
    case State::tolerance:
        if (is(u"tolerance")) close(State::model);
        break;
    case State::viewpoint:
        if (is(u"viewpoint")) close(State::model);
        break;
    case State::image:
        if (is(u"image")) {
            // In this state the inner nodes are closed already, so the top of the stack is the
            // image itself. It must be judged before close() takes it off.
            ReportNode* image = stack.back();
            if (!image->getValue().isEmpty()) {
                // An image that has a file name needs at least three children with content. Two
                // measured targets make it bad; three measured and one empty make it incomplete, a
                // mark that shows as long as no stronger one is set.
                if (image->countBranchChildren() < 3) markUp(image, Mark::bad);
                else if (image->hasLeafChild()) markUp(image, Mark::incomplete);
            }
            close(State::viewpoint);
        }
        break;
    case State::surveyPoint:
        if (is(u"surveyPoint")) close(State::image);
        break;
    case State::target:
        if (is(u"target")) close(State::image);
        break;
    case State::distance:
        if (is(u"resultantDistance")) close(State::target);
        break;
    case State::displacement:
        if (is(u"displacementVector")) close(State::target);
        break;
    case State::surveyVector:
        if (is(u"SurveyPoint:vector")) close(State::surveyPoint);
        break;
    case State::coordinate:
        // Both kinds of vector share the coordinate state, so the prefix of the name tells which
        // one to return to.
        if (is(u"SurveyPoint:x") || is(u"SurveyPoint:y") || is(u"SurveyPoint:z")) close(State::surveyVector);
        else if (is(u"Target:x") || is(u"Target:y") || is(u"Target:z")) close(State::displacement);
        break;
    default: break;
    }
    return true;
}

bool ReportFileParser::characters(const QString& text)
{
    // The current name outlasts its end tag, so the line breaks between elements would overwrite
    // values if they were not skipped here.
    if (text.isEmpty() || text[0] == u'\n' || text[0] == u'\r' || stack.empty()) return true;
    ReportNode* top = stack.back();
    auto at = [&](const char16_t* name) { return current == QStringView(name); };
    switch (state) {
    case State::model:
        if (at(u"Model:filename")) top->setValue(shownPath(text));
        break;
    case State::viewpoint:
        if (at(u"Viewpoint:name")) top->setValue(text);
        break;
    case State::surveyPoint:
        if (at(u"SurveyPoint:name")) top->setValue(text);
        break;
    case State::image:
        if (at(u"Image:filename")) top->setValue(shownPath(text));
        break;
    case State::target:
        if (at(u"Target:name")) top->setValue(text);
        break;
    case State::tolerance:
        if (at(u"tolerance")) {
            top->setValue(text);
            // The text is a number with an optional flag after an underscore: "2.5_1" gives 2.5
            // scaled, "2.5" gives 2.5 unscaled.
            const QStringList fields = text.split(u'_', Qt::SkipEmptyParts);
            const double value = fields.isEmpty() ? 0.0 : fields[0].toDouble();
            const bool scaled = fields.size() > 1 && fields[1].toInt() > 0;
            // Values are classified as they are read, so this tolerance applies to those that
            // follow it in the report.
            display->setTolerance(value, scaled);
        }
        break;
    case State::distance:
        if (at(u"resultantDistance")) classify(text);
        break;
    case State::coordinate:
        if (at(u"Target:x") || at(u"Target:y") || at(u"Target:z")) classify(text);
        else if (at(u"SurveyPoint:x") || at(u"SurveyPoint:y") || at(u"SurveyPoint:z")) top->setValue(text);
        break;
    default: break;
    }
    return true;
}

ReportFileParser::ReportFileParser(ReportView* pane, ReportDisplay* owner) : display(owner) { setListView(pane); }

// Turns the parser to another pane. Sorting is off so that the nodes keep the order of the report.
void ReportFileParser::setListView(ReportView* pane)
{
    view = pane;
    view->setSortingEnabled(false);
    view->setColumnCount(2);
    view->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
}

void ReportFileParser::parse(const QByteArray& bytes)
{
    // A report cut short leaves nodes open; the next document must not
    // hang its nodes under them (they may belong to the other pane).
    stack.clear();
    state = State::document;
    current.clear();
    targetPositionLocal.clear();
    // Setting texts and colours emits itemChanged, which in a connected pane would be taken for an
    // edited tolerance.
    const QSignalBlocker quiet(view);
    QXmlStreamReader xml(bytes);
    // Older reports use the prefixes SurveyPoint:, plan: and picture:
    // undeclared: names are compared as written.
    xml.setNamespaceProcessing(false);
    // atEnd() is also true after an XML error, so a damaged report shows the nodes read up to that
    // place.
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: startElement(xml); break;
        case QXmlStreamReader::EndElement: endElement(xml.qualifiedName()); break;
        case QXmlStreamReader::Characters: characters(xml.text().toString()); break;
        default: break;
        }
    }
    view->resizeColumnToContents(0);
    view->resizeColumnToContents(1);
}

void parseReportIntoView(const QByteArray& bytes, ReportView* view, ReportDisplay* display)
{
    ReportFileParser parser(view, display);
    parser.parse(bytes);
}

// ---- panes ------------------------------------------------------------------------

ReportView::ReportView(ReportDisplay* owner, QWidget* parent, const QString& name) : QTreeWidget(parent), display(owner)
{
    setObjectName(name);
    // The triggers work on editable items, so a double click elsewhere starts no editor.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
}

// Walks the pane from its first node until the id matches; null when none does. The const_cast
// only fits the helper's signature, which reads the pane without changing it.
ReportNode* ReportView::findNode(int wanted) const
{
    for (ReportNode* node = firstNode(); node != nullptr;
         node = nextInDepthOrder(node, const_cast<ReportView*>(this)))
        if (node->getId() == wanted) return node;
    return nullptr;
}

// Clears the marks of the whole pane before testing, so that ancestors do not keep colours from
// the old tolerance. The values are compared directly, without the angles that classify() uses.
void ReportView::setTolerance(double tolerance)
{
    // Recolouring emits itemChanged, which would lead back into slotToleranceChanged and from
    // there to here again.
    const QSignalBlocker quiet(this);
    for (int i = 0; i < topLevelItemCount(); ++i) clearMarksFrom(topLevelItem(i));
    for (int i = 0; i < topLevelItemCount(); ++i)
        markOutOfTolerance(static_cast<ReportNode*>(topLevelItem(i)), tolerance);
}

void ReportView::openHere()
{
    if (QTreeWidgetItem* node = currentItem()) node->setExpanded(true);
}

// Finds the node with the same id in the other pane and expands it together with its ancestors,
// without which it would stay hidden in a closed branch.
void ReportView::openThere()
{
    auto* node = static_cast<ReportNode*>(currentItem());
    if (node == nullptr || otherView == nullptr) return;
    for (QTreeWidgetItem* there = otherView->findNode(node->getId()); there != nullptr; there = there->parent())
        there->setExpanded(true);
}

void ReportView::showDetails()
{
    auto* node = static_cast<ReportNode*>(currentItem());
    if (node == nullptr || display == nullptr) return;
    display->appendDetails(node->getDetails());
    display->appendDetails(QStringLiteral("\n"));
}

// ---- the display ------------------------------------------------------------------

ReportDisplay::ReportDisplay(Qt::Orientation orientation, QWidget* parent, const QString& fileName)
    : QSplitter(orientation, parent)
{
    std::string name = byteTextFromQString(fileName);
    // An empty name asks the user for a report. If that is cancelled or the file does not open,
    // both panes are built from no bytes and stay empty.
    if (name.empty())
        name = pathFromQString(QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("*.pxr")));
    QByteArray bytes;
    if (!name.empty()) {
        QFile file;
        if (openNativeFile(file, name, QIODevice::ReadOnly)) bytes = file.readAll();
    }
    first = new ReportView(this, this, QStringLiteral("Initial Report View"));
    ReportFileParser parser(first, this);
    parser.parse(bytes);
    second = new ReportView(this, this, QStringLiteral("Slave Report View"));
    parser.setListView(second);
    // Without this the second pane would go on counting where the first stopped, and openThere()
    // would not find the matching nodes.
    parser.resetNodeCount();
    parser.parse(bytes);
    details = new QTextEdit(this);
    details->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    // The menu belongs to the first pane: its three actions start there, and the second pane gets
    // none here.
    menu = new QMenu(this);
    menu->addAction(QStringLiteral("Open in this view"), first, [this] { first->openHere(); });
    menu->addAction(QStringLiteral("Open in the other view"), first, [this] { first->openThere(); });
    menu->addAction(QStringLiteral("Show details"), first, [this] { first->showDetails(); });
    first->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(first, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // No menu opens over the empty part of the pane.
        if (first->itemAt(at) != nullptr) menu->popup(first->viewport()->mapToGlobal(at));
    });
    // Connected after both parses, so building the trees does not look like editing.
    for (ReportView* view : {first, second})
        connect(view, &QTreeWidget::itemChanged, this,
                [this](QTreeWidgetItem* node, int column) { slotToleranceChanged(node, column); });
    first->setOtherView(second);
    second->setOtherView(first);
    resize(800, 600);
    setWindowTitle(QStringLiteral("Registration report: ") + nativeQPath(name));
}

// Accepts digits and points, so "2.5" passes while "-1" and "1e3" do not.
bool ReportDisplay::isNumber(const QString& text)
{
    for (QChar c : text)
        if (!c.isDigit() && c != u'.') return false;
    return true;
}

// Takes the text of the value column, whichever column changed, and applies it to both panes, so
// an edit in one recolours the other too. A text that is refused leaves the marks as they were.
void ReportDisplay::slotToleranceChanged(QTreeWidgetItem* node, int)
{
    if (node == nullptr) return;
    const QString text = node->text(1);
    if (!isNumber(text)) {
        reportViewerMessage()(this, QStringLiteral("Tolerance change"), QStringLiteral("Invalid tolerance value"));
        return;
    }
    const double value = text.toDouble();
    for (ReportView* view : {first, second}) {
        view->setTolerance(value);
        // Hiding and showing makes the pane draw itself again.
        view->hide();
        view->show();
    }
}

ReportDisplayDialog::ReportDisplayDialog(QWidget* parent) : QDialog(parent)
{
    setModal(false);
    // Closing deletes the dialog, and the QPointer in reportDisplayDialog() turns null with it.
    setAttribute(Qt::WA_DeleteOnClose);
}

void ReportDisplayDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The display is sized by hand to fill the dialog; resize events can come before there is one.
    if (display) display->resize(event->size());
}

// ---- the export's viewer ----------------------------------------------------------

QPointer<ReportDisplayDialog>& reportDisplayDialog()
{
    static QPointer<ReportDisplayDialog> dialog;
    return dialog;
}

// Returns the slot by reference, so the message box can be replaced by another function.
ReportViewerMessage& reportViewerMessage()
{
    static ReportViewerMessage message = [](QWidget* parent, const QString& caption, const QString& text) {
        QMessageBox::information(parent, caption, text);
    };
    return message;
}

void openReportViewer(const std::string& fileName)
{
    // Widgets need a QApplication; in a program without one the call does nothing.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    // A dialog the user closed is gone already; the pointer knows.
    delete reportDisplayDialog().data();
    // The active window is asked for after the old viewer is deleted; otherwise the old viewer
    // could become the parent and take the new dialog down with it.
    auto* dialog = new ReportDisplayDialog(QApplication::activeWindow());
    auto* display = new ReportDisplay(Qt::Horizontal, dialog, byteTextToQString(fileName));
    dialog->setDisplay(display);
    dialog->resize(800, 600);
    // The display composed the title from the file it opened, which may be one the user picked.
    dialog->setWindowTitle(display->windowTitle());
    reportDisplayDialog() = dialog;
    dialog->show();
}
