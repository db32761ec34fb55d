#pragma once
// Pipes (fit type 7) and flanges (5): the objects of a pipe run whose two
// ends are the connectors (0,0) and (0,1).

#include "modeller/entities/Global3DEntity.h"

class PipeObject : public Global3DEntity {
public:
    PipeObject(BODY* body, RotVkNode* node);
    PipeObject(RotVkNode* node, ThreeDEntity* parent);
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
};

class FlangeObject : public PipeObject {
public:
    FlangeObject(BODY* body, RotVkNode* node);
    FlangeObject(RotVkNode* node, ThreeDEntity* parent);
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int value) override;
    std::string getKeyword() const override { return "FLANGE"; }
};
