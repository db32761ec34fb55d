// The bodies of the primitives in their own frames, and the geometry the
// component and the dimension annotations take from them.
#include "Forge.h"
#include "ForgePrimitiveFamily.h"

#include "core/NativePath.h"
#include "kernel/Construction.h"
#include "kernel/KernelFile.h"
#include "kernel/SPAvector.h"
#include "modeller/model/ModelRebuild.h"
#include "modeller/model/support/EncryptedFile.h"
#include "modeller/solids/BendBuilder.h"
#include "modeller/solids/ConeBuilders.h"
#include "modeller/solids/CylinderBuilders.h"
#include "kernel/Sweep.h"
#include "kernel/Topology.h"
#include "modeller/solids/SphereBuilder.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <numbers>

namespace {

// ForgeTorus holds its angle in degrees, while std::sin, std::cos and the bend builder take
// radians, so 90 has to become 1.5708 first.
constexpr double DEGREES_TO_RADIANS = 0.017453292519943295;

bool endsWith(const std::string& text, const char* suffix)
{
    // The size test must come first: for a text shorter than the suffix the unsigned subtraction
    // would wrap and compare would throw. The match is case-sensitive, so ".SAE" does not count as
    // ".sae".
    const std::string end(suffix);
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A part of a kernel file's name must name one entry of one folder.
bool isPlainNamePart(const std::string& part)
{
    // Both kinds of slash and the drive colon are refused on every platform. Two dots are refused
    // anywhere in the part, so "a..b" fails as well. An empty part passes.
    return part.find("..") == std::string::npos && part.find_first_of("\\/:") == std::string::npos;
}

// Whether the file, symbolic links followed, lies inside the folder.
bool liesUnder(const std::string& file, const std::string& folder)
{
    namespace fs = std::filesystem;
    // With an error code, canonical reports a missing or unreadable path here instead of throwing,
    // and the answer is then simply false.
    std::error_code error;
    // The comparison below works on the path text alone, so links and dots in both paths have to
    // be resolved before it.
    const fs::path base = fs::canonical(fs::path(nativePath(folder)), error);
    if (error)
        return false;
    const fs::path target = fs::canonical(fs::path(nativePath(file)), error);
    if (error)
        return false;
    // The comparison goes by whole path elements. For the folder /a/std the file /a/std2/x gives
    // ../std2/x and is refused, though the folder's text is a prefix of it. An empty result means
    // that no relative path exists, and "." is the folder itself.
    const fs::path relative = target.lexically_relative(base);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// The part of the sphere of radius r beyond the plane at s from its pole: an
// open surface from the rim circle (in the plane x = 0, centred on the
// origin) to the pole at (s, 0, 0). The crown arc from rim to pole is swept
// around the rim, as the fitted heads are made. Null when a kernel call fails.
BODY* makeSphericalCap(double r, double s, outcome& failure)
{
    const SPAposition C(0, 0, 0);
    const SPAunit_vector n = normalise(SPAvector(1, 0, 0));
    const SPAvector up(0, 1, 0), across(0, 0, 1);
    // Half the chord that the plane cuts from the sphere: r = 5 and s = 2 give sqrt(25 - 9) = 4.
    // The caller must keep s between 0 and 2r, or the root has no usable value.
    const double rim = std::sqrt(r * r - (r - s) * (r - s));
    // Keeps the failing outcome for the caller to report and leaves it untouched on success, so
    // each kernel call below can be tested in one line.
    const auto fails = [&](const outcome& o) {
        if (o.ok())
            return false;
        failure = o;
        return true;
    };
    EDGE* rimCircle = nullptr;
    if (fails(api_mk_ed_ellipse(C, n, across * rim, 1.0, 0.0, 2 * std::numbers::pi, rimCircle)))
        return nullptr;
    BODY* path = nullptr;
    EDGE* pathEdges[1] = {rimCircle};
    // Each failure branch from here on releases what exists so far: an edge by itself while no
    // wire body holds it, and the wire body once it does.
    if (fails(api_make_ewire(1, pathEdges, path))) {
        rimCircle->lose();
        return nullptr;
    }
    // About the normal "up" the major axis "across" turns towards the axis n.
    const SPAposition centre = C - n * (r - s);
    EDGE* crown = nullptr;
    // The arc starts where it meets the rim circle's own start point. With r = 5 and s = 2 the
    // centre is at x = -3 and the angle is asin(0.6), so the start is x = -3 + 3 = 0, z = 5 * 0.8
    // = 4. At a quarter turn the arc reaches the pole at x = -3 + 5 = 2.
    const double rimAngle = std::asin((r - s) / r);
    if (fails(api_mk_ed_ellipse(centre, normalise(up), across * r, 1.0, rimAngle, std::numbers::pi / 2, crown))) {
        path->lose();
        return nullptr;
    }
    BODY* cap = nullptr;
    EDGE* profileEdges[1] = {crown};
    if (fails(api_make_ewire(1, profileEdges, cap))) {
        crown->lose();
        path->lose();
        return nullptr;
    }
    // The sweep works on the profile's own body, so cap is what gets returned. The path is only
    // the guide and is released on both outcomes.
    if (fails(api_sw_chain_wire(cap->wire()->coedge(), path->wire(), 0.0, 0))) {
        cap->lose();
        path->lose();
        return nullptr;
    }
    path->lose();
    return cap;
}

}  // namespace

// ---- box ----------------------------------------------------------------

BODY* ForgeBox::makeBody()
{
    // The sizes are tested before the kept body is looked at, so a box with a vanished side gives
    // null even if a body was made earlier. The other primitives here return their kept body
    // first.
    if (std::fabs(xlen.getValue()) < tolerance || std::fabs(ylen.getValue()) < tolerance ||
        std::fabs(zlen.getValue()) < tolerance)
        return nullptr;
    // body is kept between calls and built only when it is null. A failed build sets it back to
    // null, so the next call tries again.
    if (body == nullptr) {
        const outcome made = api_make_cuboid(xlen.getValue(), ylen.getValue(), zlen.getValue(), body);
        if (!made.ok()) {
            reportKernelFailure(made.error_number(), "src\\Forge\\forgeBox", 76);
            body = nullptr;
        }
    }
    return body;
}

// The box lies evenly around its position, as the half lengths to both sides in getDimensionLine
// show, so no offset is added.
void ForgeBox::getCentre(Vector& centre) const
{
    centre = positionVector();
}

// Appends four points: the two ends of the measured length come first and last, and the middle two
// carry the line clear of the body. For x = 100 and y = 40, "xlen" gives (50,0,0), (50,40,0),
// (-50,40,0), (-50,0,0) before placing. An unknown name or a vanished side returns false and adds
// nothing.
bool ForgeBox::getDimensionLine(const std::string& name, std::vector<Vector>& points) const
{
    const double x = xlen.getValue(), y = ylen.getValue(), z = zlen.getValue();
    if (std::fabs(x) < tolerance || std::fabs(y) < tolerance || std::fabs(z) < tolerance)
        return false;
    Vector frame[4];
    if (name == "xlen") {
        frame[0] = Vector(x / 2, 0, 0), frame[1] = Vector(x / 2, y, 0);
        frame[2] = Vector(-x / 2, y, 0), frame[3] = Vector(-x / 2, 0, 0);
    } else if (name == "ylen") {
        frame[0] = Vector(0, y / 2, 0), frame[1] = Vector(0, y / 2, z);
        frame[2] = Vector(0, -y / 2, z), frame[3] = Vector(0, -y / 2, 0);
    } else if (name == "zlen") {
        frame[0] = Vector(0, 0, z / 2), frame[1] = Vector(x, 0, z / 2);
        frame[2] = Vector(x, 0, -z / 2), frame[3] = Vector(0, 0, -z / 2);
    } else {
        return false;
    }
    for (const Vector& p : frame)
        points.push_back(placed(p));
    return true;
}

// ---- cone ---------------------------------------------------------------

BODY* ForgeCone::makeBody()
{
    if (body)
        return body;
    const double r1 = radius1.getValue(), r2 = radius2.getValue(), L = len.getValue(), e = offset.getValue();
    // Both radii must differ from zero, so a cone that runs to a point gets no body.
    // getDimensionLine is less strict and gives up only when both radii vanish.
    if (std::fabs(r1) <= tolerance || std::fabs(r2) <= tolerance || std::fabs(L) <= tolerance)
        return nullptr;
    // The builder moves the smaller end by the offset in Z. A narrowing cone
    // is built as given; a widening one has its smaller end at the origin, so
    // it is built with both ends at the offset and that end moved back down
    // to the origin, which leaves the far end at the offset.
    const bool narrowing = r2 <= r1;
    outcome made(0);
    if (narrowing)
        made = api_make_cone_offset(0, 0, 0, L, 0, 0, r1, r2, e, body);
    else
        made = api_make_cone_offset(0, 0, e, L, 0, e, r1, r2, -e, body);
    if (!made.ok()) {
        reportKernelFailure(made.error_number(), "src\\Forge\\forgeCone", 93);
        body = nullptr;
    }
    return body;
}

// The midpoint between the centres of the two ends, which lie at the origin and at (len, 0,
// offset) in the cone's own frame.
void ForgeCone::getCentre(Vector& centre) const
{
    centre = positionVector() + 0.5 * rotated(Vector(len.getValue(), 0, offset.getValue()));
}

// Adds the centres of both ends. The far one includes the offset, so the line between the two
// points is slanted for an eccentric cone.
void ForgeCone::addKeyPoints(std::vector<Vector>& points) const
{
    const Vector P = positionVector();
    points.push_back(P);
    points.push_back(P + rotated(Vector(len.getValue(), 0, 0)) + rotated(Vector(0, 0, offset.getValue())));
}

// The length of the axis as seen along the direction: all of it when a unit direction is parallel
// to the axis, and zero when it is square to it. Radii and offset do not count.
double ForgeCone::getExtentAlong(const Vector& direction) const
{
    return std::fabs(direction * rotated(Vector(len.getValue(), 0, 0)));
}

// Returns 0 for radii equal within 1e-7, 1 when the cone narrows along its axis and 2 when it
// widens.
int ForgeCone::getTaperKind() const
{
    if (std::fabs(radius1.getValue() - radius2.getValue()) < 1e-7)
        return 0;
    return radius2.getValue() < radius1.getValue() ? 1 : 2;
}

bool ForgeCone::getDimensionLine(const std::string& name, std::vector<Vector>& points) const
{
    const double r1 = radius1.getValue(), r2 = radius2.getValue(), L = len.getValue(), e = offset.getValue();
    if (std::fabs(L) < tolerance || (std::fabs(r1) < tolerance && std::fabs(r2) < tolerance))
        return false;
    Vector frame[4];
    if (name == "len") {
        // Twice the larger radius keeps the line clear of both ends: radii of 50 and 30 put it 100
        // from the axis.
        const double m = std::max(r1, r2);
        frame[0] = Vector(0, 0, 0), frame[1] = Vector(0, 0, 2 * m);
        frame[2] = Vector(L, 0, 2 * m), frame[3] = Vector(L, 0, 0);
    } else if (name == "radius1") {
        frame[0] = Vector(0, 0, r1), frame[1] = Vector(-L, 0, r1);
        frame[2] = Vector(-L, 0, -r1), frame[3] = Vector(0, 0, -r1);
    } else if (name == "radius2") {
        // The far end is centred on the offset, not on the axis, so its diameter runs from e - r2
        // to e + r2. This line is drawn out beyond the far end, to 2L, and that of radius1 to the
        // other side, to -L.
        frame[0] = Vector(L, 0, e - r2), frame[1] = Vector(2 * L, 0, e - r2);
        frame[2] = Vector(2 * L, 0, e + r2), frame[3] = Vector(L, 0, e + r2);
    } else if (name == "offset") {
        frame[0] = Vector(0, 0, 0), frame[1] = Vector(-L, 0, 0);
        frame[2] = Vector(-L, 0, e), frame[3] = Vector(L, 0, e);
    } else {
        return false;
    }
    for (const Vector& p : frame)
        points.push_back(placed(p));
    return true;
}

// ---- cylinder -----------------------------------------------------------

BODY* ForgeCylinder::makeBody()
{
    if (body)
        return body;
    // Only sizes close to zero are refused; the sign is not looked at here. A kept body has
    // already been returned, so the test matters only before the first build.
    if (std::fabs(len.getValue()) <= tolerance || std::fabs(radius.getValue()) <= tolerance)
        return nullptr;
    const outcome made = api_make_cyl_pos(0, 0, 0, len.getValue(), 0, 0, radius.getValue(), body);
    if (!made.ok()) {
        reportKernelFailure(made.error_number(), "src\\Forge\\forgeCylinder", 87);
        body = nullptr;
    }
    return body;
}

void ForgeCylinder::getCentre(Vector& centre) const
{
    centre = positionVector() + 0.5 * rotated(Vector(len.getValue(), 0, 0));
}

void ForgeCylinder::addKeyPoints(std::vector<Vector>& points) const
{
    const Vector P = positionVector();
    points.push_back(P);
    points.push_back(P + rotated(Vector(len.getValue(), 0, 0)));
}

double ForgeCylinder::getExtentAlong(const Vector& direction) const
{
    return std::fabs(direction * rotated(Vector(len.getValue(), 0, 0)));
}

// A cylinder of almost no length, or of negative length, is left out when centres are gathered.
bool ForgeCylinder::countsTowardCentre() const
{
    return !(len.getValue() < 0.00001);
}

// The frame for "len" stands at twice the radius from the axis. The one for "radius" spans the
// full diameter, from r to -r, and lies one length before the start.
bool ForgeCylinder::getDimensionLine(const std::string& name, std::vector<Vector>& points) const
{
    const double r = radius.getValue(), L = len.getValue();
    if (std::fabs(L) < tolerance || std::fabs(r) < tolerance)
        return false;
    Vector frame[4];
    if (name == "len") {
        frame[0] = Vector(0, 0, 0), frame[1] = Vector(0, 0, 2 * r);
        frame[2] = Vector(L, 0, 2 * r), frame[3] = Vector(L, 0, 0);
    } else if (name == "radius") {
        frame[0] = Vector(0, 0, r), frame[1] = Vector(-L, 0, r);
        frame[2] = Vector(-L, 0, -r), frame[3] = Vector(0, 0, -r);
    } else {
        return false;
    }
    for (const Vector& p : frame)
        points.push_back(placed(p));
    return true;
}

// ---- sphere and dish ----------------------------------------------------

double ForgeSphere::getCutDiameter() const
{
    // For r = 50 and s = 20 the rim is sqrt(2500 - 900) = 40 from the axis, so the diameter is 80.
    // A slice deeper than the radius counts as the full diameter of the sphere.
    const double r = radius.getValue(), s = sliceSize.getValue();
    if (s > r)
        return 2 * r;
    return 2 * std::sqrt(r * r - (r - s) * (r - s));
}

BODY* ForgeSphere::makeBody()
{
    if (body)
        return body;
    const double r = radius.getValue(), s = sliceSize.getValue();
    if (std::fabs(r) <= tolerance)
        return nullptr;
    const double c = getCutDiameter();
    // The last test lets through only slices shallower than a hemisphere. With r = 50, s = 20 is
    // below c / 2 = 40 and makes a dish, while s = 50 meets c / 2 = 50 and makes the whole sphere.
    // This also keeps the arguments of the root and arcsine in makeSphericalCap within range.
    if (s > 0 && s < 2 * r && s < c / 2) {
        // A dish of height s and rim diameter c cut from this sphere, as its
        // texts describe it: not a torispherical head.
        outcome failure(0);
        body = makeSphericalCap(r, s, failure);
        if (body == nullptr)
            reportKernelFailure(failure.error_number(), "src\\Forge\\forgeSphere", 113);
        return body;
    }
    const outcome made = api_make_sphere(SPAposition(0, 0, 0), r, body);
    if (!made.ok()) {
        reportKernelFailure(made.error_number(), "src\\Forge\\forgeSphere", 120);
        body = nullptr;
    }
    return body;
}

// For a whole sphere this is its centre. For a dish it is the centre of the rim, since
// makeSphericalCap puts the rim circle on the origin.
void ForgeSphere::getCentre(Vector& centre) const
{
    centre = positionVector();
}

bool ForgeSphere::getDimensionLine(const std::string& name, std::vector<Vector>& points) const
{
    if (name != "radius")
        return false;
    const double r = radius.getValue();
    const Vector P = positionVector();
    // The sphere has no direction of its own: its points are only moved.
    for (const Vector& p : {Vector(0, 0, r), Vector(-r, 0, r), Vector(-r, 0, -r), Vector(0, 0, -r)})
        points.push_back(p + P);
    return true;
}

// ---- torus --------------------------------------------------------------

BODY* ForgeTorus::makeBody()
{
    if (body)
        return body;
    const double ri = radiusInternal.getValue(), ro = radiusExternal.getValue(), a = angle.getValue();
    // Written as a negated condition so that a radius that is not a number is refused too, because
    // every comparison with it is false.
    if (!(ri > 0 && ro > 0 && ri < ro) || std::fabs(ri) <= tolerance || std::fabs(ro) <= tolerance ||
        std::fabs(a) <= tolerance)
        return nullptr;
    const double Rc = centrelineRadius();
    // The bend turns about (0, 0, -Rc), starts at the origin and sets off along X.
    // getDimensionLine relies on the same layout.
    const outcome made = api_make_bend(0, 0, -Rc, 0, 0, 0, 1, 0, 0, tubeRadius(), a * DEGREES_TO_RADIANS, body);
    if (!made.ok()) {
        reportKernelFailure(made.error_number(), "src\\Forge\\forgeTorus", 116);
        body = nullptr;
    }
    return body;
}

void ForgeTorus::getCentre(Vector& centre) const
{
    // Midway between the two ends' centreline points, in the torus's own frame.
    const double Rc = centrelineRadius();
    const double a = angle.getValue() * DEGREES_TO_RADIANS;
    const Vector C(0, 0, Rc);
    const Vector turned(Rc * std::sin(a), 0, Rc * std::cos(a));
    centre = 0.5 * (C + turned);
}

bool ForgeTorus::getDimensionLine(const std::string& name, std::vector<Vector>& points) const
{
    const double ri = radiusInternal.getValue(), ro = radiusExternal.getValue(), a = angle.getValue();
    if (std::fabs(ri) < tolerance || std::fabs(ro) < tolerance || std::fabs(a) < tolerance)
        return false;
    const double Rc = centrelineRadius();
    const Vector bendCentre(0, 0, -Rc);
    // The frame measures from the bend centre to the tube's wall at the starting end. With an
    // internal radius of 100 and Rc = 150 it ends at z = -50, the inner wall.
    if (name == "radiusInternal" || name == "radiusExternal") {
        const double r = name == "radiusInternal" ? ri : ro;
        for (const Vector& p : {bendCentre, Vector(-r, 0, -Rc), Vector(-r, 0, -Rc + r), Vector(0, 0, -Rc + r)})
            points.push_back(placed(p));
        return true;
    }
    if (name != "angle")
        return false;
    points.push_back(placed(bendCentre));
    // One point a degree along the arc, up to the whole degrees of the angle.
    const int whole = static_cast<int>(a);
    for (int k = 0; k < whole; ++k) {
        const double t = k * DEGREES_TO_RADIANS;
        points.push_back(placed(bendCentre + (Rc / 2) * Vector(std::sin(t), 0, std::cos(t))));
    }
    points.push_back(placed(bendCentre));
    return true;
}

// ---- kernel file --------------------------------------------------------

bool ForgeSatFile::setFileName(const KernelFileParts& parts)
{
    // Both fields are cleared first, so a refusal leaves no earlier name behind for makeBody to
    // load. Since isPlainNamePart accepts an empty part, a non-empty refusedPart is a sure sign of
    // a refusal.
    fileName.clear();
    refusedPart.clear();
    for (const std::string* part : {&parts.discipline, &parts.standard, &parts.cellLibrary, &parts.componentName}) {
        if (!isPlainNamePart(*part)) {
            refusedPart = *part;
            return false;
        }
    }
    // The suffix is fixed, so names built from parts go to the enciphered branch of makeBody. A
    // plain .sat file can be named only through the other overload.
    fileName = parts.discipline + "\\" + parts.standard + "\\" + "\\" + parts.cellLibrary + "\\" +
               parts.componentName + ".sae";
    return true;
}

// The name is taken as given, without the test for plain parts, and makeBody checks where the path
// leads. Clearing refusedPart keeps an earlier refusal from blocking this name.
void ForgeSatFile::setFileName(const std::string& name)
{
    fileName = name;
    refusedPart.clear();
}

// Unlike the other primitives, this one does not consult or fill the kept body, so each call reads
// the file again.
BODY* ForgeSatFile::makeBody()
{
    std::cout << fileName << "\n";
    if (!refusedPart.empty()) {
        setError("Kernel file name part \"" + refusedPart + "\" is not a plain name!");
        return nullptr;
    }
    const std::string folder = standardsFolder();
    if (folder.empty() || fileName.empty())
        return nullptr;
    const std::string path = folder + "\\" + fileName;
    // Existence is tested before liesUnder because canonical fails on a missing file, which would
    // then be reported as lying outside the folder. A missing file, like an unset folder or name,
    // gives null with no error text.
    if (!fileExists(path))
        return nullptr;
    const bool enciphered = endsWith(path, ".sae");
    if (!enciphered && !endsWith(path, ".sat")) {
        setError("File does not have default extension (.sat)!");
        return nullptr;
    }
    // A name that climbs out of the standards folder, or a link that leads
    // out of it, is no catalogue file.
    if (!liesUnder(path, folder)) {
        setError("Kernel file \"" + path + "\" lies outside the standards folder!");
        return nullptr;
    }
    ENTITY_LIST list;
    if (enciphered) {
        restoreKernelFile(path, list);
        return combineBodies(list);
    }
    std::FILE* file = std::fopen(nativePath(path).c_str(), "r");
    if (file == nullptr)
        return nullptr;
    const outcome read = api_restore_entity_list(file, TRUE, list);
    // Closed before the outcome is looked at, so the handle is released on success and failure
    // alike.
    std::fclose(file);
    if (!read.ok()) {
        reportKernelFailure(read.error_number(), "src\\Forge\\forgeSatFile", 78);
        // The catalogue's file, as this system writes paths, and where the
        // restore stopped: the user can tell which file to mend.
        std::string text = "Error reading from SAT file!\n" + nativeQPath(path).toStdString();
        if (const std::string why = restore_failure_text(read); !why.empty())
            text += "\n" + why;
        setError(text);
        return nullptr;
    }
    return combineBodies(list);
}

void ForgeSatFile::getCentre(Vector& centre) const
{
    centre = Vector();
}
