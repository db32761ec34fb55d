#pragma once
// One model-tree node (a viewpoint or a scan node) inside the kernel model:
// its placement, level, name, parent node and a scan node's image values.

#include "ENTITY_TRV.h"

#include "kernel/outcome.h"

class AcisNode : public ENTITY_TRV {
public:
    static constexpr int depth = 2;
    static constexpr int maxName = 256;

    AcisNode() = default;
    // Records the creation; a null name gives an empty one, a longer one is cut.
    AcisNode(const double rotation[3], const double translation[3], int level, const char* name, ENTITY* parent);
    TRV_LEAF_MEMBERS(AcisNode)
    int lookup(int create) const override;
    void fix_pointers(ENTITY** array, SCAN_TYPE reason) override;

    // The scan node calls these while it loads or takes an image: no history.
    const char* getName() const { return name; }
    void setName(const char* text);
    int getRegistrationState() const { return registrationState; }
    bool getImageWindow(int& a, int& b, int& c, int& d) const;
    void setImageWindow(int a, int b, int c, int d);
    bool getImageView(double& a, double& b, double& c, double& d) const;
    void setImageView(double a, double b, double c, double d, int flag);

    double rotation[3] = {0, 0, 0};
    double translation[3] = {0, 0, 0};
    ENTITY* parent = nullptr;
    int level = 0;
    char name[maxName + 1] = {};
    int imageWindow[4] = {-1, -1, -1, -1};
    int imageViewFlag = -1;
    double imageView[4] = {0, 0, 0, 0};
    int extraValue = -1;
    int registrationState = -1;
};

// The level word of a saved node: the level, the markers of the optional
// blocks of a scan node, and the flag that the registration state follows.
inline constexpr int nodeExtraValueMarker = 700;
inline constexpr int nodeImageWindowMarker = 500;
inline constexpr int nodeImageViewMarker = 100;
inline constexpr int nodeStateFlag = 0x800;

bool isAcisNode(const ENTITY* e);

outcome api_node_create(double rx, double ry, double rz, double tx, double ty, double tz, int level, ENTITY* parent,
                        const char* name, AcisNode*& node);
outcome api_node_set_rotation(double x, double y, double z, AcisNode*& node);
outcome api_node_set_translation(double x, double y, double z, AcisNode*& node);
outcome api_node_set_level(int level, AcisNode*& node);
outcome api_node_set_parent(ENTITY* parent, AcisNode*& node);
outcome api_node_set_name(const char* name, AcisNode*& node);
