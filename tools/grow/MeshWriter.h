// The base of the mesh formats' writers (OBJ, PLY, glTF): the stream's axes and elements meshed by the axis
// mesher, each element's piece handed to the writer, each time's light followed.
#ifndef PEMLO_GROW_MESH_WRITER_H
#define PEMLO_GROW_MESH_WRITER_H

#include "tools/grow/ElementSink.h"
#include "tools/grow/Mesh.h"
#include "tools/grow/OutputFormats.h"
#include "tools/grow/RunLight.h"

namespace grow {

// A writer gets each element's piece of mesh through MeshPieces::piece, in element order at each axis's end,
// and the start of each time through beginMesh, after the time's light is found.
class MeshWriter : public OutputWriter, protected MeshPieces {
public:
    void beginTime(double time, int timeIndex) final
    {
        light.beginTime(time);
        beginMesh(time, timeIndex);
    }
    void axis(const AxisRow&) final { mesher.axis(); }
    void element(const ElementRow& e) final { mesher.element(e); }
    void endAxis(const AxisRow& a) final { mesher.endAxis(a, *this); }
    // Every element of the time had its light taken, where there is light.
    void endTime(double) final { light.endTime(); }

protected:
    // `runLight` is null for a format that carries no light.
    MeshWriter(VertexSharing sharing, TriangleShapes shapes, const RunLight* runLight)
        : light(runLight), mesher(sharing, shapes)
    {
    }

    virtual void beginMesh(double time, int timeIndex) = 0;

    LightCursor light;

private:
    AxisMesher mesher;
};

}  // namespace grow

#endif
