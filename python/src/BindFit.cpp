// Python access to the calibration tool's core: the bending law fitted to measured midribs.
#include <string>
#include <utility>
#include <vector>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "python/src/Bindings.h"
#include "tools/fit/Calibration.h"
#include "tools/fit/CsvTable.h"
#include "tools/fit/FitJson.h"
#include "tools/fit/MidribData.h"

namespace py = pybind11;

namespace pemlo_python {

void bindFit(py::module_& m)
{
    py::register_exception<fit::DataError>(m, "FitDataError", PyExc_ValueError);
    m.attr("EXAMPLE_PARAMS") = PEMLO_EXAMPLE_PARAMS;
    m.def(
        "_fit",
        [](const fit::MidribSource& source, fit::CalibrationOptions options) {
            options.columns = source.columns;
            const fit::Calibration c = fit::calibrate(fit::readMidribs(source), options);
            return py::make_tuple(py::bytes(c.parameters), fit::reportAsJson(c, options).dump());
        },
        py::arg("source"), py::arg("options"),
        "Fits the law to the midribs of `source`: the fitted file's bytes and the report as JSON text.");

    py::class_<fit::MidribSource>(m, "_MidribSource")
        .def(py::init<>())
        .def_readwrite("midribs", &fit::MidribSource::midribs)
        .def_readwrite("leaves", &fit::MidribSource::leaves)
        .def_readwrite("where", &fit::MidribSource::where)
        .def_property(
            "columns", [](const fit::MidribSource& s) { return s.columns; },
            [](fit::MidribSource& s, const fit::MidribColumns& c) { s.columns = c; });
    py::class_<fit::MidribColumns>(m, "_MidribColumns")
        .def(py::init<>())
        .def_readwrite("leaf", &fit::MidribColumns::leaf)
        .def_readwrite("age", &fit::MidribColumns::age)
        .def_readwrite("x", &fit::MidribColumns::x)
        .def_readwrite("y", &fit::MidribColumns::y)
        .def_readwrite("plant", &fit::MidribColumns::plant)
        .def_readwrite("plant_required", &fit::MidribColumns::plantRequired);
    py::class_<fit::CalibrationOptions>(m, "_CalibrationOptions")
        .def(py::init<>())
        .def_readwrite("knot_count", &fit::CalibrationOptions::knotCount)
        .def_readwrite("test_fraction", &fit::CalibrationOptions::testFraction)
        .def_readwrite("per_leaf", &fit::CalibrationOptions::perLeaf)
        .def_readwrite("per_leaf_starts", &fit::CalibrationOptions::perLeafStarts)
        .def_property(
            "base_parameters", [](const fit::CalibrationOptions& o) { return py::bytes(o.law.baseParameters); },
            [](fit::CalibrationOptions& o, const std::string& text) { o.law.baseParameters = text; })
        .def_property(
            "elements", [](const fit::CalibrationOptions& o) { return o.law.elements; },
            [](fit::CalibrationOptions& o, int v) { o.law.elements = v; })
        .def_property(
            "knots", [](const fit::CalibrationOptions& o) { return o.law.knots; },
            [](fit::CalibrationOptions& o, const std::vector<float>& v) { o.law.knots = v; })
        .def_property(
            "smooth", [](const fit::CalibrationOptions& o) { return o.law.smooth; },
            [](fit::CalibrationOptions& o, double v) { o.law.smooth = v; })
        .def_property(
            "host_drawing", [](const fit::CalibrationOptions& o) { return o.law.drawing == fit::Drawing::host; },
            [](fit::CalibrationOptions& o, bool host) { o.law.drawing = host ? fit::Drawing::host : fit::Drawing::plain; })
        .def_property(
            "starts", [](const fit::CalibrationOptions& o) { return o.law.starts; },
            [](fit::CalibrationOptions& o, int v) { o.law.starts = v; })
        .def_property(
            "threads", [](const fit::CalibrationOptions& o) { return o.law.threads; },
            [](fit::CalibrationOptions& o, int v) { o.law.threads = v; })
        .def_property(
            "seed", [](const fit::CalibrationOptions& o) { return o.law.seed; },
            [](fit::CalibrationOptions& o, unsigned v) { o.law.seed = v; })
        .def_property(
            "evaluations", [](const fit::CalibrationOptions& o) { return o.law.globalEvaluations; },
            [](fit::CalibrationOptions& o, int v) { o.law.globalEvaluations = v; });
}

}  // namespace pemlo_python
