#pragma once
// The dialog that picks a model of the model database (the names in
// db_models of Pyx_MODELS) for a new model window to be rebuilt from.

#include <QDialog>
#include <QSqlDatabase>
#include <QSqlRecord>

#include <string>

class QPushButton;
class QSqlTableModel;
class QTableView;
class QEventLoop;

class ChooseModel : public QDialog {
    Q_OBJECT
public:
    explicit ChooseModel(QWidget* parent = nullptr);
    ~ChooseModel() override;

    // Readies a run: nothing chosen, OK disabled, the connection of the
    // active model window's annotations or else the model database's
    // (asking for one when there is none), the list over db_models.
    void prepare();
    // Refreshes the list; tells when it cannot be had.
    void polish();
    // Shows the dialog and waits for OK or Cancel; true when accepted.
    bool run();

    bool hasChoice() const { return chosen; }
    const std::string& choice() const { return chosenName; }
    QTableView* table() const { return dataTable; }
    QPushButton* okButton() const { return okButt; }
    QPushButton* cancelButton() const { return cancelButt; }

    // Tells that the list of models could not be read; tests replace it.
    using FailureNotice = void (*)(QWidget* parent);
    static FailureNotice& failureNotice();

public slots:
    void accept() override;
    void reject() override;
    void somethingChosen(const QSqlRecord& record);
    void languageChange();

private:
    void giveTableAModel();

    QTableView* dataTable = nullptr;
    QPushButton* okButt = nullptr;
    QPushButton* cancelButt = nullptr;
    QSqlTableModel* models = nullptr;
    QSqlDatabase connection;
    int dialect = -1;
    bool connected = false;
    bool chosen = false;
    std::string chosenName;
    QEventLoop* loop = nullptr;
};

// Asks for a model of the model database; true when the dialog was
// accepted, name then the chosen model (left as it was when none was).
bool chooseModelFromDatabase(std::string& name);
// The one chooser, made on first use under the main window.
ChooseModel* modelChooser();
