/*
 * Keeps one standards table dialog in a file-wide pointer and wraps it in free functions that
 * create it, filter it, run it and read the answer back. The index has to be set before the box is
 * created, and constraints go in before the show call whose filtering uses them up. The getters
 * then read whatever choice the box holds, so they belong after a show that returned 0. Calls that
 * need the box log its absence and return their failure value instead of creating it, except for
 * setting constraints, which creates it on demand. The install functions at the end plug these
 * calls into the hook tables of the patching code and the dialog service.
 */
#include "StandardsPromptBox.h"

#include "modeller/components/standards/ComponentCategory.h"
#include "modeller/components/standards/NominalSizeText.h"
#include "StandardsTablesPopUp.h"

#include "core/TextFunctions.h"
#include "modeller/entities/ComponentConnection.h"
#include "modeller/pipework/ComponentPatching.h"
#include "modeller/entities/EntityTypes.h"
#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBoxWidget.h"
#include "modeller/shell/RunLog.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>

#include <cmath>
#include <new>

// One-shot switch: set to false, it makes the next show skip its filtering and keep the tables as
// they stand, and that show sets it back to true.
bool standardsFilterOnShow = true;

namespace {

// The main window owns the box: it goes with the window, and this pointer
// with it.
QPointer<StandardsTablesPopUp> box;
// Handed to the box's constructor and not deleted here. A change after the box exists has no
// effect until a new box is created.
StandardsTableIndex* boxIndex = nullptr;

// Raises the modal input filter's pass-through count for the length of a
// prompt and lowers it again on every way out, so that no early return
// leaves the views taking input they should swallow.
class ModalPassThrough {
public:
    // The hook is read once and kept, so the destructor lowers the count through the same function
    // that raised it. Without a hook, both do nothing.
    ModalPassThrough() : allow(modalFilterHooks().allowEvents)
    {
        if (allow)
            allow(true);
    }
    ~ModalPassThrough()
    {
        if (allow)
            allow(false);
    }
    // A copy would lower the count a second time for a single raise.
    ModalPassThrough(const ModalPassThrough&) = delete;
    ModalPassThrough& operator=(const ModalPassThrough&) = delete;

private:
    void (*allow)(bool);
};

// True means there is no box and the caller must return at once; the function name goes to the log
// so that the failed call can be found.
bool boxMissing(const char* function)
{
    if (box != nullptr)
        return false;
    runLog << function << " ==> standardsTablesBox does not exist!" << std::endl;
    return true;
}

// The first code's category asks for a working standard the active window
// lacks: the standards page is offered with the message; true then.
bool lacksWorkingStandard(int code)
{
    std::string standard;
    // Zero from the lookup is the case that lacks a standard; any other result lets the caller go
    // on.
    if (activeWorkingStandard(code, standard) != 0)
        return false;
    if (WorkingStandardsPageOpener open = workingStandardsPageOpener())
        open(activeThreeDrawWindow());
    showMessage(("No working standard set for " + categoryName(code) + ".\n" + "Please choose a standard from:\n" +
                 "3D Options -> Standards")
                    .c_str(),
                1);
    return true;
}

// OK and Cancel for a choice, Close alone for browsing.
void setButtonsFor(int code)
{
    box->okPushButton->setVisible(code != 0);
    box->cancelPushButton->setVisible(code != 0);
    box->closePushButton->setVisible(code == 0);
}

}  // namespace

// Returns a reference so that the code that has the page can assign its opener. While it is null,
// only the message appears.
WorkingStandardsPageOpener& workingStandardsPageOpener()
{
    static WorkingStandardsPageOpener opener = nullptr;
    return opener;
}

// Null until the box is created, and again once the main window has taken it down.
StandardsTablesPopUp* standardsTablesBox() { return box; }

// Harmless when no box exists, since deleting a null pointer does nothing.
void destroyStandardsTablesPromptBox()
{
    delete box.data();
    box = nullptr;
}

void useStandardsTableIndex(StandardsTableIndex* index) { boxIndex = index; }

// Returns 0 when the box is ready, including when it already existed, and -5 when it could not be
// allocated. A new box is left shown.
int createStandardsTablesPromptBox()
{
    if (standardsDebug)
        runLog << "createStandardsTablesPromptBox" << std::endl;
    if (box != nullptr)
        return 0;
    ModalPassThrough passThrough;
    box = new (std::nothrow) StandardsTablesPopUp(getMainWindow(), nullptr, true, boxIndex);
    if (box == nullptr) {
        reportOutOfMemory();
        return -5;
    }
    // Comes before the receivers are registered, because findChildren sees only the objects that
    // exist at that moment.
    box->addTraversedTables();
    // The dialog's input passes the filters while it is up, pages and all.
    if (void (*add)(QObject*) = modalFilterHooks().addReceiver) {
        add(box);
        for (QObject* child : box->findChildren<QObject*>())
            add(child);
    }
    box->show();
    return 0;
}

