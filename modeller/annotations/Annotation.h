#pragma once
// One annotation of a model: a measurement between two picked points (110),
// a tie-in (111) or a labelled annotation under a category (112), with its
// two ends and the scans it may be seen in (its 2D parents).

#include "core/Vector.h"
#include "scan/targets/CompBrowserEntry.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSqlDatabase>

class QPainter;

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class Annotation;
class AnnotationStore;
class AnnotationWindow;

enum AnnotationType : int32_t {
    AnnotationNotSet = 0,
    AnnotationMeasurement = 110,
    AnnotationTieIn = 111,
    AnnotationLabelled = 112,
};

// The entry of one scan under an annotation.
class AnnotationScan : public CompBrowserEntry {
public:
    AnnotationScan();
    AnnotationScan(const std::string& scanName, Annotation* owner, AnnotationWindow* window);
    AnnotationScan(const AnnotationScan& other);
    AnnotationScan& operator=(const AnnotationScan& other);

    const char* getName() const override { return scanName.c_str(); }
    int getKind() const override { return 113; }
    int getEntryType() const override { return 5; }
    void setMenuFilter(char** flags) override;
    int menuAction(int table, int entry, int extra) override;

    // Stores the flag and highlights the item by it.
    void setVerified(bool flag, Annotation* owningAnnotation);
    void deactivateAll();

    AnnotationWindow* window = nullptr;
    Annotation* owner = nullptr;
    std::string scanName;
    bool active = false;
    int32_t textColumn = 0, textRow = 0;
    int32_t fontSize = 0;
    std::string fontName;
    uint32_t fontColour = 0;
    int32_t fontWeight = 0;
    bool fontItalic = false;
    bool verified = false;
};

// One end of an annotation (fields in file order).
struct AnnotationEnd {
    AnnotationEnd();

    // The label in a view (AnnotationLabels.cpp). The point text is the
    // end's point as the window writes positions, one component a line.
    std::string pointText() const;
    // The label's rectangle in image coordinates with the end's font: the
    // text, then the point text unless withoutPoint.
    QRect labelRect(QPainter& painter, const std::string& text, bool withoutPoint) const;
    // Keeps the view pixels under the label (the text position mapped to
    // the view by imageToView) so that the label can be erased without a
    // repaint; nothing while the text position is unset (0, 0).
    using ImageToView = QPoint (*)(void* view, int column, int row);
    void saveUnder(QPainter& painter, const QImage& drawingArea, ImageToView imageToView, void* view,
                   const std::string& text, bool withoutPoint, QPoint& viewPosition);
    void restoreUnder(QPainter& painter, ImageToView imageToView, void* view, const std::string& text,
                      bool withoutPoint);
    void setTextPosition(int32_t column, int32_t row)
    {
        textColumn = column;
        textRow = row;
    }

    std::string scanName;
    AnnotationScan scanEntry;
    int32_t scanColumn = 0, scanRow = 0;
    int32_t textColumn = 0, textRow = 0;
    int32_t fontSize = 0;
    std::string fontName;
    uint32_t fontColour = 0;
    int32_t fontWeight = 0;
    bool fontItalic = false;
    Vector point;
    QImage background;
    Annotation* owner = nullptr;

    // Copies every field but the owner and the background.
    void copyFrom(const AnnotationEnd& other);

    // The mark the bubble views draw at the end: 1 an ellipse, any other
    // value a diamond (not kept in the annotations file).
    int32_t markStyle = 0;
    int32_t getMarkStyle() const { return markStyle; }
};

// The scans an annotation may be seen in, nearest first.
struct AnnotationParent {
    std::string scanName;
    bool verified = false;
    std::unique_ptr<AnnotationScan> entry;
};

class Annotation : public CompBrowserEntry {
public:
    Annotation();
    // Files the annotation under its folder by type (none for a category ""
    // or "None") and puts the point and its scan into the first end.
    Annotation(int32_t type, const std::string& label, const std::string& category, const Vector& point,
               const std::string& scanName, int32_t scanColumn, int32_t scanRow, AnnotationWindow* window,
               AnnotationStore* store);
    ~Annotation() override;
    Annotation(const Annotation&) = delete;
    Annotation& operator=(const Annotation&) = delete;

    const char* getName() const override { return label.c_str(); }
    int getKind() const override { return type; }
    int getEntryType() const override { return 4; }
    void setMenuFilter(char** flags) override;
    int menuAction(int table, int entry, int extra) override;

