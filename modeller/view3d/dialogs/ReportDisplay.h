#pragma once
// The registration report viewer: a model report shown twice as a tree
// (two panes side by side, so that one branch can be open in each) and a
// details pane, every target displacement coloured by how it compares with
// the report's registration tolerance.

#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QString>
#include <QTextEdit>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <string>
#include <vector>

class ReportDisplay;

// One node of a report pane: column 0 its kind of element, column 1 its value.
class ReportNode : public QTreeWidgetItem {
public:
    ReportNode(QTreeWidget* pane, const QString& name, int id, const QString& details, bool valueNode);
    ReportNode(ReportNode* parent, const QString& name, int id, const QString& details, bool valueNode);

    int getId() const { return id; }
    const QString& getDetails() const { return details; }
    bool isValue() const { return valueNode; }
    QString getValue() const { return text(1); }
    void setValue(const QString& value) { setText(1, value); }
    ReportNode* parentNode() const { return static_cast<ReportNode*>(parent()); }

    // Each marks this node alone; callers walk the ancestors.
    void markBad()
    {
        bad = true;
        refreshColour();
    }
    void markMarginal()
    {
        marginal = true;
        refreshColour();
    }
    void markGood()
    {
        good = true;
        refreshColour();
    }
    void markIncomplete()
    {
        incomplete = true;
        refreshColour();
    }
    // Clears the bad and incomplete marks; good and marginal stay.
    void clearMarks()
    {
        bad = incomplete = false;
        refreshColour();
    }
    bool isBad() const { return bad; }
    bool isMarginal() const { return marginal; }
    bool isGood() const { return good; }
    bool isIncomplete() const { return incomplete; }
    // Children that have children of their own.
    int countBranchChildren() const;
    bool hasLeafChild() const;
    // The colour of the highest mark (bad, marginal, good, incomplete).
    QColor markColour(bool& marked) const;

private:
    void refreshColour();

    int id = 0;
    QString details;
    bool valueNode = false;
    bool bad = false;
    bool marginal = false;
    bool good = false;
    bool incomplete = false;
};

// One report pane.
class ReportView : public QTreeWidget {
public:
    ReportView(ReportDisplay* display, QWidget* parent, const QString& name);
    void setOtherView(ReportView* other) { otherView = other; }
    ReportView* getOtherView() const { return otherView; }
    ReportNode* firstNode() const { return static_cast<ReportNode*>(topLevelItem(0)); }
    // Depth first from the first top-level node; null when none has the id.
    ReportNode* findNode(int id) const;
    // Re-marks the pane by plain distance against the new tolerance.
    void setTolerance(double tolerance);
    void openHere();
    void openThere();
    void showDetails();

private:
    ReportDisplay* display;
    ReportView* otherView = nullptr;
};

class ReportDisplay : public QSplitter {
public:
    // The file name is the name's bytes as byte text (core/ByteText.h), in
    // the suite's form or this system's; an empty one asks for the file
    // first ("*.pxr").
    ReportDisplay(Qt::Orientation orientation, QWidget* parent, const QString& fileName);

    void setTolerance(double value, bool scaled)
    {
        tolerance = value;
        rangeScaled = scaled;
    }
    double getTolerance(bool& scaled) const
    {
        scaled = rangeScaled;
        return tolerance;
    }
    void appendDetails(const QString& text) { details->append(text); }
    static bool isNumber(const QString& text);
    // An edited value in either pane: a number becomes the tolerance both
    // panes are re-marked with; anything else is refused with a message.
    void slotToleranceChanged(QTreeWidgetItem* node, int column);

    ReportView* firstView() const { return first; }
    ReportView* secondView() const { return second; }
    QTextEdit* detailsPane() const { return details; }
    QMenu* popupMenu() const { return menu; }

private:
    ReportView* first = nullptr;
    ReportView* second = nullptr;
    QTextEdit* details = nullptr;
    QMenu* menu = nullptr;
    double tolerance = 0.01;
    bool rangeScaled = false;
};

class ReportDisplayDialog : public QDialog {
public:
    explicit ReportDisplayDialog(QWidget* parent);
    void setDisplay(ReportDisplay* shown) { display = shown; }
    ReportDisplay* getDisplay() const { return display; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ReportDisplay* display = nullptr;
};

// Fills report panes from a report's bytes, one node per element of
// interest; node ids count from 0 so that the same element has the same id
// in both panes. The tolerance element sets the display's tolerance.
class ReportFileParser {
public:
    ReportFileParser(ReportView* pane, ReportDisplay* display);
    // The pane the next parse fills: sorting off, columns "Name" and "Value".
    void setListView(ReportView* pane);
    void resetNodeCount() { count = 0; }
    // Reads the whole document; text that is not well formed stops it, the
    // nodes built until then staying.
    void parse(const QByteArray& bytes);

    // The reader's callbacks; each answers true (the handler never stops
    // the reader).
    bool startElement(const QXmlStreamReader& xml);
    bool endElement(QStringView qualifiedName);
    bool characters(const QString& text);

private:
    enum class State {
        document,
        model,
        tolerance,
        viewpoint,
        image,
        target,
        surveyPoint,
        distance,
        displacement,
        surveyVector,
        coordinate
    };

    ReportNode* open(const QString& name, const QString& details, bool value);
    void close(State next);
    void classify(const QString& text);

    ReportView* view = nullptr;
    ReportDisplay* display = nullptr;
    State state = State::document;
    std::vector<ReportNode*> stack;
    int count = 0;
    QString current;
    QString targetPositionLocal;
};

// Fills a pane from a report's bytes with a parser of its own; the tolerance element sets the
// display's tolerance. Text that is not well formed stops the parse, the
// nodes built until then staying.
void parseReportIntoView(const QByteArray& bytes, ReportView* view, ReportDisplay* display);

// The viewer the export opens; a closed dialog is gone from the pointer.
QPointer<ReportDisplayDialog>& reportDisplayDialog();
// Replaces the open viewer by one on the file (nothing without a widget
// application).
void openReportViewer(const std::string& fileName);

// How the viewer tells of a refused tolerance; tests replace it.
using ReportViewerMessage = void (*)(QWidget* parent, const QString& caption, const QString& text);
ReportViewerMessage& reportViewerMessage();
