/*
 * These tests run annotation stores against real SQLite files in temporary folders and check both
 * the rows and the objects read back. The fixture opens two named connections to one file, so a
 * store can write on one while a second store loads or merges through the other. Mode, trace and
 * message hooks are global, so they are swapped in before the stores are used and put back
 * afterwards. The later tests need no fixture: they open a model's database through a scripted
 * dialog, rewrite the schema element of a report, and compare statement texts for each dialect
 * without a connection.
 */
#include "modeller/annotations/Annotation.h"
#include "modeller/annotations/AnnotationDatabase.h"
#include "modeller/annotations/AnnotationStatus.h"
#include "modeller/annotations/AnnotationStore.h"
#include "modeller/annotations/AnnotationWindow.h"

#include "core/NativePath.h"
#include "modeller/database/DatabaseConnection.h"
#include "modeller/database/editor/DatabaseConnectionEditor.h"
#include "modeller/model/tests/window/ModelTreeFixture.h"
#include "modeller/database/SqlDialect.h"
#include "modeller/database/SqlStatements.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool databaseMode() { return true; }
// Kept at file level because the message callbacks are plain function pointers and have no object
// to write to. Both callbacks in this file append here, so a test clears it before counting.
std::vector<std::string> messages;
int collect(const char* text, int)
{
    messages.emplace_back(text);
    return 1;
}
void quiet(const std::string&) {}

class AnnotationDatabaseTest : public ::testing::Test {
protected:
    // The tables must exist before a store is given its connection. The second pass runs
    // ensureAnnotationTables on a file that already has them and must again get 0.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        file = suitePath(folder.filePath("Pyx_plant.db").toStdString());
        for (const char* name : {"mine", "theirs"}) {
            int dialect = -1;
            // This handle goes out of scope at the end of each pass, but Qt keeps the connection
            // registered under its name, which is how the stores and count() fetch it later.
            QSqlDatabase connection = openDatabaseConnection(name, dialect, file, SqliteAccess::ReadWrite);
            ASSERT_TRUE(connection.isOpen());
            ASSERT_EQ(ensureAnnotationTables(connection, SqlDialectSqlite), 0);
        }
        previousMode = setAnnotationModeHook(&databaseMode);
        previousTrace = setSqlTraceHook(&quiet);
        setAnnotationMessageCallback(&collect);
        messages.clear();
        mine = std::make_unique<AnnotationStore>(&window);
        theirs = std::make_unique<AnnotationStore>(&window);
        mine->setDatabase(QSqlDatabase::database("mine"), SqlDialectSqlite);
        theirs->setDatabase(QSqlDatabase::database("theirs"), SqlDialectSqlite);
    }

    void TearDown() override
    {
        // The stores go before the connections they were given are closed. A test may already have
        // done both: resetting an empty pointer does nothing, and the close calls then run a
        // second time for the same names.
        mine.reset();
        theirs.reset();
        setAnnotationModeHook(previousMode);
        setSqlTraceHook(previousTrace);
        setAnnotationMessageCallback(nullptr);
        closeDatabaseConnection("mine");
        closeDatabaseConnection("theirs");
    }

    // Writes the row first and then files the object in the store, so database and memory agree
    // when a test starts changing things. The failure check is EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    Annotation* add(AnnotationStore& store, int32_t type, const std::string& label, const std::string& category,
                    const std::string& scan = "s1")
    {
        auto* a = new Annotation(type, label, category, Vector(1.5, -2.25, 3.125), scan, 10, 20, &window, &store);
        EXPECT_EQ(a->insertIntoDatabase(), 0);
        store.addAnnotation(a);
        return a;
    }

    // Returns the first column of the first row as an int, so it also reads single values such as
    // a type or a verified flag. A failed query or an empty result gives -1, which keeps an
    // expected 0 from passing by accident.
    int count(const std::string& sql)
    {
        QSqlQuery query(QSqlDatabase::database("mine"));
        if (!query.exec(QString::fromStdString(sql)) || !query.next())
            return -1;
        return query.value(0).toInt();
    }

    // Members are destroyed in reverse order, so the stores go before the window they point to,
    // and the folder with the database file goes last.
    QTemporaryDir folder;
    std::string file;
    AnnotationWindow window;
    std::unique_ptr<AnnotationStore> mine, theirs;
    AnnotationModeHook previousMode = nullptr;
    SqlTraceHook previousTrace = nullptr;
};

