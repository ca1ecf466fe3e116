// JSON through nlohmann's SAX reader: the document is built as json::parse
// builds it, and the reader keeps where and why it stopped.
#include "Engine/Platform/JsonText.h"

#include <algorithm>

namespace Engine {

namespace {

struct DocumentWithFault : nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
  explicit DocumentWithFault(nlohmann::json& root) : json_sax_dom_parser(root, false) {}
  std::size_t byte = 0;
  std::string what;
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    byte = position;
    what = e.id == 406 ? "number out of range" : "not valid JSON";
    return false;
  }
};

}  // namespace

int LineOfByte(const std::string& text, std::size_t offset) {
  const std::size_t end = std::min(offset, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + std::ptrdiff_t(end), '\n'));
}

JsonFault ReadJson(const std::string& text, nlohmann::json& doc) {
  DocumentWithFault reader(doc);
  if (nlohmann::json::sax_parse(text, &reader) && reader.what.empty()) return {};
  doc = nlohmann::json();
  return {LineOfByte(text, reader.byte), reader.what.empty() ? "not valid JSON" : reader.what};
}

}  // namespace Engine