    void setWindow(AnnotationWindow* window, AnnotationStore* store);
    void setSecondEnd(const Vector& point, const std::string& scanName, int32_t column, int32_t row);
    // The identity of an annotation: type, label and category.
    bool isSameAs(const Annotation& other) const;

    void addParent2D(const std::string& scanName, std::unique_ptr<AnnotationScan> entry, bool verified);
    void removeParent2D(const std::string& scanName);
    bool findParent2D(const std::string& scanName, bool& verified) const;
    AnnotationScan* getParentEntry(const std::string& scanName) const;
    using CompBrowserEntry::getParentEntry;
    void getParentTextData(const std::string& scanName, int32_t& column, int32_t& row, int32_t& size,
                           std::string& fontName, uint32_t& colour) const;
    void setParentTextData(const std::string& scanName, int32_t column, int32_t row, int32_t size,
                           const std::string& fontName, uint32_t colour, int32_t weight, bool italic);
    const std::vector<AnnotationParent>& parents() const { return parents_; }
    std::vector<AnnotationParent>& parents() { return parents_; }

    // Copies a re-read annotation into this live one, keeping the entries
    // (and browser items) of the parents that still exist.
    void assign(Annotation& fresh);
    void renameScan(const std::string& oldName, const std::string& newName);

    // Menu actions (the change sequence of the store around each).
    void confirmDelete();
    void rename();
    // On the "Measurements" folder: the active bubble viewer's measurement,
    // labelled by the user, enters the store (AnnotationMeasurement.cpp);
    // true when it did.
    bool labelActiveMeasurement();
    int goTo();
    static int goToIfAny(Annotation* annotation) { return annotation ? annotation->goTo() : 0; }
    void refreshViews();
    void deactivateAll();

    // The annotations file's block of this annotation (AnnotationFile.cpp):
    // 8 written, 3 bad stream; 7 read, 22 no type, 3 bad stream.
    int writeToFile(std::ostream& out) const;
    void appendToFileText(std::string& out) const;
    int readFromFile(std::istream& in);

    // The annotation's rows in the store's annotation database
    // (AnnotationDatabase.cpp). Outside database mode they do nothing and
    // answer 0 or 7; failures answer the SQL layer's status codes.
    int insertIntoDatabase();
    int loadFromDatabase(const QSqlDatabase& connection, int dialect, long long key);
    void deleteFromDatabase();
    void deleteParentFromDatabase(const std::string& scanName);
    void updateLabelInDatabase(const std::string& newLabel);
    int findDatabaseId(long long& key) const;
    int updateScanNameInDatabase(long long key, const std::string& newName, bool firstEnd);
    int updateParentNameInDatabase(long long key, const std::string& oldName, const std::string& newName);
    int updateTextPositionsInDatabase();
    int updateParentVerifiedInDatabase(const std::string& scanName, bool verified);

    // Tie-ins (AnnotationTieIns.cpp): the distance within which a scan's
    // range must agree with the point, and the check of every unverified
    // scan, which keeps the scans that see the point and drops the others.
    double tieInThreshold() const;
    void verifyTieIn();

    // Tie-ins: the size kept in the second end (times 100).
    double tieInSize() const { return end2.scanColumn / 100.0; }

    int32_t type = AnnotationNotSet;
    std::string label;
    std::string category = "none";
    bool active = false;
    bool shown = true;
    AnnotationEnd end1, end2;
    AnnotationWindow* window = nullptr;
    AnnotationStore* store = nullptr;

private:
    std::vector<AnnotationParent> parents_;
    double scanDistance(const std::string& scanName) const;
};

// Where a label dragged to (column, row) is placed in an image of that
// size: inside its left and top edges, 5 pixels inside the others.
QPoint clampLabelPosition(int column, int row, int imageWidth, int imageHeight);

// Messages of the annotations (text, message kind); tests install their
// own. Unset: the message function of the solid-model registry, which the
// program's start-up sets to its message box; without either nothing is
// shown and questions answer 0.
using AnnotationMessageCallback = int (*)(const char* text, int kind);
void setAnnotationMessageCallback(AnnotationMessageCallback callback);
int annotationMessage(const std::string& text, int kind);

// The rename prompt of the annotations: true and the new label when the
// user confirms. Unset: never confirmed.
using AnnotationRenamePrompt = bool (*)(const std::string& current, std::string& result);
// Answers the prompt installed before.
AnnotationRenamePrompt setAnnotationRenamePrompt(AnnotationRenamePrompt prompt);
