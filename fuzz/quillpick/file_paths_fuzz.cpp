// Arbitrary pasteboard file lists through the three strategies and the merge.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "quillpick/file_path_capture.h"

namespace {

class NullLog final : public quillpick::SystemLog {
 public:
  void log(std::string_view) override {}
};

// The input is split at NUL bytes; the first byte says which forms are offered, and every
// field goes to the forms in turn.
class FuzzPasteboard final : public quillpick::Pasteboard {
 public:
  FuzzPasteboard(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    mask_ = data[0];
    std::string field;
    for (std::size_t i = 1; i < size; ++i) {
      if (data[i] == 0) {
        fields_.push_back(field);
        field.clear();
      } else {
        field += static_cast<char>(data[i]);
      }
    }
    fields_.push_back(field);
  }

  std::optional<std::vector<std::string>> types() override { return std::nullopt; }
  std::optional<std::string> string_for_type(quillpick::PasteboardType) override { return {}; }
  std::optional<std::vector<std::uint8_t>> data_for_type(quillpick::PasteboardType) override {
    return {};
  }
  std::optional<std::vector<quillpick::UrlObject>> read_file_url_objects() override {
    if (!(mask_ & 1)) return std::nullopt;
    std::vector<quillpick::UrlObject> objects;
    for (const std::string& f : fields_) objects.push_back({!(mask_ & 8) || !f.empty(), f});
    return objects;
  }
  std::optional<std::vector<std::optional<std::string>>> item_file_url_strings() override {
    if (!(mask_ & 2)) return std::nullopt;
    std::vector<std::optional<std::string>> items;
    for (const std::string& f : fields_) {
      items.push_back(f.size() % 5 == 1 ? std::nullopt : std::optional<std::string>(f));
    }
    return items;
  }
  std::optional<quillpick::PropertyList> file_name_list() override {
    if (!(mask_ & 4)) return std::nullopt;
    return quillpick::PropertyList{!(mask_ & 16), fields_};
  }
  void clear_contents() override {}
  void set_string(std::string_view) override {}
  quillpick::ParsedUrl parse_url(std::string_view url) override {
    if (url.rfind("file://", 0) == 0) return {true, true, std::string(url.substr(7))};
    return {url.find(':') != std::string_view::npos, false, {}};
  }

 private:
  std::uint8_t mask_ = 0;
  std::vector<std::string> fields_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  NullLog log;
  FuzzPasteboard pasteboard(data, size);
  const std::vector<std::string> paths = quillpick::getFilePathsFromClipboard(log, pasteboard);
  for (const std::string& p : paths) {
    if (p.empty()) std::abort();
  }
  if (quillpick::dedupePaths(paths) != paths) std::abort();  // merging is idempotent
  return 0;
}
