/*
 * Builds the server connection dialog and turns its fields into an open QSqlDatabase.
 * openServerConnection drives it: it names the connection on the shared editor, fills the fields
 * from the options, may try to connect without showing the dialog, and otherwise waits in a nested
 * event loop that accept or reject ends. openConnection registers the connection under its name,
 * opens it, remembers the settings that worked and removes the registration on failure.
 * setConnectionName has to come first because it clears what the previous run left, and
 * takeConnection comes last because it empties the editor. The hooks, the options pointer and the
 * running loop are variables shared by all functions here.
 */
#include "DatabaseConnectionEditor.h"

#include "core/Seam.h"
#include "modeller/database/SqlDialect.h"
#include "modeller/database/SqlStatements.h"

#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSizeGrip>
#include <QSpacerItem>
#include <QSpinBox>
#include <QSqlError>
#include <QVBoxLayout>
#include <QtGlobal>

#include <memory>

namespace {
DatabaseWaitBoxHook waitBoxHook = nullptr;
DatabaseDialogHook dialogHook = nullptr;
// While this is null, editorOptions asks currentOptions() anew on each call, so a later change of
// the program's options is picked up.
GlobalVariables* explicitOptions = nullptr;
// Points at the innermost loop that openServerConnection is running, on that function's stack;
// null when none runs, which accept and reject test before quitting it.
QEventLoop* runningLoop = nullptr;

GlobalVariables* editorOptions()
{
    return explicitOptions ? explicitOptions : currentOptions();
}

const char* const miscellaneous = "Miscellaneous";
}

// Returns the hook that was set before, so that a caller can put it back afterwards; null removes
// the hook.
DatabaseWaitBoxHook setDatabaseWaitBoxHook(DatabaseWaitBoxHook hook)
{
    const DatabaseWaitBoxHook previous = waitBoxHook;
    waitBoxHook = hook;
    return previous;
}

DatabaseDialogHook setDatabaseDialogHook(DatabaseDialogHook hook)
{
    const DatabaseDialogHook previous = dialogHook;
    dialogHook = hook;
    return previous;
}

GlobalVariables* setDatabaseConnectionOptions(GlobalVariables* options)
{
    GlobalVariables* previous = explicitOptions;
    explicitOptions = options;
    return previous;
}

// Matches whole names only: "QODBC3" gives "QODBC", while "QODBC", an empty name or an unlisted
// driver comes back unchanged.
std::string currentSqlDriverName(const std::string& driverName)
{
    if (driverName == "QMYSQL3")
        return "QMYSQL";
    if (driverName == "QODBC3")
        return "QODBC";
    if (driverName == "QOCI8")
        return "QOCI";
    if (driverName == "QSQLITE3")
        return "QSQLITE";
    return driverName;
}

