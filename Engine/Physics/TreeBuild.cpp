#include "Engine/Physics/TreeBuild.h"

#include "Engine/Physics/BulletHeap.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <new>

namespace Engine::detail {

namespace {

// Spreads the low 16 bits of v three apart (bit i goes to bit 3i).
std::uint64_t Spread(std::uint64_t v) {
  v &= 0xffff;
  v = (v | (v << 16)) & 0x0000ff0000ffull;
  v = (v | (v << 8)) & 0x00f00f00f00full;
  v = (v | (v << 4)) & 0x0c30c30c30c3ull;
  v = (v | (v << 2)) & 0x249249249249ull;
  return v;
}

// A leaf beside its place along a Z-order curve through the leaves' centres.
struct Item {
  std::uint64_t code;
  btDbvtNode* node;
};

// Sorts by code, 12 bits a pass (codes have 48).
void SortByCode(std::vector<Item>& items) {
  std::vector<Item> other(items.size());
  std::vector<std::uint32_t> count(1u << 12);
  for (int shift = 0; shift < 48; shift += 12) {
    std::fill(count.begin(), count.end(), 0u);
    for (const Item& it : items) ++count[(it.code >> shift) & 0xfff];
    std::uint32_t sum = 0;
    for (std::uint32_t& c : count) sum += std::exchange(c, sum);
    for (const Item& it : items) other[count[(it.code >> shift) & 0xfff]++] = it;
    items.swap(other);
  }
}

// How much larger than the median leaf a leaf must be to stand apart.
constexpr btScalar kLarge = 8;

btScalar Size(const btDbvtNode* leaf) {
  const btVector3 e = leaf->volume.Lengths();
  return std::max({e.x(), e.y(), e.z()});
}

struct Builder {
  std::vector<btDbvtNode*> spare;  // the old tree's inner nodes
  BulletBlocks fresh;              // for the ones beyond them

  explicit Builder(std::size_t fresh) : fresh(sizeof(btDbvtNode), fresh) {}

  btDbvtNode* Inner() {
    if (spare.empty()) return new (this->fresh.Next()) btDbvtNode();
    btDbvtNode* n = spare.back();
    spare.pop_back();
    return n;
  }

  btDbvtNode* Join(btDbvtNode* a, btDbvtNode* b) {
    btDbvtNode* node = Inner();
    node->parent = nullptr;
    node->childs[0] = a;
    node->childs[1] = b;
    a->parent = b->parent = node;
    Merge(a->volume, b->volume, node->volume);
    return node;
  }

  // A tree over `leaves` along a Z-order curve through their centres (null for none).
  btDbvtNode* Curve(const std::vector<btDbvtNode*>& leaves) {
    if (leaves.empty()) return nullptr;
    // One scale for all three axes, so that the curve's cells are cubes.
    btVector3 lo = leaves[0]->volume.Center(), hi = lo;
    for (const btDbvtNode* leaf : leaves) {
      lo.setMin(leaf->volume.Center());
      hi.setMax(leaf->volume.Center());
    }
    const btScalar extent = std::max({hi.x() - lo.x(), hi.y() - lo.y(), hi.z() - lo.z()});
    const double scale = extent > 0 ? 65535.0 / double(extent) : 0.0;
    std::vector<Item> items;
    items.reserve(leaves.size());
    for (btDbvtNode* leaf : leaves) {
      const btVector3 c = leaf->volume.Center() - lo;
      const auto q = [scale](btScalar v) { return std::uint64_t(std::clamp(double(v) * scale, 0.0, 65535.0)); };
      items.push_back({Spread(q(c.x())) | (Spread(q(c.y())) << 1) | (Spread(q(c.z())) << 2), leaf});
    }
    SortByCode(items);
    btDbvtNode* root = Build(items.data(), int(items.size()));
    root->parent = nullptr;
    return root;
  }

  // Leaves in curve order, split where the curve leaves the largest cell of
  // its grid the run spans (the two halves of that cell, which do not
  // overlap), or in the middle when that would leave one side with under an
  // eighth of them (or all codes are equal).
  btDbvtNode* Build(const Item* items, int n) {
    if (n == 1) return items[0].node;
    int split = n / 2;
    const std::uint64_t differ = items[0].code ^ items[n - 1].code;
    if (differ != 0) {
      const int bit = 63 - __builtin_clzll(differ);
      const std::uint64_t first = items[0].code >> bit;
      const Item* at =
          std::partition_point(items, items + n, [&](const Item& it) { return (it.code >> bit) == first; });
      const int cut = int(at - items);
      if (cut >= n / 8 && n - cut >= n / 8) split = cut;
    }
    return Join(Build(items, split), Build(items + split, n - split));
  }
};

}  // namespace

btDbvtNode* NewLeaf(btDbvtProxy* proxy) { return NewLeaf(proxy, btAlignedAlloc(sizeof(btDbvtNode), 16)); }

btDbvtNode* NewLeaf(btDbvtProxy* proxy, void* memory) {
  btDbvtNode* leaf = new (memory) btDbvtNode();
  leaf->volume = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
  leaf->parent = nullptr;
  leaf->data = proxy;
  leaf->childs[1] = nullptr;  // what marks a leaf
  return leaf;
}

void RebuildWith(btDbvt& tree, const std::vector<btDbvtNode*>& joining) {
  // A tree of n leaves has n - 1 inner nodes; the old tree's serve first.
  const std::size_t total = std::size_t(tree.m_leaves) + joining.size();
  const std::size_t oldInner = tree.m_root != nullptr ? std::size_t(tree.m_leaves) - 1 : 0;
  Builder b(total > oldInner + 1 ? total - 1 - oldInner : 0);
  std::vector<btDbvtNode*> leaves;
  leaves.reserve(std::size_t(tree.m_leaves) + joining.size());
  if (tree.m_root != nullptr) {
    std::vector<btDbvtNode*> stack{tree.m_root};
    b.spare.reserve(std::size_t(tree.m_leaves));
    while (!stack.empty()) {
      btDbvtNode* n = stack.back();
      stack.pop_back();
      if (n->isleaf()) {
        leaves.push_back(n);
      } else {
        stack.push_back(n->childs[1]);
        stack.push_back(n->childs[0]);
        b.spare.push_back(n);
      }
    }
  }
  leaves.insert(leaves.end(), joining.begin(), joining.end());
  tree.m_leaves = int(leaves.size());
  // Leaves far larger than most (a ground under the blocks) would widen every
  // run of the curve they fall in: they get a subtree of their own beside the rest.
  std::vector<btDbvtNode*> large;
  if (leaves.size() > 2) {
    std::vector<btScalar> sizes;
    sizes.reserve(leaves.size());
    for (const btDbvtNode* leaf : leaves) sizes.push_back(Size(leaf));
    const auto mid = sizes.begin() + std::ptrdiff_t(sizes.size() / 2);
    std::nth_element(sizes.begin(), mid, sizes.end());
    const btScalar limit = *mid * kLarge;
    const auto small = std::stable_partition(leaves.begin(), leaves.end(),
                                             [limit](const btDbvtNode* leaf) { return Size(leaf) <= limit; });
    large.assign(small, leaves.end());
    leaves.erase(small, leaves.end());
  }
  btDbvtNode* rest = b.Curve(leaves);
  btDbvtNode* big = b.Curve(large);
  tree.m_root = rest != nullptr && big != nullptr ? b.Join(rest, big) : (rest != nullptr ? rest : big);
  for (btDbvtNode* n : b.spare) btAlignedFree(n);
}

}  // namespace Engine::detail
