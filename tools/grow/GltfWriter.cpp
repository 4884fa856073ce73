// Writing the glTF scene from the streamed element pieces; the JSON is written last, once every count is
// known.
#include "tools/grow/GltfWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "support/OutputSet.h"
#include "tools/grow/Base64Out.h"
#include "tools/grow/FrameTurn.h"
#include "tools/grow/RunLight.h"
#include "tools/grow/Writers.h"

namespace grow {

namespace {

using Json = nlohmann::json;

// The numbers glTF takes over from OpenGL: the two arrayBuffer codes mark what a buffer view is
// for, the others the type of an accessor's components. Readers decode the bytes by them, so the
// type given in json() must match what piece() puts into the record.
constexpr int arrayBuffer = 34962;
constexpr int elementArrayBuffer = 34963;
constexpr int unsignedByte = 5121;
constexpr int unsignedShort = 5123;
constexpr int unsignedInt = 5125;
constexpr int floatType = 5126;
// The largest unsigned short is set aside for "no parent", which leaves 0 to 65534 for real ids;
// the constructor tests against 65534 for that reason.
constexpr unsigned noParentShort = 65535;

// The vertex record: floats first, then the colour, then the ids.
constexpr std::size_t positionAt = 0;
constexpr std::size_t normalAt = 12;
// Four colour bytes, 24 to 27, end on a 4-byte boundary, so the floats can start at 28. The nine
// floats then run to 64 and the six ids to 88, which is the record's size without light; the four
// light values bring it to 104.
constexpr std::size_t colourAt = 24;
constexpr std::size_t floatsAt = 28;  // the floatNames below
constexpr int floatCount = 9;
// _PLANT _AXIS _PARENT _KIND _RANK _ELEMENT, each on a 4-byte boundary as vertex attributes must be.
constexpr std::size_t idsAt = floatsAt + 4 * floatCount;
// The order is that of the `floats` array in piece(): json() describes slot k by name k, so a
// value added or moved in one has to be added or moved in the other.
const char* const floatNames[floatCount] = {"_LENGTH", "_DIAMETER", "_BEND",     "_TWIST",    "_AGE",
                                            "_TIME",   "_AREA",     "_BEND_SUM", "_TWIST_SUM"};
// Same order as `ids` in piece().
const char* const idNames[] = {"_PLANT", "_AXIS", "_PARENT", "_KIND", "_RANK", "_ELEMENT"};
// With light, after the ids: the element's area-weighted light per unit area.
constexpr std::size_t lightAt = idsAt + 6 * 4;
constexpr int lightCount = 4;
// Same order as `values` in piece().
const char* const lightNames[lightCount] = {"_LIGHT_DIRECT", "_LIGHT_DIFFUSE", "_LIGHT_TOTAL",
                                            "_LIGHT_ABSORBED"};

// Stands in for the buffer's data while the JSON is made, so that the base64 can be streamed
// instead of held in memory. It has no character that JSON escapes, or writeText() would not find
// it again.
const char* const bufferPlaceholder = "pemlo-grow:buffer-data";

// The binary form's vertex data goes to its stream in blocks of this size.
constexpr std::size_t vertexBlockBytes = 1 << 20;

int largestId(const Stand& stand)
{
    // The larger of zero and the last index, so an empty stand gives 0 and not -1. Parents are
    // axes of the same plan, so the plan's size covers them too. With 3 sites, 40 axes, at most
    // 120 elements on an axis and a highest phytomer of 14, the result is max(2, 39, 119, 15) =
    // 119.
    int largest = std::max<int>(0, static_cast<int>(stand.sites.size()) - 1);
    largest = std::max<int>(largest, static_cast<int>(stand.plan.size()) - 1);
    for (const AxisPlan& a : stand.plan)
        largest = std::max(largest, std::max(a.elementCount - 1, a.phytomer + 1));
    return largest;
}

template <class T>
void put(std::vector<unsigned char>& record, std::size_t at, T value)
{
    // Copies the value's own size: 4 bytes for a float, 2 for a short id, whose other two bytes
    // stay at the zero the record was made with. The caller keeps `at` plus that size inside the
    // record.
    std::memcpy(record.data() + at, &value, sizeof value);
}

}  // namespace

// The base class is built first, so `light` can already be asked when the stride is worked out,
// and `record` is sized from a stride set before it. Moving these members in the class would
// change that order. `out` is held by reference and must outlive the writer.
GltfWriter::GltfWriter(const RunContext& context_, std::ostream& out_, Container container_)
    : MeshWriter(VertexSharing::perElement, TriangleShapes::given, context_.light),
      context(context_),
      out(out_),
      container(container_),
      floatIds(largestId(*context_.stand) > 65534),
      stride(lightAt + (light.on() ? 4 * lightCount : 0)),
      vertexData(context_.scratchFolder),
      indexData(context_.scratchFolder),
      record(stride, 0)
{
    // The text form holds no room: finish() writes it from front to back.
    if (container != Container::binary) return;
    // Room for the file header, the JSON chunk at its longest and the BIN chunk's header.
    std::vector<TimeMesh> longest;
    // One vertex and one index per time are enough to make json() write out the mesh, the views
    // and the accessors of every time. The times are the real ones, so their labels and
    // translations already have their final length; a time that turns out empty only makes the
    // JSON shorter.
    for (double t : context.times) longest.push_back(TimeMesh{t, 0, 1, 0, 1, {}, {}});
    // Rounded up to whole 4-byte words, as GLB chunks must be: 1001 characters take 1004 bytes.
    // The header room is then 12 + 8 + 1004 + 8 = 1032.
    const std::uint64_t jsonRoom = (json("", longest, 0, 0, true).size() + 3) / 4 * 4;
    headerRoom = 12 + 8 + jsonRoom + 8;
    const std::streampos start = out.tellp();
    // The header is written by seeking to absolute position 0, so anything already in the stream
    // would be overwritten. A stream that cannot tell its position answers -1 and is refused here
    // as well, before the run is grown.
    if (start != std::streampos(0)) {
        throw support::OutputError(
            "the binary glTF is written into a file of its own, from its start: "
            "this stream cannot be moved back in");
    }
    // The spaces push the vertex data to its final place, right behind the room; writeBinary()
    // later writes over all of them.
    const std::vector<char> room(headerRoom, ' ');
    out.write(room.data(), static_cast<std::streamsize>(room.size()));
    vertexBlock.reserve(vertexBlockBytes);
}

void GltfWriter::beginMesh(double time, int)
{
    TimeMesh m;
    m.time = time;
    // A mesh starts where the one before it ended: after 800 vertices the second starts at 800. A
    // time without elements hands its own start on unchanged.
    m.firstVertex = meshes.empty() ? 0 : meshes.back().firstVertex + meshes.back().vertices;
    m.firstIndex = meshes.empty() ? 0 : meshes.back().firstIndex + meshes.back().indices;
    // Inverted bounds, so that the first vertex sets both ends. They stay infinite for a time
    // without vertices, and json() leaves the bounds of such a time out.
    m.lo.fill(std::numeric_limits<double>::infinity());
    m.hi.fill(-std::numeric_limits<double>::infinity());
    meshes.push_back(m);
}

void GltfWriter::finish()
{
    if (container == Container::binary) {
        writeBinary();
    } else {
        writeText();
    }
    out.flush();
}

void GltfWriter::piece(const ElementRow& e, const MeshVertex* vertices, int vertexCount,
                       const std::uint32_t* triangles, int triangleCount, const TriangleShape* shapes)
{
    // Needs a beginMesh() before it. The element's values are put into the shared record once;
    // after that only position and normal change from vertex to vertex.
    TimeMesh& m = meshes.back();
    const KindColour& colour = kindColour(e.kind);
    double area = 0.0;
    // The shapes are read without a null test, which relies on the constructor asking MeshWriter
    // for TriangleShapes::given.
    for (int t = 0; t < triangleCount; ++t) area += shapes[t].area;
    const float floats[floatCount] = {static_cast<float>(e.length),
                                      static_cast<float>(e.diameter),
                                      static_cast<float>(e.bending * degreesPerRadian),
                                      static_cast<float>(e.torsion * degreesPerRadian),
                                      e.axisRow->age,
                                      static_cast<float>(e.time),
                                      static_cast<float>(area),
                                      static_cast<float>(e.bendingSum * degreesPerRadian),
                                      static_cast<float>(e.torsionSum * degreesPerRadian)};
    // The order is that of idNames. A main stem's parent is negative here; the float form keeps
    // it, the short form turns it into 65535.
    const int ids[6] = {e.plant, e.axis, e.parent, kindCode(e.kind), e.rank, e.element};
    for (int c = 0; c < 3; ++c)
        record[colourAt + c] = static_cast<unsigned char>(std::lround(colour.rgb[c] * 255.0f));
    // Opaque: as a normalized byte, 255 reads as 1.0.
    record[colourAt + 3] = 255;
    for (int k = 0; k < floatCount; ++k) put(record, floatsAt + 4 * k, floats[k]);
    for (int k = 0; k < 6; ++k) {
        if (floatIds) {
            put(record, idsAt + 4 * k, static_cast<float>(ids[k]));
        } else {
            put(record, idsAt + 4 * k,
                static_cast<std::uint16_t>(ids[k] < 0 ? noParentShort : unsigned(ids[k])));
        }
    }
    // The record has room for these 16 bytes only when the light is on, so the same test must
    // guard the write; otherwise put() would copy past the record's end.
    if (light.on()) {
        const ElementLight& l = light.take(e);
        const float values[lightCount] = {static_cast<float>(l.direct), static_cast<float>(l.diffuse),
                                          static_cast<float>(l.total()), static_cast<float>(l.absorbed)};
        for (int k = 0; k < lightCount; ++k) put(record, lightAt + 4 * k, values[k]);
    }
    for (int v = 0; v < vertexCount; ++v) {
        std::memcpy(record.data() + positionAt, vertices[v].position, 12);
        std::memcpy(record.data() + normalAt, vertices[v].normal, 12);
        for (int c = 0; c < 3; ++c) {
            // Taken from the very floats that go into the buffer, so the bounds in the JSON agree
            // exactly with the stored positions.
            m.lo[c] = std::min<double>(m.lo[c], vertices[v].position[c]);
            m.hi[c] = std::max<double>(m.hi[c], vertices[v].position[c]);
        }
        addVertex(record.data());
    }
    // Room for two triangles per side of a tube; a piece must not bring more than 2 * tubeSides
    // triangles.
    std::uint32_t indices[3 * 2 * tubeSides];
    // Indices count from the mesh's own first vertex, because its buffer view starts there. With
    // 30 vertices already in the mesh, the triangle 0, 1, 2 becomes 30, 31, 32. The base must be
    // read before m.vertices grows below.
    const std::uint32_t base = static_cast<std::uint32_t>(m.vertices);
    for (int i = 0; i < 3 * triangleCount; ++i) indices[i] = base + triangles[i];
    indexData.append(indices, sizeof(std::uint32_t) * 3 * triangleCount);
    m.vertices += static_cast<std::uint64_t>(vertexCount);
    m.indices += static_cast<std::uint64_t>(3 * triangleCount);
}

void GltfWriter::addVertex(const unsigned char* data)
{
    if (container == Container::text) {
        vertexData.append(data, stride);
        return;
    }
    // Tested before the record goes in, so a block never outgrows its reserved size and no record
    // is split. With 88-byte records, 11915 of them (1048520 bytes) fill a block.
    if (vertexBlock.size() + stride > vertexBlockBytes) flushVertices();
    vertexBlock.insert(vertexBlock.end(), data, data + stride);
}

void GltfWriter::flushVertices()
{
    out.write(vertexBlock.data(), static_cast<std::streamsize>(vertexBlock.size()));
    // This sum becomes the offset of the index data, so vertex bytes must reach the stream through
    // here alone. Clearing the block keeps its memory for the next round.
    vertexBytesWritten += vertexBlock.size();
    vertexBlock.clear();
}

std::string GltfWriter::json(const std::string& bufferUri, const std::vector<TimeMesh>& timeMeshes,
                             std::uint64_t vertexBytes, std::uint64_t indexBytes, bool longest) const
{
    // Every unsigned number has at most 20 digits; a double at most 24 characters (a sign, 17 digits, the
    // point and "e-308"), as the smallest normal double has.
    const auto count = [&](std::uint64_t n) {
        // In the longest form this is 18446744073709551615, all 20 digits.
        return longest ? std::numeric_limits<std::uint64_t>::max() : n;
    };
    const auto bound = [&](const std::array<double, 3>& b) {
        // Here -2.2250738585072014e-308. Bounds do reach 17 digits: they are floats widened to
        // double, and 0.1f prints as 0.10000000149011612.
        return longest ? std::array<double, 3>{-std::numeric_limits<double>::min(),
                                               -std::numeric_limits<double>::min(),
                                               -std::numeric_limits<double>::min()}
                       : b;
    };
    Json j;
    j["asset"] = {{"version", "2.0"}, {"generator", "pemlo-grow"}};
    j["materials"] = Json::array(
        {{{"name", "plant"},
          {"doubleSided", true},  // a leaf blade is seen from both faces
          {"pbrMetallicRoughness",
           {{"baseColorFactor", {1.0, 1.0, 1.0, 1.0}}, {"metallicFactor", 0.0}, {"roughnessFactor", 0.8}}}}});
    Json accessors = Json::array();
    Json views = Json::array();
    Json gltfMeshes = Json::array();
    Json nodes = Json::array();
    Json children = Json::array();
    for (std::size_t i = 0; i < timeMeshes.size(); ++i) {
        const TimeMesh& m = timeMeshes[i];
        Json node = {{"name", "t=" + timeLabel(m.time)},
                     {"translation", {static_cast<double>(i) * context.timeSpacing, 0.0, 0.0}},
                     {"extras", {{"time", m.time}}}};
        // A time at which nothing has grown yet keeps its node, and so its place in the row, but
        // gets no mesh: glTF allows no empty views or accessors.
        if (m.vertices > 0) {
            const int vertexView = static_cast<int>(views.size());
            // One view per mesh, with all attributes interleaved in it. With a stride of 88, a
            // mesh whose first vertex is 800 starts at byte 70400.
            views.push_back({{"buffer", 0},
                             {"byteOffset", count(m.firstVertex * stride)},
                             {"byteLength", count(m.vertices * stride)},
                             {"byteStride", stride},
                             {"target", arrayBuffer}});
            const int indexView = static_cast<int>(views.size());
            // The indices of all times follow the vertices of all times in the one buffer, the
            // order in which both writers copy them. There is no stride, which glTF allows only on
            // vertex data.
            views.push_back({{"buffer", 0},
                             {"byteOffset", count(vertexBytes + 4 * m.firstIndex)},
                             {"byteLength", count(4 * m.indices)},
                             {"target", elementArrayBuffer}});
            Json attributes;
            // Adds one accessor and files its index under the attribute's name. The index is the
            // array's size just before the push; `at` counts from the start of the view, that is,
            // within the record.
            auto attribute = [&](const char* name, std::size_t at, int type, const char* shape,
                                 bool normalized) {
                Json a = {{"bufferView", vertexView},
                          {"byteOffset", at},
                          {"componentType", type},
                          {"count", count(m.vertices)},
                          {"type", shape}};
                // Scales the colour bytes to 0..1. The ids are left unscaled, so they read as
                // whole numbers.
                if (normalized) a["normalized"] = true;
                attributes[name] = static_cast<int>(accessors.size());
                accessors.push_back(a);
                return attributes[name].get<int>();
            };
            const int position = attribute("POSITION", positionAt, floatType, "VEC3", false);
            // glTF demands bounds for POSITION. The accessor is reached by index, since later
            // pushes may move the array's contents.
            accessors[position]["min"] = bound(m.lo);
            accessors[position]["max"] = bound(m.hi);
            attribute("NORMAL", normalAt, floatType, "VEC3", false);
            attribute("COLOR_0", colourAt, unsignedByte, "VEC4", true);
            for (int k = 0; k < floatCount; ++k)
                attribute(floatNames[k], floatsAt + 4 * k, floatType, "SCALAR", false);
            for (int k = 0; k < 6; ++k) {
                attribute(idNames[k], idsAt + 4 * k, floatIds ? floatType : unsignedShort, "SCALAR", false);
            }
            if (light.on()) {
                for (int k = 0; k < lightCount; ++k)
                    attribute(lightNames[k], lightAt + 4 * k, floatType, "SCALAR", false);
            }
            const int indices = static_cast<int>(accessors.size());
            accessors.push_back({{"bufferView", indexView},
                                 {"componentType", unsignedInt},
                                 {"count", count(m.indices)},
                                 {"type", "SCALAR"}});
            // Not the time's own index: if the first of two times is empty, the second node uses
            // mesh 0.
            node["mesh"] = static_cast<int>(gltfMeshes.size());
            gltfMeshes.push_back(
                {{"name", node["name"]},
                 {"primitives",
                  Json::array(
                      {{{"attributes", attributes}, {"indices", indices}, {"material", 0}, {"mode", 4}}})}});
        }
        // The time nodes take indices 0 upward, because the root is pushed after them.
        children.push_back(static_cast<int>(nodes.size()));
        nodes.push_back(node);
    }
    // Z up to glTF's Y up: a quarter turn about x. A named length unit scales the
    // scene to glTF's metres, so that any 3D tool shows the plant at its true size;
    // the vertices stay in the plant's unit, as in every other output.
    Json root = {
        {"name", "pemlo-grow"},
        {"rotation", {-std::sqrt(0.5), 0.0, 0.0, std::sqrt(0.5)}},
        {"children", children},
        // The file's name alone: a model passed on names no folder of this machine.
        {"extras", {{"parameter_file", std::filesystem::path(context.parameterFile).filename().string()}}}};
    const plant::Units& units = context.stand->units;
    // Without a named length unit no scale is set, and viewers read the plant's own numbers as
    // metres.
    if (units.lengthNamed()) {
        const double m = units.metresPerLength();
        root["scale"] = {m, m, m};
        root["extras"]["length_unit"] = units.length;
        root["extras"]["metres_per_length_unit"] = m;
    }
    if (units.timeNamed()) root["extras"]["time_unit"] = units.time;
    // Pushed as a copy, so everything about the root has to be set before this line. Being last,
    // it is the node the scene names below.
    nodes.push_back(root);
    j["nodes"] = nodes;
    j["scenes"] = Json::array({{{"name", "pemlo-grow"}, {"nodes", {static_cast<int>(nodes.size()) - 1}}}});
    j["scene"] = 0;
    // With no vertices in the whole run these arrays are left out, since glTF does not allow them
    // to be empty; writeBinary() then writes no BIN chunk either.
    if (!accessors.empty()) {
        j["accessors"] = accessors;
        j["bufferViews"] = views;
        j["meshes"] = gltfMeshes;
        Json buffer = {{"byteLength", count(vertexBytes + indexBytes)}};
        // A buffer without a URI is how GLB refers to its BIN chunk, so the binary form passes an
        // empty one.
        if (!bufferUri.empty()) buffer["uri"] = bufferUri;
        j["buffers"] = Json::array({buffer});
    }
    // A name that is not UTF-8 is written with replacement characters rather than refused.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void GltfWriter::writeText()
{
    const std::string text = json(bufferPlaceholder, meshes, vertexData.size(), indexData.size(), false);
    // The first match is the buffer's URI even if the parameter file's name holds the same text:
    // the JSON library sorts keys, and "buffers" comes before "nodes".
    const std::size_t at = text.find(bufferPlaceholder);
    // A run without vertices has no buffer, so the JSON is already complete.
    if (at == std::string::npos) {
        out << text;
        return;
    }
    out << text.substr(0, at) << "data:application/octet-stream;base64,";
    // One encoder for both parts. Base64 works in groups of 3 bytes, and vertex data of 88 bytes
    // leaves 1 over; ending the encoding there would put padding in the middle of the text.
    Base64Out base64(out);
    vertexData.copyTo(base64);
    indexData.copyTo(base64);
    base64.finish();
    out << text.substr(at + std::strlen(bufferPlaceholder));
}

void GltfWriter::writeBinary()
{
    // First of all, so that vertexBytesWritten is complete and the indices land behind the last
    // vertex.
    flushVertices();
    const std::uint64_t binary = vertexBytesWritten + indexData.size();
    const std::uint64_t total = headerRoom + binary;
    // GLB keeps its lengths in 32-bit words, so 4294967295 bytes is the most it can state.
    if (total > 0xFFFFFFFFu) {
        throw support::OutputError("the binary glTF would take " + std::to_string(total) +
                                   " bytes, more than the format's 4 GiB: grow fewer plants or times");
    }
    indexData.copyTo(out);
    // The JSON fills the room held for it, padded with spaces as the format pads its chunks; without
    // a BIN chunk, the room held for that chunk's header is the JSON's too.
    std::string text = json("", meshes, vertexBytesWritten, indexData.size(), false);
    // With a room of 1032 bytes this gives 1004 beside a BIN chunk and 1012 without one; either
    // way head comes out exactly as long as the room.
    const std::uint64_t jsonRoom = headerRoom - 12 - 8 - (binary > 0 ? 8 : 0);
    // One byte too many would write over the first vertices, so this stops before the stream is
    // moved back.
    if (text.size() > jsonRoom) {
        throw std::logic_error("the glTF's JSON outgrew the room held for it: " +
                               std::to_string(text.size()) + " bytes in " + std::to_string(jsonRoom));
    }
    text.resize(jsonRoom, ' ');
    std::string head;
    auto word = [&](std::uint32_t v) { head.append(reinterpret_cast<const char*>(&v), 4); };
    word(0x46546C67u);  // "glTF"
    word(2);
    word(static_cast<std::uint32_t>(total));
    word(static_cast<std::uint32_t>(text.size()));
    word(0x4E4F534Au);  // "JSON"
    head += text;
    if (binary > 0) {
        word(static_cast<std::uint32_t>(binary));  // both parts are whole 4-byte words already
        word(0x004E4942u);                         // "BIN\0"
    }
    // Kept so that the stream is left at its end again and not behind the header.
    const std::streampos end = out.tellp();
    out.seekp(0);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    out.seekp(end);
    // A stream keeps its failure state, so this also catches a failed write of vertices or indices
    // earlier on.
    if (!out) throw support::OutputError("the binary glTF's header could not be written in");
}

std::string glbBytes(const RunContext& context, void* owner)
{
    // A string stream starts at position 0 and can be moved back in, as the binary form needs. The
    // whole GLB is held in memory.
    std::ostringstream out;
    GltfWriter writer(context, out, GltfWriter::Container::binary);
    growRun(*context.stand, context.times, owner, writer);
    return out.str();
}

}  // namespace grow

namespace grow {

// The writer keeps a reference to `out`, which must stay alive until the writer is done.
std::unique_ptr<OutputWriter> makeGltfText(const RunContext& context, std::ostream& out)
{
    return std::make_unique<GltfWriter>(context, out, GltfWriter::Container::text);
}

// The constructor writes the held room at once, so `out` must already be at its start when this is
// called, not only when the run begins.
std::unique_ptr<OutputWriter> makeGlb(const RunContext& context, std::ostream& out)
{
    return std::make_unique<GltfWriter>(context, out, GltfWriter::Container::binary);
}

}  // namespace grow
