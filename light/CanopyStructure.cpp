/*
 * Reduces each mesh triangle to an area, an inclination and sorted corner heights, then derives
 * leaf area index, height layers, angle classes, projections and extinction from those numbers.
 * The free functions take a whole list of faces and check it on each call, while CanopyAccumulator
 * folds one face at a time into running sums and bins and answers from them later. Both routes
 * share the same helpers for checks, the triangle height share, the projection formula and the chi
 * fit. Bad input surfaces as a LightError naming the face, direction or value, mostly before any
 * division that depends on it.
 */
#include "light/CanopyStructure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>  // std::snprintf
#include <string>

namespace light {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double radian = pi / 180.0;

// Formats for error messages with six significant digits, so a tiny value such as 1e-9 stays
// readable, where std::to_string would print 0.000000. The longest %g result fits well within the
// buffer.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Face `f`'s corners, checked, and its normal scaled by twice its area.
std::array<double, 3> normalOf(const Mesh& mesh, std::size_t f, const float* (&p)[3])
{
    for (int c = 0; c < 3; ++c) {
        const std::uint32_t v = mesh.triangles[3 * f + c];
        if (v >= mesh.vertexCount) {
            throw LightError("face " + std::to_string(f) + " names vertex " + std::to_string(v) + " of " +
                             std::to_string(mesh.vertexCount));
        }
        // The caller receives pointers into the mesh's own positions, not copies, so they last
        // only as long as that array does.
        p[c] = mesh.positions + 3 * static_cast<std::size_t>(v);
        if (!(std::isfinite(p[c][0]) && std::isfinite(p[c][1]) && std::isfinite(p[c][2]))) {
            throw LightError("vertex " + std::to_string(v) + " of face " + std::to_string(f) +
                             " is not a finite point");
        }
    }
    // Casting one operand makes each subtraction run in double, so a small face far from the
    // origin keeps the digits of its edges that float subtraction could round away.
    const double u[3] = {double(p[1][0]) - p[0][0], double(p[1][1]) - p[0][1], double(p[1][2]) - p[0][2]};
    const double w[3] = {double(p[2][0]) - p[0][0], double(p[2][1]) - p[0][1], double(p[2][2]) - p[0][2]};
    return {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
}

// Corners (0,0,0), (1,0,0), (0,0,1) give the normal (0,-1,0), hence area 0.5 and inclination 90.
// Taking the absolute vertical part makes both winding orders give the same angle, and the cap at
// 90 stops rounding from producing a value that checkAreaAndInclination would refuse.
CanopyFace faceOf(const Mesh& mesh, std::size_t f)
{
    const float* p[3];
    const std::array<double, 3> n = normalOf(mesh, f, p);
    const double horizontal = std::hypot(n[0], n[1]);
    CanopyFace face;
    face.area = 0.5 * std::hypot(horizontal, n[2]);
    // atan2 keeps the angle exact near flat and near upright faces alike.
    face.inclination =
        face.area > 0.0 ? std::min(90.0, std::atan2(horizontal, std::fabs(n[2])) / radian) : 0.0;
    face.heights = {p[0][2], p[1][2], p[2][2]};
    std::sort(face.heights.begin(), face.heights.end());
    return face;
}

// Refuses face `f` of no finite area of 0 or more, or of an inclination outside 0 to 90 degrees.
void checkAreaAndInclination(const CanopyFace& face, std::size_t f)
{
    if (!(std::isfinite(face.area) && face.area >= 0.0)) {
        throw LightError("face " + std::to_string(f) + " has area " + number(face.area) +
                         ": give a finite area of 0 or more");
    }
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
    if (!(face.inclination >= 0.0 && face.inclination <= 90.0)) {
        throw LightError("face " + std::to_string(f) + " has inclination " + number(face.inclination) +
                         ": give 0 to 90 degrees");
    }
}

// The faces' total area, each face checked on the way.
double totalArea(const std::vector<CanopyFace>& faces)
{
    double total = 0.0;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        checkAreaAndInclination(faces[f], f);
        total += faces[f].area;
    }
    return total;
}

// Callers divide by the result, so a zero, negative or non-finite area must stop here.
double groundArea(const Plot& plot)
{
    const double area = plot.area();
    if (!(std::isfinite(area) && area > 0.0)) {
        throw LightError("the plot's ground area is " + number(area) + ": give a plot of some area");
    }
    return area;
}

// Returns a total strictly above 0, which lets callers divide by it unchecked. An empty list sums
// to 0 and so throws as well; `what` finishes the message.
double areaToWeigh(const std::vector<CanopyFace>& faces, const char* what)
{
    const double total = totalArea(faces);
    if (!(total > 0.0)) throw LightError(std::string("faces of no area have no ") + what);
    return total;
}

// Pass false for `ninetyAllowed` where the angle's cosine becomes a divisor: in double the cosine
// of 90 degrees is a tiny nonzero number, so the division would return a huge value instead of
// failing.
void checkAngle(double angle, const char* what, bool ninetyAllowed)
{
    if (!(angle >= 0.0 && (ninetyAllowed ? angle <= 90.0 : angle < 90.0))) {
        throw LightError(std::string("a ") + what + " of " + number(angle) + " degrees: give 0 to " +
                         (ninetyAllowed ? "90" : "below 90"));
    }
}

void checkChi(double chi)
{
    if (!(std::isfinite(chi) && chi > 0.0)) {
        throw LightError("an ellipsoidal chi of " + number(chi) + ": give a finite number above 0");
    }
}

// The share of a triangle's area at or below `height`, its corners' heights
// ascending: the height of a point spread evenly over a triangle follows the
// triangular distribution between them.
double shareBelow(const std::array<double, 3>& z, double height)
{
    // The order of these tests keeps the divisions below defined: the third line is reached only
    // with z[0] < height <= z[1], the last only with z[1] < height < z[2]. A level triangle at
    // exactly `height` counts as wholly below it.
    if (height >= z[2]) return 1.0;
    if (height <= z[0]) return 0.0;
    // With corners at 0, 1 and 2, a height of 0.5 gives 0.25 / 2 = 0.125 and a height of 1 gives 1
    // / 2 = 0.5, where this branch and the next meet.
    if (height <= z[1]) return (height - z[0]) * (height - z[0]) / ((z[2] - z[0]) * (z[1] - z[0]));
    return 1.0 - (z[2] - height) * (z[2] - height) / ((z[2] - z[0]) * (z[2] - z[1]));
}

// The layers of leafAreaDensity over `count` faces, each's area and
// ascending heights given by `areaOf` and `heightsOf`.
template <class Area, class Heights>
std::vector<AreaDensityLayer> densityOf(std::size_t count, Area areaOf, Heights heightsOf, const Plot& plot,
                                        int layers)
{
    if (layers < 1)
        throw LightError("a leaf area density in " + std::to_string(layers) + " layers: give 1 or more");
    const double ground = groundArea(plot);
    if (!std::isfinite(plot.ground)) throw LightError("the plot's ground must be a number");
    double top = plot.ground;
    for (std::size_t f = 0; f < count; ++f) {
        const std::array<double, 3> z = heightsOf(f);
        // The middle height needs no finiteness test of its own, since it must lie between two
        // finite ends.
        if (!(std::isfinite(z[0]) && std::isfinite(z[2]) && z[0] <= z[1] && z[1] <= z[2])) {
            throw LightError("face " + std::to_string(f) + "'s heights are not finite and ascending");
        }
        if (z[0] < plot.ground) {
            throw LightError("face " + std::to_string(f) + " reaches below the ground (z " + number(z[0]) +
                             " under " + number(plot.ground) + ")");
        }
        // Faces of no area still raise the top, and so set the thickness of the layers.
        top = std::max(top, z[2]);
    }
    if (!(top > plot.ground)) {
        throw LightError("the faces rise nowhere above the ground: their leaf area density has no height");
    }
    std::vector<double> bounds(static_cast<std::size_t>(layers) + 1);
    const double thickness = (top - plot.ground) / layers;
    for (int k = 0; k < layers; ++k) bounds[k] = plot.ground + k * thickness;
    bounds[layers] = top;  // exactly, so every face is shared out in full
    std::vector<double> area(layers, 0.0);
    for (std::size_t f = 0; f < count; ++f) {
        const std::array<double, 3> z = heightsOf(f);
        const double faceArea = areaOf(f);
        // The lowest layer holds its floor too, so faces flat on the ground count.
        double below = 0.0;
        // Each layer gets the increase in share between its two edges, so the pieces sum to the
        // share at the top edge, which is 1. A face of area 1 with heights 0, 1, 2 in two layers
        // up to 2 puts 0.5 in each; over a ground area of 4 both densities are 0.125.
        for (int k = 0; k < layers; ++k) {
            const double share = shareBelow(z, bounds[k + 1]);
            area[k] += faceArea * (share - below);
            below = share;
        }
    }
    std::vector<AreaDensityLayer> result;
    const double volume = ground * thickness;
    for (int k = 0; k < layers; ++k) result.push_back({bounds[k], bounds[k + 1], area[k] / volume});
    return result;
}

// The spheroid's area over 2 pi times its horizontal and vertical semi-axes,
// the vertical one 1 and the horizontal `chi`: 2 for the sphere.
double spheroidAreaRatio(double chi)
{
    if (chi == 1.0) return 2.0;
    if (chi < 1.0) {
        // The factored form avoids rounding chi * chi before the subtraction, which would cost
        // digits as chi nears 1. For chi 0.5, e is 0.866 and the result 0.5 + 1.0472 / 0.866 =
        // 1.709.
        const double e = std::sqrt((1.0 - chi) * (1.0 + chi));
        // Below 1e-4 the series replaces a quotient that tends to 0 / 0; its next term, 3 e^4 /
        // 40, is already too small to change a double near 1.
        return chi + (e < 1e-4 ? 1.0 + e * e / 6.0 : std::asin(e) / e);
    }
    const double inverse = 1.0 / chi;
    const double e = std::sqrt((1.0 - inverse) * (1.0 + inverse));
    // The same guard for atanh(e) / e, whose series begins 1 + e^2 / 3.
    if (e < 1e-4) return chi + (1.0 + e * e / 3.0) / chi;
    // 1 - e without the cancellation, for a chi so large that e rounds to 1.
    const double oneLess = inverse * inverse / (1.0 + e);
    // Half the logarithm of (1 + e) / (1 - e) is atanh(e). For chi 2, e is 0.866 and the result 2
    // + 1.317 / 1.732 = 2.760.
    return chi + 0.5 * std::log((1.0 + e) / oneLess) / (e * chi);
}

// Does no checking, as the fit calls it many times with values it has chosen itself; ellipsoidalG
// checks its arguments before coming here. With chi 1 the root is 1 and the ratio 2, giving 0.5 at
// every angle.
double ellipsoidalGAt(double chi, double zenith)
{
    const double c = std::cos(zenith * radian);
    const double s = std::sin(zenith * radian);
    return std::sqrt(chi * chi * c * c + s * s) / spheroidAreaRatio(chi);
}

// fitToG builds this list again instead of receiving it, so the G values handed to it must have
// been evaluated at exactly these eighteen angles in this order, as both fitEllipsoidal functions
// do.
std::vector<double> fitZenithAngles()
{
    std::vector<double> angles;
    for (int a = 0; a <= 85; a += 5) angles.push_back(a);
    return angles;
}

// The loop runs over `g`, so `zenithAngles` must be at least as long.
double squaredResidual(double chi, const std::vector<double>& zenithAngles, const std::vector<double>& g)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < g.size(); ++i) {
        const double d = g[i] - ellipsoidalGAt(chi, zenithAngles[i]);
        sum += d * d;
    }
    return sum;
}

