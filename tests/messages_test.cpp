// The parameter records: built from their fields, read through the record pointer.
#include <gtest/gtest.h>

#include "framework/messages.h"

namespace {

TEST(Records, BuildFromTheirFieldsWithOrWithoutTheEmptyBase)
{
    // Made-up addresses that are compared but never dereferenced.
    BrancTOVR* branch = reinterpret_cast<BrancTOVR*>(0x1000);
    GeomElem* elem = reinterpret_cast<GeomElem*>(0x2000);
    const Felkan::Matrix4 frame = Felkan::Matrix4::translation(Felkan::Vector3(1, 2, 3));

    const paramAxeRef query{78, 0.5f, branch};
    // The leading {} initialises the paramMsg base; both spellings must put the same values into
    // the same fields.
    const paramAxeRef queryWithBase{{}, 78, 0.5f, branch};
    for (const paramAxeRef& q : {query, queryWithBase}) {
        EXPECT_EQ(q.paramId, 78);
        EXPECT_EQ(q.value, 0.5f);
        EXPECT_EQ(q.branc, branch);
    }

    const paramElemSize size{elem, 4.0};
    const paramElemSize sizeWithBase{{}, elem, 4.0};
    for (const paramElemSize& r : {size, sizeWithBase}) {
        EXPECT_EQ(r.elem, elem);
        EXPECT_EQ(r.value, 4.0);
    }

    const paramElemPosition position{elem, frame};
    const paramElemPosition positionWithBase{{}, elem, frame};
    for (const paramElemPosition& p : {position, positionWithBase}) {
        EXPECT_EQ(p.elem, elem);
        EXPECT_TRUE(p.matrix == frame);
    }
    // A const object without an initialiser compiles only while the type provides its own
    // defaults, so this line also guards the elem pointer against being left indeterminate.
    const paramElemPosition unset;
    EXPECT_EQ(unset.elem, nullptr);
    EXPECT_TRUE(unset.matrix == Felkan::Matrix4::identity()) << "a record starts with the identity frame";
}

// Handlers receive a paramMsg pointer, so the empty base must take no space in front of the first
// field. Each record is converted to the base pointer before the comparison; going straight from
// the record to void* would not test that conversion.
TEST(Records, FirstFieldLiesAtTheAddressTheRecordPointerHolds)
{
    paramAxeRef query{75, 0.0f, nullptr};
    paramElemSize size{nullptr, 1.0};
    paramElemPosition position;
    const Felkan::paramMsg* asQuery = &query;
    const Felkan::paramMsg* asSize = &size;
    const Felkan::paramMsg* asPosition = &position;
    EXPECT_EQ(static_cast<const void*>(asQuery), static_cast<const void*>(&query.paramId));
    EXPECT_EQ(static_cast<const void*>(asSize), static_cast<const void*>(&size.elem));
    EXPECT_EQ(static_cast<const void*>(asPosition), static_cast<const void*>(&position.elem));
}

}  // namespace
