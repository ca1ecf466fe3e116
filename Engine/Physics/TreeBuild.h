// Internal to Engine/Physics: builds one of Bullet's bounding-volume trees at
// once from all its leaves, instead of inserting them one by one (which leaves
// a large batch deep) and rebuilding after.
#pragma once

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <vector>

namespace Engine::detail {

// A tree leaf for the proxy with its bounds, allocated as Bullet allocates its
// nodes (the tree frees it as its own), not yet in any tree.
btDbvtNode* NewLeaf(btDbvtProxy* proxy);
// The same in `memory` (a block Bullet's allocator gave, of a node's size).
btDbvtNode* NewLeaf(btDbvtProxy* proxy, void* memory);

// Rebuilds `tree` over its own leaves and `joining` (which become its leaves
// too), in the order of a Z-order curve through the leaves' centres, with the
// leaves far larger than most in a subtree of their own. The tree's inner
// nodes are reused, so it ends with one inner node fewer than leaves, as
// Bullet's own trees have.
void RebuildWith(btDbvt& tree, const std::vector<btDbvtNode*>& joining);

}  // namespace Engine::detail
