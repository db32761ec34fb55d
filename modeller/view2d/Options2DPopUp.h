#pragma once
// The "2D Image Window Options" pop-up of an Options2D record, in its own
// frame: the clipping of both kinds, the mask kinds the image carries, the
// header parameters and the image information, with Apply. It writes the
// record directly and asks its owner to apply it.

#include "modeller/shell/BackingFrame.h"

#include <QWidget>

class Options2D;
class QCheckBox;
class QSpinBox;
class QTextEdit;
class QTreeWidget;

class Options2DPopUp : public QWidget, public ParentFunctions {
public:
    Options2DPopUp(QWidget* frameParent, Options2D* record, const QString& title, int colour);
    ~Options2DPopUp() override;

    BackingFrame* getFrame() const { return frame; }
    // Reads the record into the controls.
    void fill();
    void setImageInfo(const QString& text);
    QString imageInfo() const;
    // The controls' values into the record, then the owner applies them.
    void apply();

    void dismiss() override;
    void baseDestroyed() override { frame = nullptr; }
    void activate() override;
    int frameColourType() override { return 0; }

    QCheckBox* intensityClipping = nullptr;
    QSpinBox* intensityLow = nullptr;
    QSpinBox* intensityHigh = nullptr;
    QCheckBox* rangeClipping = nullptr;
    QSpinBox* rangeNear = nullptr;
    QSpinBox* rangeFar = nullptr;
    QTreeWidget* masks = nullptr;
    QTreeWidget* header = nullptr;
    QTextEdit* info = nullptr;
    // The limits the owner reported when the pop-up was last filled.
    int limits[4] = {400, 25000, 400, 25000};

private:
    Options2D* record;
    BackingFrame* frame = nullptr;
    bool filling = false;
};
