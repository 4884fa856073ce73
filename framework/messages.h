// Message types that select a channel, and the parameter records they carry.
#ifndef FELKAN_MESSAGES_H
#define FELKAN_MESSAGES_H

#include <cstddef>  // offsetof
#include <cstdint>

#include "host/Matrix4.h"

class BrancTOVR;
class GeomElem;

// The message types are keys only: the channels never look into them, and
// their contents belong to the host. This is their one list: X(type) for each,
// in the host's order; the plug-in instantiates a channel for each from it.
#define PEMLO_MESSAGE_TYPES(X)          \
    X(messageGeom)                      \
    X(messageFelkanPlant)               \
    X(messageFelkanPlantDelete)         \
    X(messageFelkanElemDiameter)        \
    X(messageFelkanGeomElemCone)        \
    X(messageFelkanEndGeomBrancCone)    \
    X(messageFelkanBeginGeomBrancCone)  \
    X(messageFelkanComputingMonitoring) \
    X(messageFelkanElemGeometry)        \
    X(messageFelkanElemPosition)        \
    X(messageFelkanElemLength)          \
    X(messageFelkanEndGeomCompute)      \
    X(messageFelkanBeginGeomCompute)    \
    X(messageFelkanHierarc)             \
    X(messageFelkanDecompAxeLevel)      \
    X(messageAxeRef)

#define PEMLO_DECLARE_MESSAGE_TYPE(type) \
    class type {};
PEMLO_MESSAGE_TYPES(PEMLO_DECLARE_MESSAGE_TYPE)
#undef PEMLO_DECLARE_MESSAGE_TYPE

namespace Felkan {

// The declared type of every record pointer. It adds nothing: the pointer holds
// the address of the concrete record, whose first field lies at that address.
class paramMsg {};

}  // namespace Felkan

// Record of messageAxeRef: a question about one parameter of one axis.
struct paramAxeRef : Felkan::paramMsg {
    paramAxeRef() = default;
    paramAxeRef(std::int32_t paramId_, float value_, BrancTOVR* branc_)
        : paramId(paramId_), value(value_), branc(branc_)
    {
    }
    paramAxeRef(const Felkan::paramMsg&, std::int32_t paramId_, float value_, BrancTOVR* branc_)
        : paramAxeRef(paramId_, value_, branc_)
    {
    }

    std::int32_t paramId;
    float value;
    BrancTOVR* branc;
};

// Record of messageFelkanElemLength and messageFelkanElemDiameter; the message
// type says which size `value` holds.
struct paramElemSize : Felkan::paramMsg {
    paramElemSize() = default;
    paramElemSize(GeomElem* elem_, double value_) : elem(elem_), value(value_) {}
    paramElemSize(const Felkan::paramMsg&, GeomElem* elem_, double value_) : paramElemSize(elem_, value_) {}

    GeomElem* elem;
    double value;
};

// Record of messageFelkanElemPosition: the frame of one geometric element.
struct paramElemPosition : Felkan::paramMsg {
    // The identity frame, built with the 16-value constructor: the host's
    // Matrix4 offers no default constructor to the framework.
    paramElemPosition()
        : elem(nullptr),
          matrix(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 1.0f)
    {
    }
    paramElemPosition(GeomElem* elem_, const Felkan::Matrix4& matrix_) : elem(elem_), matrix(matrix_) {}
    paramElemPosition(const Felkan::paramMsg&, GeomElem* elem_, const Felkan::Matrix4& matrix_)
        : paramElemPosition(elem_, matrix_)
    {
    }

    GeomElem* elem;
    Felkan::Matrix4 matrix;
};

// Each record is built from its fields, with or without its empty base first
// ({&elem, 4.0} or {{}, &elem, 4.0}).

// The host shares these records in memory: their layout must not move.
static_assert(offsetof(paramAxeRef, paramId) == 0, "paramAxeRef::paramId");
static_assert(offsetof(paramAxeRef, value) == 4, "paramAxeRef::value");
static_assert(offsetof(paramAxeRef, branc) == 8, "paramAxeRef::branc");
static_assert(sizeof(paramAxeRef) == 16, "paramAxeRef size");
static_assert(offsetof(paramElemSize, elem) == 0, "paramElemSize::elem");
static_assert(offsetof(paramElemSize, value) == 8, "paramElemSize::value");
static_assert(sizeof(paramElemSize) == 16, "paramElemSize size");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"  // Matrix4 is polymorphic
static_assert(offsetof(paramElemPosition, elem) == 0, "paramElemPosition::elem");
static_assert(offsetof(paramElemPosition, matrix) == 8, "paramElemPosition::matrix");
#pragma GCC diagnostic pop
static_assert(sizeof(paramElemPosition) == 8 + sizeof(Felkan::Matrix4), "paramElemPosition size");

#endif
