#pragma once
// The database connection dialog: the driver, the user, the host (or data
// source) and the port of a server connection, pre-filled with the settings
// of the last connection that opened. One editor exists per process.

#include <QDialog>
#include <QSqlDatabase>
#include <QWidget>

#include <string>

class GlobalVariables;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The fields.
class DatabaseConnectionWidget : public QWidget {
    Q_OBJECT
public:
    explicit DatabaseConnectionWidget(QWidget* parent = nullptr);

    QLabel* labelDriver;
    QComboBox* comboDriver;
    QCheckBox* checkUseWinAuth;
    QGroupBox* useWinAuthGroup;
    QLabel* labelUser;
    QLineEdit* editUsername;
    QLabel* labelPass;
    QLineEdit* editPassword;
    QLabel* labelHost;
    QLineEdit* editHostname;
    QLabel* labelPort;
    QSpinBox* editPort;

public slots:
    virtual void languageChange();
    virtual void init() {}
    virtual void destroy() {}
    virtual void changeDriver(const QString& driver);
    virtual void useWinAuth(bool checked);
};

// The frame: a "Connection" group with Connect and Cancel below it.
class DatabaseConnectionBase : public QDialog {
    Q_OBJECT
public:
    explicit DatabaseConnectionBase(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    QGroupBox* connGroupBox;
    QGridLayout* connGroupBoxLayout;
    QPushButton* buttonConnect;
    QPushButton* buttonClose;

public slots:
    virtual void languageChange();
    void accept() override;
    void reject() override;
    virtual void init() {}
    virtual void destroy() {}
    virtual void doConnect();
};

// The dialog with the fields inside and the connecting logic.
class DatabaseConnectionsEditor : public DatabaseConnectionBase {
    Q_OBJECT
public:
    DatabaseConnectionsEditor();

    // Names the connection to make; forgets any earlier connection.
    void setConnectionName(const std::string& name);
    const std::string& connectionName() const { return connectionName_; }
    // Connects with the fields' settings; true when the connection opened.
    bool openConnection();
    QSqlDatabase connection() const { return connection_; }
    int dialect() const { return dialect_; }
    bool hasConnection() const { return hasConnection_; }
    // Hands the connection over: the editor keeps no copy that would keep
    // the caller from closing it.
    QSqlDatabase takeConnection();

    DatabaseConnectionWidget* widget() const { return widget_; }

public slots:
    void doConnect() override;

private:
    DatabaseConnectionWidget* widget_;
    std::string connectionName_;
    QSqlDatabase connection_;
    bool hasConnection_ = false;
    int dialect_ = -1;
};

// The one editor, made on first use.
DatabaseConnectionsEditor& databaseConnectionsEditor();

// The wait box shown before a data source is tried with the desktop login:
// true when its time ran out, false when the user cancelled. The modelling
// dialogs install theirs at start-up; without one the time counts as run out.
using DatabaseWaitBoxHook = bool (*)(const std::string& message);
DatabaseWaitBoxHook setDatabaseWaitBoxHook(DatabaseWaitBoxHook hook);

// Runs the shown editor until it is left (tests answer it here instead of
// an event loop). Without a hook the editor is shown and a nested event loop
// runs until Connect succeeds or the dialog is closed.
using DatabaseDialogHook = void (*)(DatabaseConnectionsEditor& editor);
DatabaseDialogHook setDatabaseDialogHook(DatabaseDialogHook hook);

// The options the editor reads and remembers settings in; null: the
// program's (currentOptions). Not owned.
GlobalVariables* setDatabaseConnectionOptions(GlobalVariables* options);

// The program's server connection opener (setServerConnectionOpener): the
// desktop login or this dialog; invalid in a program without widgets.
QSqlDatabase openServerConnection(const std::string& connectionName, int& dialect);

// The Qt 6 name of a driver also known by its Qt 3 name.
std::string currentSqlDriverName(const std::string& driverName);
