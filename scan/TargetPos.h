#pragma once

#include "core/Vector.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>

class QDataStream;
class TargetPos;

// A scan's targets by name; at most 512 entries.
using TargetTable = std::map<std::string, TargetPos>;

// A named survey or registration target seen in a scan.
class TargetPos
{
public:
    TargetPos();
    TargetPos(const std::string& name, const FloatVector& position, const FloatVector& orientation, int type);
    TargetPos(const TargetPos& other);
    TargetPos& operator=(const TargetPos& other);
    virtual ~TargetPos();

    virtual void printItem() {}
    virtual const char* getName() const { return name.c_str(); }
    virtual bool setName(const std::string& text, bool force);
    virtual bool isUsedForRegistration() const { return usedForRegistration != 0; }
    virtual int getEntryType() const { return 0; }

    bool setNameForced(const std::string& text) { return setName(text, true); }
    bool rekeyOwner();
    bool rekeyAllInOwner();
    void removeFromOwner();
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
};
