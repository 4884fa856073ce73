// The table of output formats.
#include "tools/grow/OutputFormats.h"

#include "tools/grow/Summary.h"
#include "tools/grow/ViewerPage.h"
#include "tools/grow/Writers.h"

namespace grow {

namespace {

// Holds the table of output formats, each row with its file names, a line of help, an estimated
// size per element row and a function that makes its writer. The small functions give writers with
// different needs one signature, so a caller can start any format from its row. The streams passed
// in must be open for as long as the writer needs them. Lookup by name and the list of per-time
// formats read the table, while the default choice repeats names from it.
std::unique_ptr<OutputWriter> svg(const RunContext& c, const std::vector<std::ostream*>& f)
{
    return makeSvg(c, *f[0]);
}
std::unique_ptr<OutputWriter> gltf(const RunContext& c, const std::vector<std::ostream*>& f)
{
    return makeGltfText(c, *f[0]);
}
std::unique_ptr<OutputWriter> glb(const RunContext& c, const std::vector<std::ostream*>& f)
{
    return makeGlb(c, *f[0]);
}
std::unique_ptr<OutputWriter> obj(const RunContext& c, const std::vector<std::ostream*>& f)
{
    // The only format with two streams: the first is the geometry and the second the materials, in
    // the order of the row's file names.
    return makeObj(c, *f[0], *f[1]);
}
std::unique_ptr<OutputWriter> ply(const RunContext& c, const std::vector<std::ostream*>& f)
{
    return makePly(c, *f[0]);
}
std::unique_ptr<OutputWriter> csv(const RunContext& c, const std::vector<std::ostream*>& f)
{
    return makeElementTable(c, *f[0]);
}
std::unique_ptr<OutputWriter> summary(const RunContext& c, const std::vector<std::ostream*>& f)
{
    return std::make_unique<SummaryWriter>(c, *f[0]);
}
std::unique_ptr<OutputWriter> html(const RunContext& c, const std::vector<std::ostream*>& f)
{
    return makeViewerPage(c, *f[0]);
}

}  // namespace

// Built on the first call and never changed afterwards, so the pointers findFormat returns stay
// valid while the program runs.
const std::vector<OutputFormat>& outputFormats()
{
    // Bytes per element row measured at --plants 200 --time 90 and rounded up;
    // the picture and the summary stay small however large the stand.
    static const std::vector<OutputFormat> formats = {
        {"svg", {"plant.svg"}, "side and top view at each time (open it in a browser)", 0.0, svg},
        {"gltf",
         {"plant.gltf"},
         "the 3D stand, one node per time, identity and sizes per vertex",
         540.0,
         gltf},
        {"glb", {"plant.glb"}, "the same as binary glTF, for large stands", 400.0, glb},
        {"obj",
         {"plant.obj", "plant.mtl"},
         "Wavefront OBJ, one group per axis and time (with plant.mtl)",
         270.0,
         obj,
         true},
        {"ply",
         {"plant.ply"},
         "binary PLY, each face with its plant, axis, element, kind and area",
         190.0,
         ply,
         true},
        {"csv",
         {"elements.csv"},
         "one row per element and time: identity, sizes, position, directions, bend and twist",
         270.0,
         csv},
        {"summary", {"summary.json"}, "the printed summary as JSON", 0.0, summary},
        // The GLB in base64.
        {"html",
         {"plant.html"},
         "the stand in 3D in any browser, offline: turn it, move through time, click a leaf",
         540.0,
         html},
    };
    return formats;
}

// The name must match exactly, capitals included. An unknown or empty name gives null, which the
// caller has to test for.
const OutputFormat* findFormat(const std::string& name)
{
    for (const OutputFormat& f : outputFormats()) {
        if (name == f.name) return &f;
    }
    return nullptr;
}

std::string perTimeFormatNames()
{
    std::vector<std::string> names;
    for (const OutputFormat& f : outputFormats()) {
        if (f.perTime) names.push_back(f.name);
    }
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The first name is tested before the last so that a single name gets no "and". Two names
        // give "a and b", three give "a, b and c", none an empty text.
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

std::vector<std::string> defaultFormats(long long elementRows)
{
    // Only a count above the limit switches to binary; a run exactly at it still gets the text
    // form. These names must match rows of the table.
    return {"svg", elementRows > binaryGltfAbove ? "glb" : "gltf", "obj", "csv"};
}

}  // namespace grow