// The chi whose ellipsoidal G is nearest `g`, the G at fitZenithAngles().
EllipsoidalFit fitToG(const std::vector<double>& g)
{
    const std::vector<double> zenithAngles = fitZenithAngles();
    // A scan over log chi finds the basin, golden sections then close in on it.
    const double smallest = 1e-3;
    const double largest = 1e3;
    const double lowest = std::log(smallest);
    const double highest = std::log(largest);
    const int steps = 240;
    // The range spans six decades, so 240 steps give 40 a decade, each multiplying chi by about
    // 1.059.
    const double step = (highest - lowest) / steps;
    const auto scanned = [&](int i) {
        // The ends are returned as written, because the exponential of a rounded logarithm could
        // land just outside the range.
        return i == 0 ? smallest : i == steps ? largest : std::exp(lowest + i * step);
    };
    int best = 0;
    double bestResidual = squaredResidual(smallest, zenithAngles, g);
    for (int i = 1; i <= steps; ++i) {
        const double r = squaredResidual(scanned(i), zenithAngles, g);
        // A strict comparison keeps the smallest chi when residuals tie.
        if (r < bestResidual) {
            best = i;
            bestResidual = r;
        }
    }
    // The bracket reaches one scan step to either side of the best point, clamped so that a best
    // point at an end never searches beyond the range.
    double a = lowest + std::max(0, best - 1) * step;
    double b = lowest + std::min(steps, best + 1) * step;
    // This ratio, about 0.618, equals its own square subtracted from 1. That is why the inner
    // point that survives a cut already sits where the next pass needs one, and each pass
    // evaluates the residual only once.
    const double golden = 0.5 * (std::sqrt(5.0) - 1.0);
    double x1 = b - golden * (b - a);
    double x2 = a + golden * (b - a);
    double r1 = squaredResidual(std::exp(x1), zenithAngles, g);
    double r2 = squaredResidual(std::exp(x2), zenithAngles, g);
    // The width is in log chi, so the tolerance is relative to chi. A bracket two steps wide,
    // about 0.115, gets there in some 44 passes.
    while (b - a > 1e-10) {
        // The lower residual tells which outer part to drop. The old inner point and its residual
        // must be moved over before the new ones are computed, or the reused value would be lost.
        if (r1 <= r2) {
            b = x2;
            x2 = x1;
            r2 = r1;
            x1 = b - golden * (b - a);
            r1 = squaredResidual(std::exp(x1), zenithAngles, g);
        } else {
            a = x1;
            x1 = x2;
            r1 = r2;
            x2 = a + golden * (b - a);
            r2 = squaredResidual(std::exp(x2), zenithAngles, g);
        }
    }
    double chi = std::exp(0.5 * (a + b));
    double residual = squaredResidual(chi, zenithAngles, g);
    // The scan's own point where the basin's edge is a bound of the range.
    if (bestResidual < residual) {
        chi = scanned(best);
        residual = bestResidual;
    }
    return {chi, std::sqrt(residual / static_cast<double>(g.size()))};
}

}  // namespace

