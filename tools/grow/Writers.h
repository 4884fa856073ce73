// The streaming writers of the run's files, one per format, and what they share.
#ifndef PEMLO_GROW_WRITERS_H
#define PEMLO_GROW_WRITERS_H

#include <iosfwd>
#include <memory>
#include <string>

#include "tools/grow/OutputFormats.h"
#include "tools/grow/PlantPlan.h"

namespace grow {

// The time as a short label: 35, 12.5.
std::string timeLabel(double time);

// Colours of the three kinds of axis, shared by the picture and the 3D files.
struct KindColour {
    const char* name;  // material name
    float rgb[3];
};
const KindColour& kindColour(AxisKind kind);

// The element table: one row per element and time, with a header row; the
// element's identity first (time, plant, axis, parent, kind 0/1/2 and its
// name, rank, element), angles in degrees, the parent of a main stem -1.
std::unique_ptr<OutputWriter> makeElementTable(const RunContext& context, std::ostream& out);

// Wavefront OBJ with its material library: the times side by side along x as
// in the glTF, one group per axis and time named
// "t=<time>/plant=<p>/axis=<a>/parent=<a|none>/kind=<k>/rank=<r>", sharing
// its vertices along the axis (see VertexSharing in Mesh.h), its faces
// in element order: 2 per leaf element (1 for the last), 2 x tubeSides per
// stem or tiller element.
std::unique_ptr<OutputWriter> makeObj(const RunContext& context, std::ostream& obj, std::ostream& materials);

// PLY, binary little endian: the times side by side as in the OBJ; per vertex
// x y z nx ny nz (float), per face its vertex_indices and the element's
// identity: plant, axis, parent (-1 for a main stem), rank, element (int),
// kind (uchar), time (float).
std::unique_ptr<OutputWriter> makePly(const RunContext& context, std::ostream& out);

// glTF 2.0, text with its buffer in base64, or binary (GLB); see GltfWriter.h.
std::unique_ptr<OutputWriter> makeGltfText(const RunContext& context, std::ostream& out);
std::unique_ptr<OutputWriter> makeGlb(const RunContext& context, std::ostream& out);

// The picture; see SvgPicture.h.
std::unique_ptr<OutputWriter> makeSvg(const RunContext& context, std::ostream& out);

// summary.json; see Summary.h.
std::unique_ptr<OutputWriter> makeSummaryFile(const RunContext& context, std::ostream& out);

}  // namespace grow

#endif
