// A word-for-word version of the block graph and collapse rules, with a fresh
// walk for every structure member and a ray per member for every support test.
// Structure sets are walked in the order their blocks were made (node ids).
// Tests run it beside the real blocks and demand identical sets and breaks;
// benchmarks time it against the real thing.
#pragma once

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <vector>

namespace Testing {

// An insertion-ordered set of node ids.
class OrderedIds {
 public:
  bool Contains(int id) const { return index_.count(id) != 0; }
  void Add(int id) {
    if (index_.insert(id).second) items_.push_back(id);
  }
  void Remove(int id) {
    if (index_.erase(id)) items_.erase(std::find(items_.begin(), items_.end(), id));
  }
  void Clear() {
    items_.clear();
    index_.clear();
  }
  bool empty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }
  const std::vector<int>& items() const { return items_; }

 private:
  std::vector<int> items_;
  std::unordered_set<int> index_;
};

class LiteralBlockGraph {
 public:
  struct Node {
    bool canBuild = true;
    bool kill = false;
    bool pending = false;
    bool inFrame = false;
    bool neighborsChecked = false;
    OrderedIds neighbors;
    OrderedIds structure;
  };

  // World probes: whether a node's ray finds the ground plane, whether its
  // object has been destroyed.
  std::function<bool(int)> touchingPlane;
  std::function<bool(int)> destroyed;

  int AddNode() {
    nodes_.emplace_back();
    return static_cast<int>(nodes_.size()) - 1;
  }
  Node& node(int id) { return nodes_[static_cast<std::size_t>(id)]; }
  std::size_t size() const { return nodes_.size(); }

  void AddNeighbor(int self, int other) {
    if (IsDestroyed(other) || node(self).neighbors.Contains(other)) return;
    node(self).neighbors.Add(other);
    UpdateAllBlocksInStructure(self);
  }

  void RemoveNeighbor(int self, int other) {
    if (IsDestroyed(other) || !node(self).neighbors.Contains(other)) return;
    node(self).neighbors.Remove(other);
    UpdateAllBlocksInStructure(self);
  }

  OrderedIds GetAllBlocksInStructure(int self) {
    OrderedIds result;
    std::vector<int> stack{self};
    result.Add(self);
    while (!stack.empty()) {
      const int b = stack.back();
      stack.pop_back();
      for (int n : node(b).neighbors.items())
        if (!result.Contains(n)) {
          result.Add(n);
          stack.push_back(n);
        }
    }
    return result;
  }

  void FindAllBlocksInStructure(int self) {
    if (node(self).structure.empty()) node(self).structure = GetAllBlocksInStructure(self);
  }

  // A structure set in the order it is walked.
  std::vector<int> StructureInOrder(int self) {
    std::vector<int> ids = node(self).structure.items();
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  void UpdateAllBlocksInStructure(int self) {
    const std::vector<int> old = node(self).structure.items();
    for (int m : old)
      if (!IsDestroyed(m)) node(m).structure = GetAllBlocksInStructure(self);
  }

  // The hold-break path empties a block's neighbour set directly.
  void ClearNeighbors(int self) {
    node(self).neighbors.Clear();
  }

  // Start-up search: `hits` are the nodes the six rays found, in direction order.
  void FindNeighbors(int self, const std::vector<int>& hits) {
    if (!node(self).neighbors.empty() && node(self).neighborsChecked) return;
    for (int h : hits) AddNeighbor(self, h);
    node(self).neighborsChecked = true;
  }

  void BreakBlock(int self) {
    if (node(self).kill) return;
    Loosen(self);
    CheckAllNeighbors(self);
  }

  void CheckAllNeighbors(int self) {
    const std::vector<int> members = StructureInOrder(self);
    for (int m : members)
      if (!IsDestroyed(m)) CheckBlocks(m);
  }

  void CheckBlocks(int self) {
    Node& n = node(self);
    if (n.inFrame || n.pending || !n.canBuild) return;
    n.pending = n.inFrame = true;
    requested_.push_back(self);
  }

  bool CheckBlockConditions(int self) {
    if (touchingPlane(self) && node(self).neighbors.empty()) return true;
    for (int m : node(self).structure.items()) {
      if (IsDestroyed(m)) continue;
      if (touchingPlane(m) && !node(m).neighbors.empty()) return true;
    }
    return false;
  }

  // The frame after requests: clear the per-frame flags, run every requested
  // test in request order, then clear the pending flags.
  void BeginFrame() {
    for (auto& n : nodes_) n.inFrame = false;
  }
  void RunWave() {
    std::vector<int> wave;
    wave.swap(requested_);
    for (int id : wave)
      if (!node(id).kill && !CheckBlockConditions(id)) Loosen(id);
    for (int id : wave) node(id).pending = false;
  }
  bool HasRequests() const { return !requested_.empty(); }

 private:
  bool IsDestroyed(int id) const { return destroyed && destroyed(id); }

  void Loosen(int self) {
    Node& n = node(self);
    n.canBuild = false;
    n.kill = true;
    if (IsDestroyed(self)) return;
    for (int m : n.neighbors.items())
      if (!IsDestroyed(m)) node(m).neighbors.Remove(self);
    n.neighbors.Clear();
    n.structure.Remove(self);
  }

  std::vector<Node> nodes_;
  std::vector<int> requested_;
};

}  // namespace Testing
