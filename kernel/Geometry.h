#pragma once
// Geometry entities: surfaces (plane, cone, sphere, torus, spline) and curves
// (straight, ellipse, intcurve), and the parameter-space curve type.

#include "ENTITY.h"
#include "SPAvector.h"

// Members every kernel entity class declares.
#define KERNEL_ENTITY_MEMBERS(CLASS)                                                            \
public:                                                                                         \
    ENTITY* make_copy() const override;                                                         \
    int identity(int level = 0) const override;                                                 \
    const char* type_name() const override;                                                     \
    int size() const override;                                                                  \
    void save(ENTITY_LIST& list) const override;                                                \
    ENTITY* copy_data(ENTITY_LIST& list, pointer_map* pm = nullptr, logical dpcpy_skip = FALSE, \
                      SCAN_TYPE reason = SCAN_COPY) const override;                             \
    void fix_pointers(ENTITY** array, SCAN_TYPE reason) override;                               \
    static ENTITY* restore_entity();                                                            \
    void save_fields(ENTITY_LIST& list) const;                                                  \
    void restore_fields();                                                                      \
    void copy_fields(ENTITY_LIST& list, const CLASS* src);                                      \
    void fix_fields(ENTITY** array);                                                            \
                                                                                                \
protected:                                                                                      \
    ~CLASS() override;                                                                          \
                                                                                                \
public:

class SURFACE : public ENTITY {
    KERNEL_ENTITY_MEMBERS(SURFACE)
    SURFACE();
    // Parameters of the point of the surface nearest pos.
    virtual SPApar_pos param(const SPAposition& pos) const;
    virtual SPAposition eval_position(const SPApar_pos& uv) const;
    // Normal of the surface (not of a face on it) at uv.
    virtual SPAunit_vector eval_normal(const SPApar_pos& uv) const;
    SPAunit_vector point_normal(const SPAposition& pos) const { return eval_normal(param(pos)); }
    void apply_transform(const SPAtransf& t, ENTITY_LIST& done, logical negate = FALSE,
                         logical reset_pattern = TRUE) override;
    // Transforms the geometry in place (no backup, no notification).
    virtual void transform_geometry(const SPAtransf& t);
};

class PLANE : public SURFACE {
    KERNEL_ENTITY_MEMBERS(PLANE)
    PLANE();
    // Throws 1100 for a zero normal.
    PLANE(const SPAposition& root, const SPAunit_vector& normal);
    const SPAposition& root_point() const { return root_; }
    const SPAunit_vector& normal() const { return normal_; }
    void set_root_point(const SPAposition& p);
    void set_normal(const SPAunit_vector& n);
    SPApar_pos param(const SPAposition& pos) const override;
    SPAposition eval_position(const SPApar_pos& uv) const override;
    SPAunit_vector eval_normal(const SPApar_pos& uv) const override;
    void transform_geometry(const SPAtransf& t) override;

private:
    SPAposition root_;
    SPAunit_vector normal_;
};

// Elliptical base curve of a cone.
struct cone_base {
    SPAposition centre;
    SPAunit_vector normal;
    SPAvector major_axis;
    double radius_ratio = 1.0;
};

// A cone, or a cylinder when sine is 0 and cosine 1. The radius at signed
// height h along the normal is |major| + h * sine / cosine; the surface normal
// points away from the axis.
class CONE : public SURFACE {
    KERNEL_ENTITY_MEMBERS(CONE)
    CONE();
    // Throws 1100 for a zero normal or major axis.
    CONE(const SPAposition& centre, const SPAunit_vector& normal, const SPAvector& major_axis, double ratio,
         double sine, double cosine);
    cone_base base() const { return {centre_, normal_, major_, ratio_}; }
    const SPAposition& centre() const { return centre_; }
    const SPAunit_vector& normal() const { return normal_; }
    const SPAvector& major_axis() const { return major_; }
    double radius_ratio() const { return ratio_; }
    double sine_angle() const { return sine_; }
    double cosine_angle() const { return cosine_; }
    logical cylinder() const { return sine_ == 0.0; }
    SPApar_pos param(const SPAposition& pos) const override;
    SPAposition eval_position(const SPApar_pos& uv) const override;
    SPAunit_vector eval_normal(const SPApar_pos& uv) const override;
    void transform_geometry(const SPAtransf& t) override;

private:
    SPAposition centre_;
    SPAunit_vector normal_;
    SPAvector major_;
    double ratio_ = 1.0;
    double sine_ = 0.0;
    double cosine_ = 1.0;
};

