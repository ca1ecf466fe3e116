// SharedName: a piece of text held once however many holders carry it (the
// thousands of blocks made from one template share their name); it is freed
// with its last holder, so names that come and go do not pile up.
#pragma once

#include <string>
#include <string_view>

namespace Engine {

class SharedName {
 public:
  SharedName() = default;  // the empty name
  explicit SharedName(std::string_view text);
  SharedName(const SharedName& o);
  SharedName& operator=(const SharedName& o);
  ~SharedName();

  const std::string& str() const;

 private:
  struct Entry;
  void Drop();
  Entry* entry_ = nullptr;  // none for the empty name
};

}  // namespace Engine