std::vector<CanopyFace> canopyFaces(const Mesh& mesh)
{
    std::vector<CanopyFace> faces;
    faces.reserve(mesh.faceCount);
    // No face is dropped here, so position f in the result is face f of the mesh.
    for (std::size_t f = 0; f < mesh.faceCount; ++f) faces.push_back(faceOf(mesh, f));
    return faces;
}

double canopyArea(const Mesh& mesh)
{
    double area = 0.0;
    for (std::size_t f = 0; f < mesh.faceCount; ++f) {
        const float* p[3];
        const std::array<double, 3> n = normalOf(mesh, f, p);
        // The nesting and the order of the sum match faceOf and totalArea, so the two routes round
        // alike; change them together.
        area += 0.5 * std::hypot(std::hypot(n[0], n[1]), n[2]);
    }
    return area;
}

std::vector<CanopyFace> canopyFaces(const Mesh& mesh, const std::vector<bool>& keep)
{
    if (keep.size() != mesh.faceCount) {
        throw LightError(std::to_string(keep.size()) + " flags for the " + std::to_string(mesh.faceCount) +
                         " faces: give one a face");
    }
    std::vector<CanopyFace> faces;
    for (std::size_t f = 0; f < mesh.faceCount; ++f) {
        // Kept faces are packed together, so later errors that number a face count within this
        // list and not within the mesh. A skipped face is not examined, and a bad corner in it
        // raises nothing.
        if (keep[f]) faces.push_back(faceOf(mesh, f));
    }
    return faces;
}

