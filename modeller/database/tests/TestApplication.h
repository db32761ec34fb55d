#pragma once
// One application object for all the SQL layer's tests: a widget
// application, since the connection editor is a dialog (offscreen).

#include "modeller/database/DatabaseConnection.h"
#include "modeller/database/editor/DatabaseConnectionEditor.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlDriverCreator>

// A driver whose connections always open, standing in for a server the
// test machine does not have: "TESTODBC" (an ODBC name) and "TESTOTHER".
class AlwaysOpenDriver : public QSqlDriver {
public:
    bool hasFeature(DriverFeature) const override { return false; }
    bool open(const QString&, const QString&, const QString&, const QString&, int, const QString&) override
    {
        setOpen(true);
        setOpenError(false);
        return true;
    }
    void close() override { setOpen(false); }
    QSqlResult* createResult() const override { return nullptr; }
};

// Before the connection editor lists the drivers. Qt keeps the creators
// without ever deleting them: they live here for the whole run.
inline void ensureTestApplication()
{
    static QSqlDriverCreator<AlwaysOpenDriver> odbcCreator, otherCreator;
    static const bool registered = [] {
        QSqlDatabase::registerSqlDriver("TESTODBC", &odbcCreator);
        QSqlDatabase::registerSqlDriver("TESTOTHER", &otherCreator);
        return true;
    }();
    (void)registered;
    // A connection without a file goes through the dialog, as in the program.
    setServerConnectionOpener(&openServerConnection);
    static int argc = 1;
    static char name[] = "database_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        new QApplication(argc, argv);
}
