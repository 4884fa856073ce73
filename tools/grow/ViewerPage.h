// The viewer page: one HTML file holding the grown plant (GLB), the run's summary and the 3D viewer's script.
#ifndef PEMLO_GROW_VIEWER_PAGE_H
#define PEMLO_GROW_VIEWER_PAGE_H

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "tools/grow/Snapshot.h"

namespace grow {

struct ViewerPageContent {
    std::string title;
    std::string parameterFile;  // the name shown on the page; empty for a run without the plug-in
    std::string glb;            // the plant as GLB bytes, one node per time
    std::string summaryJson;    // the run's summary; may be empty
};

// Above this many elements at one time, a browser drawing with its software
// renderer (no graphics card) turns the view at fewer than 30 frames a second
// (bench/viewer_fps.mjs; docs/performance.md).
constexpr std::size_t viewerElementLimit = 50000;

// Why the page is left out of a run, or empty when it is written: the time
// with the most elements passes viewerElementLimit.
std::string viewerPageLeftOut(const std::vector<Snapshot>& snapshots);

// The viewer's script (three.js and the viewer), built into the program.
std::string_view viewerScript();

// Writes the page. Everything it needs is inside: it opens from file:// with
// no network and no server.
void writeViewerPage(std::ostream& out, const ViewerPageContent& content, std::string_view script = viewerScript());

// Standard base64 with padding (RFC 4648), one line.
std::string base64(std::string_view bytes);

// `text` as it may stand inside a <script> element: every "</" becomes "<\/",
// which means the same in JSON and JavaScript strings, so no "</script" ends it early.
std::string scriptElementText(std::string_view text);

}  // namespace grow

#endif
