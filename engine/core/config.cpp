// The engine's settings: their spellings, the JSON form and the client list of English mode.
#include "core/config.h"

#include <bitset>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/json_reader.h"
#include "base/text.h"
#include "pinyin/fuzzy.h"
#include "pinyin/shuangpin.h"

namespace vorn {
namespace {

// The default client list: made once and never destroyed, so that a record
// destroyed late in the program's exit can still read it.
const std::vector<std::string>& default_apps() {
  // Also the list AppList treats as the default: any list equal to it is held as no list at all.
  static const auto* const apps = new std::vector<std::string>{
      "com.apple.Terminal",    "com.googlecode.iterm2", "org.alacritty",       "dev.warp.Warp-Stable",
      "net.kovidgoyal.kitty",  "com.mitchellh.ghostty", "com.microsoft.VSCode", "com.jetbrains.intellij",
      "WindowsTerminal.exe",   "wt.exe",                "cmd.exe",             "powershell.exe",
      "pwsh.exe",              "conhost.exe",           "mintty.exe",          "wezterm-gui.exe",
      "alacritty.exe",         "Code.exe",              "devenv.exe",          "idea64.exe",
  };
  return *apps;
}

// The JSON keys, in the order the writer emits them and the array form lists them.
enum class Field : std::uint8_t {
  PinyinSchema,
  FuzzyFlags,
  Charset,
  PunctuationMode,
  SmartNumericPunct,
  PageSize,
  ShiftToggleAction,
  ArrowKeysMode,
  AutoEnglishCamelcase,
  EnableEnglishCandidates,
  EnableVMode,
  EnableMacros,
  EnableAbbrevPinyin,
  EnableTypoCorrection,
  AsciiDefaultApps,
};
// Must equal the number of Field enumerators: Field values index kKeys and seen_, and next_element
// turns each index below it into a Field.
constexpr std::size_t kFieldCount = 15;

// Indexed by Field value, so this order must follow the enumeration; field_of finds a key by its
// position here.
constexpr std::array<std::string_view, kFieldCount> kKeys = {
    "pinyin_schema",          "fuzzy_flags",          "charset",
    "punctuation_mode",       "smart_numeric_punct",  "page_size",
    "shift_toggle_action",    "arrow_keys_mode",      "auto_english_camelcase",
    "enable_english_candidates", "enable_v_mode",     "enable_macros",
    "enable_abbrev_pinyin",   "enable_typo_correction", "ascii_default_apps",
};

// Spellings of the enumerations, indexed by value.
constexpr std::array<std::string_view, 2> kCharsetSpellings = {"simplified", "traditional"};
// Each table's position is the enumeration's value: index 1 here is PunctuationMode::English.
constexpr std::array<std::string_view, 2> kPunctuationSpellings = {"chinese", "english"};
constexpr std::array<std::string_view, 3> kShiftSpellings = {"commit_raw_ascii", "commit_candidate",
                                                             "discard_preedit"};
constexpr std::array<std::string_view, 2> kArrowSpellings = {"candidate_highlight", "preedit_caret"};

// The spellings of an enumeration field; empty for the other fields.
std::span<const std::string_view> spellings_of(Field f) {
  // Only these five fields take a spelling; an empty span marks a boolean or numeric field, which
  // open, bad_value and variant_of rely on.
  switch (f) {
    case Field::PinyinSchema: return shuangpin::scheme_names();
    case Field::Charset: return kCharsetSpellings;
    case Field::PunctuationMode: return kPunctuationSpellings;
    case Field::ShiftToggleAction: return kShiftSpellings;
    case Field::ArrowKeysMode: return kArrowSpellings;
    default: return {};
  }
}

// Exact, case-sensitive match; the table index becomes the stored value, and a field without
// spellings finds nothing.
std::optional<std::uint8_t> variant_of(Field f, std::string_view spelling) {
  auto table = spellings_of(f);
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i] == spelling) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

// A value the record cannot hold (only reachable by casting) is written as
// the enumeration's first spelling so that the text stays readable.
std::string spelling(Field f, std::uint8_t value) {
  auto table = spellings_of(f);
  return std::string(value < table.size() ? table[value] : table[0]);
}

// Casts without a range check; the reader passes only indices that variant_of returned, so each
// value lies within its table.
void set_variant(EngineConfig& c, Field f, std::uint8_t v) {
  switch (f) {
    case Field::PinyinSchema: c.pinyin_schema = static_cast<PinyinSchema>(v); break;
    case Field::Charset: c.charset = static_cast<CharsetMode>(v); break;
    case Field::PunctuationMode: c.punctuation_mode = static_cast<PunctuationMode>(v); break;
    case Field::ShiftToggleAction: c.shift_toggle_action = static_cast<ShiftToggleAction>(v); break;
    case Field::ArrowKeysMode: c.arrow_keys_mode = static_cast<ArrowKeysMode>(v); break;
    default: break;
  }
}

// A pointer into the record for the seven boolean fields; nullptr for the rest, which is how apply
// tells booleans from spelled fields.
bool* bool_field(EngineConfig& c, Field f) {
  switch (f) {
    case Field::SmartNumericPunct: return &c.smart_numeric_punct;
    case Field::AutoEnglishCamelcase: return &c.auto_english_camelcase;
    case Field::EnableEnglishCandidates: return &c.enable_english_candidates;
    case Field::EnableVMode: return &c.enable_v_mode;
    case Field::EnableMacros: return &c.enable_macros;
    case Field::EnableAbbrevPinyin: return &c.enable_abbrev_pinyin;
    case Field::EnableTypoCorrection: return &c.enable_typo_correction;
    default: return nullptr;
  }
}

// Exact, case-sensitive lookup by position in kKeys; nullopt sends the key's value to Skip.
std::optional<Field> field_of(std::string_view key) {
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    if (kKeys[i] == key) return static_cast<Field>(i);
  }
  return std::nullopt;
}

