#pragma once
// The primitive and section objects rebuilt from stored bodies: unknown
// objects, dished ends, cones, bends, points, planes, extruded
// sections and meshes.

#include "BendObject.h"
#include "ConeObject.h"
#include "DishedEndObject.h"
#include "ExtrudedSection.h"
#include "MeshObject.h"
#include "PlaneObject.h"
#include "PointObject.h"
#include "SphereObject.h"
#include "UnknownObject.h"
#include "mesh/MeshModel.h"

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
