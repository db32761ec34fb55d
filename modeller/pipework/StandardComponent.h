#pragma once
// A component of the standards catalogue (fit type 27): valves, elbows,
// reducers, tees ... Its kind comes from the catalogue object code ("oc")
// of its key string.

#include "modeller/entities/Global3DEntity.h"

#include <string>

class ENTITY_LIST;

class StandardComponent : public Global3DEntity {
public:
    StandardComponent(BODY* body, RotVkNode* node);
    StandardComponent(RotVkNode* node, ThreeDEntity* parent);
    int getPopUpMenuCode() override { return 16; }
    // Copies name, body and state onto a new component (children too when
    // deep is set); this component's own name is set again from its keys.
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int deep) override;
    // Appends this component to the list (a List<ThreeDEntity>); answers 1.
    int collectForExport(void* list) override;
    // The body handed to body exports (the caller owns it): none inside the
    // "Reference" group; a component drawn from a shared body (no lump)
    // hands a copy of the shared body, placed by its own transform and
    // its group's matrix.
    BODY* getExportBody() override;
    // The catalogue name: cell library "cl", "/", component name "cn"
    // (missing keys give empty parts).
    std::string catalogueName();
    void applyCatalogueName() { setName(catalogueName().c_str()); }
    bool isDuplicateOf(Global3DEntity*) override { return false; }
    bool isElbow() const override { return code() == 101; }
    bool isFlange() const override { return code() == 100; }
    bool isValve() const override { return code() == 102; }
    bool isReducer() const override { return code() == 103; }
    bool isTee() const override { return code() == 104; }
    bool isDishedEnd() const override { return code() == 105; }
    bool isActuator() const override { return code() == 106; }
    bool isNozzle() const override { return code() == 108; }

    // Takes the frames of a freshly made catalogue body's connections: each
    // connector of this object's body whose (type, subtype) the list holds
    // moves to that connection's position, direction and up direction when
    // the positions differ by more than the kernel's tolerance; a moved
    // connector that was connected is parted from its partner and joined to
    // it again. Answers the number of connectors moved.
    int updateConnectors(const ENTITY_LIST& connections);

    // Every connector of the body gets the radius getConnectorRadius gives
    // for it (0 when it gives none); nothing without an "oc" key.
    void updateConnectorSizes() override;
    // The radius (half the diameter) of the pipe that fits a connector of
    // that type and subtype at that position of the body's connector list,
    // for the object code: outside diameters of nominal sizes, or the
    // catalogue's connection diameters "da", "db", "dd". False, `radius`
    // untouched, when a key it needs is missing; codes without a rule halve
    // the caller's value.
    virtual bool getConnectorRadius(int type, int subtype, int position, int code, double& radius);
    // Turns a tee's branch to face the picked end of other and slides the tee's run until the branch meets it; null, or the reason it cannot.
    const char* slideTee(Global3DEntity* other, ATTRIB_CONNECT* picked) override;

private:
    int code() const { return const_cast<StandardComponent*>(this)->getObjectCode(); }
};

// The outside diameter in metres of a pipe of a nominal size in inches; 0
// for a size the table does not hold (such as 7).
double nominalSizeToOutsideDiameter(double inches);
// The metric nominal diameter of a whole nominal size in inches (DN).
int nominalSizeToDn(int inches);

struct Vector;
// The signed angle by which a tee turns about its run so that its branch
// (direction `branch`, reference `reference`) meets a pipe end of direction
// `pipeEnd` (unit): pi less the angle between branch and pipe end, its sign
// from the side the reference lies on (the reference and the branch change
// roles when the reference runs along the pipe end). A branch already
// pointing against the pipe end turns by 0, rounding or not.
double teeTurnAngle(const Vector& branch, const Vector& reference, const Vector& pipeEnd);
