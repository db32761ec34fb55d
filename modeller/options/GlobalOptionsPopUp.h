#pragma once
// The "Global Options" dialog: the program-wide options on four pages
// (paths, masks on view, history, miscellaneous defaults) with "Save to
// Disk", "Restore Defaults" and "Close". Every change applied on a page goes
// at once into the options object and its document; only "Save to Disk"
// writes the options file (search-path entries excepted: the options store
// writes those itself). Made once, modeless, and shown again on request.

#include <QDialog>
#include <QString>

class GlobalOptionsMaskTab;
class GlobalOptionsPathTab;
class GlobalVariables;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

class GlobalOptionsPopUp : public QDialog {
    Q_OBJECT
public:
    GlobalOptionsPopUp(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                       Qt::WindowFlags flags = {});
    // A dialog deleted with its parent no longer answers the entries.
    ~GlobalOptionsPopUp() override;

    void setGlobalVariables(GlobalVariables* options);
    GlobalVariables* options() const { return globalVariables; }
    // Refills the Paths and Masks pages from the dialog's options, then the
    // History and Miscellaneous pages from the argument when there is one.
    int fillAll(GlobalVariables* options);
    int fillHistory(GlobalVariables* options);
    // Shows the clipping and flying options; out-of-range values are shown
    // clamped and reported in the status field, the options left as they are.
    int fillMiscellaneous(GlobalVariables* options);
    void updateCaption();
    void refreshSearchPathFlags();
    bool addSearchPath(const std::string& directory);
    // The missing-file question over the dialog, on the Paths page, answered
    // in a nested event loop: 1 retry, 2 ignore, 3 ignore all, 5 located;
    // -3 when no answer came.
    int editSearchPath(const char* fileName);
    // The directory chooser; empty when the user cancels.
    QString browseDirectory(const QString& start, const QString& caption);

    QTabWidget* tabWidget;
    GlobalOptionsPathTab* globalOptionsPathTab1;
    GlobalOptionsMaskTab* globalOptionsMaskTab1;
    QWidget* Widget9;
    QWidget* tab;

    QGroupBox* GroupBox2;
    QLabel* TextLabel3;
    QComboBox* hisStoreSizeComboBox;
    QGroupBox* GroupBox3;
    QLabel* TextLabel1_2;
    QComboBox* hisBackUpComboBox;
    QPushButton* hisBackUpBrowseButtn;
    QGroupBox* GroupBox11;
    QLineEdit* hisBackUpDirectory;

    QGroupBox* GroupBox49;
    QGroupBox* GroupBox3_2;
    QLineEdit* misc3DFlySensTextField;
    QGroupBox* GroupBox17_2;
    QLineEdit* misc3DClipNearTextField;
    QLabel* misc3DClippingPlanesNearUnits;
    QLineEdit* misc3DClipFarTextField;
    QLabel* misc3DClippingPlanesFarUnits;
    QGroupBox* GroupBox6_2;
    QGroupBox* ranclipbox;
    QLineEdit* misc2DRanClipNearTextField;
    QLineEdit* misc2DRanClipFarTextField;
    QGroupBox* intclipbox;
    QLineEdit* misc2DIntClipLowTextField;
    QLineEdit* misc2DIntClipHighTextField;

    QPushButton* saveButtn;
    QPushButton* defaultsButtn;
    QPushButton* closeButtn;

public slots:
    void changedTabPage(int index);
    void defaultsButton();
    void hisBackUpBrowseButton();
    void hisBackUpChange(int index);
    void hisBackUpDirectoryApply();
    void hisStoreSizeChange(int index);
    void misc2DIntClipHighApply();
    void misc2DIntClipHighChange(const QString& text);
    void misc2DIntClipLowApply();
    void misc2DIntClipLowChange(const QString& text);
    void misc2DRanClipFarApply();
    void misc2DRanClipFarChange(const QString& text);
    void misc2DRanClipNearApply();
    void misc2DRanClipNearChange(const QString& text);
    void misc3DClipFarApply();
    void misc3DClipFarChange(const QString& text);
    void misc3DClipNearApply();
    void misc3DClipNearChange(const QString& text);
    void misc3DFlyingApply();
    void misc3DFlyingChange(const QString& text);
    void saveButton();

private:
    // One number field of the Miscellaneous page and the option it edits.
    struct NumberField {
        QLineEdit* field;
        QString* lastText;
        const char* key;
        int* count;    // the four count options
        double* real;  // the clipping planes and the flying sensitivity
        bool isLength;
        double lower, upper;
    };
    NumberField numberField(int which);
    void applyField(int which);
    void changeField(int which);
    QString shownText(const NumberField& f) const;
    // The dialog's own options as they stand, without the fill checks.
    void showMiscellaneous();
    void takeLastTexts();

    GlobalVariables* globalVariables = nullptr;
    QString lastRangeNearText, lastRangeFarText, lastIntensityLowText, lastIntensityHighText;
    QString lastClipNearText, lastClipFarText, lastFlyingText;
};