// One scalar JSON value as the parser reports it.
struct Scalar {
  // Only the member that matches kind is set; s points at the parser's own string, which add_app
  // moves from instead of copying.
  enum class Kind : std::uint8_t { Null, Bool, Int, Uint, Float, String };
  Kind kind;
  bool b = false;
  std::int64_t i = 0;
  std::uint64_t u = 0;
  std::string* s = nullptr;
};

// Streams the parser's events straight into a record. Unknown values are
// skipped by depth counting, so they are never built.
class ConfigReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return scalar({Scalar::Kind::Null}); }
  bool boolean(bool v) override { return scalar({Scalar::Kind::Bool, v}); }
  bool number_integer(number_integer_t v) override { return scalar({Scalar::Kind::Int, false, v}); }
  bool number_unsigned(number_unsigned_t v) override { return scalar({Scalar::Kind::Uint, false, 0, v}); }
  // Floats carry no value, since no field accepts one: apply rejects them by kind, and in a
  // skipped value they are passed over.
  bool number_float(number_float_t, const string_t&) override { return scalar({Scalar::Kind::Float}); }
  bool string(string_t& v) override { return scalar({Scalar::Kind::String, false, 0, 0, &v}); }
  bool binary(binary_t&) override { return fail("unexpected binary value"); }
  bool start_object(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override { return close(); }
  bool key(string_t& k) override { return on_key(k); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    // Returning false ends the parse; fail keeps the parser's message as the error.
    return fail(ex.what());
  }

  // Meaningful once the parse has succeeded.
  EngineConfig& config() { return config_; }
  const std::string& error() const { return error_; }

 private:
  // state_ says what the next event may be; container_ remembers Object or Array so a finished
  // value returns to the outermost form.
  enum class State : std::uint8_t {
    Root,      // before the outermost value
    Object,    // in the outermost object, between members
    Array,     // in the outermost array, between elements
    Value,     // the value of field_ comes next
    EnumKey,   // in {"spelling": null}, before the spelling
    EnumNull,  // in {"spelling": null}, before the null
    EnumEnd,   // in {"spelling": null}, before the closing brace
    Apps,      // in the array of strings of ascii_default_apps
    Skip,      // in the value of an unknown key, skip_depth_ levels deep
    Done,      // after the outermost value
  };

  bool fail(std::string message) {
    // Only the first message is kept, so a later report cannot hide the cause; the false return
    // lets callers stop the parse in one statement.
    if (error_.empty()) error_ = std::move(message);
    return false;
  }
  bool bad_value(const char* expected) {
    return fail("invalid value for `" + std::string(kKeys[static_cast<std::size_t>(field_)]) + "`, expected " +
                expected);
  }
  bool bad_value() {
    // Fields with their own range or shape get a specific message; the rest are booleans or
    // enumerations, told apart by their spellings.
    switch (field_) {
      case Field::FuzzyFlags: return bad_value("an integer from 0 to 4294967295");
      case Field::PageSize: return bad_value("a non-negative integer");
      case Field::AsciiDefaultApps: return bad_value("an array of strings");
      default: return bad_value(spellings_of(field_).empty() ? "true or false" : "a variant name");
    }
  }

  // In the array form the next element is the value of the next field.
  bool next_element() {
    // index_ counts array elements: the third element sets Charset, and a sixteenth fails here.
    if (index_ >= kFieldCount) return fail("too many elements, expected at most 15");
    field_ = static_cast<Field>(index_++);
    state_ = State::Value;
    return true;
  }

  bool scalar(const Scalar& v) {
    switch (state_) {
      case State::Root: return fail("expected an object or an array");
      // In the array form a scalar first claims the next field, then is applied like an object
      // member's value.
      case State::Array:
        if (!next_element()) return false;
        [[fallthrough]];
      case State::Value:
        if (!apply(v)) return false;
        state_ = container_;
        return true;
      case State::EnumNull:
        // Completes the object form of a variant, such as {"traditional": null}; the plain string
        // "traditional" is accepted in apply.
        if (v.kind != Scalar::Kind::Null) return bad_value("null after the variant name");
        set_variant(config_, field_, variant_);
        state_ = State::EnumEnd;
        return true;
      case State::Apps:
        if (v.kind != Scalar::Kind::String) return bad_value();
        add_app(*v.s);
        return true;
      case State::Skip:
        // A scalar right after an unknown key is its whole value and ends the skip; inside a
        // nested skipped container it is just ignored.
        if (skip_depth_ == 0) state_ = State::Object;
        return true;
      default: return fail("unexpected value");
    }
  }

  bool apply(const Scalar& v) {
    using K = Scalar::Kind;
    switch (field_) {
      // Bits outside FuzzyFlags::kAll are dropped, not rejected: 4294967295 is stored as kAll.
      case Field::FuzzyFlags:
        // Any integer of 0..4294967295. Only numbers written with a minus
        // sign arrive signed, so of those just "-0" passes.
        if (v.kind == K::Uint && v.u <= 0xffffffffu) {
          config_.fuzzy_flags = static_cast<std::uint32_t>(v.u) & FuzzyFlags::kAll;
        } else if (v.kind == K::Int && v.i >= 0 && v.i <= 0xffffffffll) {
          config_.fuzzy_flags = static_cast<std::uint32_t>(v.i) & FuzzyFlags::kAll;
        } else {
          return bad_value();
        }
        return true;
      case Field::PageSize:
        // Any non-negative integer is stored unclamped; 100 is kept as 100 and only
        // page_size_in_force limits it, to 9.
        if (v.kind == K::Uint) {
          config_.page_size = v.u;
        } else if (v.kind == K::Int && v.i >= 0) {
          config_.page_size = static_cast<std::uint64_t>(v.i);
        } else {
          return bad_value();
        }
        return true;
      // The client list is read only as an array, which open handles, so any scalar here is the
      // wrong type.
      case Field::AsciiDefaultApps: return bad_value();
      default: break;
    }
    if (bool* b = bool_field(config_, field_)) {
      if (v.kind != K::Bool) return bad_value();
      *b = v.b;
      return true;
    }
    // What remains are the enumeration fields, which take a string spelling.
    if (v.kind != K::String) return bad_value();
    if (!set_spelling(*v.s)) return false;
    set_variant(config_, field_, variant_);
    return true;
  }

  // Looks the spelling up among field_'s variants and keeps it in variant_.
  bool set_spelling(const std::string& s) {
    // An unknown spelling is reported with both the spelling and the key, not as a type error.
    auto v = variant_of(field_, s);
    if (!v) {
      return fail("unknown variant `" + s + "` of `" + std::string(kKeys[static_cast<std::size_t>(field_)]) + "`");
    }
    variant_ = *v;
    return true;
  }

  bool open(bool object) {
    switch (state_) {
      case State::Root:
        // The outermost container decides between the object form and the array form for the whole
        // text.
        state_ = container_ = object ? State::Object : State::Array;
        return true;
      case State::Array:
        if (!next_element()) return false;
        [[fallthrough]];
      case State::Value:
        // An object is only accepted as the one-member variant form, and only for enumeration
        // fields.
        if (object && !spellings_of(field_).empty()) {
          state_ = State::EnumKey;
          return true;
        }
        if (!object && field_ == Field::AsciiDefaultApps) {
          // Each list read starts from an empty prefix match, owning no copies.
          apps_matched_ = 0;
          apps_.clear();
          apps_own_ = false;
          state_ = State::Apps;
          return true;
        }
        return bad_value();
      // Nested containers inside an unknown key's value only deepen the skip.
      case State::Skip: ++skip_depth_; return true;
      // Entries of the client list must be strings; a nested array or object rejects the text.
      case State::Apps: return bad_value();
      default: return fail("unexpected object or array");
    }
  }

  bool close() {
    switch (state_) {
      case State::Object:
      // Closing the outermost container ends the read; any event after it falls to the default
      // cases and fails.
      case State::Array: state_ = State::Done; return true;
      // Closing the variant object returns to the outermost form; closing it earlier, as in {},
      // reaches the default and fails.
      case State::EnumEnd: state_ = container_; return true;
      case State::Apps:
        end_apps();
        state_ = container_;
        return true;
      case State::Skip:
        // The skip ends when the container that started it closes; skipping only happens in the
        // object form, so Object is right to return to.
        if (--skip_depth_ == 0) state_ = State::Object;
        return true;
      default: return bad_value("one variant name with a null value");
    }
  }

  bool on_key(const std::string& k) {
    switch (state_) {
      case State::Object: {
        auto f = field_of(k);
        // Unknown keys are skipped with their values; depth 0 means no container of the value is
        // open yet.
        if (!f) {
          state_ = State::Skip;
          skip_depth_ = 0;
          return true;
        }
        auto n = static_cast<std::size_t>(*f);
        // Duplicates are checked only in the object form; in the array form each field's position
        // comes up once.
        if (seen_[n]) return fail("duplicate field `" + k + "`");
        seen_[n] = true;
        field_ = *f;
        state_ = State::Value;
        return true;
      }
      case State::EnumKey:
        // The variant object's one key is the spelling; a second key arrives in EnumEnd and fails
        // below.
        if (!set_spelling(k)) return false;
        state_ = State::EnumNull;
        return true;
      case State::Skip: return true;
      default: return bad_value("one variant name with a null value");
    }
  }

  // A list read is held as the length of the default list's prefix it
  // matches until an entry departs from it: the default list, the common
  // case, is then read without copying a string.
  void add_app(std::string& app) {
    const std::vector<std::string>& defaults = default_apps();
    if (!apps_own_) {
      // Trace: two entries equal to the first two defaults only raise apps_matched_ to 2; a third,
      // different entry copies those two, switches to owning, and appends itself, as do all later
      // entries.
      if (apps_matched_ < defaults.size() && defaults[apps_matched_] == app) {
        ++apps_matched_;
        return;
      }
      apps_.assign(defaults.begin(), defaults.begin() + static_cast<std::ptrdiff_t>(apps_matched_));
      apps_own_ = true;
    }
    apps_.push_back(std::move(app));
  }
  void end_apps() {
    const std::vector<std::string>& defaults = default_apps();
    if (!apps_own_) {
      // All the defaults and nothing more yields the default list with no string copied.
      if (apps_matched_ == defaults.size()) {
        config_.ascii_default_apps = AppList();
        return;
      }
      // A shorter prefix, down to an empty array with none matched, becomes a list of its own.
      apps_.assign(defaults.begin(), defaults.begin() + static_cast<std::ptrdiff_t>(apps_matched_));
    }
    config_.ascii_default_apps = AppList(std::move(apps_));
  }

  EngineConfig config_;
  std::string error_;
  State state_ = State::Root;
  State container_ = State::Object;
  Field field_ = Field::PinyinSchema;
  std::uint8_t variant_ = 0;
  // Used only in the array form, as the position of the next element.
  std::size_t index_ = 0;
  std::size_t skip_depth_ = 0;
  std::bitset<kFieldCount> seen_;
  // How many leading defaults the list read so far equals, while apps_own_ is false.
  std::size_t apps_matched_ = 0;
  bool apps_own_ = false;
  std::vector<std::string> apps_;
};

}  // namespace

