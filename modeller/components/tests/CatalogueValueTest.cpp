#include "modeller/components/tests/CatalogueFixture.h"

#include "modeller/components/CatalogueSchema.h"
#include "modeller/components/CatalogueValue.h"
#include "modeller/components/ForgeDatabase.h"
#include "modeller/components/ForgeSql.h"
#include "modeller/model/tests/DocumentFixture.h"

#include "core/StringCipher.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

struct FormCase {
    std::string stored;
    StoredValueForm form;
    std::string value;
};

TEST(CatalogueValueTest, StoredFormsGiveTheirValues)
{
    useTestCipherKey();
    const FormCase cases[] = {
        {"12.5", StoredValueForm::Plain, "12.5"},
        {"VAR", StoredValueForm::Plain, "VAR"},
        {"Encrypted", StoredValueForm::Plain, "Encrypted"},
        {encipheredValue("279.4"), StoredValueForm::Enciphered, "279.4"},
        {encipheredValue("d/2+ff"), StoredValueForm::Enciphered, "d/2+ff"},
        {encipheredValue("279.4") + ",ignored", StoredValueForm::Enciphered, "279.4"},
        {"Thickness,25.4", StoredValueForm::Labelled, "25.4"},
        {"encrypted,12", StoredValueForm::Labelled, "12"},
        {"EncryptedX,12", StoredValueForm::Labelled, "12"},
        {"a,b,c", StoredValueForm::Labelled, "b"},
        {"x,", StoredValueForm::Labelled, ""},
        {",5", StoredValueForm::Labelled, "5"},
    };
    for (const FormCase& c : cases) {
        EXPECT_EQ(storedValueForm(c.stored), c.form) << c.stored;
        std::string value = "old";
        EXPECT_TRUE(decodeStoredValue(c.stored, value)) << c.stored;
        EXPECT_EQ(value, c.value) << c.stored;
    }
}

TEST(CatalogueValueTest, ValuesThatDoNotDecipherAreRefused)
{
    useTestCipherKey();
    const std::string good = encipheredValue("279.4");
    const std::string cases[] = {
        "Encrypted,zz",
        "Encrypted,00112233445566778899aabbccddeeff",
        "Encrypted," + good.substr(10, 16),
    };
    for (const std::string& stored : cases) {
        std::string value = "old";
        EXPECT_FALSE(decodeStoredValue(stored, value)) << stored;
        EXPECT_EQ(value, "") << stored;
    }
    // No key set: nothing deciphers.
    clearCipherKeys();
    std::string value;
    EXPECT_FALSE(decodeStoredValue(good, value));
    useTestCipherKey();
    EXPECT_TRUE(decodeStoredValue(good, value));
    EXPECT_EQ(value, "279.4");
}

TEST(CatalogueValueTest, NumbersReadInTheCLocale)
{
    const std::pair<const char*, double> cases[] = {
        {"12.5", 12.5},
        {"-3", -3.0},
        {"7mm", 7.0},
        {"abc", 0.0},
        {"", 0.0},
        {" 2.25", 2.25},
        {"1e3", 1000.0},
    };
    for (const auto& [text, number] : cases)
        EXPECT_DOUBLE_EQ(catalogueNumber(text), number) << text;
}

class CatalogueTablesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { documentTestApplication(); }
    QTemporaryDir folder;
};

// Identifier columns have numeric affinity, so an identifier asked for as
// the text '7' finds the row stored as the number 7.
TEST_F(CatalogueTablesTest, IdentifierAskedAsTextFindsTheNumber)
{
    const std::string path = fixturePath(folder.path().toStdString(), "one.sq");
    ASSERT_TRUE(CatalogueFixture::flangeCatalogue().write(path));
    ForgeDatabase catalogue(path, path, 1);
    ASSERT_TRUE(catalogue.open());
    for (const QVariant& id : {QVariant(QStringLiteral("7")), QVariant(7)}) {
        QSqlQuery query = makeQuery(catalogue_sql::standardName, *catalogue.getDatabase(), {id});
        ASSERT_TRUE(query.isActive());
        ASSERT_TRUE(query.next()) << id.toString().toStdString();
        EXPECT_EQ(queryValueText(query.value(0)), "ANSI B16.5");
    }
    QSqlQuery none = makeQuery(catalogue_sql::standardName, *catalogue.getDatabase(), {QStringLiteral("8")});
    ASSERT_TRUE(none.isActive());
    EXPECT_FALSE(none.next());
}

// A name with SQL in it is a value like any other.
TEST_F(CatalogueTablesTest, BoundTextNeverBecomesSql)
{
    const std::string path = fixturePath(folder.path().toStdString(), "one.sq");
    ASSERT_TRUE(CatalogueFixture::flangeCatalogue().write(path));
    ForgeDatabase catalogue(path, path, 1);
    ASSERT_TRUE(catalogue.open());
    QSqlQuery query =
        makeQuery(catalogue_sql::standardName, *catalogue.getDatabase(), {QStringLiteral("7 OR 1=1")});
    ASSERT_TRUE(query.isActive());
    EXPECT_FALSE(query.next());
}

TEST_F(CatalogueTablesTest, SameIdentifiersOfTwoCataloguesStayApart)
{
    CatalogueFixture other = CatalogueFixture::flangeCatalogue();
    other.standards = {{7, "DIN 2633"}};
    const std::string first = fixturePath(folder.path().toStdString(), "a.sq");
    const std::string second = fixturePath(folder.path().toStdString(), "b.sq");
    ASSERT_TRUE(CatalogueFixture::flangeCatalogue().write(first));
    ASSERT_TRUE(other.write(second));
    ForgeDatabase a(first, first, 1), b(second, second, 2);
    ASSERT_TRUE(a.open());
    ASSERT_TRUE(b.open());
    QSqlQuery fromA = makeQuery(catalogue_sql::standardName, *a.getDatabase(), {7});
    QSqlQuery fromB = makeQuery(catalogue_sql::standardName, *b.getDatabase(), {7});
    ASSERT_TRUE(fromA.next());
    ASSERT_TRUE(fromB.next());
    EXPECT_EQ(queryValueText(fromA.value(0)), "ANSI B16.5");
    EXPECT_EQ(queryValueText(fromB.value(0)), "DIN 2633");
}

TEST_F(CatalogueTablesTest, QueryValuesAndFailures)
{
    EXPECT_EQ(queryValueText(QVariant()), "");
    EXPECT_EQ(queryValueText(QVariant(QString())), "");
    EXPECT_EQ(queryValueText(QVariant(12)), "12");
    EXPECT_EQ(toStdString(QString::fromLatin1("caf\xe9")), std::string("caf\xe9"));
    const std::string path = fixturePath(folder.path().toStdString(), "one.sq");
    ASSERT_TRUE(CatalogueFixture::flangeCatalogue().write(path));
    ForgeDatabase catalogue(path, path, 1);
    ASSERT_TRUE(catalogue.open());
    QSqlQuery failed = makeQuery("SELECT nosuch FROM Standards WHERE standardId = ?", *catalogue.getDatabase(), {7});
    EXPECT_FALSE(failed.isActive());
    EXPECT_EQ(forgeQueryErrorText(failed), "Other database error");
}

}  // namespace