// The order matters at the end: languageChange writes into the labels and the port box, so they
// have to exist by then. The child widgets are owned by their Qt parents and need no delete.
DatabaseConnectionWidget::DatabaseConnectionWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName("DatabaseConnectionWidget");
    setFixedSize(241, 210);
    auto* layout16 = new QVBoxLayout(this);
    layout16->setObjectName("layout16");
    layout16->setContentsMargins(11, 11, 11, 11);
    layout16->setSpacing(6);

    auto* layout11 = new QHBoxLayout();
    layout11->setObjectName("layout11");
    labelDriver = new QLabel(this);
    labelDriver->setObjectName("labelDriver");
    comboDriver = new QComboBox(this);
    comboDriver->setObjectName("comboDriver");
    // Editable, so that setCurrentText can put in a remembered driver name that is not in the
    // list; a fixed list would ignore it.
    comboDriver->setEditable(true);
    labelDriver->setBuddy(comboDriver);
    layout11->addWidget(labelDriver);
    layout11->addWidget(comboDriver);
    layout16->addLayout(layout11);

    checkUseWinAuth = new QCheckBox(this);
    checkUseWinAuth->setObjectName("checkUseWinAuth");
    layout16->addWidget(checkUseWinAuth);

    useWinAuthGroup = new QGroupBox(this);
    useWinAuthGroup->setObjectName("useWinAuthGroup");
    auto* layout15 = new QGridLayout(useWinAuthGroup);
    layout15->setObjectName("layout15");
    labelUser = new QLabel(useWinAuthGroup);
    labelUser->setObjectName("labelUser");
    editUsername = new QLineEdit(useWinAuthGroup);
    editUsername->setObjectName("editUsername");
    labelPass = new QLabel(useWinAuthGroup);
    labelPass->setObjectName("labelPass");
    editPassword = new QLineEdit(useWinAuthGroup);
    editPassword->setObjectName("editPassword");
    editPassword->setEchoMode(QLineEdit::Password);
    labelUser->setBuddy(editUsername);
    labelPass->setBuddy(editPassword);
    layout15->addWidget(labelUser, 0, 0);
    layout15->addWidget(editUsername, 0, 1);
    layout15->addWidget(labelPass, 1, 0);
    layout15->addWidget(editPassword, 1, 1);
    layout16->addWidget(useWinAuthGroup);

    auto* layout8 = new QHBoxLayout();
    layout8->setObjectName("layout8");
    labelHost = new QLabel(this);
    labelHost->setObjectName("labelHost");
    editHostname = new QLineEdit(this);
    editHostname->setObjectName("editHostname");
    labelHost->setBuddy(editHostname);
    layout8->addWidget(labelHost);
    layout8->addWidget(editHostname);
    layout16->addLayout(layout8);

    auto* layout9 = new QHBoxLayout();
    layout9->setObjectName("layout9");
    labelPort = new QLabel(this);
    labelPort->setObjectName("labelPort");
    editPort = new QSpinBox(this);
    editPort->setObjectName("editPort");
    // -1 is the value Qt uses for the driver's default port. As the minimum of the range it is
    // also the value shown as the special text "Default".
    editPort->setRange(-1, 65535);
    editPort->setValue(-1);
    labelPort->setBuddy(editPort);
    layout9->addWidget(labelPort);
    layout9->addWidget(editPort);
    layout16->addLayout(layout9);

    languageChange();
    setTabOrder(editUsername, editPassword);
    setTabOrder(editPassword, editHostname);
    setTabOrder(editHostname, editPort);
    setTabOrder(editPort, comboDriver);
    connect(checkUseWinAuth, &QCheckBox::toggled, this, &DatabaseConnectionWidget::useWinAuth);
    // textActivated fires only when the user picks an entry. Code that changes the driver itself
    // has to call changeDriver afterwards to bring the label in line.
    connect(comboDriver, &QComboBox::textActivated, this, &DatabaseConnectionWidget::changeDriver);
    init();
}

void DatabaseConnectionWidget::languageChange()
{
    setWindowTitle("Edit Database Connection");
    labelDriver->setText("D&river");
    checkUseWinAuth->setText("Windows NT Authentication");
    labelUser->setText("&Username:");
    labelPass->setText("&Password:");
    labelHost->setText("&Hostname:");
    labelPort->setText("P&ort");
    editPort->setSpecialValueText("Default");
}

// Reads the combo box rather than the argument, so callers may pass any text. The match is on a
// part of the name, so "QMYSQL" and "QMYSQL3" are treated alike.
void DatabaseConnectionWidget::changeDriver(const QString&)
{
    const QString current = comboDriver->currentText();
    if (current.contains("MYSQL"))
        labelHost->setText("&Hostname");
    else if (current.contains("ODBC"))
        labelHost->setText("&DSN Name");
}

// Only switches the four widgets on or off; the texts in them stay and are there again when the
// box is unticked.
void DatabaseConnectionWidget::useWinAuth(bool checked)
{
    for (QWidget* field : {static_cast<QWidget*>(labelUser), static_cast<QWidget*>(editUsername),
                           static_cast<QWidget*>(labelPass), static_cast<QWidget*>(editPassword)})
        field->setEnabled(!checked);
}

