#pragma once
// The program-wide "Pipework Details" dialog: the name of a pipework group
// and its plant attributes (pipe diameter, rating, gasket thickness,
// insulation, piping class, service), travelling as an attribute map. It
// is made on first use and kept for the run; its lists come from the
// catalogue once, on that first use.

#include <QDialog>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The keys of the attribute map, in the order the dialog writes them.
extern const char* const pipeworkDetailKeys[7];

// What the dialog asks of the catalogue and of the 3D window it is filled
// for; the callers above the dialogs fill it. Unset members count as "no
// catalogue" (lists of "Unspecified", no gasket value) and "every name free".
struct PipeworkDetailsSources {
    // The sizes of pipes (component type 107) in a pipe standard.
    std::function<std::vector<std::string>(const std::string& pipeStandard)> pipeSizes;
    // The ratings of a flange standard.
    std::function<std::vector<std::string>(const std::string& flangeStandard)> pipeRatings;
    // The window's gasket thickness text (the catalogue's "bk" of type 113
    // in the window's pipe standard); false when it has none.
    std::function<bool(std::string& thickness)> gasketThickness;
    // Whether a name is free in the window's model.
    std::function<bool(const std::string& name)> isNameFree;
};

class NewPipeworkPopup : public QDialog {
    Q_OBJECT
public:
    explicit NewPipeworkPopup(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                              Qt::WindowFlags flags = {});

    // Size entries made only of letters first, in list order; then the
    // others by value (1 1/2 reads 1.5), the first text of each value kept,
    // unreadable ones dropped. Likewise the ratings. "No", "Yes" for the
    // insulation box.
    void fillLists(const std::vector<std::string>& sizes, const std::vector<std::string>& ratings);
    // The map into the fields, then the defaults for what it did not set
    // (a missing "Name" leaves the name field as it was).
    void setValues(const std::map<std::string, std::string>& map, const PipeworkDetailsSources* window);
    // False when the name is empty, or taken and not the edited group's own.
    // Otherwise inserts every field that is not empty (keeping entries the
    // map already holds) and answers true.
    bool getValues(std::map<std::string, std::string>& map, const std::string* editedGroupName) const;

    QLabel* nameLabel = nullptr;
    QLabel* pipeDiamLabel = nullptr;
    QLabel* insuThickLabel = nullptr;
    QLabel* gasketLabel = nullptr;
    QLabel* ratingLabel = nullptr;
    QLabel* extra1Label = nullptr;
    QLabel* extra2Label = nullptr;
    QLineEdit* nameEdit = nullptr;
    QComboBox* pipeDiamCombo = nullptr;
    QComboBox* ratingCombo = nullptr;
    QLineEdit* gasketEdit = nullptr;
    QComboBox* insuThickCombo = nullptr;
    QLineEdit* extra1Edit = nullptr;
    QLineEdit* extra2Edit = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

public slots:
    void accept() override;
    void reject() override;
    virtual void languageChange();

private:
    const PipeworkDetailsSources* window_ = nullptr;
};

// The one dialog of the program, made on first use (null before).
NewPipeworkPopup* newPipeworkPopup();

// With show: the map is emptied and the dialog shown until it is cancelled
// (false) or accepted with a usable name (true, the map holding the fields);
// a taken or empty name shows "That name is already in use, please use a
// unique name" and asks again. Without show nothing is shown: a "Name" in
// the map goes into the name field, the fields are added to the map
// (entries the caller gave are kept) and the answer is true.
bool newPipeworkPromptBox(std::map<std::string, std::string>& map, const std::string& pipeStandard,
                          const std::string& flangeStandard, const PipeworkDetailsSources& window,
                          const std::string* editedGroupName, bool show);
