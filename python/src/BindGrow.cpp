// Python access to the demo host's run: the plug-in loaded as the host loads it, the stand as arrays, its
// summary, the writers.
#include <sys/stat.h>
#include <unistd.h>  // access

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "plant/PlantDescription.h"
#include "python/src/Bindings.h"
#include "python/src/CapturedStdout.h"
#include "python/src/ElementTableColumns.h"
#include "python/src/GrowRun.h"
#include "python/src/MemoryFile.h"
#include "support/InputFile.h"
#include "support/OutputSet.h"
#include "tools/grow/CanopySummary.h"
#include "tools/grow/GrownRun.h"
#include "tools/grow/PluginLoader.h"
#include "tools/grow/RunEstimate.h"

namespace py = pybind11;

namespace pemlo_python {

namespace {

// A read-only view of one recorded column, kept alive by the run that holds it:
// the writers replay the same memory, so the arrays are not copies and cannot
// be changed under them.
template <class T>
py::array_t<T> column(const std::vector<T>& values, const py::object& owner, std::size_t n,
                      std::vector<py::ssize_t> inner = {})
{
    std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(n)};
    shape.insert(shape.end(), inner.begin(), inner.end());
    py::array_t<T> array(shape, values.data(), owner);
    array.attr("setflags")(py::arg("write") = false);
    return array;
}

// One row per element and time, in the order the pass placed them.
py::dict elementColumns(const py::object& self)
{
    const ElementColumns& c = self.cast<const GrowRun&>().record.elements;
    const std::size_t n = c.size();
    py::dict d;
    d["time"] = column(c.time, self, n);
    d["plant"] = column(c.plant, self, n);
    d["axis"] = column(c.axis, self, n);
    d["parent"] = column(c.parent, self, n);
    d["kind"] = column(c.kind, self, n);
    d["rank"] = column(c.rank, self, n);
    d["element"] = column(c.element, self, n);
    d["category"] = column(c.category, self, n);
    d["axis_age"] = column(c.axisAge, self, n);
    d["internode_age"] = column(c.internodeAge, self, n);
    d["length"] = column(c.length, self, n);
    d["diameter"] = column(c.diameter, self, n);
    d["position"] = column(c.position, self, n, {3});
    d["main"] = column(c.main, self, n, {3});
    d["frame"] = column(c.frame, self, n, {4, 4});
    d["bend"] = column(c.bend, self, n);
    d["twist"] = column(c.twist, self, n);
    return d;
}

struct GrowRequest {
    std::string parameterFile;  // the file the plug-in reads, or the name of `parameterText`
    bool fromText;              // the plug-in reads `parameterText` from a file in memory
    std::string parameterText;
    std::string plantFile;  // empty for the built-in plant
    std::vector<double> times;
    int plants;
    std::string pluginPath;
    long long maxElementRows;
};

std::unique_ptr<GrowRun> growStand(const GrowRequest& request)
{
    plant::PlantDescription plant;
    if (!request.plantFile.empty()) plant = plant::readPlantFile(request.plantFile);
    auto run = std::make_unique<GrowRun>();
    run->stand = grow::makeStand(plant, request.plants);
    run->plantSpacing = plant.plantSpacing;
    run->times = request.times;
    run->parameterFile = request.parameterFile;
    run->plantFile = request.plantFile;
    const long long rows = grow::elementsInRun(run->stand, run->times);
    if (rows > request.maxElementRows) {
        throw py::value_error(
            "refused: the run would place about " + std::to_string(rows) +
            " element rows, more than max_elements=" + std::to_string(request.maxElementRows) +
            "; grow fewer plants or times, or raise max_elements");
    }

    // Room for every row the run can place, taken only as it is written.
    run->record.elements.reserve(static_cast<std::size_t>(std::max(0LL, rows)));

    grow::LoadedPlugin loaded(request.pluginPath);
    std::unique_ptr<MemoryFile> text;
    // A pipe (a fifo, /dev/stdin, /dev/fd/N) gives its bytes only once: read here once, and handed to the
    // plug-in from memory as parameters given as text are.
    struct stat given;
    const bool piped =
        !request.fromText && stat(request.parameterFile.c_str(), &given) == 0 && S_ISFIFO(given.st_mode);
    if (request.fromText || piped) {
        text = std::make_unique<MemoryFile>("pemlo.param");
        text->write(piped ? support::readInputFile(request.parameterFile, "the parameter file")
                          : request.parameterText);
        if (access(text->path().c_str(), R_OK) != 0) {
            throw std::runtime_error("parameters in memory are read through " + text->path() +
                                     ", which this system does not offer (no /proc?): write them with "
                                     "params.write(path) and grow that file");
        }
    }
    // The run's own address is the owner under which its plug-in object registers and the pass notifies.
    const std::string parameterPath = text ? text->path() : request.parameterFile;
    // The file as the plug-in will read it, read first by the model's reader, which says what is wrong with
    // it.
    run->parameters.plugin() = grow::readParameterFile(parameterPath);
    {
        CapturedStdout loadLine;
        loaded.start(parameterPath, run.get());
        run->log = loadLine.finish();
    }
    // The load line names the pipe the user gave, not the copy the plug-in read.
    const std::size_t copyAt = piped ? run->log.find(parameterPath) : std::string::npos;
    if (copyAt != std::string::npos) run->log.replace(copyAt, parameterPath.size(), request.parameterFile);
    text.reset();
    grow::growRun(run->stand, run->times, run.get(), run->record);
    grow::SummaryCollector summary(run->stand);
    run->record.replay(summary);
    run->summary = summary.times();
    return run;
}

// Writes the files of `format` into `folder` under `names` (the format's own
// names where a name is empty), all or none.
// Paths go in and come back as bytes, so that any name os.listdir gives can be written.
std::vector<py::bytes> writeFormat(const GrowRun& run, const std::string& format, const std::string& folder,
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
        streams.push_back(
            &files.open(i < names.size() && !names[i].empty() ? names[i] : std::string(f->files[i])));
    }
    std::unique_ptr<grow::OutputWriter> writer = f->make(run.context(files.folderPath(), title), streams);
    run.record.replay(*writer);
    writer->finish();
    files.commit();
    std::vector<py::bytes> paths;
    for (const std::string& path : files.paths()) paths.emplace_back(path);
    return paths;
}

