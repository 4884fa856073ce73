// Python access to the demo host's run: the plug-in loaded as the host loads it, the stand as arrays, its summary, the writers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "python/src/Bindings.h"
#include "python/src/ParameterFields.h"
#include "python/src/ParameterSet.h"
#include "python/src/RecordedRun.h"
#include "tools/grow/GrownRun.h"
#include "tools/grow/OutputFormats.h"
#include "support/OutputSet.h"
#include "tools/grow/PlantDescription.h"
#include "tools/grow/PluginLoader.h"
#include "tools/grow/RunEstimate.h"
#include "tools/grow/Summary.h"

namespace py = pybind11;

namespace pemlo_python {

namespace {

// One grown run, with a copy of the parameters the plug-in held (the summary
// reads its tables after the plug-in object is gone).
struct GrowRun {
    grow::Stand stand;
    std::vector<double> times;
    std::string parameterFile;
    std::string plantFile;  // empty for the built-in plant
    ParameterSet parameters;
    RecordedRun record;
    std::vector<grow::TimeSummary> summary;

    grow::RunContext context(const std::string& folder, const std::string& title) const
    {
        grow::RunContext c;
        c.stand = &stand;
        c.times = times;
        c.timeSpacing = grow::timeSpacing(stand);
        c.parameterFile = parameterFile;
        c.title = title;
        c.plugin = &parameters.plugin();
        c.scratchFolder = folder;
        return c;
    }
};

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
    const std::vector<grow::ElementRow>& rows = run.record.elements;
    const std::size_t n = rows.size();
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
    for (std::size_t i = 0; i < n; ++i) {
        const grow::ElementRow& e = rows[i];
        const grow::AxisRow& a = run.record.axisOf(i);
        const py::ssize_t r = static_cast<py::ssize_t>(i);
        time.mutable_at(r) = e.time;
        plant.mutable_at(r) = e.plant;
        axis.mutable_at(r) = e.axis;
        parent.mutable_at(r) = e.parent;
        kind.mutable_at(r) = static_cast<std::uint8_t>(grow::kindCode(e.kind));
        rank.mutable_at(r) = e.rank;
        element.mutable_at(r) = e.element;
        category.mutable_at(r) = a.category;
        axisAge.mutable_at(r) = a.age;
        internodeAge.mutable_at(r) = e.internodeAge;
        length.mutable_at(r) = e.length;
        diameter.mutable_at(r) = e.diameter;
        putVector(position.mutable_data(r, 0), e.position);
        putVector(main.mutable_data(r, 0), e.main);
        std::copy(e.frame, e.frame + 16, frame.mutable_data(r, 0, 0));
        bend.mutable_at(r) = e.bending;
        twist.mutable_at(r) = e.torsion;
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

struct GrowRequest {
    std::string parameterFile;
    std::string plantFile;  // empty for the built-in plant
    std::vector<double> times;
    int plants;
    std::string pluginPath;
    long long maxElementRows;
};

std::unique_ptr<GrowRun> growStand(const GrowRequest& request)
{
    grow::PlantDescription plant;
    if (!request.plantFile.empty()) plant = grow::readPlantFile(request.plantFile);
    auto run = std::make_unique<GrowRun>();
    run->stand = grow::makeStand(plant, request.plants);
    run->times = request.times;
    run->parameterFile = request.parameterFile;
    run->plantFile = request.plantFile;
    const long long rows = grow::elementsInRun(run->stand, run->times);
    if (rows > request.maxElementRows) {
        throw py::value_error("refused: the run would place about " + std::to_string(rows) + " element rows, more than max_elements=" +
                              std::to_string(request.maxElementRows) + "; grow fewer plants or times, or raise max_elements");
    }

    grow::LoadedPlugin loaded(request.pluginPath);
    // The run's own address is the owner under which its plug-in object registers and the pass notifies.
    PemloPlugin* plugin = loaded.start(request.parameterFile, run.get());
    copyParameters(*plugin, run->parameters.plugin());
    grow::growRun(run->stand, run->times, run.get(), run->record);
    grow::SummaryCollector summary(run->stand);
    run->record.replay(summary);
    run->summary = summary.times();
    return run;
}

// Writes the files of `format` into `folder` under `names` (the format's own
// names where a name is empty), all or none.
std::vector<std::string> writeFormat(const GrowRun& run, const std::string& format, const std::string& folder,
                                     const std::vector<std::string>& names, const std::string& title)
{
    const grow::OutputFormat* f = grow::findFormat(format);
    if (f == nullptr) throw py::value_error("no output format '" + format + "'");
    support::OutputSet files(folder);
    // The run's own inputs are never written over, as pemlo-grow refuses it.
    files.keepOff(run.parameterFile);
    files.keepOff(run.plantFile);
    std::vector<std::ostream*> streams;
    for (std::size_t i = 0; i < f->files.size(); ++i) {
        streams.push_back(&files.open(i < names.size() && !names[i].empty() ? names[i] : std::string(f->files[i])));
    }
    std::unique_ptr<grow::OutputWriter> writer = f->make(run.context(files.folderPath(), title), streams);
    run.record.replay(*writer);
    writer->finish();
    files.commit();
    return files.paths();
}

}  // namespace

void bindGrow(py::module_& m)
{
    const py::object pluginError = py::register_exception<grow::PluginError>(m, "PluginError", PyExc_RuntimeError);
    py::register_exception<grow::ParameterFileError>(m, "ParameterFileError", pluginError);
    py::register_exception<grow::PlantFileError>(m, "PlantFileError", PyExc_ValueError);
    py::register_exception<grow::GeometryError>(m, "GeometryError", PyExc_ArithmeticError);
    py::register_exception<support::OutputError>(m, "OutputError", PyExc_OSError);

    py::list formats;
    for (const grow::OutputFormat& f : grow::outputFormats()) {
        py::list files;
        for (const char* file : f.files) files.append(file);
        formats.append(py::make_tuple(f.name, py::tuple(files), f.description));
    }
    m.attr("FORMATS") = py::tuple(formats);
    m.attr("BUILT_PLUGIN") = PEMLO_BUILT_PLUGIN;
    m.attr("MAX_ELEMENT_ROWS") = grow::defaultMaxElementRows;

    py::class_<GrowRun>(m, "_GrowRun")
        .def("columns", &elementColumns)
        .def_readonly("times", &GrowRun::times)
        .def("summary_json",
             [](const GrowRun& r, const std::string& title) {
                 return grow::summaryJson(r.context("", title), r.summary);
             })
        .def("warnings",
             [](const GrowRun& r) {
                 std::vector<std::string> all = grow::categoryWarnings(r.context("", ""));
                 for (const std::string& w : grow::groundWarnings(r.summary)) all.push_back(w);
                 return all;
             })
        .def("write", &writeFormat, py::arg("format"), py::arg("folder"), py::arg("names"), py::arg("title"));

    m.def(
        "_grow",
        [](std::string params, std::string plant, std::vector<double> times, int plants, std::string plugin,
           long long maxElementRows) {
            return growStand(GrowRequest{std::move(params), std::move(plant), std::move(times), plants,
                                         std::move(plugin), maxElementRows});
        },
        py::arg("params"), py::arg("plant"), py::arg("times"), py::arg("plants"), py::arg("plugin"),
        py::arg("max_elements"));
}

}  // namespace pemlo_python