std::vector<CanopyFace> leafFaces(const Mesh& mesh, const std::vector<FaceIds>& ids)
{
    if (ids.size() != mesh.faceCount) {
        throw LightError(std::to_string(ids.size()) + " face ids for the " + std::to_string(mesh.faceCount) +
                         " faces: give one a face");
    }
    std::vector<bool> keep(ids.size());
    // Checking the count above, before making the flags, lets the message speak of face ids
    // instead of flags.
    for (std::size_t f = 0; f < ids.size(); ++f) keep[f] = ids[f].kind == leafKind;
    return canopyFaces(mesh, keep);
}

double leafAreaIndex(const std::vector<CanopyFace>& faces, const Plot& plot)
{
    // Zero leaf area is a valid answer here: an empty list gives 0, whereas the weighted means
    // throw.
    return totalArea(faces) / groundArea(plot);
}

std::vector<AreaDensityLayer> leafAreaDensity(const std::vector<CanopyFace>& faces, const Plot& plot,
                                              int layers)
{
    if (layers < 1)
        throw LightError("a leaf area density in " + std::to_string(layers) + " layers: give 1 or more");
    totalArea(faces);  // checks the faces' areas and angles
    return densityOf(
        faces.size(), [&](std::size_t f) { return faces[f].area; },
        [&](std::size_t f) { return faces[f].heights; }, plot, layers);
}

