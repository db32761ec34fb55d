#pragma once
// The object colour palette: a fixed standard palette of 70 colours and an
// editable custom palette of 10, both drawn with OpenGL, and a swatch of the
// selection. A click picks a colour; a double click on a custom colour opens
// the custom colour editor for that entry. The colour handed back is always
// a palette colour: an object colour not in a palette becomes the nearest.

#include <QDialog>
#include <QOpenGLWidget>

#include <cstdint>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class ColourPalettePopUp;

// What the object's colour action hands in and gets back.
struct ObjectColourRecord {
    const char* name = nullptr;
    float red = 0.5f, green = 0.5f, blue = 0.5f;
};

// A palette view: presses select, a double click on the custom view edits.
class MyQGLWidget : public QOpenGLWidget {
public:
    MyQGLWidget(QWidget* parent, ColourPalettePopUp* popUp, bool standard);
    bool isStandard;
    ColourPalettePopUp* palettePopUp;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintGL() override;
};

// The swatch; the dialog clears it to the selection.
class SelectionView : public QOpenGLWidget {
public:
    SelectionView(QWidget* parent, ColourPalettePopUp* popUp);

protected:
    void paintGL() override;

private:
    ColourPalettePopUp* palettePopUp;
};

class ColourPalettePopUp : public QDialog {
    Q_OBJECT
public:
    explicit ColourPalettePopUp(QWidget* parent);
    ~ColourPalettePopUp() override;

    // count colours from 3 x count values on the 0..255 scale, in rows rows;
    // an invalid specification leaves the palette and logs a line.
    void setStandardPalette(int count, const float* values, int rows);
    void setCustomPalette(int count, const float* values, int rows);
    // Selects an entry: standard 0..standardCount-1, then the custom ones.
    void setColour(int index);
    // Selects the entry nearest to a colour: 0, or 1 / 2 (standard / custom)
    // when the colour lies outside the colour cube (nothing changes).
    int setColour(float red, float green, float blue);
    // Clamps an out-of-range colour to grey (with a status line), selects
    // its nearest entry and sets the caption. Answers 0.
    int populateFields(const ObjectColourRecord* record);

    void redrawStandard();
    void redrawCustom();
    void redrawSelection();
    void highlightSelection();

    virtual void standardPaletteSelect(const QPoint& position);
    virtual void customPaletteSelect(const QPoint& position);
    virtual void customPaletteEdit();

    // Painting from the views' paintGL (their context is current).
    void paintPalette(bool standard);
    void paintSelection();

    std::unique_ptr<float[]> standardColours;
    int32_t standardCount = 0, standardRows = 0, standardColumns = 0;
    uint16_t standardViewWidth = 0, standardViewHeight = 0;
    std::unique_ptr<float[]> customColours;
    int32_t customCount = 0, customRows = 0, customColumns = 0;
    uint16_t customViewWidth = 0, customViewHeight = 0;
    float currentRGB[3] = {0, 0, 0};
    int32_t paletteIndex = 0;

    QGroupBox* GroupBox3 = nullptr;
    MyQGLWidget* colPalStandardOGL = nullptr;
    QGroupBox* GroupBox3_2 = nullptr;
    MyQGLWidget* colPalCustomOGL = nullptr;
    SelectionView* colPalSelectionOGL = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    bool setPalette(const char* which, int count, const float* values, int rows, std::unique_ptr<float[]>& colours,
                    int32_t& storedCount, int32_t& storedRows, int32_t& storedColumns);
    void select(const QPoint& position, bool standard);
};

// The palette for an object: 0 accepted (the record's colour := the chosen
// palette colour), -1 not accepted (record unchanged), -5 no dialog.
int colourPalettePromptBox(ObjectColourRecord* record);
// The one palette dialog of the run, or null before the first prompt.
ColourPalettePopUp* colourPaletteDialog();
