// `quarrystead --icons`: pictures of every block kind and shipped blueprint,
// written by the icon tool as Icons/<name>_Icon.png files.
#pragma once

#include <string>

namespace Quarrystead::App {

struct IconOptions {
  std::string assets;  // the data folder the kinds and blueprints are read from
  std::string output;  // where the icons go; empty: <assets>/Icons
  int size = 128;
};

// Exit code: 0 once the tool reported completion, else the kind of fault.
int RunIcons(const IconOptions& options);

}  // namespace Quarrystead::App
