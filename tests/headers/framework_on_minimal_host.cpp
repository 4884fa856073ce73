// The framework headers compile against host classes that offer only what the
// host promises (tests/headers/minimal_host), with every channel operation built.
#include "framework/messages.h"
#include "framework/notifier.h"

template class Felkan::notifier<messageFelkanElemPosition>;

namespace {

[[maybe_unused]] void buildRecords(GeomElem* elem, const Felkan::Matrix4& frame)
{
    paramElemPosition identity;
    paramElemPosition placed(elem, frame);
    paramElemPosition based(Felkan::paramMsg(), elem, frame);
    identity = placed;
    based.matrix = identity.matrix;
}

}  // namespace
