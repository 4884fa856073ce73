// The outputs pemlo-grow can write, as one table: each format's name, its files and the writer that streams
// them.
#ifndef PEMLO_GROW_OUTPUT_FORMATS_H
#define PEMLO_GROW_OUTPUT_FORMATS_H

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "tools/grow/ElementSink.h"
#include "tools/grow/GrownRun.h"

namespace model {
struct Parameters;
}

namespace grow {

class RunLight;

// What every writer may know of the run before it starts.
struct RunContext {
    const Stand* stand = nullptr;
    std::vector<double> times;                  // in the order grown
    double timeSpacing = 0.0;                   // along x between the times laid side by side
    std::string parameterFile;                  // empty for a run without the plug-in
    std::string title;                          // heads the picture
    const model::Parameters* plugin = nullptr;  // what the plug-in read; null for a run without it
    std::string scratchFolder;                  // where writers keep temporary data: the output folder
    std::string materialFile = "plant.mtl";     // the name an OBJ file gives its material library
    const RunLight* light = nullptr;            // every time's light, traced before the run; null without
    int canopyLayers = 10;                      // height layers of the summary's leaf area density
};

// A writer receives the run element by element and, once it is over
// (endRun, or finish when fed by hand), writes what is left into its files.
class OutputWriter : public ElementSink {
public:
    virtual void finish() = 0;
    void endRun() override { finish(); }
};

struct OutputFormat {
    const char* name;                // as --formats names it
    std::vector<const char*> files;  // in --out, in this order
    const char* description;         // for --help
    double bytesPerElement;          // of its files, per element row, to estimate a run before it starts
    // `files` are the open streams of the files above, in the same order.
    std::unique_ptr<OutputWriter> (*make)(const RunContext& context, const std::vector<std::ostream*>& files);
    bool perTime = false;  // --per-time writes its files once per time, each time at the origin
};

// Every format, in the order --help lists them and files are written. A new
// format joins with one entry here.
const std::vector<OutputFormat>& outputFormats();

// The format named `name`, or null.
const OutputFormat* findFormat(const std::string& name);

// The names of the formats --per-time writes per time, in the table's order: "obj and ply".
std::string perTimeFormatNames();

// Above this many element rows in a run, the default outputs write the glTF
// as binary (plant.glb) in place of text with the buffer in base64 (plant.gltf).
constexpr long long binaryGltfAbove = 200000;

// The formats written when --formats is not given.
std::vector<std::string> defaultFormats(long long elementRows);

}  // namespace grow

#endif