std::vector<InclinationClass> inclinationDistribution(const std::vector<CanopyFace>& faces, double classWidth)
{
    if (!(classWidth > 0.0 && classWidth <= 90.0)) {
        throw LightError("an inclination class " + number(classWidth) + " degrees wide: give above 0 to 90");
    }
    const double total = areaToWeigh(faces, "inclination distribution");
    // The small subtraction stops a quotient that rounds just above a whole number from adding a
    // needless class. A width of 40 gives 2.25 and so three classes: 0 to 40, 40 to 80 and 80 to
    // 90.
    const int classes = static_cast<int>(std::ceil(90.0 / classWidth - 1e-9));
    std::vector<InclinationClass> result;
    for (int k = 0; k < classes; ++k) {
        result.push_back({k * classWidth, std::min(90.0, (k + 1) * classWidth), 0.0, 0.0});
    }
    // A product of index and width may fall a hair short of 90, so the last bound is set outright.
    result.back().high = 90.0;
    for (const CanopyFace& face : faces) {
        // The clamp is for an inclination of exactly 90: at width 10 it would index class 9, one
        // past the last, and goes into class 8 instead.
        const int k = std::min(classes - 1, static_cast<int>(face.inclination / classWidth));
        result[k].probability += face.area;
    }
    for (InclinationClass& c : result) {
        c.probability /= total;
        // Uses the class's real width, since the last may be narrower: a share of 0.5 in 80 to 90
        // is 0.05 per degree.
        c.densityPerDegree = c.probability / (c.high - c.low);
    }
    return result;
}

double meanTiltAngle(const std::vector<CanopyFace>& faces)
{
    const double total = areaToWeigh(faces, "mean tilt angle");
    double sum = 0.0;
    for (const CanopyFace& face : faces) sum += face.area * face.inclination;
    // Area 1 at 0 degrees and area 3 at 60 give 180 / 4 = 45.
    return sum / total;
}

double meanProjection(double inclination, double zenith)
{
    checkAngle(inclination, "face inclination", true);
    checkAngle(zenith, "zenith angle", true);
    // The normal (sin a cos phi, sin a sin phi, cos a) against the direction
    // (sin t, 0, cos t): |A + B cos phi| averaged over phi, which keeps its
    // sign while B <= A.
    const double a = std::cos(inclination * radian) * std::cos(zenith * radian);
    const double b = std::sin(inclination * radian) * std::sin(zenith * radian);
    // At 30 and 30 degrees a is 0.75 and b 0.25, so the answer is 0.75. A b of 0 also leaves here,
    // so below b is positive and a / b stays under 1, within asin's domain.
    if (b <= a) return a;
    // At 60 and 60 degrees a is 0.25 and b 0.75, which gives 0.6366 * (0.25 * 0.3398 + 0.7071) =
    // 0.504.
    return 2.0 / pi * (a * std::asin(a / b) + std::sqrt((b - a) * (b + a)));
}

double gFunction(const std::vector<CanopyFace>& faces, double zenith)
{
    checkAngle(zenith, "zenith angle", true);
    const double total = areaToWeigh(faces, "G-function");
    double sum = 0.0;
    for (const CanopyFace& face : faces) sum += face.area * meanProjection(face.inclination, zenith);
    return sum / total;
}

std::vector<double> gFunction(const std::vector<CanopyFace>& faces, const std::vector<double>& zenithAngles)
{
    std::vector<double> g;
    // Every angle checks and walks all the faces again, so the cost is angles times faces; an
    // empty angle list returns without looking at the faces.
    for (double zenith : zenithAngles) g.push_back(gFunction(faces, zenith));
    return g;
}

double extinctionCoefficient(double g, double zenith)
{
    checkAngle(zenith, "zenith angle", false);
    if (!(std::isfinite(g) && g >= 0.0)) throw LightError("a G of " + number(g) + ": give 0 or more");
    // A G of 0.5 at 60 degrees gives 1.
    return g / std::cos(zenith * radian);
}

double ellipsoidalDensityPerDegree(double chi, double inclination)
{
    checkChi(chi);
    checkAngle(inclination, "face inclination", true);
    const double c = std::cos(inclination * radian);
    const double s = std::sin(inclination * radian);
    const double q = c * c + chi * chi * s * s;
    // The final factor turns a density per radian into one per degree. For chi 1 the rest reduces
    // to sin(a), so the density at 90 degrees is about 0.01745.
    return 2.0 * chi * chi * chi * s / (spheroidAreaRatio(chi) * q * q) * radian;
}

double ellipsoidalG(double chi, double zenith)
{
    checkChi(chi);
    checkAngle(zenith, "zenith angle", true);
    return ellipsoidalGAt(chi, zenith);
}

std::vector<double> ellipsoidalG(double chi, const std::vector<double>& zenithAngles)
{
    std::vector<double> g;
    for (double zenith : zenithAngles) g.push_back(ellipsoidalG(chi, zenith));
    return g;
}

double ellipsoidalExtinction(double chi, double zenith)
{
    // A zenith of exactly 90 passes ellipsoidalG but is refused by extinctionCoefficient.
    return extinctionCoefficient(ellipsoidalG(chi, zenith), zenith);
}

