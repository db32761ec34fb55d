#pragma once
// The "Inter Cloud Registration" dialog: the three parameters of a cloud
// registration of one viewpoint against a reference viewpoint, Register to
// run it, the running correction, the mean error and the error histogram,
// and Accept or Reject of the result. There is one dialog in the program;
// registrationPromptBox binds it to a pair of viewpoints and, when asked,
// shows it and waits in a nested event loop until it is closed.
//
// The dialog does not know the model tree: the viewpoints are handed back
// unopened to the calls the model puts into cloudRegistrationCalls().

#include "Graph.h"
#include "modeller/dialogs/core/CloudRegistrationPanel.h"

#include <QDialog>

class QEventLoop;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class RotVkNode;

// What the dialog's actions do to the model; an unset call does nothing.
struct CloudRegistrationCalls {
    // Register: the run; 1 when it ran, 0 when it could not.
    int (*registerCloud)(RotVkNode* moving, RotVkNode* reference, double threshold, int iterations,
                         double convergence) = nullptr;
    // Reject: the undo of the last run of the viewpoint.
    int (*undo)(RotVkNode* viewpoint) = nullptr;
    // Accept after a run: the result written to the kernel.
    void (*commit)() = nullptr;
    // The end of one use of the dialog (Accept, Close and Reject).
    void (*end)() = nullptr;
    // Return in the threshold field: the initial spread drawn again.
    int (*showSpread)(RotVkNode* moving, RotVkNode* reference, double threshold, int iterations) = nullptr;
};
CloudRegistrationCalls& cloudRegistrationCalls();

class RegistrationDlg : public QDialog, public CloudRegistrationPanel {
    Q_OBJECT
public:
    explicit RegistrationDlg(QWidget* parent = nullptr);
    ~RegistrationDlg() override;

    double getThreshold() const override;
    int getIterations() const override;
    double getConvergence() const override;
    void setThreshold(double value) override;
    void setIterations(int value) override;
    void setConvergence(double value) override;

    void showTranslation(double x, double y, double z) override;
    void showRotation(double x, double y, double z) override;
    void showError(double value) override;
    void showIterations(int value) override;
    void drawHistogram(const QPolygon& points) override;
    void setDistanceAxis(const GraphAxis& axis) override;
    QProgressBar* progressBar() const { return progressBar1; }
    void setProgressMaximum(int steps) override;
    void setProgressValue(int step) override;
    Graph* graph() const { return graph_; }

    void enableReject(bool on) override;
    // The busy state also shows the Register button red (its own colours
    // saved by the first call).
    void setRegistering(bool on) override;
    bool isRegistering() const { return registering_; }

    // Binds the pair: Reject disabled, Register enabled, Close reads "Close".
    void bind(RotVkNode* moving, RotVkNode* reference);
    // The read-outs as before a run.
    void resetReadouts();
    // Shows the dialog and waits until a closing action ends the wait.
    void runUntilClosed();

public slots:
    void register_clicked();
    void undo_clicked();
    void dismiss_clicked();
    void thresholdEdit_returnPressed();
    void reject() override;

protected slots:
    virtual void languageChange();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void finish();

    QGroupBox* buttonGroup1 = nullptr;
    QGroupBox* buttonGroup2 = nullptr;
    QGroupBox* buttonGroup3 = nullptr;
    QGroupBox* buttonGroup5 = nullptr;
    QLabel* thresholdLabel = nullptr;
    QLabel* iterationsLabel = nullptr;
    QLabel* convergenceLabel = nullptr;
    QLabel* translationLabel = nullptr;
    QLabel* rotationLabel = nullptr;
    QLabel* errorLabel = nullptr;
    QLabel* iterationsShownLabel = nullptr;
    QLineEdit* thresholdEdit = nullptr;
    QLineEdit* maxIterationsEdit = nullptr;
    QLineEdit* lineEdit15 = nullptr;
    QLineEdit* lineEdit10 = nullptr;
    QLineEdit* lineEdit11 = nullptr;
    QLineEdit* lineEdit12 = nullptr;
    QLineEdit* lineEdit7 = nullptr;
    QWidget* frame3 = nullptr;
    Graph* graph_ = nullptr;
    QProgressBar* progressBar1 = nullptr;
    QPushButton* registerIt = nullptr;
    QPushButton* undo = nullptr;
    QPushButton* dismiss = nullptr;
    QEventLoop* loop_ = nullptr;
    bool registering_ = false;
    bool rejectWanted_ = false;
};

// The one dialog, null before the first registrationPromptBox.
RegistrationDlg* registrationDialog();
// Creates the dialog on first use (parent: the workspace background) and
// binds it to the pair; with show also resets the read-outs, clears
// registrationDone, shows it and returns when it is closed. 0.
int registrationPromptBox(RotVkNode* moving, RotVkNode* reference, bool show);

// Runs the shown dialog instead of the nested event loop while set (tests,
// scripted runs): it may press the dialog's buttons; registrationPromptBox
// returns when it does. Answers the previous runner.
using RegistrationDialogRunner = void (*)(RegistrationDlg& dialog);
RegistrationDialogRunner setRegistrationDialogRunner(RegistrationDialogRunner runner);
