// The glTF 2.0 file, written with tinygltf, buffers embedded.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>

#include <tiny_gltf.h>

#include "tools/grow/Mesh.h"
#include "tools/grow/Writers.h"

namespace grow {

namespace {

// Builds a whole glTF scene in memory from finished snapshots and writes it as JSON text.
// writeGltf makes one material per axis kind, then one node per snapshot with up to one primitive
// per kind, and hangs those nodes under a root that turns the scene upright. addPrimitive and
// addAccessor append the mesh arrays to the model's single buffer, so buffer 0 must exist before
// either is called. Parts refer to each other by their index in the model's lists, so the order of
// the appends matters.
constexpr double degreesPerRadian = 180.0 / 3.14159265358979323846;
constexpr int arrayBuffer = 34962;
constexpr int elementArrayBuffer = 34963;

// Appends raw values to the one buffer and describes them with a view and an accessor.
int addAccessor(tinygltf::Model& model, const void* data, std::size_t bytes, std::size_t count, int componentType,
                int type, int target)
{
    // The offset is taken before the buffer grows, so each block starts where the last one ended.
    // With 4 vertices and 6 indices, positions lie at byte 0, normals at 48 and indices at 96. All
    // the data are 4-byte values, which keeps every offset a multiple of 4, as their accessors
    // require.
    tinygltf::Buffer& buffer = model.buffers[0];
    const std::size_t offset = buffer.data.size();
    buffer.data.resize(offset + bytes);
    std::memcpy(buffer.data.data() + offset, data, bytes);

    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = offset;
    view.byteLength = bytes;
    view.target = target;
    model.bufferViews.push_back(view);

    tinygltf::Accessor accessor;
    accessor.bufferView = static_cast<int>(model.bufferViews.size()) - 1;
    accessor.byteOffset = 0;
    accessor.componentType = componentType;
    accessor.count = count;
    accessor.type = type;
    model.accessors.push_back(accessor);
    // The index stays valid because accessors are only ever appended.
    return static_cast<int>(model.accessors.size()) - 1;
}

// Adds the mesh's positions, normals and triangle indices as three accessors and points the
// primitive at them. Indices count from the mesh's own first vertex, as each primitive has its own
// position accessor.
int addPrimitive(tinygltf::Model& model, const Mesh& mesh, int material, tinygltf::Primitive& primitive)
{
    const int position = addAccessor(model, mesh.positions.data(), mesh.positions.size() * sizeof(float),
                                     mesh.vertexCount(), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, arrayBuffer);
    // Readers need the bounds of the positions.
    std::vector<double> lo(3, std::numeric_limits<double>::infinity());
    // Starting from infinities lets the first vertex set both bounds; a mesh without vertices
    // would leave them infinite, and the caller skips meshes that have no triangles.
    std::vector<double> hi(3, -std::numeric_limits<double>::infinity());
    for (std::size_t v = 0; v < mesh.vertexCount(); ++v) {
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min<double>(lo[c], mesh.positions[3 * v + c]);
            hi[c] = std::max<double>(hi[c], mesh.positions[3 * v + c]);
        }
    }
    model.accessors[position].minValues = lo;
    model.accessors[position].maxValues = hi;
    const int normal = addAccessor(model, mesh.normals.data(), mesh.normals.size() * sizeof(float), mesh.vertexCount(),
                                   TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, arrayBuffer);
    const int indices = addAccessor(model, mesh.triangles.data(), mesh.triangles.size() * sizeof(std::uint32_t),
                                    mesh.triangles.size(), TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR,
                                    elementArrayBuffer);
    primitive.attributes["POSITION"] = position;
    primitive.attributes["NORMAL"] = normal;
    primitive.indices = indices;
    primitive.material = material;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    return 0;
}

// Lists the snapshot's elements axis by axis, each axis owning the run of a.elements records that
// starts at a.firstElement. Every element is listed, whether or not its kind gives any triangles.
tinygltf::Value elementExtras(const Snapshot& s)
{
    tinygltf::Value::Array elements;
    elements.reserve(s.elements.size());
    for (const AxisRecord& a : s.axes) {
        for (int i = 0; i < a.elements; ++i) {
            const ElementRecord& e = s.elements[a.firstElement + i];
            tinygltf::Value::Object o;
            o["plant"] = tinygltf::Value(a.plant);
            o["axis"] = tinygltf::Value(a.axis);
            o["kind"] = tinygltf::Value(std::string(axisKindName(a.kind)));
            o["category"] = tinygltf::Value(a.category);
            o["index"] = tinygltf::Value(e.index);
            o["axis_age"] = tinygltf::Value(static_cast<double>(a.age));
            o["internode_age"] = tinygltf::Value(static_cast<double>(e.internodeAge));
            o["bending_deg"] = tinygltf::Value(e.bending * degreesPerRadian);
            o["torsion_deg"] = tinygltf::Value(e.torsion * degreesPerRadian);
            elements.emplace_back(std::move(o));
        }
    }
    tinygltf::Value::Object extras;
    extras["time"] = tinygltf::Value(s.time);
    extras["elements"] = tinygltf::Value(std::move(elements));
    return tinygltf::Value(std::move(extras));
}

}  // namespace