// Returns 0 when a component was accepted and -1 otherwise. The first code decides the mode: 0, or
// an empty list, means browsing. The pass-through object lives until the return, so it covers the
// whole modal loop.
int showStandardsTablesPromptBox(const std::vector<int>& codes, double height, double width,
                                 const std::string& filterText, const FittedSizes& sizes)
{
    if (standardsDebug)
        runLog << "showStandardsTablesPromptBox" << std::endl;
    if (boxMissing("showStandardsTablesPromptBox"))
        return -1;
    bool combosEnabled = true;
    ModalPassThrough passThrough;
    const int code = codes.empty() ? 0 : codes.front();
    // A definite category locks the combo boxes and needs a working standard first; browsing and
    // the unclassified category skip both.
    if (code > 0 && code != ArUNCLASSIFIED) {
        combosEnabled = false;
        if (lacksWorkingStandard(code))
            return -1;
    }
    if (standardsFilterOnShow) {
        // The filtering uses up the constraints: the message names them as they were.
        const std::string name = box->getConstraintName();
        const std::string label = box->getConstraintLabel();
        box->setRequiredFilterText(filterText);
        box->setCategories(codes);
        std::size_t empty = 0;
        for (int each : codes)
            empty += box->filterTables(each, sizes) ? 0 : 1;
        // Cleared again so that the text narrows this pass alone and not a later filtering.
        box->setRequiredFilterText({});
        // Complains only if every code came up empty: with two codes of which one finds tables,
        // empty is 1 against a size of 2 and the prompt goes on. An empty list filters nothing and
        // gives no message.
        if (!codes.empty() && empty == codes.size()) {
            const std::string found = name.empty() ? std::string("No compatible components found.\n")
                                                   : "No compatible components found for\n\n " + label + ": " + name +
                                                         "\n\n";
            showMessage((found + "Please check your component constraints.\n").c_str(), 1);
            box->hide();
            noCompatibleComponents = true;
        }
    } else {
        standardsFilterOnShow = true;
    }
    if (code == 0 || code == 1)
        box->refreshTables();
    box->ensurePolished();
    // -1 stands for a size not given. One given size is enough to look for the closest structure,
    // the other being passed on as -1.
    if (height != -1 || width != -1)
        box->setClosestStructure(codes, height, width);
    else
        box->showLastClickedTable(codes);
    setButtonsFor(code);
    box->categoryComboBox->setEnabled(false);
    // OK starts disabled at each showing, and nothing here enables it again.
    box->okPushButton->setEnabled(false);
    // The flag is cleared as it is read, so one failed search does not make the next prompt fail
    // too.
    if (noCompatibleComponents) {
        noCompatibleComponents = false;
        box->categoryComboBox->setEnabled(true);
        return -1;
    }
    // With a single candidate left, the box is accepted without asking. That sets the dialog's
    // result just as a click on OK would, so the return below serves both paths.
    if (box->getSoleVisibleCell().empty()) {
        box->categoryComboBox->setEnabled(combosEnabled);
        box->disciplineCombo->setEnabled(combosEnabled);
        box->standardCombo->setEnabled(combosEnabled);
        box->exec();
    } else {
        box->accept();
    }
    box->categoryComboBox->setEnabled(true);
    return box->result() == QDialog::Accepted ? 0 : -1;
}

// Leaves out the filter text only; constraints set earlier through setKeyStringConstraints are not
// cleared here.
int showStandardsTablesPromptBoxNoConstraints(const std::vector<int>& codes, double height, double width,
                                              const FittedSizes& sizes)
{
    return showStandardsTablesPromptBox(codes, height, width, std::string(), sizes);
}

// Prepares the box without running it: 1 when it is ready, 0 when the box or a working standard is
// lacking. All codes set the categories, but only the first one is filtered.
int polishStandardsTablesPromptBox(const std::vector<int>& codes, const FittedSizes& sizes)
{
    if (standardsDebug)
        runLog << "polishStandardsTablesPromptBox" << std::endl;
    if (boxMissing("polishStandardsTablesPromptBox"))
        return 0;
    ModalPassThrough passThrough;
    const int code = codes.empty() ? 0 : codes.front();
    if (code > 0 && lacksWorkingStandard(code))
        return 0;
    box->setCategories(codes);
    box->filterTables(code, sizes);
    box->fitComboWidths();
    setButtonsFor(code);
    box->okPushButton->setEnabled(false);
    return 1;
}

void setKeyStringConstraints(const KeyConstraints& constraints, const ConnectionTypeSet& types,
                             const std::string& name, const std::string& label)
{
    // The result is not looked at, since the check that follows catches a failed creation.
    createStandardsTablesPromptBox();
    if (!boxMissing("setKeyStringConstraints"))
        box->setKeyStringConstraints(constraints, types, name, label);
}

bool filterStandardsTablesPromptBox(int category, const FittedSizes& sizes)
{
    if (standardsDebug)
        runLog << "setClosestPipeData " << sizes.first << std::endl;
    if (boxMissing("filterStandardsTablesPromptBox"))
        return false;
    return box->filterTables(category, sizes);
}

