#pragma once
// The primitive and section objects rebuilt from stored bodies: unknown
// objects, dished ends, cones, bends, points, planes, extruded
// sections and meshes.

#include "ExtrudedSection.h"
#include "MeshObject.h"
#include "SphereObject.h"

#include "modeller/entities/Global3DEntity.h"

#include <memory>
#include <string>

// One class of fixed fit type and keyword.
template <int FitType>
class PrimitiveObject : public Global3DEntity {
public:
    PrimitiveObject(BODY* body, RotVkNode* node) : Global3DEntity(body, node)
    {
        if (getType() < 0)
            fitType = FitType;
    }
    PrimitiveObject(RotVkNode* node, ThreeDEntity* parent) : Global3DEntity(node, parent) { fitType = FitType; }
    bool isDuplicateOf(Global3DEntity*) override { return false; }
};

class UnknownObject : public PrimitiveObject<ArUNKNOWN> {
public:
    // Any stored code the factory does not know becomes fit type 1.
    UnknownObject(BODY* body, RotVkNode* node);
    UnknownObject(RotVkNode* node, ThreeDEntity* parent) : PrimitiveObject(node, parent) {}
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int value) override;
    std::string getKeyword() const override { return "UNKNOWN"; }
};

class DishedEndObject : public PrimitiveObject<ArDISHED_END> {
public:
    using PrimitiveObject::PrimitiveObject;
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int value) override;
    std::string getKeyword() const override { return "DISHED_END"; }
    void getVariant(int& out) override { out = 0; }
};

class ConeObject : public PrimitiveObject<ArCONE> {
public:
    using PrimitiveObject::PrimitiveObject;
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int value) override;
    std::string getKeyword() const override { return "CONE"; }
};

class BendObject : public PrimitiveObject<ArBEND> {
public:
    using PrimitiveObject::PrimitiveObject;
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int value) override;
    std::string getKeyword() const override { return "BEND"; }
    int addDefaultConnectors() override { return 1; }
    bool drawConnectors() override { return true; }
    // A bend is shaped by its own arc: moving an end leaves it as it is.
    bool moveConnectorTo(const Vector&, const Vector&) override { return true; }
};

class PointObject : public PrimitiveObject<ArPOINT> {
public:
    using PrimitiveObject::PrimitiveObject;
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int value) override;
    std::string getKeyword() const override { return "POINT"; }
    // The centre of the body's box (through transform when given).
    Vector getCentre(Vector& out, const SPAtransf* transform) override;

    // ---- target points ---------------------------------------------------------
    // A new point: a small sphere body at position (in the host node's frame)
    // with its node pointer; not yet in any object list.
    PointObject(const Vector& position, RotVkNode* host, const char* text);
    // Attaches the target connector: the position, the orientation, a unit
    // vector perpendicular to it and the type byte (kept as the connector's
    // id); its connector type is 10, or -1 when not enabled.
    void setTargetData(const Vector& position, const Vector& orientation, const Vector& perpendicular, bool enabled,
                       int typeByte);
    // Whether the body carries a connector of type 10.
    bool isTargetPoint() const;
    // The first connector of type 10, or null.
    ATTRIB_CONNECT* getTargetConnector() const;
    // first: the target map (name to TargetPos) that receives the point as
    // a target (position in the host node's frame, the connector's
    // orientation and type byte, the enabled state as use byte, a link to
    // the point); second, when given: the set of names met again (the first
    // entry stays).
    int getPoints(void* first, void* second) override;
};

class PlaneObject : public PrimitiveObject<ArPLANE> {
public:
    using PrimitiveObject::PrimitiveObject;
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int value) override;
    std::string getKeyword() const override { return "PLANE"; }
};
