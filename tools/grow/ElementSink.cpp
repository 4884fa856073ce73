// The kind of an axis as the outputs number it.
#include "tools/grow/ElementSink.h"

namespace grow {

KindCode kindCode(AxisKind kind)
{
    switch (kind) {
        case AxisKind::mainStem:
            return mainStemCode;
        case AxisKind::tiller:
            return tillerCode;
        case AxisKind::leaf:
            return leafCode;
    }
    return leafCode;
}

}  // namespace grow