int setClosestPipeData(float diameter)
{
    if (standardsDebug)
        runLog << "setClosestPipeData " << diameter << std::endl;
    if (boxMissing("setClosestPipeData"))
        return -1;
    return box->setClosestPipe(diameter);
}

int setClosestSphereData(float diameter)
{
    if (standardsDebug)
        runLog << "setClosestSphereData " << diameter << std::endl;
    if (boxMissing("setClosestSphereData"))
        return -1;
    return box->setClosestSphere(diameter);
}

int setClosestStructureData(const std::vector<int>& codes, double height, double width)
{
    if (standardsDebug)
        runLog << "setClosestStructureData " << height << " " << width << std::endl;
    if (boxMissing("setClosestStructureData"))
        return -1;
    return box->setClosestStructure(codes, height, width);
}

int getStandardPipeData(float& diameter, std::string& keyString)
{
    if (boxMissing("getStandardPipeData"))
        return -1;
    // The values are read before the box is hidden. The other getters leave its visibility alone.
    const int result = box->getPipeParameters(diameter, keyString);
    box->hide();
    return result;
}

int getStandardStructureData(int category, float& height, float& width, float& webThickness,
                             float& flangeThickness, float& gatingAngle, std::string& keyString)
{
    if (boxMissing("getStandardStructureData"))
        return -1;
    return box->getStructureParameters(category, height, width, webThickness, flangeThickness, gatingAngle,
                                       keyString);
}

int getStandardSphereData(float& diameter)
{
    if (boxMissing("getStandardSphereData"))
        return -1;
    return box->getSphereParameters(diameter);
}

int getStandardComponentData(std::string& name, std::string& standard)
{
    if (boxMissing("getStandardComponentData"))
        return -1;
    return box->getStandardParameters(name, standard);
}

// Lists the names left after filtering on the first code, without prompting, and hides the box.
// With no box the list is empty and the standard keeps its old value.
std::vector<std::string> listStandardsTablesComponents(const std::vector<int>& codes, const FittedSizes& sizes,
                                                       std::string& standard)
{
    if (boxMissing("listStandardsTablesComponents"))
        return {};
    const int code = codes.empty() ? 0 : codes.front();
    box->setCategories(codes);
    box->filterTables(code, sizes);
    std::vector<std::string> names = box->getVisibleComponentNames(code, standard);
    box->hide();
    return names;
}

// Turns a size text into its first and last sizes: "4 x 2" gives {4, 2}, "4x3x2" also gives {4,
// 2}, and "6" gives {6, -1}. One blank or unreadable part makes the whole text count as no sizes,
// {0, 0}.
FittedSizes sizesFromFilterText(const std::string& text)
{
    std::vector<double> values;
    for (const std::string& part : splitString(text, "x")) {
        const std::size_t first = part.find_first_not_of(' ');
        if (first == std::string::npos)
            return {0.0, 0.0};
        // Strips the blanks around the "x", so that "4 " and " 2" reach the number reader as bare
        // words.
        const std::string word = part.substr(first, part.find_last_not_of(' ') - first + 1);
        double value = 0.0;
        if (!fractionStringToDouble(word, &value) || !std::isfinite(value))
            return {0.0, 0.0};
        values.push_back(value);
    }
    if (values.empty() || values[0] == 0)
        return {0.0, 0.0};
    // A single size fits any component with that size at one of its ends.
    return {values[0], values.size() > 1 ? values.back() : -1.0};
}

void installStandardsPatchPrompt()
{
    StandardsPatchPrompt& prompt = standardsPatchPrompt();
    prompt.create = createStandardsTablesPromptBox;
    prompt.show = showStandardsTablesPromptBox;
    prompt.chosenComponent = getStandardComponentData;
    prompt.list = listStandardsTablesComponents;
    prompt.setConstraints = setKeyStringConstraints;
}

// Installs the patch prompt as well, so one call sets up both tables.
void installStandardsTablesDialog()
{
    installStandardsPatchPrompt();
    StandardsTablesDialog& dialog = standardsTablesDialog();
    dialog.create = [] { return createStandardsTablesPromptBox(); };
    // The two whole numbers arrive as height and width, so -1 for both means that no size was
    // given.
    dialog.show = [](const std::vector<int>& categories, int lowest, int highest, const std::string& constraint,
                     const std::string& sizeFilter) {
        return showStandardsTablesPromptBox(categories, lowest, highest, constraint, sizesFromFilterText(sizeFilter));
    };
    // The answer is the chosen component's name.
    dialog.getStandardParameters = [](std::string& out, const std::string&) {
        std::string standard;
        return getStandardComponentData(out, standard);
    };
    dialog.list = [](const std::vector<int>& categories, const std::string& sizeFilter, const std::string&) {
        std::string standard;
        return listStandardsTablesComponents(categories, sizesFromFilterText(sizeFilter), standard);
    };
}
