#pragma once
// A steel section: a profile (I, C, L, T, hollow rectangle, tube or one the
// user drew) extruded along a straight axis. The kind is the fit type; the
// profile's dimensions live in the body's key string and the body is built
// by the section builder. The body's own frame has the profile in the x-z
// plane and the extrusion from y = 0 towards -y; the two end connectors are
// group 100, index 0 at the start and index 1 at the end.

#include "modeller/entities/Global3DEntity.h"

#include <string>

class COEDGE;
class ENTITY;

class ExtrudedSection : public Global3DEntity {
public:
    // Connector group of the two ends.
    static constexpr int kEndGroup = 100;

    // Rebuilt with the model tree: fit type and name from the node attribute.
    ExtrudedSection(BODY* body, RotVkNode* node);
    // A section of the given kind; with a body, its two end connectors are
    // added (a drawn profile only once its key string links the sheet). A
    // null body makes the empty section a copy fills.
    ExtrudedSection(BODY* body, RotVkNode* node, int sectionKind);
    // An empty section under node and parent (copies).
    ExtrudedSection(RotVkNode* node, ThreeDEntity* parent, int sectionKind);
    ~ExtrudedSection() override;

    // ---- state ------------------------------------------------------------------
    // The creator's key text; null changes nothing.
    void setParameterText(const char* text);
    const char* getParameterText() const { return parameterText.c_str(); }
    bool hasParameterText() const { return hasParameter; }
    // The body's key text and linked entity, made when the body has none.
    void setKeyString(const char* text, ENTITY* link);
    // Which end extendToPlane moves: 0 the start, 1 the end.
    void setExtendEnd(int end) { extendEnd = end; }
    int getExtendEnd() const { return extendEnd; }

    // ---- overrides ----------------------------------------------------------------
    int relinkConnectors(BODY* formerBody) override;
    int getInformation(int show) override;
    int getCsvPrintout(int show) override;
    int addDefaultConnectors() override;
    int exportStep() override;
    // Sections answer the STEP export's profile count through this slot.
    bool hasStepProfile() override { return registerStepProfile(); }
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int withChildren) override;
    int exportMacro() override;
    bool drawConnectors() override;
    Vector getCentre(Vector& out, const SPAtransf* transform) override;
    Vector getOrientation(Vector& out, const SPAtransf& transform) override;
    int getBoundingBox(Vector& max, Vector& min, int place) override;
    bool isDuplicateOf(Global3DEntity*) override { return false; }
    Vector getStartPoint(Vector& out, const SPAtransf* transform) override;
    Vector getEndPoint(Vector& out, const SPAtransf* transform) override;
    FACE* getReferenceFace(FACE*& second) override;

    // ---- geometry -------------------------------------------------------------------
    // The coedges tagged 901 (reference) and 902 (side) on the first loop of
    // face (null: the reference face); null when there is none.
    COEDGE* findReferenceCoedge(FACE* face = nullptr);
    COEDGE* findSideCoedge(FACE* face = nullptr);
    bool hasTaggedProfile();
    // The unit vector from start to end of any object with two ends; the
    // sections, pipes and flanges share it.
    static Vector getCentrelineDirection(Global3DEntity& object, Vector& out, const SPAtransf* transform);
    Vector getCentrelineDirection(Vector& out, const SPAtransf* transform)
    {
        return getCentrelineDirection(*this, out, transform);
    }
    Vector getSideNormal(Vector& out, const SPAtransf* transform);
    double getBoxLength();
    // The profile centre line, written to start and end; its signed length.
    double getProfileAxis(Vector& start, Vector& end, const SPAtransf* transform);
    // The foot of the perpendicular from point on the reference line; found
    // is left as the caller set it.
    Vector getSnapPoint(const Vector& point, bool& found);
    // The reference line's point (node coordinates) under a window position
    // (pixels, y from the top; z is not read); zero without a host node and
    // window.
    Vector project2DPtOnAxis(const Vector& windowPoint);

    // ---- editing ------------------------------------------------------------------------
    // Move one end to the plane through point perpendicular to the axis;
    // 1 when done, 0 when the section was left as it was.
    int extendStartTo(const Vector& point);
    int extendEndTo(const Vector& point);
    // Moves the end nearer to pick (the end end on a tie).
    int extendNearerEndTo(const Vector& point, const Vector& pick);
    // The connector slot of the run objects' split is not a section's.
    using Global3DEntity::splitAt;
    // Splits at point, the two pieces gap apart; the new piece, or null
    // when the section could not be split (then left as it was).
    ExtrudedSection* splitAt(const Vector& point, double gap);
    // Makes this section span both itself and other (other is only read);
    // 1 when done, 0 when it was left as it was.
    int blendWith(ExtrudedSection& other);
    // Moves the end chosen by setExtendEnd onto the plane normal . x =
    // offset of the body's placement frame (extra: a further transform of
    // that frame). 1 on success; on any failure the section keeps its body
    // and both connectors. One history state is noted when it succeeded.
    int extendToPlane(const Vector& normal, double offset, const SPAtransf* extra);

    // ---- printouts and STEP ---------------------------------------------------------------
    std::string informationText(bool show);
    std::string csvPrintout(bool show);
    // The catalogue rows of the Object Info text; code receives "oc" when
    // present.
    void writeCatalogueCsv(int& code, std::string& out);
    // Adds the section's size to the STEP equivalents; true when it was new.
    bool registerStepProfile();

private:
    // The box result placed: by transform when given, else by the body's
    // transform when it has one.
    Vector placePoint(const Vector& p, const SPAtransf* transform) const;
    Vector placeDirection(const Vector& d, const SPAtransf* transform) const;
    double keyOrZero(const char* key);

    std::string parameterText;
    bool hasParameter = false;
    // Set while a split extends the two pieces: the split notes its state
    // once both are made, and a failed split notes none.
    bool quietExtension = false;
    int extendEnd = 1;
};
