// A canopy's structure in the terms light and crop models take, worked out from its faces.
#ifndef PEMLO_LIGHT_CANOPY_STRUCTURE_H
#define PEMLO_LIGHT_CANOPY_STRUCTURE_H

#include <array>
#include <cstddef>
#include <limits>
#include <vector>

#include "light/Scene.h"
#include "light/Sky.h"
#include "light/Tracer.h"  // gapZenithAngles

// Angles are in degrees. A face's inclination is the angle between its
// normal, either side, and the vertical: 0 for a horizontal face, 90 for a
// vertical one. A direction's zenith angle is its angle from the vertical.
// Every function that weighs the faces weighs them by their one-sided area;
// those that need some area throw LightError where the faces have none, and
// all throw LightError for a face or an argument that is no valid number.
namespace light {

// One face as the structure sees it.
struct CanopyFace {
    double area = 0.0;  // one-sided
    double inclination = 0.0;
    std::array<double, 3> heights{};  // its corners' z, ascending
};

// Every face of `mesh`; with `keep` (one flag a face) those flagged; with
// `ids` (one a face) the leaves alone. A face of no area is kept with area 0
// and inclination 0, and so weighs nothing. Throws LightError for a flag or
// id count that is not the face count, an index past the vertices or a
// corner that is no finite point.
std::vector<CanopyFace> canopyFaces(const Mesh& mesh);
std::vector<CanopyFace> canopyFaces(const Mesh& mesh, const std::vector<bool>& keep);
std::vector<CanopyFace> leafFaces(const Mesh& mesh, const std::vector<FaceIds>& ids);

// The one-sided area of every face of `mesh`, summed as canopyFaces(mesh)'s
// areas would be, without making the faces; it throws as canopyFaces does.
double canopyArea(const Mesh& mesh);

// The faces' one-sided area per unit of the plot's ground area.
double leafAreaIndex(const std::vector<CanopyFace>& faces, const Plot& plot);

// The faces' one-sided area per unit volume in `layers` layers of equal
// thickness from the plot's ground to the highest corner, lowest first. Each
// face's area is shared out exactly by the part of the triangle in each
// layer, so the densities times the thickness add up to the leaf area index.
// Throws LightError for fewer than 1 layer, a corner below the ground or
// faces that rise nowhere above it.
struct AreaDensityLayer {
    double bottom;
    double top;
    double density;  // area per unit volume
};
std::vector<AreaDensityLayer> leafAreaDensity(const std::vector<CanopyFace>& faces, const Plot& plot,
                                              int layers);

// The faces' inclinations in classes `classWidth` wide from 0 to 90 (the last
// narrower where the width does not divide 90; each class holds its lower
// bound, the last both). `probability` is the class's share of the area (the
// shares add up to 1); `densityPerDegree` is that share over the class's
// width (it integrates to 1 over 0 to 90). Throws LightError for a width
// outside (0, 90].
struct InclinationClass {
    double low;
    double high;
    double probability;
    double densityPerDegree;
};
std::vector<InclinationClass> inclinationDistribution(const std::vector<CanopyFace>& faces,
                                                      double classWidth = 10.0);

// The faces' mean inclination, area-weighted: 57.3 for the spherical
// distribution.
double meanTiltAngle(const std::vector<CanopyFace>& faces);

// The projection of unit area of a face at `inclination` on a plane normal to
// a direction at `zenith`, averaged over the face's azimuth: cos a cos t
// where a + t <= 90, else (2 / pi) (cos a cos t asin(cot a cot t) +
// sqrt(sin^2 a sin^2 t - cos^2 a cos^2 t)). Both in [0, 90].
double meanProjection(double inclination, double zenith);

// The G-function: the faces' mean projection toward `zenith`, area-weighted,
// from each face's inclination exactly; 0.5 at every zenith angle for the
// spherical distribution.
double gFunction(const std::vector<CanopyFace>& faces, double zenith);
std::vector<double> gFunction(const std::vector<CanopyFace>& faces,
                              const std::vector<double>& zenithAngles = gapZenithAngles());

// Beer's law's extinction coefficient for a G of `g` toward `zenith`:
// g / cos(zenith), the shadow of unit leaf area on the ground. Zenith in
// [0, 90).
double extinctionCoefficient(double g, double zenith);

// The ellipsoidal leaf angle distribution: the faces turned as the surface of
// a spheroid whose horizontal semi-axis is `chi` times its vertical one. chi 1
// is the spherical distribution, towards 0 the faces stand vertical, large
// they lie flat. Its density in inclination a is
// 2 chi^3 sin a / (L (cos^2 a + chi^2 sin^2 a)^2) per radian, L the spheroid's
// area over 2 pi times its two semi-axes (exactly: chi + asin(e) / e with
// e = sqrt(1 - chi^2) below 1, chi + atanh(e) / (e chi) with
// e = sqrt(1 - chi^-2) above); its G is the spheroid's projection over half
// its area, sqrt(chi^2 cos^2 t + sin^2 t) / L. These are the exact forms, not
// the usual fit of L by chi + 1.774 (chi + 1.182)^-0.733. Chi in (0, inf).
double ellipsoidalDensityPerDegree(double chi, double inclination);
double ellipsoidalG(double chi, double zenith);
std::vector<double> ellipsoidalG(double chi, const std::vector<double>& zenithAngles);
double ellipsoidalExtinction(double chi, double zenith);

// The ellipsoidal distribution nearest the faces: chi in [0.001, 1000] by
// least squares between the faces' G and the ellipsoidal G at the zenith
// angles 0 to 85 by 5. This fits what chi is taken for, the extinction, and
// stays sound where the faces' angles follow no ellipsoid (a few flat
// facets, a peak at one angle), which a likelihood fit on the inclinations
// trades for the density's shape. A chi at a bound means the faces lie
// flatter or stand steeper than the bound's ellipsoid.
struct EllipsoidalFit {
    double chi;
    double rmsResidual;  // of the faces' G from the ellipsoidal G at those angles
};
EllipsoidalFit fitEllipsoidal(const std::vector<CanopyFace>& faces);

// The faces' own G and extinction coefficient beside those of the ellipsoid
// `chi`, one row a zenith angle in [0, 90).
struct ExtinctionRow {
    double zenith;
    double g;
    double extinction;
    double ellipsoidalG;
    double ellipsoidalExtinction;
};
std::vector<ExtinctionRow> extinctionTable(const std::vector<CanopyFace>& faces, double chi,
                                           const std::vector<double>& zenithAngles = gapZenithAngles());

// The same figures gathered face by face without keeping the faces: each
// face's area goes into one of `bins` inclination bins 0.01 degree wide, with
// its area times inclination, and the G-function, the classes and the
// ellipsoidal fit are worked from the bins, each at its faces' mean
// inclination (within about 1e-8 of the faces' own G). The area, the mean
// tilt and the leaf area index are summed face by face exactly. For the leaf
// area density, whose layers' edges are known only once every face is in,
// each face's area is shared out exactly by the part of the triangle in each
// of `heightBins` fine height bins, which widen (two merged into one) as the
// faces reach higher or lower; each layer then takes the bins below its edges
// and, of the bin an edge cuts, the part under it as though its area were
// spread evenly. The memory is the bins', whatever the number of faces.
// add() throws LightError as the face functions do.
class CanopyAccumulator {
public:
    static constexpr int bins = 9000;
    static constexpr int heightBins = 1024;