// Returns a copy; the shared default list itself is never handed out for writing.
std::vector<std::string> default_ascii_default_apps() { return default_apps(); }

AppList::AppList(std::vector<std::string> apps) {
  // Compares the whole list with the defaults, so a list equal to them stores nothing and reports
  // is_default.
  if (apps != default_apps()) list_ = std::make_shared<const std::vector<std::string>>(std::move(apps));
}

const std::vector<std::string>& AppList::entries() const { return list_ ? *list_ : default_apps(); }

// Builds a new vector and never writes to the shared one, so other copies keep their list.
void AppList::push_back(std::string app) {
  std::vector<std::string> next;
  next.reserve(size() + 1);
  next = entries();
  next.push_back(std::move(app));
  *this = AppList(std::move(next));
}

Result<EngineConfig, ConfigError> EngineConfig::deserialize(std::string_view json) {
  ConfigReader reader;
  // A failure of the read becomes a ConfigError with its message.
  if (auto read = json_reader::read_events(json, reader); !read) return make_err(ConfigError{read.error().message});
  // Keys the text did not set still hold the record's defaults.
  return std::move(reader.config());
}

std::string EngineConfig::serialize() const {
  using Json = nlohmann::ordered_json;
  Json j = Json::object();
  // ordered_json keeps insertion order, so emplace_back in Field order gives the key order the
  // reader's array form expects.
  j.get_ref<Json::object_t&>().reserve(kFieldCount);
  auto put = [&j](Field f, Json value) {
    j.get_ref<Json::object_t&>().emplace_back(kKeys[static_cast<std::size_t>(f)], std::move(value));
  };
  put(Field::PinyinSchema, spelling(Field::PinyinSchema, static_cast<std::uint8_t>(pinyin_schema)));
  // Written as a number; page_size below is written as stored, not as the size in force.
  put(Field::FuzzyFlags, fuzzy_flags);
  put(Field::Charset, spelling(Field::Charset, static_cast<std::uint8_t>(charset)));
  put(Field::PunctuationMode, spelling(Field::PunctuationMode, static_cast<std::uint8_t>(punctuation_mode)));
  put(Field::SmartNumericPunct, smart_numeric_punct);
  put(Field::PageSize, page_size);
  put(Field::ShiftToggleAction, spelling(Field::ShiftToggleAction, static_cast<std::uint8_t>(shift_toggle_action)));
  put(Field::ArrowKeysMode, spelling(Field::ArrowKeysMode, static_cast<std::uint8_t>(arrow_keys_mode)));
  put(Field::AutoEnglishCamelcase, auto_english_camelcase);
  put(Field::EnableEnglishCandidates, enable_english_candidates);
  put(Field::EnableVMode, enable_v_mode);
  put(Field::EnableMacros, enable_macros);
  put(Field::EnableAbbrevPinyin, enable_abbrev_pinyin);
  put(Field::EnableTypoCorrection, enable_typo_correction);
  // The full entries are written even for the default list, so the text does not depend on what
  // the defaults are.
  put(Field::AsciiDefaultApps, ascii_default_apps.entries());
  // Compact output with ensure_ascii off, so non-ASCII text is written as UTF-8 rather than as
  // escapes.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool EngineConfig::is_ascii_default_app(std::string_view client) const {
  // Any matching entry is enough; an empty list matches no client.
  for (const auto& entry : ascii_default_apps) {
    if (config::client_matches(entry, client)) return true;
  }
  return false;
}

namespace config {

bool client_matches(std::string_view entry, std::string_view client) {
  // The exact test comes first, so an entry that itself holds a path can match a full identifier.
  if (entry == client) return true;
  std::string_view last = client;
  // The last component follows the final slash or backslash: client "dir/Foo.EXE" gives "Foo.EXE",
  // which matches entry "foo.exe"; a client ending in a separator gives an empty component.
  if (auto cut = client.find_last_of("/\\"); cut != std::string_view::npos) last = client.substr(cut + 1);
  if (entry.size() != last.size()) return false;
  for (std::size_t i = 0; i < last.size(); ++i) {
    // Only ASCII letters fold; other bytes, including those of multibyte characters, must be
    // equal.
    if (text::ascii_lower(entry[i]) != text::ascii_lower(last[i])) return false;
  }
  return true;
}

}  // namespace config

}  // namespace vorn
