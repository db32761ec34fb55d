// The model chooser: a read-only table over db_models; OK only once a row
// is chosen.

#include "ModelChooser.h"

#include "modeller/annotations/AnnotationStore.h"
#include "modeller/database/ModelDatabase.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <QEventLoop>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSqlTableModel>
#include <QTableView>

#include <iostream>

namespace {

void tellFailure(QWidget* parent)
{
    QMessageBox box(QMessageBox::Critical, "Database access error", "Failed to get a list of models from the database",
                    QMessageBox::NoButton, parent);
    box.addButton("Ok", QMessageBox::AcceptRole);
    box.exec();
}

}  // namespace

// Returns the slot itself, so assigning to the result replaces the notice. A null notice silences
// it, as polish() tests for one.
ChooseModel::FailureNotice& ChooseModel::failureNotice()
{
    static FailureNotice notice = tellFailure;
    return notice;
}

ChooseModel::ChooseModel(QWidget* parent) : QDialog(parent)
{
    setObjectName("ChooseModel");
    // The dialog does not block other windows; run() does the waiting with its own event loop.
    setModal(false);
    auto* layout = new QGridLayout(this);
    layout->setObjectName("ChooseModelLayout");
    layout->setContentsMargins(11, 11, 11, 11);
    layout->setSpacing(6);
    dataTable = new QTableView(this);
    dataTable->setObjectName("dataTable");
    dataTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    dataTable->setSelectionMode(QAbstractItemView::SingleSelection);
    dataTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dataTable->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(dataTable, 0, 0, 1, 2);
    okButt = new QPushButton(this);
    okButt->setObjectName("okButt");
    layout->addWidget(okButt, 1, 0);
    cancelButt = new QPushButton(this);
    cancelButt->setObjectName("cancelButt");
    layout->addWidget(cancelButt, 1, 1);
    // The texts are set before the resize because minimumSizeHint depends on them. No table model
    // exists yet, which languageChange() allows for.
    languageChange();
    resize(QSize(346, 275).expandedTo(minimumSizeHint()));
    okButt->setEnabled(false);
    connect(okButt, &QPushButton::clicked, this, &ChooseModel::accept);
    connect(cancelButt, &QPushButton::clicked, this, &ChooseModel::reject);
}

ChooseModel::~ChooseModel()
{
    // The table model has no parent, so it is deleted here, after the view has let go of it.
    dataTable->setModel(nullptr);
    delete models;
}

void ChooseModel::languageChange()
{
    setWindowTitle("Choose Model From the Database");
    okButt->setText("OK");
    cancelButt->setText("Cancel");
    if (models != nullptr) models->setHeaderData(0, Qt::Horizontal, "Model Name");
}

// Builds a new table model on the current connection, replacing an earlier one. No rows are read
// yet; that is left to select() in polish().
void ChooseModel::giveTableAModel()
{
    dataTable->setModel(nullptr);
    delete models;
    models = new QSqlTableModel(nullptr, connection);
    models->setTable("db_models");
    models->setEditStrategy(QSqlTableModel::OnManualSubmit);
    models->setHeaderData(0, Qt::Horizontal, "Model Name");
    dataTable->setModel(models);
    // setModel gives the view a new selection model, so this connection must be made again after
    // each one.
    connect(dataTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (current.isValid() && models != nullptr) somethingChosen(models->record(current.row()));
            });
}

void ChooseModel::prepare()
{
    // The chooser is reused between runs, so the previous choice and connection are dropped first.
    okButt->setEnabled(false);
    chosen = false;
    connection = QSqlDatabase();
    dialect = -1;
    connected = false;
    // The cast gives null when no window is active or it is of another kind; the model database's
    // own connection is then tried.
    if (auto* model = dynamic_cast<threeDrawMulti_c*>(activeThreeDrawWindow())) {
        if (model->hasAnnotationStore()) {
            std::string name;
            model->getAnnotationStore()->getDatabase(connection, dialect, name);
            connected = connection.isValid() && connection.isOpen();
        }
    }
    if (!connected) connected = connectModelDatabase(connection, dialect, true);
    if (!connected) return;
    useModelsDatabase(connection, dialect);
    giveTableAModel();
}

void ChooseModel::polish()
{
    bool listed = false;
    // useModelsDatabase answers 0 for success. It is called again here, right before the rows are
    // read.
    if (connected && useModelsDatabase(connection, dialect) == 0) {
        // Covers a call for which prepare() left no table model.
        if (models == nullptr) giveTableAModel();
        listed = models->select();
    }
    if (!listed && failureNotice()) failureNotice()(this);
    ensurePolished();
}

// Call prepare() and polish() first. The wait runs in a local event loop that accept() and
// reject() end through the loop member.
bool ChooseModel::run()
{
    show();
    QEventLoop waiting;
    loop = &waiting;
    waiting.exec();
    // The loop lives on this stack frame, so the pointer must not outlast it.
    loop = nullptr;
    return result() == QDialog::Accepted;
}

void ChooseModel::accept()
{
    setResult(QDialog::Accepted);
    hide();
    if (loop != nullptr) loop->quit();
}

// Escape and the window's close button also arrive here, so they end the wait like Cancel.
void ChooseModel::reject()
{
    setResult(QDialog::Rejected);
    hide();
    if (loop != nullptr) loop->quit();
}

// Runs whenever the current row changes; an empty record keeps the earlier choice. The name is the
// first column, the one headed "Model Name".
void ChooseModel::somethingChosen(const QSqlRecord& record)
{
    if (record.isEmpty()) return;
    chosenName = record.value(0).toString().toLatin1().toStdString();
    chosen = true;
    std::cout << chosenName << "\n";
    okButt->setEnabled(true);
}

ChooseModel* modelChooser()
{
    // The main window owns the chooser. If it is destroyed along with that window, the pointer
    // turns null and the next call makes another.
    static QPointer<ChooseModel> chooser;
    if (chooser.isNull()) chooser = new ChooseModel(getMainWindow());
    return chooser.data();
}

bool chooseModelFromDatabase(std::string& name)
{
    ChooseModel* chooser = modelChooser();
    chooser->prepare();
    chooser->polish();
    if (!chooser->run()) return false;
    // The result tells about the dialog, not the choice, so a true answer can leave name as it
    // came.
    if (chooser->hasChoice()) name = chooser->choice();
    return true;
}
