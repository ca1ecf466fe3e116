// FlatMap: a hash map from 64-bit keys to small values for indexes of very many
// entries. One array of key/value pairs with linear probing: no heap node per
// entry (a node map spends about 50 bytes per entry on nodes and buckets; this
// 16-byte pairs at a load of 0.4 to 0.8). Removal shifts the following run back,
// so no markers of removed keys pile up. One key value (kNoKey) cannot be stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Engine {

template <class V>
class FlatMap {
 public:
  static constexpr std::uint64_t kNoKey = ~std::uint64_t{0};

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  V* Find(std::uint64_t key) {
    if (size_ == 0) return nullptr;
    for (std::size_t i = Home(key);; i = Next(i)) {
      if (slots_[i].key == key) return &slots_[i].value;
      if (slots_[i].key == kNoKey) return nullptr;
    }
  }
  const V* Find(std::uint64_t key) const { return const_cast<FlatMap*>(this)->Find(key); }

  // The value stored for `key`; `fresh` is stored first when there is none.
  // The reference holds until the next insertion or removal.
  std::pair<V*, bool> TryEmplace(std::uint64_t key, V fresh) {
    if ((size_ + 1) * 5 > slots_.size() * 4) Grow();
    std::size_t i = Home(key);
    for (; slots_[i].key != kNoKey; i = Next(i))
      if (slots_[i].key == key) return {&slots_[i].value, false};
    slots_[i] = {key, std::move(fresh)};
    ++size_;
    return {&slots_[i].value, true};
  }

  bool Erase(std::uint64_t key) {
    if (size_ == 0) return false;
    std::size_t hole = Home(key);
    for (; slots_[hole].key != key; hole = Next(hole))
      if (slots_[hole].key == kNoKey) return false;
    // Pull back every later pair of the run that may sit in the hole without
    // falling before its home slot.
    for (std::size_t j = Next(hole); slots_[j].key != kNoKey; j = Next(j)) {
      const std::size_t home = Home(slots_[j].key);
      const bool stays = hole < j ? (home > hole && home <= j) : (home > hole || home <= j);
      if (stays) continue;
      slots_[hole] = std::move(slots_[j]);
      hole = j;
    }
    slots_[hole].key = kNoKey;
    --size_;
    return true;
  }

  // Empties the map and gives its storage back.
  void Clear() {
    std::vector<Slot>().swap(slots_);
    size_ = 0;
  }

 private:
  struct Slot {
    std::uint64_t key = kNoKey;
    V value{};
  };

  std::size_t Home(std::uint64_t key) const {
    // The finaliser of splitmix64: keys that differ in a few bits spread apart.
    key ^= key >> 30;
    key *= 0xbf58476d1ce4e5b9ull;
    key ^= key >> 27;
    key *= 0x94d049bb133111ebull;
    key ^= key >> 31;
    return static_cast<std::size_t>(key) & (slots_.size() - 1);
  }
  std::size_t Next(std::size_t i) const { return (i + 1) & (slots_.size() - 1); }

  void Grow() {
    std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
    old.swap(slots_);
    size_ = 0;
    for (Slot& s : old)
      if (s.key != kNoKey) TryEmplace(s.key, std::move(s.value));
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace Engine