EllipsoidalFit fitEllipsoidal(const std::vector<CanopyFace>& faces)
{
    return fitToG(gFunction(faces, fitZenithAngles()));
}

std::vector<ExtinctionRow> extinctionTable(const std::vector<CanopyFace>& faces, double chi,
                                           const std::vector<double>& zenithAngles)
{
    std::vector<ExtinctionRow> rows;
    for (double zenith : zenithAngles) {
        // Checked first because gFunction accepts 90 and would walk the faces before
        // extinctionCoefficient refused it.
        checkAngle(zenith, "zenith angle", false);
        ExtinctionRow row;
        row.zenith = zenith;
        row.g = gFunction(faces, zenith);
        row.extinction = extinctionCoefficient(row.g, zenith);
        row.ellipsoidalG = ellipsoidalG(chi, zenith);
        row.ellipsoidalExtinction = extinctionCoefficient(row.ellipsoidalG, zenith);
        rows.push_back(row);
    }
    return rows;
}

double beerInterceptedFraction(double extinction, double leafAreaIndex)
{
    // An extinction of 0.5 with a leaf area index of 2 gives 1 - exp(-1) = 0.632. If the product
    // of two finite values overflows, the fraction comes out as 1.
    if (!(std::isfinite(extinction) && extinction >= 0.0)) {
        throw LightError("an extinction coefficient of " + number(extinction) + ": give 0 or more");
    }
    if (!(std::isfinite(leafAreaIndex) && leafAreaIndex >= 0.0)) {
        throw LightError("a leaf area index of " + number(leafAreaIndex) + ": give 0 or more");
    }
    // expm1 keeps the fraction's digits for a thin canopy.
    return -std::expm1(-extinction * leafAreaIndex);
}

double beerInterceptedFraction(const std::vector<SkyDirection>& directions, const std::vector<double>& g,
                               double leafAreaIndex)
{
    if (g.size() != directions.size()) {
        throw LightError(std::to_string(g.size()) + " G values for " + std::to_string(directions.size()) +
                         " directions: give one a direction");
    }
    const std::vector<double> zenith = zenithAngles(directions);
    double fraction = 0.0;
    for (std::size_t i = 0; i < directions.size(); ++i) {
        if (!std::isfinite(directions[i].weight))
            throw LightError("direction " + std::to_string(i) + "'s weight is no number");
        fraction += directions[i].weight *
                    beerInterceptedFraction(extinctionCoefficient(g[i], zenith[i]), leafAreaIndex);
    }
    return fraction;
}

std::vector<double> zenithAngles(const std::vector<SkyDirection>& directions)
{
    std::vector<double> angles;
    for (std::size_t i = 0; i < directions.size(); ++i) {
        const SkyDirection& d = directions[i];
        const double horizontal = std::hypot(d.x, d.y);
        if (!(std::isfinite(horizontal) && std::isfinite(d.z) && d.z > 0.0)) {
            throw LightError("direction " + std::to_string(i) + " is not above the horizon");
        }
        // The direction need not have unit length: (3, 4, 5) has a horizontal part of 5 and gives
        // 45 degrees.
        angles.push_back(std::atan2(horizontal, d.z) / radian);
    }
    return angles;
}

// Every check comes before the first change, so a refused face leaves the sums and bins as they
// were. The running count serves as the face's number in messages.
void CanopyAccumulator::add(const CanopyFace& face)
{
    const std::size_t f = faces;
    checkAreaAndInclination(face, f);
    const std::array<double, 3>& z = face.heights;
    if (!(std::isfinite(z[0]) && std::isfinite(z[2]) && z[0] <= z[1] && z[1] <= z[2])) {
        throw LightError("face " + std::to_string(f) + "'s heights are not finite and ascending");
    }
    // The factor is 100 bins a degree: 45.678 goes into bin 4567, and 90 is clamped from 9000 to
    // 8999.
    const int bin = std::min(bins - 1, static_cast<int>(face.inclination * (bins / 90.0)));
    binArea[bin] += face.area;
    binTilt[bin] += face.area * face.inclination;
    total += face.area;
    tilt += face.area * face.inclination;
    low = std::min(low, z[0]);
    high = std::max(high, z[2]);
    ++faces;
    // A face of no area counts in the face total and the height extremes but has nothing to share
    // out, so it must not set or widen the height bins.
    if (!(face.area > 0.0)) return;
    // Must run before the indices below are worked out, as it can change both the origin and the
    // width.
    reachHeights(z[0], z[2]);
    const int first = std::min(heightBins - 1, static_cast<int>((z[0] - heightOrigin) / heightWidth));
    const int last = std::min(heightBins - 1, static_cast<int>((z[2] - heightOrigin) / heightWidth));
    double below = 0.0;
    for (int b = first; b <= last; ++b) {
        // The last bin takes a share of exactly 1, so rounding at its upper edge cannot lose any
        // of the face's area.
        const double share = b == last ? 1.0 : shareBelow(z, heightOrigin + (b + 1) * heightWidth);
        heightArea[b] += face.area * (share - below);
        below = share;
    }
}