template <class T>
py::array_t<T> movedArray(std::vector<T>&& values)
{
    auto* kept = new std::vector<T>(std::move(values));
    py::capsule owner(kept, [](void* p) { delete static_cast<std::vector<T>*>(p); });
    return py::array_t<T>({static_cast<py::ssize_t>(kept->size())}, {sizeof(T)}, kept->data(), owner);
}

// The element table as the CSV writer writes it, one 1-D array per column under
// the CSV's names: ids int64, numbers float64, words as Python strings.
py::dict tableColumns(const GrowRun& run)
{
    const grow::OutputFormat* csv = grow::findFormat("csv");
    ElementTableColumns parsed;
    {
        std::ostream out(&parsed);
        std::unique_ptr<grow::OutputWriter> writer = csv->make(run.context("", ""), {&out});
        run.record.replay(*writer);
        writer->finish();
    }
    py::dict d;
    for (TableColumn& c : parsed.columns()) {
        switch (c.kind) {
            case TableColumn::integer:
                d[py::str(c.name)] = movedArray(std::move(c.integers));
                break;
            case TableColumn::real:
                d[py::str(c.name)] = movedArray(std::move(c.reals));
                break;
            case TableColumn::text: {
                py::list words;
                for (const std::string& w : c.words) words.append(py::str(w));
                const py::object numpy = py::module_::import("numpy");
                const py::object distinct = numpy.attr("array")(words, py::arg("dtype") = "object");
                d[py::str(c.name)] = distinct.attr("__getitem__")(movedArray(std::move(c.codes)));
                break;
            }
        }
    }
    return d;
}

}  // namespace