// Leaves connGroupBoxLayout empty for the derived class to fill. The Connect button is tied to the
// virtual doConnect, so a click runs the derived class's override.
DatabaseConnectionBase::DatabaseConnectionBase(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setObjectName("DatabaseConnectionBase");
    setSizeGripEnabled(true);
    auto* outer = new QVBoxLayout(this);
    connGroupBox = new QGroupBox(this);
    connGroupBox->setObjectName("connGroupBox");
    auto* column = new QVBoxLayout(connGroupBox);
    column->setSpacing(0);
    column->setContentsMargins(2, 2, 2, 2);
    connGroupBoxLayout = new QGridLayout();
    connGroupBoxLayout->setAlignment(Qt::AlignTop);
    column->addLayout(connGroupBoxLayout);
    outer->addWidget(connGroupBox);

    auto* layout4 = new QHBoxLayout();
    layout4->setObjectName("Layout4");
    buttonConnect = new QPushButton(this);
    buttonConnect->setObjectName("buttonConnect");
    buttonConnect->setAutoDefault(true);
    buttonConnect->setDefault(true);
    buttonClose = new QPushButton(this);
    buttonClose->setObjectName("buttonClose");
    layout4->addWidget(buttonConnect);
    layout4->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout4->addWidget(buttonClose);
    outer->addLayout(layout4);

    languageChange();
    resize(QSize(257, 300).expandedTo(minimumSizeHint()));
    setTabOrder(buttonClose, buttonConnect);
    // Cancel also goes through accept. openServerConnection does not look at the dialog result:
    // whether the editor holds a connection decides the outcome.
    connect(buttonClose, &QPushButton::clicked, this, &DatabaseConnectionBase::accept);
    connect(buttonConnect, &QPushButton::clicked, this, &DatabaseConnectionBase::doConnect);
    init();
}

void DatabaseConnectionBase::languageChange()
{
    setWindowTitle("Database Connection");
    connGroupBox->setTitle("Connection");
    buttonConnect->setText("Connec&t");
    // Has to follow setText, which replaces the button's shortcut with the one given by the "&" in
    // the text.
    buttonConnect->setShortcut(QKeySequence("Alt+T"));
    buttonClose->setText("&Cancel");
    buttonClose->setShortcut(QKeySequence("Alt+C"));
    buttonClose->setWhatsThis("Close the dialog and discard any changes.");
}

// The editor is shown with show(), not exec(), so closing the dialog would not end the nested
// loop; it is told to quit here.
void DatabaseConnectionBase::accept()
{
    QDialog::accept();
    if (runningLoop)
        runningLoop->quit();
}

// Escape and the window's close button arrive here, and without the quit openServerConnection
// would keep waiting behind a hidden dialog.
void DatabaseConnectionBase::reject()
{
    QDialog::reject();
    if (runningLoop)
        runningLoop->quit();
}

void DatabaseConnectionBase::doConnect()
{
    qWarning("DatabaseConnectionBase::doConnect(): Not implemented yet");
}

DatabaseConnectionsEditor::DatabaseConnectionsEditor()
    : DatabaseConnectionBase(nullptr, Qt::WindowStaysOnTopHint | Qt::Dialog)
{
    setObjectName("DatabaseConnectionsEditor");
    setModal(false);
    widget_ = new DatabaseConnectionWidget(connGroupBox);
    connGroupBoxLayout->addWidget(widget_, 0, 0);

    QStringList drivers = QSqlDatabase::drivers();
    for (qsizetype i = 0; i < drivers.size(); ++i) {
        if (drivers[i].contains("ODBC")) {
            // The first entry becomes the combo box's selection, so ODBC is preselected where it
            // is available: QSQLITE, QODBC, QMYSQL becomes QODBC, QSQLITE, QMYSQL.
            drivers.move(i, 0);
            break;
        }
    }
    widget_->comboDriver->addItems(drivers);
    widget_->changeDriver(widget_->comboDriver->currentText());
}