// Widens the height bins until they reach from `lowest` to `highest`: two
// bins merge into one, the range growing upward or, for a face below the
// lowest bin, downward.
void CanopyAccumulator::reachHeights(double lowest, double highest)
{
    // A width of 0 means no bins are laid out yet. The first range is twice the span: a face from
    // 0 to 2 gets bins of 4 / 1024 covering 0 to 4. A level face at 0 has no span, so 1 stands in
    // for it.
    if (heightWidth == 0.0) {
        heightOrigin = std::min(0.0, lowest);
        const double span = highest - heightOrigin;
        heightWidth = 2.0 * (span > 0.0 ? span : std::max(1.0, std::fabs(heightOrigin))) / heightBins;
    }
    while (highest >= heightOrigin + heightBins * heightWidth) {
        // Going upward is safe in place, since bins 2b and 2b + 1 are read before anything is
        // written over them.
        for (int b = 0; b < heightBins / 2; ++b) heightArea[b] = heightArea[2 * b] + heightArea[2 * b + 1];
        std::fill(heightArea.begin() + heightBins / 2, heightArea.end(), 0.0);
        heightWidth *= 2.0;
    }
    while (lowest < heightOrigin) {
        // Runs from the top down because the merged bins land in the upper half: going up, bin 512
        // would be overwritten before it was read.
        for (int b = heightBins / 2 - 1; b >= 0; --b)
            heightArea[heightBins / 2 + b] = heightArea[2 * b] + heightArea[2 * b + 1];
        std::fill(heightArea.begin(), heightArea.begin() + heightBins / 2, 0.0);
        // The origin drops by the old range before the width doubles, which keeps the top edge in
        // place: bins over 0 to 4 come to cover -4 to 4.
        heightOrigin -= heightBins * heightWidth;
        heightWidth *= 2.0;
    }
}

void CanopyAccumulator::addMesh(const Mesh& mesh)
{
    // If a face is refused midway, the faces before it stay added; call clear() to start over.
    for (std::size_t f = 0; f < mesh.faceCount; ++f) add(faceOf(mesh, f));
}

void CanopyAccumulator::clear()
{
    std::fill(binArea.begin(), binArea.end(), 0.0);
    std::fill(binTilt.begin(), binTilt.end(), 0.0);
    std::fill(heightArea.begin(), heightArea.end(), 0.0);
    heightOrigin = 0.0;
    // Zero makes reachHeights lay out fresh bins for the next face, whatever heights came before.
    heightWidth = 0.0;
    faces = 0;
    total = 0.0;
    tilt = 0.0;
    low = std::numeric_limits<double>::infinity();
    high = -std::numeric_limits<double>::infinity();
}

double CanopyAccumulator::leafAreaIndex(const Plot& plot) const
{
    return total / groundArea(plot);
}

std::vector<AreaDensityLayer> CanopyAccumulator::leafAreaDensity(const Plot& plot, int layers) const
{
    if (layers < 1)
        throw LightError("a leaf area density in " + std::to_string(layers) + " layers: give 1 or more");
    const double ground = groundArea(plot);
    if (!std::isfinite(plot.ground)) throw LightError("the plot's ground must be a number");
    if (low < plot.ground) {
        throw LightError("a face reaches below the ground (z " + number(low) + " under " +
                         number(plot.ground) + ")");
    }
    // With no face added, `high` is minus infinity, so the top equals the ground and the next
    // check throws.
    const double top = std::max(plot.ground, high);
    if (!(top > plot.ground)) {
        throw LightError("the faces rise nowhere above the ground: their leaf area density has no height");
    }
    std::vector<double> prefix(heightBins + 1, 0.0);  // the area of the bins below each
    for (int b = 0; b < heightBins; ++b) prefix[b + 1] = prefix[b] + heightArea[b];
    const auto areaBelow = [&](double height) {
        // Bins are still unset when only faces of no area were added; every layer then has density
        // 0.
        if (heightWidth == 0.0) return 0.0;
        // The whole part picks the bin and the fraction says how much of it lies below: at 2.25
        // the result is bins 0 and 1 plus a quarter of bin 2. An edge under the origin counts as
        // 0.
        const double at = std::max(0.0, (height - heightOrigin) / heightWidth);
        const int b = std::min(heightBins - 1, static_cast<int>(at));
        return prefix[b] + std::min(1.0, at - b) * heightArea[b];
    };
    const double thickness = (top - plot.ground) / layers;
    std::vector<AreaDensityLayer> result;
    const double volume = ground * thickness;
    // The lowest edge holds no area and the highest all, so the layers add up to it all.
    double below = 0.0;
    for (int k = 0; k < layers; ++k) {
        const double bottom = plot.ground + k * thickness;
        const double upper = k + 1 == layers ? top : plot.ground + (k + 1) * thickness;
        // Holding the value at or above the previous edge's keeps rounding from making a density
        // negative.
        const double under = k + 1 == layers ? prefix[heightBins] : std::max(below, areaBelow(upper));
        result.push_back({bottom, upper, (under - below) / volume});
        below = under;
    }
    return result;
}

