// Bullet's memory straight from the C heap.
#pragma once

namespace Engine::detail {

// Bullet's own aligned allocator pads every block by its alignment and a
// pointer so that it can align it by hand: 23 bytes on each collision object,
// broadphase proxy and tree node. The C heap already gives 16-byte alignment,
// all that Bullet asks of nearly every block, so blocks come from it directly.
// Installed once, before main, so that every block Bullet frees came from the
// same allocator; calling this again changes nothing.
void UseHeapForBullet();

}  // namespace Engine::detail