TEST_F(AnnotationDatabaseTest, QuotesAndBackslashesRoundTrip)
{
    // The quotes would end an SQL literal and the category reads like a statement of its own, so
    // the row only comes back intact if these are passed as values and not pasted into the text.
    Annotation* a = add(*mine, AnnotationLabelled, "it's a \"pipe\" at C:\\plant", "cat'1; DROP TABLE x", "scan 'q'");
    a->end1.textColumn = 0;
    a->setSecondEnd(Vector(4, 5, 6), "other\\scan", 7, 8);
    auto parent = std::make_unique<AnnotationScan>("p'1", a, &window);
    parent->textColumn = 33;
    parent->fontName = "Sans";
    parent->fontSize = 12;
    // With the top byte set this is 4279246896, above the signed 32-bit limit of 2147483647, so
    // the column and the conversions must keep the high bit.
    parent->fontColour = 0xff102030u;
    // The entry is filled in before the move, because the local pointer is empty afterwards. The
    // last argument is the verified flag that is read back below.
    a->addParent2D("p'1", std::move(parent), true);
    // Written again whole, with its second end and its parent.
    a->deleteFromDatabase();
    // The row written by add() had neither the second end nor the parent. Deleting and inserting
    // again must leave one row, not two.
    ASSERT_EQ(a->insertIntoDatabase(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_annotations"), 1);

    // This store has its own connection and has loaded nothing yet, so what it finds came through
    // the file and not from the first store's memory.
    theirs->loadFromDatabase();
    ASSERT_EQ(theirs->count(), 1u);
    Annotation* b = theirs->firstAnnotation();
    EXPECT_TRUE(b->isSameAs(*a));
    EXPECT_EQ(b->end1.scanName, "scan 'q'");
    EXPECT_EQ(b->end1.scanEntry.scanName, "scan 'q'");
    EXPECT_EQ(b->end2.scanName, "other\\scan");
    EXPECT_DOUBLE_EQ(b->end1.point.y, -2.25);
    EXPECT_DOUBLE_EQ(b->end2.point.z, 6.0);
    // A text position of 0 reads back as the picked pixel.
    EXPECT_EQ(b->end1.textColumn, 10);
    ASSERT_EQ(b->parents().size(), 1u);
    EXPECT_EQ(b->parents()[0].scanName, "p'1");
    EXPECT_TRUE(b->parents()[0].verified);
    EXPECT_EQ(b->parents()[0].entry->textColumn, 33);
    EXPECT_EQ(b->parents()[0].entry->fontName, "Sans");
    EXPECT_EQ(b->parents()[0].entry->fontSize, 12);
    EXPECT_EQ(b->parents()[0].entry->fontColour, 0xff102030u);
    // The lookup would create a missing category and return a new entry, so equal pointers show
    // that loading had already filed the annotation under this one.
    EXPECT_EQ(b->getParentEntry(), theirs->findOrAddCategory("cat'1; DROP TABLE x"));
}

// A label, a category and scans named in Latin-1 bytes come back as those
// bytes, and a rename finds its rows by them.
TEST_F(AnnotationDatabaseTest, NamesThatAreNotUtf8KeepTheirBytes)
{
    // A byte E9 followed by a space is not valid UTF-8, so a conversion through UTF-8 would lose
    // it. In the source a hex escape takes in every hex digit after it, so the character that
    // follows must not be one, as the space and the n are not.
    Annotation* a = add(*mine, AnnotationLabelled, "caf\xE9 valve", "pl\xE4n", "caf\xE9 pl\xE4n.wzc");
    a->setSecondEnd(Vector(4, 5, 6), "Station caf\xE9\\s2.wzc", 7, 8);
    a->deleteFromDatabase();
    ASSERT_EQ(a->insertIntoDatabase(), 0);
    theirs->loadFromDatabase();
    // The delete above has to find its row by the same raw bytes. Had it missed, the second insert
    // would have left two rows here.
    ASSERT_EQ(theirs->count(), 1u);
    Annotation* b = theirs->firstAnnotation();
    EXPECT_TRUE(b->isSameAs(*a));
    EXPECT_EQ(b->end1.scanName, "caf\xE9 pl\xE4n.wzc");
    EXPECT_EQ(b->end2.scanName, "Station caf\xE9\\s2.wzc");
    EXPECT_EQ(b->getParentEntry(), theirs->findOrAddCategory("pl\xE4n"));
    // Bytes that differ are different names.
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_annotations WHERE label = 'caf\xC3\xA9 valve'"), 0);
}

TEST_F(AnnotationDatabaseTest, AFontUsedByManyRowsIsStoredOnce)
{
    // Taken as a baseline, so the check holds whether or not the table already has fonts. Three
    // annotations with the same font may then add one row at most.
    const int before = count("SELECT COUNT(*) FROM db_fonts");
    for (const char* label : {"a", "b", "c"}) {
        Annotation* a = add(*mine, AnnotationMeasurement, label, "none");
        a->end1.fontColour = 5;  // the colour is not part of the font
    }
    EXPECT_LE(count("SELECT COUNT(*) FROM db_fonts"), before + 1);
}

// Two annotations that share label and category but not type are two
// annotations: changing one leaves the other's row alone.
TEST_F(AnnotationDatabaseTest, DeleteAndRelabelTouchOnlyTheirOwnType)
{
    Annotation* tieIn = add(*mine, AnnotationTieIn, "north", "none");
    add(*mine, AnnotationMeasurement, "north", "none");
    // The new label is passed in while the object still says north, so the old value is there to
    // find the row by. The object's label is set by hand afterwards, which lets the removal look
    // for south.
    tieIn->updateLabelInDatabase("south");
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_annotations WHERE label = 'north'"), 1);
    EXPECT_EQ(count("SELECT annotationType FROM db_annotations WHERE label = 'south'"), AnnotationTieIn);
    tieIn->label = "south";
    bool refreshed = false;
    // The removal is made between taking the lock and saving, and must delete the row as well as
    // the object's place in the store.
    mine->lockAndRefresh(refreshed);
    mine->removeAnnotation(tieIn);
    mine->saveAndUnlock();
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_annotations"), 1);
    EXPECT_EQ(count("SELECT annotationType FROM db_annotations"), AnnotationMeasurement);
}

TEST_F(AnnotationDatabaseTest, RenamingAScanUpdatesEndsAndScanRows)
{
    Annotation* a = add(*mine, AnnotationLabelled, "valve", "pipes", "old");
    a->addParent2D("old", std::make_unique<AnnotationScan>("old", a, &window), false);
    a->addParent2D("kept", std::make_unique<AnnotationScan>("kept", a, &window), false);
    // The parents were added after add() had written the row, so the annotation is written again
    // to give each parent its scan row.
    a->deleteFromDatabase();
    ASSERT_EQ(a->insertIntoDatabase(), 0);
    // The name is held in two tables, as an end of the annotation and as a parent scan, and both
    // must follow. The row for the other scan must stay as it is.
    mine->renameScan("old", "new");
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_annotations WHERE scan1 = 'new'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_annotation_scans WHERE scanName = 'new'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_annotation_scans WHERE scanName = 'kept'"), 1);
    // Verifying and removing a parent reach its row.
    a->getParentEntry("kept")->setVerified(true, a);
    EXPECT_EQ(count("SELECT verified FROM db_annotation_scans WHERE scanName = 'kept'"), 1);
    a->removeParent2D("kept");
    // Two scan rows were written; with one parent removed, the renamed one is left.
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_annotation_scans"), 1);
}

TEST_F(AnnotationDatabaseTest, TheDigestSeesValuesNotHowTheyRunTogether)
{
    const AnnotationStore::Digest empty = mine->tablesDigest();
    Annotation* a = add(*mine, AnnotationLabelled, "12", "3");
    const AnnotationStore::Digest one = mine->tablesDigest();
    EXPECT_NE(one, empty);
    EXPECT_EQ(mine->tablesDigest(), one);
    QSqlQuery change(QSqlDatabase::database("mine"));
    // Label and category were 12 and 3 and become 1 and 23. Joined together both give 123, so a
    // digest that ran the values together would miss this change.
    ASSERT_TRUE(change.exec("UPDATE db_annotations SET label = '1', category = '23'"));
    EXPECT_NE(mine->tablesDigest(), one);
    ASSERT_TRUE(change.exec("UPDATE db_annotations SET label = '12', category = '3', modifiedBy = ''"));
    ASSERT_TRUE(change.exec("UPDATE db_annotations SET modifiedTime = NULL"));
    // A fresh baseline, because the modified columns no longer hold what the insert wrote. Going
    // from NULL to an empty string must then leave the digest as it is.
    const AnnotationStore::Digest back = mine->tablesDigest();
    ASSERT_TRUE(change.exec("UPDATE db_annotations SET modifiedTime = ''"));
    EXPECT_EQ(mine->tablesDigest(), back);
    (void)a;
}

TEST_F(AnnotationDatabaseTest, AnotherCopysChangeIsMergedAtTheNextChange)
{
    mine->loadFromDatabase();
    Annotation* kept = add(*mine, AnnotationLabelled, "kept", "c");
    mine->saveAndUnlock();
    // Starts as true so that the false below proves the call wrote it. The store's own saved
    // insert must not count as a change by somebody else.
    bool refreshed = true;
    EXPECT_EQ(mine->lockAndRefresh(refreshed), FileReadSuccessfully);
    EXPECT_FALSE(refreshed);
    mine->saveAndUnlock();

    add(*theirs, AnnotationLabelled, "theirs", "c");
    EXPECT_EQ(mine->lockAndRefresh(refreshed), FileReadSuccessfully);
    EXPECT_TRUE(refreshed);
    // Exactly one message in the whole test so far, so the first lock, which found nothing new,
    // was silent.
    EXPECT_EQ(messages, std::vector<std::string>{"The database has changed, refreshing"});
    ASSERT_EQ(mine->count(), 2u);
    EXPECT_EQ(mine->firstAnnotation()->label, "theirs");
    // The same pointer as before the refresh: merging keeps the object whose row is unchanged, so
    // pointers held elsewhere stay good.
    EXPECT_EQ(mine->nextAnnotation(), kept);
    mine->saveAndUnlock();

    // Stores and connections are let go before another process opens the file. The check needs the
    // sqlite3 program on the path; if it cannot start, waitForFinished returns false.
    mine.reset();
    theirs.reset();
    closeDatabaseConnection("mine");
    closeDatabaseConnection("theirs");
    QProcess sqlite;
    sqlite.start("sqlite3", {QString::fromStdString(nativePath(file)), "PRAGMA integrity_check;"});
    ASSERT_TRUE(sqlite.waitForFinished());
    EXPECT_EQ(sqlite.readAllStandardOutput().trimmed(), "ok");
}

std::string serverFile;
int answer = 0;
// Kind 2 gets the answer chosen by the test; every other message is answered with 1.
int answerQuestion(const char* text, int kind)
{
    messages.emplace_back(text);
    return kind == 2 ? answer : 1;
}
// Plays the user in the connection dialog. For SQLite the file path goes into the host name field,
// and it must be set before doConnect reads the form.
void connectToFile(DatabaseConnectionsEditor& editor)
{
    editor.widget()->comboDriver->setCurrentText("QSQLITE");
    editor.widget()->editHostname->setText(QString::fromStdString(serverFile));
    editor.doConnect();
}
int changes = 0;
void markChanged(void*) { ++changes; }

// A model without an annotation database gets one only when the user says so.
TEST(AnnotationDatabaseOpening, AModelWithoutADatabaseGetsOneOnlyWhenAsked)
{
    // The window and the dialog are widgets, and Qt needs its application object before the first
    // one is made.
    ASSERT_NE(testApplication(), nullptr);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    serverFile = folder.filePath("server.db").toStdString();
    const AnnotationModeHook previousMode = setAnnotationModeHook(&databaseMode);
    const SqlTraceHook previousTrace = setSqlTraceHook(&quiet);
    const DatabaseDialogHook previousDialog = setDatabaseDialogHook(&connectToFile);
    const ServerConnectionOpener previousOpener = setServerConnectionOpener(&openServerConnection);
    setAnnotationMessageCallback(&answerQuestion);
    AnnotationWindow window;
    // The refusal has to come first: it checks that no database file was created, and the
    // accepting pass creates one at the same path.
    for (int yes : {0, 1}) {
        messages.clear();
        changes = 0;
        answer = yes;
        AnnotationStore store(&window);
        const bool opened = store.openDatabaseForModel("C:\\plants\\Plant A-1.sat", &markChanged, nullptr);
        EXPECT_EQ(opened, yes == 1);
        ASSERT_FALSE(messages.empty());
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the rest of the text free.
        EXPECT_EQ(messages[0].rfind("No annotations database specified in sat file.", 0), 0u);
        // The full model path serves as the connection name, so a registered connection shows that
        // the model was opened.
        EXPECT_EQ(QSqlDatabase::contains("C:\\plants\\Plant A-1.sat"), yes == 1);
        if (yes == 1) {
            // The space, the hyphen and the extension drop out of the file name, so Plant A-1.sat
            // gives PlantA1. The ending must come out the same on every run.
            EXPECT_EQ(store.getDatabaseName(), "Pyx_PlantA1_59d92e76");
            EXPECT_EQ(changes, 1);
            EXPECT_EQ(store.dialect(), SqlDialectSqlite);
            EXPECT_TRUE(QSqlDatabase::database("C:\\plants\\Plant A-1.sat").tables().contains("db_fonts"));
        } else {
            EXPECT_FALSE(QFile::exists(QString::fromStdString(serverFile)));
        }
    }
    // The store ended with its loop pass, but the connection is still registered under the model
    // path and is closed here by name.
    closeDatabaseConnection("C:\\plants\\Plant A-1.sat");
    setAnnotationMessageCallback(nullptr);
    setServerConnectionOpener(previousOpener);
    setDatabaseDialogHook(previousDialog);
    setSqlTraceHook(previousTrace);
    setAnnotationModeHook(previousMode);
}

TEST(AnnotationDatabaseOpening, TheReportNamesItsNewDatabaseAndKeepsItsEarlierSelf)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string report = folder.filePath("Unit 3-east.pxr").toStdString();
    const std::string earlier = "<?xml version=\"1.0\"?>\n<report><schema>old</schema><model>m</model></report>\n";
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the store reads it.
        std::ofstream(report) << earlier;
    }
    AnnotationStore store;
    store.setDatabaseName("Pyx_Unit3east");
    ASSERT_TRUE(store.writeSchemaIntoReport(suitePath(report)));
    QFile written(QString::fromStdString(report));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_TRUE(text.contains("<schema>Pyx_Unit3east</schema>"));
    EXPECT_TRUE(text.contains("<model>m</model>"));
    // The backup sits beside the report, with .pxr replaced by OldPXR.bak, and must hold the
    // earlier text byte for byte.
    std::ifstream backup(folder.filePath("Unit 3-eastOldPXR.bak").toStdString());
    std::ostringstream kept;
    kept << backup.rdbuf();
    EXPECT_EQ(kept.str(), earlier);

    // A report without the element gets one; one that is no XML is left alone.
    {
        std::ofstream(report) << "<report/>";
    }
    ASSERT_TRUE(store.writeSchemaIntoReport(suitePath(report)));
    QFile again(QString::fromStdString(report));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_TRUE(again.readAll().contains("<schema>Pyx_Unit3east</schema>"));
    {
        std::ofstream(report) << "not <xml";
    }
    EXPECT_FALSE(store.writeSchemaIntoReport(suitePath(report)));
    std::ifstream left(report);
    std::ostringstream leftText;
    leftText << left.rdbuf();
    EXPECT_EQ(leftText.str(), "not <xml");
    // Three writes were tried, yet only the report and one backup remain: the backup name is
    // reused and no temporary file stays behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
}

