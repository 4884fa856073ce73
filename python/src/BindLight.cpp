// Python access to the light over one time of a grown run: the stand meshed as pemlo-grow meshes it, traced
// by the light library, and the results as arrays that view the vectors holding them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "light/Scene.h"
#include "light/Sky.h"
#include "light/Tracer.h"
#include "python/src/Bindings.h"
#include "python/src/GrowRun.h"
#include "tools/grow/RunLight.h"
#include "tools/grow/StandMesh.h"

namespace py = pybind11;

namespace pemlo_python {

namespace {

// What a light() call asks for, its types checked in Python; the light
// library checks the values. pemlo-grow's light options, and what it leaves
// at the library's defaults.
struct LightRequest {
    // Indexes `run.times`. lightOfTime looks it up with `at`, so an index outside the run throws
    // before any light is computed; a negative one becomes a huge unsigned number in the cast and
    // is refused the same way.
    int timeIndex;
    light::LightSettings settings;
};

// One element's light: its faces' light per unit area as area-weighted means
// (fractions of the horizontal irradiance), and what it intercepts as a share
// of the light entering the plot.
struct ElementLight {
    int plant;
    int axis;
    int element;
    int kind;
    int rank;
    // Together with `firstFace` this gives the element's slice of the face columns: the faces
    // `firstFace` up to, but not including, `firstFace + faces`.
    int faces;
    std::int64_t firstFace;  // in the time's faces
    double area;
    double direct;
    double diffuse;
    double total;
    double absorbed;
    // Both faces' incoming light times area, direct and diffuse, divided by the plot's area
    // instead of the element's, so the elements' values can be added up over the stand.
    double intercepted;
};

// One time's stand and its light: everything the arrays handed to Python view.
struct LitStand {
    double time = 0.0;
    // The arrays given to Python point straight into these vectors, so nothing may resize or
    // replace them once lightOfTime has returned the stand.
    grow::StandMesh mesh;
    light::Plot plot;
    light::TraceOptions options;
    light::Illumination illumination;
    grow::StandLight light;
    std::vector<double> faceTotal;  // direct + diffuse
    std::vector<ElementLight> elements;
    // Each organ table's diffuse share and light per unit area, as pemlo-grow's summary gives them.
    struct OrganExtras {
        // An OrganLight row stores neither of these two figures, and an array can only view values
        // that lie in memory. They are worked out once and kept here, one value per row in the
        // order of the rows.
        std::vector<double> interceptedDiffuse;
        std::vector<double> meanIrradiance;
    };
    OrganExtras plantExtras, leafRankExtras, leafExtras;
};

// The faces' light added up per element, in the mesh's order of elements.
std::vector<ElementLight> elementLight(const grow::StandMesh& mesh, const light::FaceLight& faces,
                                       double plotArea)
{
    std::vector<ElementLight> out;
    out.reserve(mesh.elementFaces.size());
    // The faces of one element lie next to each other in the mesh, so a running offset is enough
    // to find them: counts of 4 and 6 put the second element's faces at 4 to 9.
    std::size_t first = 0;
    for (const int n : mesh.elementFaces) {
        // The ids of the element's first face stand for the whole element.
        const light::FaceIds& id = mesh.ids[first];
        // The braces set the sums to zero, which the additions below rely on.
        ElementLight e{};
        e.plant = id.plant;
        e.axis = id.axis;
        e.element = id.element;
        e.kind = id.kind;
        e.rank = id.rank;
        e.faces = n;
        e.firstFace = static_cast<std::int64_t>(first);
        // Each face counts by its area. Two faces of areas 1 and 3 with direct light 0.5 and 0.1
        // add up to 0.8 here, which the division by the area 4 turns into a mean of 0.2.
        for (std::size_t f = first; f < first + static_cast<std::size_t>(n); ++f) {
            const double area = mesh.areas[f];
            e.area += area;
            e.direct += faces.direct[f] * area;
            e.diffuse += faces.diffuse[f] * area;
            e.absorbed += faces.absorbed[f] * area;
        }
        // This has to come before the division below, while `direct` and `diffuse` are still sums
        // over the area. With a direct sum of 0.8, no diffuse light and a plot of area 10, the
        // element intercepts 0.08.
        e.intercepted = (e.direct + e.diffuse) / plotArea;
        // An element whose faces have no area keeps its zero sums; dividing would turn them into
        // NaN.
        if (e.area > 0.0) {
            e.direct /= e.area;
            e.diffuse /= e.area;
            e.absorbed /= e.area;
        }
        // Taken after the division, so it is a mean per unit area like its two parts.
        e.total = e.direct + e.diffuse;
        out.push_back(e);
        first += static_cast<std::size_t>(n);
    }
    return out;
}

// Goes through the rows in order and adds one value to both vectors for each, so that these
// columns line up with the ones read from the rows themselves.
LitStand::OrganExtras organExtras(const std::vector<light::OrganLight>& rows, double plotArea)
{
    LitStand::OrganExtras out;
    for (const light::OrganLight& o : rows) {
        out.interceptedDiffuse.push_back(o.intercepted - o.interceptedDirect);
        out.meanIrradiance.push_back(o.meanIrradiance(plotArea));
    }
    return out;
}

// Runs without Python's lock, so nothing in here or below it may touch a Python object. The steps
// build on each other: the plot is made from the mesh, the trace options from the plot, and the
// tracing takes the mesh and the options.
std::unique_ptr<LitStand> lightOfTime(const GrowRun& run, const LightRequest& request)
{
    // The stand is made on the heap and handed over by pointer, so its address, and that of the
    // vectors the arrays view, stays the same when it passes to Python.
    auto lit = std::make_unique<LitStand>();
    lit->time = run.times.at(static_cast<std::size_t>(request.timeIndex));
    // The sky and sun first: a bad one is refused before the stand is meshed.
    lit->illumination = request.settings.illumination();
    grow::StandMeshSink meshes;
    run.record.replayTime(meshes, request.timeIndex);
    lit->mesh = meshes.mesh();
    lit->plot = grow::timePlot(lit->mesh, static_cast<int>(run.stand.sites.size()), run.plantSpacing);
    lit->options = request.settings.traceOptions(lit->plot);
    lit->light = grow::lightStand(lit->mesh, lit->options, lit->illumination);
    const light::FaceLight& faces = lit->light.result.faces;
    // The totals are stored because the "total" column of faces() needs memory to view; the
    // library gives them one face at a time.
    lit->faceTotal.reserve(faces.direct.size());
    for (std::size_t f = 0; f < faces.direct.size(); ++f) lit->faceTotal.push_back(faces.total(f));
    const double plotArea = lit->plot.area();
    lit->elements = elementLight(lit->mesh, faces, plotArea);
    lit->plantExtras = organExtras(lit->light.organs.plants, plotArea);
    lit->leafRankExtras = organExtras(lit->light.organs.leafRanks, plotArea);
    lit->leafExtras = organExtras(lit->light.organs.leaves, plotArea);
    return lit;
}

// An array made over memory owned by another object can be written to by default. Clearing the
// flag keeps Python from changing the stand behind its const references.
py::array readOnly(py::array a)
{
    a.attr("setflags")(py::arg("write") = false);
    return a;
}

// A read-only view of `values` as rows of `inner` values each, kept alive by `owner`.
template <class T>
py::array view(const std::vector<T>& values, const py::object& owner, py::ssize_t inner = 0)
{
    // Naming `owner` as the array's base makes numpy use the vector's memory without copying it,
    // and keeps the owner alive as long as the array is. With `inner` 0 the array has one
    // dimension; 12 values with `inner` 3 become 4 rows of 3.
    const auto count = static_cast<py::ssize_t>(values.size());
    if (inner == 0) return readOnly(py::array_t<T>({count}, values.data(), owner));
    return readOnly(py::array_t<T>({count / inner, inner}, values.data(), owner));
}

// A read-only view of one field of every row of `rows`, strided across the rows, kept alive by `owner`.
template <class Row, class T>
py::array field(const std::vector<Row>& rows, T Row::*member, const py::object& owner)
{
    // An empty table has no first row whose address could be taken, so it gets an array of length
    // 0 that needs no owner.
    if (rows.empty()) return readOnly(py::array_t<T>(0));
    const T* first = &(rows.front().*member);
    // The stride is the size of a whole row in bytes, not of the field, so a step along the array
    // lands on the same field of the next row.
    return readOnly(py::array_t<T>({static_cast<py::ssize_t>(rows.size())},
                                   {static_cast<py::ssize_t>(sizeof(Row))}, first, owner));
}

// The light of an organ table's rows, after the columns `d` holds that name them.
py::dict withOrganLight(py::dict d, const std::vector<light::OrganLight>& rows,
                        const LitStand::OrganExtras& extras, const py::object& owner)
{
    // `d` is a handle to the caller's dict, so the columns are added to that same dict, behind the
    // ones already in it.
    d["area"] = field(rows, &light::OrganLight::area, owner);
    d["intercepted"] = field(rows, &light::OrganLight::intercepted, owner);
    d["intercepted_direct"] = field(rows, &light::OrganLight::interceptedDirect, owner);
    d["intercepted_diffuse"] = view(extras.interceptedDiffuse, owner);
    d["absorbed"] = field(rows, &light::OrganLight::absorbed, owner);
    d["mean_irradiance"] = view(extras.meanIrradiance, owner);
    return d;
}

// Takes the Python object instead of a LitStand reference because the views need that object as
// their owner: a column stays valid after the caller has dropped the stand.
py::dict faceColumns(const py::object& self)
{
    const LitStand& lit = self.cast<const LitStand&>();
    const light::FaceLight& faces = lit.light.result.faces;
    py::dict d;
    d["plant"] = field(lit.mesh.ids, &light::FaceIds::plant, self);
    d["axis"] = field(lit.mesh.ids, &light::FaceIds::axis, self);
    d["element"] = field(lit.mesh.ids, &light::FaceIds::element, self);
    d["kind"] = field(lit.mesh.ids, &light::FaceIds::kind, self);
    d["rank"] = field(lit.mesh.ids, &light::FaceIds::rank, self);
    d["area"] = view(lit.mesh.areas, self);
    d["direct"] = view(faces.direct, self);
    d["diffuse"] = view(faces.diffuse, self);
    d["total"] = view(lit.faceTotal, self);
    d["absorbed"] = view(faces.absorbed, self);
    return d;
}

// These arrays stride over the ElementLight rows, so the columns share one block of memory and use
// the same row numbers.
py::dict elementColumns(const py::object& self)
{
    const std::vector<ElementLight>& rows = self.cast<const LitStand&>().elements;
    py::dict d;
    d["plant"] = field(rows, &ElementLight::plant, self);
    d["axis"] = field(rows, &ElementLight::axis, self);
    d["element"] = field(rows, &ElementLight::element, self);
    d["kind"] = field(rows, &ElementLight::kind, self);
    d["rank"] = field(rows, &ElementLight::rank, self);
    d["faces"] = field(rows, &ElementLight::faces, self);
    d["first_face"] = field(rows, &ElementLight::firstFace, self);
    d["area"] = field(rows, &ElementLight::area, self);
    d["direct"] = field(rows, &ElementLight::direct, self);
    d["diffuse"] = field(rows, &ElementLight::diffuse, self);
    d["total"] = field(rows, &ElementLight::total, self);
    d["absorbed"] = field(rows, &ElementLight::absorbed, self);
    d["intercepted"] = field(rows, &ElementLight::intercepted, self);
    return d;
}

// Plain numbers are copied into the dict, so unlike the column methods this one needs no owner.
py::dict canopyOf(const LitStand& lit)
{
    const light::CanopyLight& c = lit.light.result.canopy;
    py::dict d;
    d["intercepted"] = c.intercepted;
    d["intercepted_direct"] = c.interceptedDirect;
    d["intercepted_diffuse"] = c.interceptedDiffuse;
    d["ground"] = c.ground;
    d["absorbed"] = c.absorbed;
    d["escaped"] = c.escaped;
    d["ground_total"] = c.groundTotal;
    d["untraced"] = c.untraced;
    d["rays"] = c.rays;
    d["ray_density"] = lit.light.rayDensity;
    py::dict gaps;
    // Angles and fractions are parallel vectors; the dict is keyed by the zenith angle as a Python
    // float.
    for (std::size_t i = 0; i < lit.light.gapZenithAngles.size(); ++i) {
        gaps[py::float_(lit.light.gapZenithAngles[i])] = lit.light.gapFractions[i];
    }
    d["gap_fractions"] = gaps;
    return d;
}

py::dict plotOf(const light::Plot& p)
{
    py::dict d;
    d["x0"] = p.x0;
    d["y0"] = p.y0;
    d["x1"] = p.x1;
    d["y1"] = p.y1;
    d["ground"] = p.ground;
    d["area"] = p.area();
    return d;
}

}  // namespace

void bindLight(py::module_& m)
{
    // A LightError thrown out of a bound call reaches Python as this class, whose bases errorBases
    // puts together from ValueError.
    py::register_exception<light::LightError>(m, "LightError", errorBases(m, PyExc_ValueError));

    m.attr("DEFAULT_SKY_DIRECTIONS") = light::defaultSkyDirections;
    m.attr("GAP_ZENITH_ANGLES") = light::gapZenithAngles();
    // A default-made LeafOptics supplies the two constants, so the Python defaults follow the
    // library's without being written down twice.
    const light::LeafOptics optics;
    m.attr("DEFAULT_REFLECTANCE") = optics.reflectance;
    m.attr("DEFAULT_TRANSMITTANCE") = optics.transmittance;

    m.def(
        "solar_position",
        [](double latitude, double day, double hour) {
            const light::SunAngles a = light::solarPosition(latitude, day, hour);
            return py::make_tuple(a.elevation, a.azimuth);
        },
        py::arg("latitude"), py::arg("day"), py::arg("hour"));

    // No constructor is bound, so Python gets a stand only as the result of `_light`. The methods
    // that return views take `self` as an object so they can pass it on as the owner.
    py::class_<LitStand>(m, "_LitStand")
        .def_readonly("time", &LitStand::time)
        .def("faces", &faceColumns)
        .def("elements", &elementColumns)
        .def("plants",
             [](const py::object& self) {
                 const LitStand& lit = self.cast<const LitStand&>();
                 const auto& rows = lit.light.organs.plants;
                 py::dict d;
                 // The key columns say what a row stands for: a plant here, a rank in leaf_ranks,
                 // and plant, axis and rank together in leaves.
                 d["plant"] = field(rows, &light::OrganLight::plant, self);
                 return withOrganLight(d, rows, lit.plantExtras, self);
             })
        .def("leaf_ranks",
             [](const py::object& self) {
                 const LitStand& lit = self.cast<const LitStand&>();
                 const auto& rows = lit.light.organs.leafRanks;
                 py::dict d;
                 d["rank"] = field(rows, &light::OrganLight::rank, self);
                 return withOrganLight(d, rows, lit.leafRankExtras, self);
             })
        .def("leaves",
             [](const py::object& self) {
                 const LitStand& lit = self.cast<const LitStand&>();
                 const auto& rows = lit.light.organs.leaves;
                 py::dict d;
                 d["plant"] = field(rows, &light::OrganLight::plant, self);
                 d["axis"] = field(rows, &light::OrganLight::axis, self);
                 d["rank"] = field(rows, &light::OrganLight::rank, self);
                 return withOrganLight(d, rows, lit.leafExtras, self);
             })
        .def("mesh",
             [](const py::object& self) {
                 const grow::StandMesh& mesh = self.cast<const LitStand&>().mesh;
                 py::dict d;
                 // Both vectors are flat, with three coordinates to a vertex and three indices to
                 // a triangle, hence rows of 3.
                 d["positions"] = view(mesh.positions, self, 3);
                 d["triangles"] = view(mesh.triangles, self, 3);
                 return d;
             })
        .def("canopy", [](const LitStand& lit) { return canopyOf(lit); })
        .def("plot", [](const LitStand& lit) { return plotOf(lit.plot); });

    m.def(
        "_light",
        [](const GrowRun& run, int timeIndex, std::optional<std::pair<double, double>> sun, int sky,
           bool uniform, double directShare, int scattering, double rayDensity, bool periodic,
           std::uint64_t seed, int threads, double reflectance, double transmittance) {
            // The empty braces start the settings at the library's defaults; the lines below
            // replace those that Python passes.
            LightRequest request{timeIndex, {}};
            light::LightSettings& settings = request.settings;
            settings.optics = light::LeafOptics{reflectance, transmittance};
            settings.threads = threads;
            settings.radiance = uniform ? light::Radiance::uniform : light::Radiance::standardOvercast;
            settings.skyDirections = sky;
            if (sun) settings.sun = light::SunAngles{sun->first, sun->second};
            // Without a sun the share is forced to zero, whatever the caller passed as
            // `direct_share`.
            settings.directShare = sun ? directShare : 0.0;
            settings.periodic = periodic;
            settings.rayDensity = rayDensity;
            settings.scatteringOrders = scattering;
            settings.seed = seed;
            // The tracer runs on threads of its own; Python's may go on meanwhile.
            const py::gil_scoped_release unlocked;
            // The arguments are plain C++ values by now, and the lock is taken again when the
            // lambda is left, also by an exception. The stand is therefore wrapped, or the error
            // translated, with the lock held.
            return lightOfTime(run, request);
        },
        py::arg("run"), py::arg("time_index"), py::arg("sun"), py::arg("sky"), py::arg("uniform"),
        py::arg("direct_share"), py::arg("scattering"), py::arg("ray_density"), py::arg("periodic"),
        py::arg("seed"), py::arg("threads"), py::arg("reflectance"), py::arg("transmittance"),
        "Lights the run's time `time_index`; the arguments are checked by pemlo.light.");
}

}  // namespace pemlo_python