    void add(const CanopyFace& face);
    // Adds every face of `mesh`, as canopyFaces(mesh) gives them.
    void addMesh(const Mesh& mesh);
    void clear();

    std::size_t faceCount() const { return faces; }
    double area() const { return total; }
    double lowest() const { return low; }    // the lowest corner; +inf with no face
    double highest() const { return high; }  // the highest corner; -inf with no face

    double leafAreaIndex(const Plot& plot) const;
    std::vector<AreaDensityLayer> leafAreaDensity(const Plot& plot, int layers) const;
    std::vector<InclinationClass> inclinationDistribution(double classWidth = 10.0) const;
    double meanTiltAngle() const;
    double gFunction(double zenith) const;
    std::vector<double> gFunction(const std::vector<double>& zenithAngles) const;
    EllipsoidalFit fitEllipsoidal() const;
    std::vector<ExtinctionRow> extinctionTable(double chi, const std::vector<double>& zenithAngles) const;

private:
    void reachHeights(double lowest, double highest);

    std::vector<double> binArea = std::vector<double>(bins, 0.0);
    std::vector<double> binTilt = std::vector<double>(bins, 0.0);  // area times inclination
    std::vector<double> heightArea = std::vector<double>(heightBins, 0.0);
    double heightOrigin = 0.0;  // the lowest bin's floor
    double heightWidth = 0.0;   // each bin's; 0 before the first face
    std::size_t faces = 0;
    double total = 0.0;
    double tilt = 0.0;
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
};

// Beer's law: the fraction of light from one direction that a canopy of
// `leafAreaIndex` intercepts, 1 - exp(-extinction leafAreaIndex).
double beerInterceptedFraction(double extinction, double leafAreaIndex);

// The same over weighted directions, as the tracer's intercepted fraction:
// sum of weight (1 - exp(-G / cos(zenith) leafAreaIndex)), `g` one G a
// direction (gFunction or ellipsoidalG at zenithAngles(directions)). The
// weights are taken as they are, so directions whose weights add up to 1 give
// a fraction of all the light.
double beerInterceptedFraction(const std::vector<SkyDirection>& directions, const std::vector<double>& g,
                               double leafAreaIndex);

// Each direction's zenith angle. Throws LightError for a direction not above
// the horizon.
std::vector<double> zenithAngles(const std::vector<SkyDirection>& directions);

}  // namespace light

#endif
