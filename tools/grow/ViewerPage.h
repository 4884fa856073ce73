// The viewer page: one HTML file holding the grown stand (GLB), the run's summary and the 3D viewer's script.
#ifndef PEMLO_GROW_VIEWER_PAGE_H
#define PEMLO_GROW_VIEWER_PAGE_H

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/grow/GrownRun.h"
#include "tools/grow/OutputFormats.h"

namespace grow {

struct ViewerPageContent {
    std::string title;
    std::string parameterFile;  // the name shown on the page; empty for a run without the plug-in
    std::string glb;            // the stand as GLB bytes, one node per time (see GltfWriter.h)
    std::string summaryJson;    // the run's summary (see Summary.h); may be empty
};

// Above this many elements at one time, a browser drawing with its software
// renderer (no graphics card) turns the view at fewer than 30 frames a second
// (bench/viewer_fps.mjs; docs/performance.md).
constexpr long long viewerElementLimit = 50000;

// Why a run's page is left out, or empty when it is written: the time with
// the most elements passes viewerElementLimit.
std::string viewerPageLeftOut(const Stand& stand, const std::vector<double>& times);

// The viewer's script (three.js and the viewer), built into the program.
std::string_view viewerScript();

// Writes the page. Everything it needs is inside: it opens from file:// with
// no network and no server.
void writeViewerPage(std::ostream& out, const ViewerPageContent& content,
                     std::string_view script = viewerScript());

// `text` as it may stand inside a <script> element: every "</" becomes "<\/",
// which means the same in JSON and JavaScript strings, so no "</script" ends it early.
std::string scriptElementText(std::string_view text);

// JSON text as it may stand inside a data block (<script type="application/json">):
// every "<" becomes "\u003c", the same character to a JSON reader, so that no
// text of the run ("</script", "<!--") changes how the page parses.
std::string jsonElementText(std::string_view json);

// The html format: gathers the run's GLB and summary as the run streams, and
// writes the page when it is over.
std::unique_ptr<OutputWriter> makeViewerPage(const RunContext& context, std::ostream& out);

}  // namespace grow

#endif
