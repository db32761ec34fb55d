/*
 * Checks a single target in its three outward forms: the fixed-size binary record, the text lines
 * and the entry in a table keyed by name. Records pass through a QDataStream set to the Qt 3.3
 * format, which both the writing and the reading side must use. The table test sets each entry's
 * ownerList first, because renaming, rekeying and removal reach the table through that pointer.
 */
#include "scan/targets/TargetPos.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <gtest/gtest.h>

#include <functional>
#include <iomanip>
#include <sstream>

namespace {

// Builds a record by hand, so that the reader is tested independently of writeRecord. writeBytes
// puts a 4-byte length before the block, giving 4 + 128 + 4 + 7 * 4 = 164 bytes.
QByteArray record(const std::string& name, int32_t flags, float x)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // In this format a float takes 4 bytes. Newer stream versions write floats as doubles by
    // default, which would make the record 192 bytes long.
    out.setVersion(QDataStream::Qt_3_3);
    char block[128] = {};
    std::snprintf(block, sizeof block, "%s", name.c_str());
    out.writeBytes(block, 128);
    out << flags << x << 2.0f << 3.0f << 4.0f << 5.0f << 6.0f << 7.0f;
    return bytes;
}

}  // namespace

TEST(TargetPos, DefaultNamesCount)
{
    TargetPos a, b;
    // The number follows the 8 characters of "unnamed_". The counter is shared by all targets in
    // the process, so only the difference between two names can be tested.
    const int first = std::stoi(std::string(a.getName()).substr(8));
    EXPECT_EQ(std::string(b.getName()), "unnamed_" + std::to_string(first + 1));
    EXPECT_EQ(a.getRegistrationStatus(1), -1);
    EXPECT_EQ(a.getRegistrationStatus(3), -1);
    EXPECT_TRUE(a.isUsedForRegistration());
}

TEST(TargetPos, RecordFlagsAndLimits)
{
    // The second lowest byte of the flags is 1 and is read as kind 1. Of the low byte 0x0B, only 1
    // remains in the flags field.
    const QByteArray bytes = record("T9", 0x0000010B, 2.5e6f);
    ASSERT_EQ(bytes.size(), TargetPos::recordSize);
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_3_3);
    TargetPos t;
    ASSERT_TRUE(t.readRecord(in));
    EXPECT_EQ(std::string(t.getName()), "T9");
    EXPECT_EQ(t.kind, 1);
    EXPECT_EQ(t.symbol, 114);
    EXPECT_FALSE(t.hasOrientation);
    EXPECT_FALSE(t.isUsedForRegistration());
    EXPECT_EQ(t.flags, 1);
    // An x of 2.5e6 is limited to 1000000 and doesn't make the read fail.
    EXPECT_EQ(t.x, 1000000.0f);
    // The record stores elevation before azimuth, whereas the text forms print azimuth first.
    EXPECT_EQ(t.elevation, 3.0f);
    EXPECT_EQ(t.azimuth, 4.0f);
}

TEST(TargetPos, WrittenFlags)
{
    TargetPos t("O", FloatVector(1, 2, 3), FloatVector(0, 0, 1), 0);
    t.setUseForRegistration(false);
    t.kind = 4;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_3_3);
    t.writeRecord(out);
    ASSERT_EQ(bytes.size(), 164);
    // The flags start at byte 132, after the length and the name block, with the high byte first.
    // The uint8_t casts prevent sign extension of bytes above 127.
    const uint32_t flags = (uint32_t(uint8_t(bytes[132])) << 24) | (uint32_t(uint8_t(bytes[133])) << 16) | (uint32_t(uint8_t(bytes[134])) << 8) | uint8_t(bytes[135]);
    // Kind 4 contributes 4 << 8 = 0x400 to this value.
    EXPECT_EQ(flags, 0x10402u);
    // A long name is cut to 127 characters and stays terminated.
    TargetPos longName;
    longName.name = std::string(200, 'x');
    QByteArray more;
    QDataStream o2(&more, QIODevice::WriteOnly);
    o2.setVersion(QDataStream::Qt_3_3);
    longName.writeRecord(o2);
    QDataStream in(more);
    in.setVersion(QDataStream::Qt_3_3);
    TargetPos back;
    ASSERT_TRUE(back.readRecord(in));
    EXPECT_EQ(back.name.size(), 127u);
}

