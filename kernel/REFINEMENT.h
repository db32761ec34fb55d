#pragma once
// Faceting tolerances. A plain kernel object without history: lose() deletes it.

#include "ACIS_OBJECT.h"
#include "Logical.h"

class REFINEMENT : public ACIS_OBJECT {
public:
    REFINEMENT() = default;
    REFINEMENT(const REFINEMENT&) = default;
    REFINEMENT& operator=(const REFINEMENT&) = default;
    virtual ~REFINEMENT() = default;

    void lose() { delete this; }

    // Stored only; the faceter always makes triangles.
    void set_mode(int mode) { mode_ = mode; }
    int get_mode() const { return mode_; }
    void set_surf_mode(int mode) { surf_mode_ = mode; }
    int get_surf_mode() const { return surf_mode_; }
    // Largest angle, in degrees, between the normals along one facet edge.
    void set_normal_tol(double degrees) { normal_tol_ = degrees; }
    double get_normal_tol() const { return normal_tol_; }
    // Largest distance between a facet and its surface, in model units.
    void set_surface_deviation(double d) { surface_dev_ = d; }
    double get_surface_deviation() const { return surface_dev_; }

private:
    int mode_ = 1;
    int surf_mode_ = 0;
    double normal_tol_ = 45.0;
    double surface_dev_ = 0.02;
};
