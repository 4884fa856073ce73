// Python access to the demo host's pass: the plug-in loaded as the host loads it, the plant as arrays, the writers.
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "python/src/Bindings.h"
#include "tools/grow/GrowthPass.h"
#include "tools/grow/PlantDescription.h"
#include "tools/grow/PlantPlan.h"
#include "tools/grow/PluginLoader.h"
#include "tools/grow/Snapshot.h"
#include "tools/grow/SvgPicture.h"
#include "tools/grow/Writers.h"

namespace py = pybind11;

namespace pemlo_python {

namespace {

// One grown run: the plan, every time's pass, and the file the plug-in read.
struct GrowRun {
    std::vector<grow::AxisPlan> plan;
    std::vector<grow::Snapshot> snapshots;
    std::string parameterFile;
};

std::uint8_t kindNumber(grow::AxisKind kind)
{
    switch (kind) {
        case grow::AxisKind::mainStem: return 0;
        case grow::AxisKind::tiller: return 1;
        case grow::AxisKind::leaf: return 2;
    }
    return 0;
}

template <class T> py::array_t<T> column(std::size_t n, std::vector<py::ssize_t> inner = {})
{
    std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(n)};
    shape.insert(shape.end(), inner.begin(), inner.end());
    return py::array_t<T>(shape);
}

void putVector(float* row, const Felkan::Vector3& v)
{
    row[0] = v.x;
    row[1] = v.y;
    row[2] = v.z;
}

// One row per element and time, in the order the pass placed them.
py::dict elementColumns(const GrowRun& run)
{
    std::size_t n = 0;
    for (const grow::Snapshot& s : run.snapshots) n += s.elements.size();
    auto time = column<double>(n);
    auto plant = column<std::int32_t>(n);
    auto axis = column<std::int32_t>(n);
    auto parent = column<std::int32_t>(n);
    auto kind = column<std::uint8_t>(n);
    auto rank = column<std::int32_t>(n);
    auto element = column<std::int32_t>(n);
    auto category = column<std::int32_t>(n);
    auto axisAge = column<float>(n);
    auto internodeAge = column<float>(n);
    auto length = column<double>(n);
    auto diameter = column<double>(n);
    auto position = column<float>(n, {3});
    auto main = column<float>(n, {3});
    auto frame = column<float>(n, {4, 4});
    auto bend = column<double>(n);
    auto twist = column<double>(n);

    std::size_t row = 0;
    for (const grow::Snapshot& s : run.snapshots) {
        for (const grow::AxisRecord& a : s.axes) {
            const grow::AxisPlan& p = run.plan[static_cast<std::size_t>(a.axis)];
            for (int i = 0; i < a.elements; ++i, ++row) {
                const grow::ElementRecord& e = s.elements[a.firstElement + static_cast<std::size_t>(i)];
                const py::ssize_t r = static_cast<py::ssize_t>(row);
                time.mutable_at(r) = s.time;
                plant.mutable_at(r) = e.plant;
                axis.mutable_at(r) = e.axis;
                parent.mutable_at(r) = p.parent;
                kind.mutable_at(r) = kindNumber(a.kind);
                rank.mutable_at(r) = a.kind == grow::AxisKind::leaf ? p.phytomer : 0;
                element.mutable_at(r) = e.index;
                category.mutable_at(r) = a.category;
                axisAge.mutable_at(r) = a.age;
                internodeAge.mutable_at(r) = e.internodeAge;
                length.mutable_at(r) = e.length;
                diameter.mutable_at(r) = e.diameter;
                putVector(position.mutable_data(r, 0), e.frame.position);
                putVector(main.mutable_data(r, 0), e.frame.main);
                // Columns: main, normal and third directions, then the translation.
                const Felkan::Vector3 columns[4] = {e.frame.main, e.frame.normal, e.frame.third, e.frame.position};
                for (int c = 0; c < 4; ++c) {
                    frame.mutable_at(r, 0, c) = columns[c].x;
                    frame.mutable_at(r, 1, c) = columns[c].y;
                    frame.mutable_at(r, 2, c) = columns[c].z;
                    frame.mutable_at(r, 3, c) = c == 3 ? 1.0f : 0.0f;
                }
                bend.mutable_at(r) = e.bending;
                twist.mutable_at(r) = e.torsion;
            }
        }
    }
    py::dict d;
    d["time"] = time;
    d["plant"] = plant;
    d["axis"] = axis;
    d["parent"] = parent;
    d["kind"] = kind;
    d["rank"] = rank;
    d["element"] = element;
    d["category"] = category;
    d["axis_age"] = axisAge;
    d["internode_age"] = internodeAge;
    d["length"] = length;
    d["diameter"] = diameter;
    d["position"] = position;
    d["main"] = main;
    d["frame"] = frame;
    d["bend"] = bend;
    d["twist"] = twist;
    return d;
}

GrowRun growRun(const std::string& parameterFile, const std::string& plantFile, const std::vector<double>& times,
                int plants, const std::string& pluginPath)
{
    grow::PlantDescription plant;
    if (!plantFile.empty()) plant = grow::readPlantFile(plantFile);
    GrowRun run;
    run.plan = grow::planPlant(plant);
    run.parameterFile = parameterFile;
    const std::vector<grow::PlantSite> sites = grow::gridSites(plants, plant.plantSpacing);

    // The owner under which this run's plug-in object registers and the pass notifies.
    char owner;
    grow::LoadedPlugin loaded(pluginPath);
    loaded.start(parameterFile, &owner);
    for (double t : times) run.snapshots.push_back(grow::growSnapshot(run.plan, sites, t, &owner));
    return run;
}

std::string written(const GrowRun& run, const std::string& format, const std::string& title)
{
    std::ostringstream out;
    if (format == "csv") {
        grow::writeElementTable(out, run.snapshots);
    } else if (format == "gltf") {
        grow::writeGltf(out, run.snapshots, run.parameterFile);
    } else if (format == "obj") {
        grow::writeObj(out, run.snapshots, "plant.mtl");
    } else if (format == "mtl") {
        grow::writeObjMaterials(out);
    } else if (format == "svg") {
        grow::writeSvgPicture(out, run.snapshots, title);
    } else {
        throw py::value_error("no writer for the format '" + format + "'");
    }
    return out.str();
}

}  // namespace

void bindGrow(py::module_& m)
{
    py::register_exception<grow::PluginError>(m, "PluginError", PyExc_RuntimeError);
    py::register_exception<grow::PlantFileError>(m, "PlantFileError", PyExc_ValueError);

    py::class_<GrowRun>(m, "_GrowRun")
        .def("columns", &elementColumns)
        .def_property_readonly("times", [](const GrowRun& r) {
            std::vector<double> t;
            for (const grow::Snapshot& s : r.snapshots) t.push_back(s.time);
            return t;
        })
        .def("_bytes", [](const GrowRun& r, const std::string& format, const std::string& title) {
            return py::bytes(written(r, format, title));
        });
    m.def("_grow", &growRun, py::arg("params"), py::arg("plant"), py::arg("times"), py::arg("plants"),
          py::arg("plugin"));
    m.attr("BUILT_PLUGIN") = PEMLO_BUILT_PLUGIN;
}

}  // namespace pemlo_python