TEST(AnnotationStatements, ServerTextsCarryTheirKeyAndClock)
{
    EXPECT_EQ(selectAnnotationIds.text(SqlDialectMySql), "SELECT id FROM db_annotations ORDER BY id");
    // The key column is idd on SQL Server and id on MySQL, in both the list and the ordering.
    EXPECT_EQ(selectAnnotationIds.text(SqlDialectSqlServer), "SELECT idd FROM db_annotations ORDER BY idd");
    // The time comes from the server's own clock function written into the text, so the first
    // placeholder stands for the value after it.
    EXPECT_NE(insertAnnotation.text(SqlDialectSqlServer).find("VALUES (getDate(), ?"), std::string::npos);
    EXPECT_NE(insertAnnotation.text(SqlDialectMySql).find("VALUES (now(), ?"), std::string::npos);
    EXPECT_NE(insertAnnotation.text(SqlDialectSqlite).find("VALUES (datetime('now'), ?"), std::string::npos);
    EXPECT_EQ(selectLastInsertId.text(SqlDialectSqlServer), "SELECT @@IDENTITY");
    // Type, label and category together pick the row, and values must be bound in this order.
    // Without the type, annotations sharing a name would be deleted together.
    EXPECT_EQ(deleteAnnotation.text(SqlDialectOracle),
              "DELETE FROM db_annotations WHERE annotationType = ? AND label = ? AND category = ?");
    for (const SqlStatementTable* t : {&insertAnnotation, &deleteAnnotation, &selectFontId})
        EXPECT_FALSE(t->hasDialect(SqlDialectNone));
}

}