std::vector<InclinationClass> CanopyAccumulator::inclinationDistribution(double classWidth) const
{
    if (!(classWidth > 0.0 && classWidth <= 90.0)) {
        throw LightError("an inclination class " + number(classWidth) + " degrees wide: give above 0 to 90");
    }
    if (!(total > 0.0)) throw LightError("faces of no area have no inclination distribution");
    const int classes = static_cast<int>(std::ceil(90.0 / classWidth - 1e-9));
    std::vector<InclinationClass> result;
    for (int k = 0; k < classes; ++k) {
        result.push_back({k * classWidth, std::min(90.0, (k + 1) * classWidth), 0.0, 0.0});
    }
    result.back().high = 90.0;
    // A width of whole bins puts each bin in the class of its faces; any other
    // puts it in the class of its faces' mean inclination.
    const double binsWide = classWidth * (bins / 90.0);
    // A width of 10 is 1000 bins, so bin 1000 falls in class 1 by integer division, with no
    // rounding of a mean at the boundary. A width of 0.125 is 12.5 bins and uses the mean.
    const bool whole = std::fabs(binsWide - std::round(binsWide)) < 1e-9;
    for (int b = 0; b < bins; ++b) {
        if (!(binArea[b] > 0.0)) continue;
        const int k = whole ? b / static_cast<int>(std::round(binsWide))
                            : static_cast<int>(binTilt[b] / binArea[b] / classWidth);
        result[std::min(classes - 1, k)].probability += binArea[b];
    }
    for (InclinationClass& c : result) {
        c.probability /= total;
        c.densityPerDegree = c.probability / (c.high - c.low);
    }
    return result;
}

double CanopyAccumulator::meanTiltAngle() const
{
    if (!(total > 0.0)) throw LightError("faces of no area have no mean tilt angle");
    // Both sums were gathered face by face in add(), so the inclination bins do not enter here.
    return tilt / total;
}

double CanopyAccumulator::gFunction(double zenith) const
{
    checkAngle(zenith, "zenith angle", true);
    if (!(total > 0.0)) throw LightError("faces of no area have no G-function");
    double sum = 0.0;
    for (int b = 0; b < bins; ++b) {
        if (!(binArea[b] > 0.0)) continue;
        // The quotient of two sums can round just past 90, which meanProjection would refuse.
        // Skipping empty bins above avoids 0 / 0.
        const double inclination = std::min(90.0, binTilt[b] / binArea[b]);
        sum += binArea[b] * meanProjection(inclination, zenith);
    }
    return sum / total;
}

std::vector<double> CanopyAccumulator::gFunction(const std::vector<double>& zenithAngles) const
{
    std::vector<double> g;
    for (double zenith : zenithAngles) g.push_back(gFunction(zenith));
    return g;
}

EllipsoidalFit CanopyAccumulator::fitEllipsoidal() const
{
    return fitToG(gFunction(fitZenithAngles()));
}

std::vector<ExtinctionRow> CanopyAccumulator::extinctionTable(double chi,
                                                              const std::vector<double>& zenithAngles) const
{
    std::vector<ExtinctionRow> rows;
    for (double zenith : zenithAngles) {
        checkAngle(zenith, "zenith angle", false);
        ExtinctionRow row;
        row.zenith = zenith;
        // The member gFunction hides the free one, so this G comes from the bins.
        row.g = gFunction(zenith);
        row.extinction = extinctionCoefficient(row.g, zenith);
        row.ellipsoidalG = ellipsoidalG(chi, zenith);
        row.ellipsoidalExtinction = extinctionCoefficient(row.ellipsoidalG, zenith);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace light
