// The root-to-entry path of one entry of a std::map, kept on the stack, and a
// check that it still holds after code that may have changed the map.
//
// This is the one place that reads libstdc++'s red-black tree directly: the
// iterator's node (_M_node), the map's header node (the node of end()), whose
// _M_parent is the root, and each node's _M_left and _M_right. The
// static_asserts below stop the build on a libstdc++ whose map is not built
// that way (a changed node or iterator).
//
// Reading a node is safe only while it is in the map: after a handler it may
// have been freed. So the check goes top-down and reads a node only once it is
// proven to be in the tree: the root is the header's _M_parent, and a node is
// in the tree when it is a child of a node already proven so. The header lives
// as long as the map. The path is at most 128 node pointers, on the stack;
// nothing is allocated. A node of the path that has gone is only compared as a
// pointer value, never read (a use the language leaves to the implementation,
// a compare of addresses here; the channel's keys, the addresses of
// subscribers that may be destroyed, are compared the same way). A node freed
// and its memory taken by a new node is read only once that node is proven in
// the tree, and the key compare at the end tells it from the old one: a chain
// from the root, each node a child of the one before, is the one path to its
// last node, and the map holds one node of each key.
#ifndef FELKAN_MAP_PATH_H
#define FELKAN_MAP_PATH_H

#include <climits>  // CHAR_BIT
#include <cstddef>  // offsetof
#include <map>
#include <type_traits>

// Only libstdc++'s own map is read so (not its debug-mode map, whose iterators
// are checked wrappers); elsewhere FELKAN_MAP_PATH stays undefined and the
// channel descends from the root after every handler, as it always may.
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_DEBUG)
#define FELKAN_MAP_PATH 1

namespace Felkan {
namespace detail {

using map_node = std::_Rb_tree_node_base;

static_assert(std::is_standard_layout<map_node>::value && sizeof(map_node) == 4 * sizeof(map_node*) &&
                  offsetof(map_node, _M_parent) == sizeof(map_node*) &&
                  offsetof(map_node, _M_left) == 2 * sizeof(map_node*) &&
                  offsetof(map_node, _M_right) == 3 * sizeof(map_node*),
              "libstdc++'s tree node is no longer colour, parent, left, right");
static_assert(std::is_same<decltype(map_node::_M_left), map_node*>::value &&
                  std::is_same<decltype(map_node::_M_right), map_node*>::value &&
                  std::is_same<decltype(map_node::_M_parent), map_node*>::value,
              "libstdc++'s tree node links are no longer node pointers");

// Longest root-to-entry path of any map: a red-black tree of n nodes is at most
// 2 log2(n + 1) nodes deep, and no address space holds 2^(address bits -
// log2(sizeof(map_node))) nodes.
constexpr int map_path_capacity = 128;
constexpr int floor_log2(std::size_t v)
{
    return v < 2 ? 0 : 1 + floor_log2(v / 2);
}
static_assert(2 * (CHAR_BIT * static_cast<int>(sizeof(void*)) - floor_log2(sizeof(map_node))) <=
                  map_path_capacity,
              "a map could be deeper than the path holds");

template <class Map>
class map_path {
public:
    using iterator = typename Map::iterator;
    using key_type = typename Map::key_type;
    static_assert(std::is_same<iterator, std::_Rb_tree_iterator<typename Map::value_type>>::value,
                  "the map is not libstdc++'s red-black tree");
    static_assert(std::is_same<decltype(iterator::_M_node), map_node*>::value,
                  "libstdc++'s map iterator no longer holds its node");

    // The path to the map's first entry, or the end of an empty map.
    explicit map_path(Map& map) : header(map.end()._M_node), less(map.key_comp())
    {
        descend_leftmost(header->_M_parent);
    }

    bool at_end() const { return depth == 0; }

    // The entry the path leads to; not at the end.
    iterator entry() const { return iterator(nodes[depth - 1]); }

    // To the next entry in key order; only while the path holds.
    void advance()
    {
        map_node* node = nodes[depth - 1];
        if (node->_M_right != nullptr) {
            descend_leftmost(node->_M_right);
            return;
        }
        // Up past every ancestor whose right subtree this was.
        --depth;
        while (depth > 0 && nodes[depth - 1]->_M_right == node) node = nodes[--depth];
    }

    // Whether the path still runs from the root of the map, each node a child of
    // the one before, to an entry of `key`; not at the end. Reads only nodes
    // proven to be in the map.
    bool leads_to(const key_type& key) const
    {
        if (header->_M_parent != nodes[0]) return false;
        for (int i = 1; i < depth; ++i) {
            const map_node* parent = nodes[i - 1];
            const bool is_child = (parent->_M_left == nodes[i]) | (parent->_M_right == nodes[i]);
            if (!is_child) return false;
        }
        const key_type& held = entry()->first;
        return !less(held, key) && !less(key, held);
    }

    // The path to the first entry above `key`, as upper_bound finds it: a
    // descent from the root.
    void seek_above(const key_type& key)
    {
        depth = 0;
        int found = 0;
        for (map_node* node = header->_M_parent; node != nullptr;) {
            nodes[depth++] = node;
            if (less(key, iterator(node)->first)) {
                found = depth;
                node = node->_M_left;
            } else {
                node = node->_M_right;
            }
        }
        depth = found;
    }

private:
    void descend_leftmost(map_node* node)
    {
        for (; node != nullptr; node = node->_M_left) nodes[depth++] = node;
    }

    map_node* const header;
    typename Map::key_compare less;
    int depth = 0;
    map_node* nodes[map_path_capacity];
};

}  // namespace detail
}  // namespace Felkan

#endif  // libstdc++'s map

#endif