// Drops only the editor's handle. A connection registered with Qt under the name stays there until
// openConnection deals with it. The dialect goes back to -1, which is what a cancelled dialog then
// reports.
void DatabaseConnectionsEditor::setConnectionName(const std::string& name)
{
    connectionName_ = name;
    setWindowTitle(QString::fromStdString("Database: " + name));
    connection_ = QSqlDatabase();
    hasConnection_ = false;
    dialect_ = -1;
}

bool DatabaseConnectionsEditor::openConnection()
{
    const QString driverText = widget_->comboDriver->currentText();
    const std::string driver = driverText.toStdString();
    const QString name = QString::fromStdString(connectionName_);
    if (!hasConnection_) {
        // A closed connection left under the name by an earlier attempt is
        // replaced; an open one belongs to somebody and is not touched.
        if (QSqlDatabase::contains(name)) {
            // The false keeps database() from opening the connection as a side effect, which would
            // make the isOpen test meaningless.
            QSqlDatabase existing = QSqlDatabase::database(name, false);
            if (existing.isOpen()) {
                connection_ = existing;
                hasConnection_ = true;
                // The dialect comes from the driver of the connection found, since the fields may
                // name another one and are not used on this path.
                dialect_ = sqlDialectOfDriver(existing.driverName().toStdString());
                return true;
            }
            // Qt expects no handle to be left when a connection is removed, so the local one is
            // emptied first.
            existing = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
        }
        connection_ = QSqlDatabase::addDatabase(QString::fromStdString(currentSqlDriverName(driver)), name);
        hasConnection_ = true;
        dialect_ = sqlDialectOfDriver(driver);
        // For ODBC the database name is the data source, so the host field serves as both. For
        // MySQL it stays unset and the connection opens without a database selected.
        if (dialect_ != SqlDialectMySql)
            connection_.setDatabaseName(widget_->editHostname->text());
        connection_.setUserName(widget_->editUsername->text());
        connection_.setPassword(widget_->editPassword->text());
        connection_.setHostName(widget_->editHostname->text());
        connection_.setPort(widget_->editPort->value());
    }
    if (connection_.open()) {
        // Settings are remembered only after a successful open, so a mistyped host does not
        // replace the last one that worked.
        if (GlobalVariables* options = editorOptions()) {
            options->LastDbDriver = widget_->comboDriver->currentText().toStdString();
            options->LastDbUserName = widget_->editUsername->text().toStdString();
            options->LastHostName = widget_->editHostname->text().toStdString();
            options->setOption(miscellaneous, "LastDbDriver", options->LastDbDriver);
            options->setOption(miscellaneous, "LastDbUserName", options->LastDbUserName);
            options->setOption(miscellaneous, "LastHostName", options->LastHostName);
            if (options->SavePasswords == 1)
                options->setOption(miscellaneous, "LastPassword", widget_->editPassword->text().toStdString());
            options->saveOptionsFile(1);
        }
        dialect_ = sqlDialectOfDriver(driver);
        return true;
    }
    // The error has to be read before the handle is dropped below, because it belongs to the
    // connection.
    const QSqlError error = connection_.lastError();
    const std::string message =
        "Could not connect to the database.\nPlease ensure that the database server is running and that all the "
        "connection information is correct.\n[ " +
        error.nativeErrorCode().toStdString() + " " + error.text().toStdString() + " ]";
    // The handle goes before the registration, as Qt requires. With hasConnection_ false again,
    // the next click on Connect registers a new connection from the corrected fields.
    connection_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    hasConnection_ = false;
    dialect_ = -1;
    showMessageString(message, 7);
    return false;
}

// After this the caller holds the connection and has to close and remove it; a second call returns
// an invalid one. dialect_ is kept, so it can be read before or after.
QSqlDatabase DatabaseConnectionsEditor::takeConnection()
{
    QSqlDatabase made = hasConnection_ ? connection_ : QSqlDatabase();
    connection_ = QSqlDatabase();
    hasConnection_ = false;
    return made;
}

// A failed attempt leaves the dialog open with its fields as they were, so the user can correct
// them and try again.
void DatabaseConnectionsEditor::doConnect()
{
    if (openConnection())
        accept();
}

