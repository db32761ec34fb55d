#pragma once
// Pipes (fit type 7) and flanges (5): the objects of a pipe run whose two
// ends are the connectors (0,0) and (0,1).

#include "modeller/entities/Global3DEntity.h"

#include <string>

class PipeObject : public Global3DEntity {
public:
    PipeObject(BODY* body, RotVkNode* node);
    PipeObject(RotVkNode* node, ThreeDEntity* parent);
    // A new pipe from a to b (ends (0,0) at a and (0,1) at b) whose roll puts reference in its
    // local x-y plane, under node and parent, with the size text as its "de" key.
    PipeObject(const Vector& a, const Vector& b, const Vector& reference, double radius, RotVkNode* node,
               const char* name, ThreeDEntity* parent, const std::string& sizeText);
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int value) override;
    bool isDuplicateOf(Global3DEntity* other) override;
    std::string getKeyword() const override { return "PIPE"; }
    bool isPipe() const override { return true; }
    // The outer radius: the largest radius of the body's cylinder faces
    // (below 0.00001 ignored), else half the catalogue key "da"; 0 when none.
    virtual double getRadius();
    // Rebuilds the body between the two run ends with the radius: 1 when
    // rebuilt; 0 when nothing changed (the same radius without force, no
    // ends, or the kernel failed).
    virtual int setRadius(double radius, int force);
    // Moves the end nearer near onto point and rebuilds the cylinder (a pipe
    // without body gets a new one of its radius).
    void extendToPoint(const Vector& point, const Vector& near);
    // The run ends (0,0) and (0,1) in the body's own coordinates, or through transform.
    Vector getStartPoint(Vector& out, const SPAtransf* transform) override;
    Vector getEndPoint(Vector& out, const SPAtransf* transform) override;
    // The end nearest near moves onto target (placed coordinates); false without ends.
    bool moveConnectorTo(const Vector& target, const Vector& near) override;
};

class FlangeObject : public PipeObject {
public:
    FlangeObject(BODY* body, RotVkNode* node);
    FlangeObject(RotVkNode* node, ThreeDEntity* parent);
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int value) override;
    std::string getKeyword() const override { return "FLANGE"; }
};