void bindGrow(py::module_& m)
{
    // A library that will not load is no fault of the parameters: the two errors
    // are siblings, so that catching one never catches the other.
    py::register_exception<grow::PluginError>(m, "PluginError", errorBases(m, PyExc_RuntimeError));
    py::register_exception<grow::ParameterFileError>(m, "ParameterFileError",
                                                     errorBases(m, PyExc_ValueError));
    py::register_exception<plant::PlantFileError>(m, "PlantFileError", errorBases(m, PyExc_ValueError));
    py::register_exception<grow::GeometryError>(m, "GeometryError", errorBases(m, PyExc_ArithmeticError));
    py::register_exception<support::OutputError>(m, "OutputError", errorBases(m, PyExc_OSError));

    py::list formats;
    for (const grow::OutputFormat& f : grow::outputFormats()) {
        py::list files;
        for (const char* file : f.files) files.append(file);
        formats.append(py::make_tuple(f.name, py::tuple(files), f.description));
    }
    m.attr("FORMATS") = py::tuple(formats);
    m.attr("MAX_ELEMENT_ROWS") = grow::defaultMaxElementRows;
    m.attr("DEFAULT_TIMES") = py::tuple(py::cast(grow::defaultTimes()));

    py::class_<GrowRun>(m, "_GrowRun")
        .def("columns", &elementColumns)
        .def("table_columns", &tableColumns)
        .def_readonly("log", &GrowRun::log)
        .def_readonly("times", &GrowRun::times)
        .def("summary_json",
             [](const GrowRun& r, const std::string& title) {
                 return grow::summaryJson(r.context("", title), r.summary);
             })
        .def("warnings", [](const GrowRun& r) { return grow::runWarnings(r.context("", ""), r.summary); })
        .def("write", &writeFormat, py::arg("format"), py::arg("folder"), py::arg("names"), py::arg("title"))
        .def(
            "canopy_json",
            [](const GrowRun& r, int layers, std::optional<std::pair<double, double>> sun, int sky,
               bool uniform, double directShare, bool beer) {
                grow::CanopyTimes canopy(static_cast<int>(r.stand.sites.size()), r.stand.spacing, layers);
                if (beer) {
                    light::LightSettings settings;
                    settings.radiance =
                        uniform ? light::Radiance::uniform : light::Radiance::standardOvercast;
                    settings.skyDirections = sky;
                    if (sun) settings.sun = light::SunAngles{sun->first, sun->second};
                    settings.directShare = sun ? directShare : 0.0;
                    canopy.beerUnder(settings);
                }
                r.record.replay(canopy);
                return grow::canopyTimesJson(canopy, r.stand.units);
            },
            py::arg("layers"), py::arg("sun"), py::arg("sky"), py::arg("uniform"), py::arg("direct_share"),
            py::arg("beer"), "Each time's canopy structure; with `beer`, Beer's law under that sky and sun.");

    m.def(
        "_grow",
        [](std::string params, std::string plant, std::vector<double> times, int plants, std::string plugin,
           long long maxElementRows, const py::object& text) {
            const bool fromText = !text.is_none();
            return growStand(GrowRequest{std::move(params), fromText,
                                         fromText ? py::cast<std::string>(py::bytes(text)) : std::string(),
                                         std::move(plant), std::move(times), plants, std::move(plugin),
                                         maxElementRows});
        },
        py::arg("params"), py::arg("plant"), py::arg("times"), py::arg("plants"), py::arg("plugin"),
        py::arg("max_elements"), py::arg("text") = py::none(),
        "Grows the stand; with `text` (bytes) the plug-in reads that text, and `params` only names it.");
}

}  // namespace pemlo_python