TEST(TargetPos, RenamingInItsTable)
{
    TargetTable table;
    TargetPos a, b;
    a.name = "A";
    b.name = "B";
    table["A"] = a;
    table["B"] = b;
    // The loop binds by reference so that the stored entries get the pointer, not copies of them.
    for (auto& [key, t] : table)
        t.ownerList = &table;
    TargetPos& held = table.at("A");
    EXPECT_FALSE(held.setName("B", false));
    EXPECT_EQ(table.at("A").name, "A");
    // setName changes the name but leaves the entry under key "A" until rekeyOwner moves it to
    // "C". The earlier attempt at "B" fails because that key is taken.
    EXPECT_TRUE(held.setName("C", false));
    EXPECT_TRUE(table.at("A").rekeyOwner());
    EXPECT_EQ(table.count("A"), 0u);
    EXPECT_EQ(table.at("C").name, "C");
    table.at("B").busy = 1;
    // "D" is free, so it is the busy mark that blocks the renaming.
    EXPECT_FALSE(table.at("B").setName("D", true));
    table.at("C").activeMark = 1;
    // Called on B, this clears the mark on C: it works on the whole table.
    table.at("B").resetEntryMarks();
    EXPECT_EQ(table.at("C").activeMark, 0);
    table.at("C").removeFromOwner();
    EXPECT_EQ(table.size(), 1u);
}

TEST(TargetPos, TextForms)
{
    TargetPos t("P", FloatVector(1, 2, 3), FloatVector(0, 0, 1), 0);
    t.x = 10;
    t.kind = 3;
    std::ostringstream out;
    t.print(out);
    EXPECT_EQ(out.str(), "   Name: P Use for Registration: 1\n X: 10.00000000 Y: 0.00000000 Azi 0.00000000 Ele 0.00000000"
                         " Orientation 3   Position: 1.00000000,2.00000000,3.00000000\n"
                         "   Orientation: 0.00000000,0.00000000,1.00000000\n");
    std::ostringstream line;
    EXPECT_EQ(t.writeTextLine(line), 1);
    // This form has the kind, 3, before the position; printShort leaves it out.
    EXPECT_EQ(line.str(), "P 10.00000000 0.00000000 0.00000000 0.00000000 3 1.00000000,2.00000000,3.00000000\n"
                          " 0.00000000,0.00000000,1.00000000\n");
    std::ostringstream failed;
    failed.setstate(std::ios::failbit);
    EXPECT_EQ(t.writeTextLine(failed), 0);
    std::ostringstream brief;
    t.printShort(brief);
    EXPECT_EQ(brief.str(), "P 10.00000000 0.00000000 0.00000000 0.00000000 1.00000000,2.00000000,3.00000000\n"
                           " 0.00000000,0.00000000,1.00000000\n");
}

// Listings go to std::cout: each text form leaves the stream's own number
// format as it found it, whatever that was.
TEST(TargetPos, TextFormsKeepTheStreamsNumberFormat)
{
    TargetPos t("P", FloatVector(1, 2, 3), FloatVector(0, 0, 1), 0);
    const std::function<void(std::ostream&)> forms[] = {
        [&t](std::ostream& out) { t.print(out); },
        [&t](std::ostream& out) { t.printShort(out); },
        [&t](std::ostream& out) { t.writeTextLine(out); },
    };
    for (const auto& form : forms) {
        std::ostringstream plain;
        form(plain);
        // Clearing the text keeps the flags and precision. Had the form left fixed with 8 decimals
        // behind, the next line would give "0.50000000 1234567.00000000".
        plain.str("");
        plain << 0.5 << " " << 1234567.0;
        EXPECT_EQ(plain.str(), "0.5 1.23457e+06");

        // Starting from a non-default format also catches a form that resets the stream to
        // defaults instead of restoring it.
        std::ostringstream scientific;
        scientific << std::scientific << std::setprecision(2);
        form(scientific);
        EXPECT_TRUE(scientific.flags() & std::ios::scientific);
        EXPECT_FALSE(scientific.flags() & std::ios::fixed);
        EXPECT_EQ(scientific.precision(), 2);
    }
}
