#pragma once
// The solid primitives of catalogue components (box, cone, cylinder,
// sphere or dish, torus section), the body read from a kernel file and the
// profile. Each evaluates its own rules, in the order of its variables,
// after the placement rules.

#include "ForgePrimitive.h"

#include <string>

class ForgeBox : public ForgePrimitive {
public:
    ForgeBox(DimensionInterface* component, ForgePrimitiveDefinition* definition);

    // "xlen", "ylen", "zlen".
    bool evaluateParameters() override;
    void getMacroText(std::string& text, int* counter, const double* transform = nullptr) const override;
    void getPrimRecord(std::string& text, const double* matrix = nullptr) const override;
    void getParameterText(std::string& text, int mode) const override;
    // A box centred on the origin; none while a length is within the
    // tolerance, even after a body was made with other lengths.
    BODY* makeBody() override;
    void getCentre(Vector& centre) const override;
    bool getDimensionLine(const std::string& name, std::vector<Vector>& points) const override;

    ForgeVariable xlen, ylen, zlen;
};

class ForgeCone : public ForgePrimitive {
public:
    ForgeCone(DimensionInterface* component, ForgePrimitiveDefinition* definition);

    // "radius1", "radius2", "len", "offset".
    bool evaluateParameters() override;
    void getMacroText(std::string& text, int* counter, const double* transform = nullptr) const override;
    void getPrimRecord(std::string& text, const double* matrix = nullptr) const override;
    void getParameterText(std::string& text, int mode) const override;
    void getCodeText(std::string& text, int* blockCounter) const override;
    // From the origin along the axis, radius1 at the origin; the far end's
    // centre at (len, 0, offset), the near end's at the origin.
    BODY* makeBody() override;
    void getCentre(Vector& centre) const override;
    void addKeyPoints(std::vector<Vector>& points) const override;
    double getExtentAlong(const Vector& direction) const override;
    int getTaperKind() const override;
    bool getDimensionLine(const std::string& name, std::vector<Vector>& points) const override;

    double getLength() const { return len.getValue(); }
    // radius1 when `first`, else radius2.
    double getRadius(bool first) const { return first ? radius1.getValue() : radius2.getValue(); }

    ForgeVariable radius1, radius2, len, offset;
};

class ForgeCylinder : public ForgePrimitive {
public:
    ForgeCylinder(DimensionInterface* component, ForgePrimitiveDefinition* definition);

    // "radius", "len".
    bool evaluateParameters() override;
    void getMacroText(std::string& text, int* counter, const double* transform = nullptr) const override;
    void getPrimRecord(std::string& text, const double* matrix = nullptr) const override;
    void getParameterText(std::string& text, int mode) const override;
    void getCodeText(std::string& text, int* blockCounter) const override;
    BODY* makeBody() override;
    void getCentre(Vector& centre) const override;
    void addKeyPoints(std::vector<Vector>& points) const override;
    double getExtentAlong(const Vector& direction) const override;
    // Not a cylinder of no length.
    bool countsTowardCentre() const override;
    bool getDimensionLine(const std::string& name, std::vector<Vector>& points) const override;

    double getLength() const { return len.getValue(); }
    double getRadius() const { return radius.getValue(); }

    ForgeVariable radius, len;
};

class ForgeSphere : public ForgePrimitive {
public:
    ForgeSphere(DimensionInterface* component, ForgePrimitiveDefinition* definition);

    // "radius", "sliceSize".
    bool evaluateParameters() override;
    void getMacroText(std::string& text, int* counter, const double* transform = nullptr) const override;
    void getPrimRecord(std::string& text, const double* matrix = nullptr) const override;
    void getParameterText(std::string& text, int mode) const override;
    // A dish of height sliceSize on the origin along the axis when
    // 0 < sliceSize < radius, else the whole sphere.
    BODY* makeBody() override;
    void getCentre(Vector& centre) const override;
    bool getDimensionLine(const std::string& name, std::vector<Vector>& points) const override;
    // The component's primitives, for the record of a dish closing a shell;
    // without them the sphere writes a sphere record.
    void setComponentPrimitives(const std::vector<ForgePrimitive*>* primitives) { siblings = primitives; }
    // The diameter of the cut at the slice: 2 radius when the slice is
    // deeper than the radius.
    double getCutDiameter() const;

    ForgeVariable radius, sliceSize;

private:
    const std::vector<ForgePrimitive*>* siblings = nullptr;
};

class ForgeTorus : public ForgePrimitive {
public:
    ForgeTorus(DimensionInterface* component, ForgePrimitiveDefinition* definition);
    // A stand-alone bend section at the origin (custom bends).
    ForgeTorus(double radiusInternal, double radiusExternal, double angle);

    // "radiusInternal", "radiusExternal", "angle" (degrees).
    bool evaluateParameters() override;
    void getMacroText(std::string& text, int* counter, const double* transform = nullptr) const override;
    void getPrimRecord(std::string& text, const double* matrix = nullptr) const override;
    void getParameterText(std::string& text, int mode) const override;
    void getCodeText(std::string& text, int* blockCounter) const override;
    // A bend leaving the origin along +X and turning about an axis
    // parallel to Y through (0, 0, -Rc), Rc the centreline radius.
    BODY* makeBody() override;
    void getCentre(Vector& centre) const override;
    bool getDimensionLine(const std::string& name, std::vector<Vector>& points) const override;

    double tubeRadius() const { return (radiusExternal.getValue() - radiusInternal.getValue()) / 2.0; }
    double centrelineRadius() const { return radiusInternal.getValue() + tubeRadius(); }

    ForgeVariable radiusInternal, radiusExternal, angle;
};

// What names a component's kernel file under the standards folder.
struct KernelFileParts {
    std::string discipline, standard, cellLibrary, componentName;
};

class ForgeSatFile : public ForgePrimitive {
public:
    // Without parts the file name stays empty.
    ForgeSatFile(DimensionInterface* component, ForgePrimitiveDefinition* definition,
                 const KernelFileParts* parts = nullptr);

    bool evaluateParameters() override { return true; }
    // The bodies of the file combined into one, read again at every call.
    // None when the file is missing or unreadable; none with a message when
    // a part of the name is not a plain name, the path leaves the standards
    // folder, the extension is neither ".sat" nor ".sae", or the kernel
    // cannot read a ".sat" file.
    BODY* makeBody() override;
    void getCentre(Vector& centre) const override;

    // discipline\standard\\cell library\name.sae. A part that holds
    // "..", a separator or ":" is refused: false, the name emptied, and
    // makeBody says which part.
    bool setFileName(const KernelFileParts& parts);
    // A name relative to the standards folder, in the suite's form.
    void setFileName(const std::string& name);
    const std::string& getFileName() const { return fileName; }

private:
    std::string fileName;
    std::string refusedPart;
};

class ForgeProfile : public ForgePrimitive {
public:
    ForgeProfile(DimensionInterface* component, ForgePrimitiveDefinition* definition, int componentTypeCode);

    bool evaluateParameters() override { return true; }
    // "7," and the plain placement with a comma (not in mode 1), then the
    // table's names and values.
    void getParameterText(std::string& text, int mode) const override;
    BODY* makeBody() override { return nullptr; }
    void getCentre(Vector& centre) const override;
    int getTaperKind() const override { return 1; }
    int getComponentTypeCode() const { return componentTypeCode; }
    std::map<std::string, ForgeVariable>& table() { return namedVariables; }

private:
    int componentTypeCode;
};