class SPHERE : public SURFACE {
    KERNEL_ENTITY_MEMBERS(SPHERE)
    SPHERE();
    SPHERE(const SPAposition& centre, double radius);
    const SPAposition& centre() const { return centre_; }
    double radius() const { return radius_; }
    SPApar_pos param(const SPAposition& pos) const override;
    SPAposition eval_position(const SPApar_pos& uv) const override;
    SPAunit_vector eval_normal(const SPApar_pos& uv) const override;
    void transform_geometry(const SPAtransf& t) override;

private:
    SPAposition centre_;
    double radius_ = 0.0;
};

class TORUS : public SURFACE {
    KERNEL_ENTITY_MEMBERS(TORUS)
    TORUS();
    // Throws 1100 for a zero normal.
    TORUS(const SPAposition& centre, const SPAunit_vector& normal, double major, double minor);
    const SPAposition& centre() const { return centre_; }
    const SPAunit_vector& normal() const { return normal_; }
    double major_radius() const { return major_; }
    double minor_radius() const { return minor_; }
    SPApar_pos param(const SPAposition& pos) const override;
    SPAposition eval_position(const SPApar_pos& uv) const override;
    SPAunit_vector eval_normal(const SPApar_pos& uv) const override;
    void transform_geometry(const SPAtransf& t) override;

private:
    SPAposition centre_;
    SPAunit_vector normal_;
    double major_ = 0.0;
    double minor_ = 0.0;
};

// Bicubic Bezier patch over a 4x4 control net (row-major, u along rows).
class SPLINE : public SURFACE {
    KERNEL_ENTITY_MEMBERS(SPLINE)
    SPLINE();
    explicit SPLINE(const SPAposition net[16]);
    const SPAposition& control_point(int i, int j) const { return net_[4 * i + j]; }
    SPApar_pos param(const SPAposition& pos) const override;
    SPAposition eval_position(const SPApar_pos& uv) const override;
    SPAunit_vector eval_normal(const SPApar_pos& uv) const override;
    void transform_geometry(const SPAtransf& t) override;

private:
    SPAposition net_[16];
};

class CURVE : public ENTITY {
    KERNEL_ENTITY_MEMBERS(CURVE)
    CURVE();
    virtual SPAposition eval(double t) const;
    virtual double param(const SPAposition& pos) const;
    virtual SPAvector eval_deriv(double t) const;
    void apply_transform(const SPAtransf& t, ENTITY_LIST& done, logical negate = FALSE,
                         logical reset_pattern = TRUE) override;
    virtual void transform_geometry(const SPAtransf& t);
};

// Straight line root + t * direction.
class STRAIGHT : public CURVE {
    KERNEL_ENTITY_MEMBERS(STRAIGHT)
    STRAIGHT();
    // Throws 1100 for a zero direction.
    STRAIGHT(const SPAposition& root, const SPAunit_vector& dir);
    const SPAposition& root_point() const { return root_; }
    const SPAunit_vector& direction() const { return dir_; }
    SPAposition eval(double t) const override;
    double param(const SPAposition& pos) const override;
    SPAvector eval_deriv(double t) const override;
    void transform_geometry(const SPAtransf& t) override;

private:
    SPAposition root_;
    SPAunit_vector dir_;
};

// Ellipse; the parameter is the angle from the major axis, right-handed about
// the normal. Circles have ratio 1 and the major axis length as radius.
class ELLIPSE : public CURVE {
    KERNEL_ENTITY_MEMBERS(ELLIPSE)
    ELLIPSE();
    // Throws 1100 for a zero normal or major axis.
    ELLIPSE(const SPAposition& centre, const SPAunit_vector& normal, const SPAvector& major_axis, double ratio);
    const SPAposition& centre() const { return centre_; }
    const SPAunit_vector& normal() const { return normal_; }
    const SPAvector& major_axis() const { return major_; }
    double radius_ratio() const { return ratio_; }
    SPAposition eval(double t) const override;
    double param(const SPAposition& pos) const override;
    SPAvector eval_deriv(double t) const override;
    void transform_geometry(const SPAtransf& t) override;

private:
    SPAposition centre_;
    SPAunit_vector normal_;
    SPAvector major_;
    double ratio_ = 1.0;
};

// Type only: no operation makes one.
class INTCURVE : public CURVE {
    KERNEL_ENTITY_MEMBERS(INTCURVE)
    INTCURVE();
};

// Type only: coedges never carry one.
class PCURVE : public ENTITY {
    KERNEL_ENTITY_MEMBERS(PCURVE)
    PCURVE();
};
