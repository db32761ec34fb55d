#pragma once

#include "CompBrowserEntry.h"

#include "core/Vector.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>

class QDataStream;
class TargetPos;

// A scan's targets by name; at most 512 entries.
using TargetTable = std::map<std::string, TargetPos>;

// A named survey or registration target seen in a scan. In the modelling
// program it is also an entry of the components browser.
class TargetPos : public CompBrowserEntry {
public:
    TargetPos();
    // The next number of the process-wide counter that numbers the default
    // names ("unnamed_" and the number) of new targets.
    static int nextDefaultNumber();
    TargetPos(const std::string& name, const FloatVector& position, const FloatVector& orientation, int type);
    TargetPos(const TargetPos& other);
    TargetPos& operator=(const TargetPos& other);
    virtual ~TargetPos();

    virtual void printItem() {}
    const char* getName() const override { return name.c_str(); }
    // Refused while busy, or when the owner table holds the name already
    // (unless forced); the table keeps its key (see rekeyOwner).
    bool setName(const std::string& text, bool force);
    bool setName(const char* text, bool force) { return setName(std::string(text ? text : ""), force); }
    bool setName(const char* text, int force) override { return setName(std::string(text ? text : ""), force != 0); }
    virtual bool isUsedForRegistration() const { return usedForRegistration != 0; }
    // 1 (target) in the modelling program, 0 in the scan processor.
    int getEntryType() const override;
    int getKind() const override { return symbol; }
    bool itemIconFlagC() const override { return isUsedForRegistration(); }
    void setMenuFilter(char** flags) override;
    int menuAction(int table, int item, int extra) override;

    bool setNameForced(const std::string& text) { return setName(text, true); }
    bool rekeyOwner();
    bool rekeyAllInOwner();
    // Takes this target out of its owner table (destroying it); nothing when
    // the table does not hold this very object.
    void removeFromOwner() override;
    void resetEntryMarks();

    void setUseForRegistration(bool flag);
    static bool setUseForRegistration(TargetPos* target, bool flag);
    int getRegistrationStatus(int which) const;
    float getRange() const;
    double getRangeDouble() const;
    int getSymbol() const { return symbol; }
    void setSymbol(int code) { symbol = code; }

    // The 164-byte record of the scan and target files.
    void writeRecord(QDataStream& stream) const;
    bool readRecord(QDataStream& stream);
    static constexpr int recordSize = 164;

    static int printTargetFile(const std::string& path);
    void print(std::ostream& out) const;
    void printShort(std::ostream& out) const;
    int writeTextLine(std::ostream& out) const;

    uint8_t activeMark = 0;
    int32_t flags = 0;
    float x = 0.0f;
    float y = 0.0f;
    float elevation = 0.0f;
    float azimuth = 0.0f;
    FloatVector position;
    uint8_t typeCode = 0;
    uint8_t hasOrientation = 0;
    FloatVector orientation;
    TargetTable* ownerList = nullptr;
    uint8_t busy = 0;
    int32_t symbol = 0;
    int32_t kind = 0;
    std::string name;
    uint8_t usedForRegistration = 1;
    void* userData = nullptr;
    int32_t registrationStatus1 = -1;
    int32_t registrationStatus2 = -1;

    // Residual grade and survey membership
    // The grade of the target's residual against the model's registration
    // threshold: -1 not graded, 0 below it, 1 below twice it, else 2.
    int32_t residualGrade = -1;
    // Set for a target of the survey; only such model targets are predicted
    // into the scans.
    uint8_t inSurvey = 1;
};