DatabaseConnectionsEditor& databaseConnectionsEditor()
{
    // Goes when the program's event loop ends, while the application is
    // still whole: a widget deleted from the application's destroyed signal
    // gives up its focus to an input method that has gone (a driver picked
    // from the drop-down list leaves the focus on the list after the editor
    // is hidden), which crashed the exit.
    // The destroyed signal is left for an application whose loop never ran.
    static DatabaseConnectionsEditor* editor = nullptr;
    if (!editor) {
        editor = new DatabaseConnectionsEditor();
        auto dropEditor = [] {
            delete editor;
            editor = nullptr;
        };
        // The editor is also the context object of both connections. Deleting it disconnects them,
        // so whichever signal comes first does the work and the other finds nothing to call.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, editor, dropEditor);
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, editor, dropEditor);
    }
    return *editor;
}

// Without a QApplication the result is invalid and dialect keeps the caller's value. After a
// cancelled dialog the result is invalid too, but dialect is -1.
QSqlDatabase openServerConnection(const std::string& connectionName, int& dialect)
{
    // The editor is a dialog: a program without widgets has no way to it.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return {};
    DatabaseConnectionsEditor& editor = databaseConnectionsEditor();
    editor.setConnectionName(connectionName);
    DatabaseConnectionWidget& fields = *editor.widget();
    GlobalVariables* options = editorOptions();
    if (options) {
        fields.editUsername->setText(QString::fromStdString(options->LastDbUserName));
        fields.editHostname->setText(QString::fromStdString(options->LastHostName));
        // The editor outlives each call, so the field is emptied when passwords are not saved;
        // otherwise one typed earlier would show up again.
        fields.editPassword->setText(options->SavePasswords == 1 ? QString::fromStdString(options->LastPassword)
                                                                 : QString());
        if (!options->LastDbDriver.empty())
            fields.comboDriver->setCurrentText(QString::fromStdString(options->LastDbDriver));
    }
    fields.checkUseWinAuth->setChecked(false);
    // Called directly because setChecked emits toggled only on a change, and the box may already
    // be unticked.
    fields.useWinAuth(false);
    fields.changeDriver(fields.comboDriver->currentText());

    // The attempt without a dialog needs a remembered data source and no remembered user. With
    // QODBC, host "Models" and an empty user it is made; with a user name set, the dialog comes up
    // at once.
    if (options && fields.comboDriver->currentText().contains("ODBC") && !options->LastHostName.empty() && options->LastDbUserName.empty()) {
        const bool ranOut =
            waitBoxHook ? waitBoxHook("Connecting to the database using Windows NT authentication") : true;
        if (ranOut) {
            // When this fails, openConnection has already shown the error and cleaned up, and
            // control falls through to the dialog.
            if (editor.openConnection()) {
                dialect = editor.dialect();
                return editor.takeConnection();
            }
        } else {
            // The user stopped the wait: ticking the box emits toggled, which greys out the user
            // and password fields in the dialog that follows.
            fields.checkUseWinAuth->setChecked(true);
        }
    }

    if (dialogHook) {
        // The editor's state is read as soon as the hook returns, so the hook has to finish
        // connecting or cancelling before that.
        dialogHook(editor);
    } else {
        QEventLoop loop;
        // A call made while another one waits gets its own loop. Restoring the outer pointer lets
        // the earlier dialog be closed afterwards and leaves no pointer to the finished local
        // loop.
        QEventLoop* outer = runningLoop;
        runningLoop = &loop;
        editor.show();
        loop.exec();
        runningLoop = outer;
        // accept and reject have hidden the dialog already, but the loop also ends when the
        // application quits, with the window still showing.
        editor.hide();
    }
    dialect = editor.dialect();
    return editor.takeConnection();
}

// The seams declared here, in the list the start-up checks.
namespace {
// The lambda reads waitBoxHook when it is called, not when the entry is made, so a hook installed
// later is seen.
const SeamListing listedSeam("setDatabaseWaitBoxHook", [] { return static_cast<bool>(waitBoxHook); });
}  // namespace
