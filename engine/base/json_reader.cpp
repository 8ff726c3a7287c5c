// The strict JSON reader for the settings and the user lexicon's log records.
#include "base/json_reader.h"

#include <utility>
#include <vector>

#include "base/utf8.h"

namespace vorn::json_reader {

namespace {

using json = nlohmann::json;

// Builds a document from the parser's events, refusing a key repeated
// within one object and nesting deeper than the limit.
class StrictDomBuilder {
 public:
  explicit StrictDomBuilder(std::size_t max_depth) : max_depth_(max_depth) {}

  bool null() { return put(json(nullptr)); }
  bool boolean(bool v) { return put(json(v)); }
  bool number_integer(json::number_integer_t v) { return put(json(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return put(json(v)); }
  bool number_float(json::number_float_t v, const std::string&) { return put(json(v)); }
  bool string(std::string& v) { return put(json(std::move(v))); }
  bool binary(json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool key(std::string& k) {
    // Only the innermost open object is checked, so the same key in two sibling objects is
    // accepted; stopping here makes read_events report this message.
    if (stack_.back()->contains(k)) return fail("duplicate key `" + k + "`");
    key_ = std::move(k);
    return true;
  }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  // error_ stays empty here, so read_events reports "invalid JSON".
  bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

  const std::string& error() const { return error_; }

  json root;

 private:
  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }
  // Places a new value where the parser is: the first value becomes the root, a value inside an
  // array is appended, and one inside an object is stored under the key from the last key event.
  // The stack only points at the open ancestors of that spot, so appending to the innermost array
  // moves only siblings that are already closed.
  json* place(json v) {
    if (stack_.empty()) {
      root = std::move(v);
      return &root;
    }
    json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    return &(parent[key_] = std::move(v));
  }
  bool put(json v) {
    place(std::move(v));
    return true;
  }
  bool open(json v) {
    // Counts the arrays and objects already open: with a limit of 64, the 64th opens and the 65th
    // is refused.
    if (stack_.size() >= max_depth_) return fail("nested too deeply");
    stack_.push_back(place(std::move(v)));
    return true;
  }

  std::size_t max_depth_;
  std::vector<json*> stack_;
  std::string key_;
  std::string error_;
};

}  // namespace

std::optional<std::string> check_text(std::string_view text) {
  // Checked before parsing, since the parser would take a NUL as the end of its input.
  if (!utf8::is_valid(text)) return "invalid UTF-8";
  if (text.find('\0') != std::string_view::npos) return "NUL byte in the text";
  return std::nullopt;
}

Result<nlohmann::json, ReadError> read_document(std::string_view text, std::size_t max_depth) {
  StrictDomBuilder builder(max_depth);
  if (auto read = read_events(text, builder); !read) return make_err(std::move(read.error()));
  return std::move(builder.root);
}

}  // namespace vorn::json_reader
