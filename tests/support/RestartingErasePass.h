// The channel's erase pass as first written, kept as the reference that the
// single pass is tested and measured against.
#ifndef PEMLO_TESTS_SUPPORT_RESTARTING_ERASE_PASS_H
#define PEMLO_TESTS_SUPPORT_RESTARTING_ERASE_PASS_H

// After each removal it starts again from the first entry, so n inactive
// entries cost n walks from the start; it leaves the same map as the channel's
// pass.
template <class Map>
void restartingErasePass(Map& map)
{
    typename Map::iterator it = map.begin();
    while (it != map.end()) {
        if (it->second) {
            ++it;
        } else {
            map.erase(it);
            it = map.begin();
        }
    }
}

#endif