void writeGltf(std::ostream& out, const std::vector<Snapshot>& snapshots, const std::string& parameterFile)
{
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "pemlo-grow";
    model.buffers.resize(1);

    // Materials are added in kind order, so material k belongs to kind k; the primitives below
    // pass the same k as their material index.
    for (int k = 0; k < axisKindCount; ++k) {
        const KindColour& c = kindColour(kindAt(k));
        tinygltf::Material m;
        m.name = c.name;
        m.pbrMetallicRoughness.baseColorFactor = {c.rgb[0], c.rgb[1], c.rgb[2], 1.0};
        m.pbrMetallicRoughness.metallicFactor = 0.0;
        m.pbrMetallicRoughness.roughnessFactor = 0.8;
        m.doubleSided = true;  // a leaf blade is seen from both faces
        model.materials.push_back(m);
    }

    // Times side by side along x, a plant's width apart.
    double width = 1.0;
    // Twice the farthest tip's distance from x = 0, and at least 1. A farthest tip at x = -0.75
    // gives a width of 1.5 and a spacing of 1.8, so the times stand at 0, 1.8 and 3.6.
    for (const Snapshot& s : snapshots) {
        for (const ElementRecord& e : s.elements) width = std::max(width, 2.0 * std::fabs(double(e.tip.x)));
    }
    const double spacing = 1.2 * width;

    // The turn sits on the root alone. It is about x, the axis along which the times are laid out,
    // so their translations keep their direction.
    tinygltf::Node root;
    root.name = "pemlo-grow";
    // Z up to glTF's Y up: a quarter turn about x.
    root.rotation = {-std::sqrt(0.5), 0.0, 0.0, std::sqrt(0.5)};
    tinygltf::Value::Object rootExtras;
    rootExtras["parameter_file"] = tinygltf::Value(parameterFile);
    root.extras = tinygltf::Value(std::move(rootExtras));

    for (std::size_t i = 0; i < snapshots.size(); ++i) {
        const Snapshot& s = snapshots[i];
        tinygltf::Node node;
        node.name = "time " + timeLabel(s.time);
        node.translation = {static_cast<double>(i) * spacing, 0.0, 0.0};
        node.extras = elementExtras(s);
        const std::vector<Mesh> meshes = buildMeshes(s);
        tinygltf::Mesh mesh;
        mesh.name = node.name;
        for (int k = 0; k < axisKindCount; ++k) {
            // A kind with nothing to draw gets no primitive, which also keeps empty accessors out
            // of the file.
            if (meshes[k].triangleCount() == 0) continue;
            tinygltf::Primitive primitive;
            addPrimitive(model, meshes[k], k, primitive);
            mesh.primitives.push_back(primitive);
        }
        // glTF requires a mesh to have at least one primitive, so a time with no triangles keeps
        // its node and extras but gets no mesh.
        if (!mesh.primitives.empty()) {
            model.meshes.push_back(mesh);
            node.mesh = static_cast<int>(model.meshes.size()) - 1;
        }
        model.nodes.push_back(node);
        root.children.push_back(static_cast<int>(model.nodes.size()) - 1);
    }
    // The root goes in after its children, whose indices it already holds, and so is the last
    // node, which the scene names below.
    model.nodes.push_back(root);

    tinygltf::Scene scene;
    scene.name = "pemlo-grow";
    scene.nodes.push_back(static_cast<int>(model.nodes.size()) - 1);
    model.scenes.push_back(scene);
    model.defaultScene = 0;

    // glTF does not allow a buffer of zero bytes, and without data no view refers to it.
    if (model.buffers[0].data.empty()) {
        model.buffers.clear();
    }
    tinygltf::TinyGLTF writer;
    // The two flags ask for indented JSON and for text rather than the binary container.
    writer.WriteGltfSceneToStream(&model, out, true, false);
}

}  // namespace grow
