// The engine's C interface as a whole: random sequences of every exported
// call (engines freed and made again on the same user directory, sessions
// outliving their engine, NULL handles and arguments, texts that are not
// UTF-8, imports of files written from the input) over a tiny dictionary
// built at start. After each call the header's rules are checked: return
// values for NULL arguments, every field of a filled result, owned strings
// (UTF-8, JSON where JSON is promised), peek answers, and that the texts a
// session lent out are still readable until the calls that may replace them.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/utf8.h"
#include "session_support.h"
#include "vorn_engine.h"

namespace {

namespace fs = std::filesystem;
using namespace vorn;

#define check(cond) ((cond) ? (void)0 : fuzz::fail("c_interface_fuzz", #cond, __LINE__))
using fuzz::Input;

// The scratch place: the tiny dictionary, a user directory emptied before
// every input, and import files.
struct Scratch {
  fs::path root;
  fs::path dict;
  fs::path user;
};

const Scratch& scratch() {
  static const Scratch s = [] {
    // In memory where it can be: compactions synchronise their files, and
    // on a disk that would be most of the time spent.
    std::error_code ec;
    const fs::path parent = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    // Removed at exit through a plain copy of its name: the Scratch object
    // itself is destroyed before this handler runs.
    static char root[4096];
    const std::string tmpl = (parent / "vorn_c_interface_fuzz_XXXXXX").string();
    if (tmpl.size() >= sizeof root) std::abort();
    std::memcpy(root, tmpl.c_str(), tmpl.size() + 1);
    if (::mkdtemp(root) == nullptr) std::abort();
    std::atexit([] {
      std::error_code e;
      fs::remove_all(root, e);
    });
    Scratch out{root, fs::path(root) / "system.vdict", fs::path(root) / "user"};
    const std::vector<std::uint8_t> bytes = fuzz::small_dictionary_bytes();
    std::ofstream f(out.dict, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) std::abort();
    return out;
  }();
  return s;
}

bool is_text(const char* s) { return s != nullptr && utf8::is_valid(s); }

// Reads every byte of a text the session lent out: a text freed too early
// shows under AddressSanitizer.
std::size_t touch(const char* s) { return s ? std::strlen(s) : 0; }

void touch_result(const VornKeyResult& r) {
  touch(r.commit_text);
  touch(r.preedit_text);
  touch(r.hud_badge);
  for (std::uint32_t i = 0; i < r.candidate_count; ++i) {
    touch(r.candidates[i].text);
    touch(r.candidates[i].comment);
  }
}

bool is_flag(std::uint8_t v) { return v == 0 || v == 1; }

void check_result(const VornKeyResult& r) {
  check(is_flag(r.consumed) && is_flag(r.has_commit));
  check(is_flag(r.has_prev_page) && is_flag(r.has_next_page));
  check(is_flag(r.ascii_mode) && is_flag(r.english_punct) && is_flag(r.traditional));
  check((r.commit_text != nullptr) == (r.has_commit == 1));
  if (r.commit_text) check(is_text(r.commit_text));
  check(is_text(r.preedit_text));
  check(r.preedit_caret_utf16 <= utf8::utf16_length(r.preedit_text));
  if (r.hud_badge) check(is_text(r.hud_badge) && r.hud_badge[0] != '\0');
  check(r.candidate_count <= 9);
  check((r.candidates == nullptr) == (r.candidate_count == 0));
  for (std::uint32_t i = 0; i < r.candidate_count; ++i) {
    check(is_text(r.candidates[i].text));
    check(is_text(r.candidates[i].comment));
  }
  if (r.total_pages == 0) {
    check(r.candidate_count == 0 && r.page_index == 0);
  } else {
    check(r.candidate_count > 0 && r.page_index < r.total_pages && r.highlighted_index < r.candidate_count);
  }
  check(r.has_prev_page == (r.page_index > 0 ? 1 : 0));
  check(r.has_next_page == (r.page_index + 1 < r.total_pages ? 1 : 0));
}

// An owned string: UTF-8, JSON of the expected kind when `json` is set;
// freed here. A JSON text is one value, so one that is valid and opens with
// a brace is an object, with a bracket an array: checked without building
// the document.
void take_string(char* s, nlohmann::json::value_t json = nlohmann::json::value_t::discarded) {
  if (s == nullptr) return;
  check(utf8::is_valid(s));
  if (json != nlohmann::json::value_t::discarded) {
    check(json == nlohmann::json::value_t::object || json == nlohmann::json::value_t::array);
    const std::string_view text(s);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    check(first != std::string_view::npos && text[first] == (json == nlohmann::json::value_t::object ? '{' : '['));
    check(nlohmann::json::accept(text));
  }
  vorn_string_free(s);
}

// Empties the user directory and removes it, as the next engine must find
// it missing: its files are unlinked by name, and only what is not a plain
// file (none the engine makes) goes through the recursive removal.
void remove_user_dir(const fs::path& dir) {
  if (DIR* d = ::opendir(dir.c_str())) {
    const int fd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      if (::unlinkat(fd, e->d_name, 0) != 0) {
        std::error_code ec;
        fs::remove_all(dir / e->d_name, ec);
      }
    }
    ::closedir(d);
    if (::rmdir(dir.c_str()) == 0) return;
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

constexpr int kSessions = 3;

struct State {
  VornEngine* engine = nullptr;
  VornSession* sessions[kSessions] = {};
  // The last result each session filled, with its texts still lent out.
  VornKeyResult results[kSessions] = {};
  bool has_result[kSessions] = {};
  bool engine_core_alive = false;  // the engine or a session of it holds the directory
};

bool any_session(const State& st) {
  for (VornSession* s : st.sessions)
    if (s) return true;
  return false;
}

// A session function with a result: true exactly with a session, a result
// pointer and (`null_arg` false) its other pointer, and then the result is
// filled; otherwise false with nothing written.
template <typename F>
void call_filling(State& st, int i, bool null_out, F&& call, bool null_arg = false) {
  VornKeyResult r;
  std::memset(&r, 0xA5, sizeof r);
  VornKeyResult* out = null_out ? nullptr : &r;
  const bool ok = call(st.sessions[i], out);
  if (st.sessions[i] == nullptr || out == nullptr || null_arg) {
    check(!ok);
    unsigned char sentinel[sizeof r];
    std::memset(sentinel, 0xA5, sizeof sentinel);
    check(std::memcmp(&r, sentinel, sizeof r) == 0);
    return;
  }
  check(ok);
  check_result(r);
  st.results[i] = r;
  st.has_result[i] = true;
}

void free_session(State& st, int i) {
  vorn_session_free(st.sessions[i]);
  st.sessions[i] = nullptr;
  st.has_result[i] = false;
  if (st.engine == nullptr && !any_session(st)) st.engine_core_alive = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Scratch& sc = scratch();
  if (size > 4096) return 0;
  std::error_code ec;
  remove_user_dir(sc.user);
  Input in(data, size);
  State st;
  std::uint64_t now = 1'700'000'000'000;
  // Most inputs start with an engine and one session, where most of the
  // interface is; the others start with nothing.
  if (in.u8() < 224) {
    st.engine = vorn_engine_new(sc.dict.c_str(), sc.user.c_str());
    check(st.engine != nullptr);
    st.engine_core_alive = true;
    st.sessions[0] = vorn_session_new(st.engine);
    check(st.sessions[0] != nullptr);
  }

  for (int step = 0; step < 300 && !in.empty(); ++step) {
    const std::uint8_t op = in.u8();
    const int i = in.u8() % kSessions;
    VornSession* s = st.sessions[i];
    if (op < 110) {  // a key: the call this interface exists for
      VornKeyEvent e;
      std::memset(&e, 0, sizeof e);
      const std::uint8_t kind = in.u8();
      e.platform = kind < 200 ? VORN_PLATFORM_MACOS : static_cast<std::uint8_t>(kind % 5);
      e.phase = in.u8() < 220 ? VORN_PHASE_KEY_DOWN : static_cast<std::uint8_t>(in.u8() % 4);
      const std::uint8_t pick = in.u8();
      static constexpr char kLetters[] = "nihaozhongguomashijian' ;,.v1234567890";
      if (pick < 170) {
        e.key_code = 0;  // kVK_ANSI_A: the character decides
        e.character = static_cast<std::uint8_t>(kLetters[pick % (sizeof kLetters - 1)]);
      } else {
        e.key_code = pick < 240 ? in.u8() : in.u32();
        e.character = pick < 250 ? in.u8() : in.u32();
      }
      e.modifiers = in.u8() < 200 ? 0 : in.u8();
      now += in.u8();
      e.timestamp_ms = now;
      e.utc_offset_minutes = static_cast<std::int16_t>(in.u8() * 8 - 1024);
      const std::uint8_t nulls = in.u8();
      call_filling(
          st, i, nulls == 255,
          [&](VornSession* ss, VornKeyResult* out) {
            return vorn_session_process_key(ss, nulls == 254 ? nullptr : &e, out);
          },
          /*null_arg=*/nulls == 254);
      continue;
    }
    const bool null_out = in.u8() == 255;
    switch (op % 28) {
      case 0: {  // a new engine; refused while another one holds the directory
        const std::uint8_t which = in.u8();
        VornEngine* e = nullptr;
        if (which < 240) {
          e = vorn_engine_new(sc.dict.c_str(), sc.user.c_str());
          if (st.engine_core_alive) check(e == nullptr);
          else check(e != nullptr);
        } else {
          const std::string bad = "\xff" + sc.user.string();
          check(vorn_engine_new(which & 1 ? nullptr : sc.dict.c_str(), which & 2 ? bad.c_str() : nullptr) ==
                nullptr);
        }
        if (e != nullptr) {
          vorn_engine_free(st.engine);  // none: the directory was free
          st.engine = e;
          st.engine_core_alive = true;
        }
        break;
      }
      case 1:  // sessions may outlive their engine
        vorn_engine_free(st.engine);
        st.engine = nullptr;
        if (!any_session(st)) st.engine_core_alive = false;
        break;
      case 2: {
        if (s) free_session(st, i);
        VornSession* made = vorn_session_new(st.engine);
        check((made != nullptr) == (st.engine != nullptr));
        st.sessions[i] = made;
        break;
      }
      case 3: free_session(st, i); break;
      case 4: {
        const std::uint8_t which = in.u8();
        const std::string id = which < 128 ? in.text(24) : std::string("com.apple.Terminal");
        call_filling(st, i, null_out, [&](VornSession* ss, VornKeyResult* out) {
          return vorn_session_activate(ss, which == 0 ? nullptr : id.c_str(), out);
        });
        break;
      }
      case 5: {
        take_string(vorn_session_deactivate(s));
        break;
      }
      case 6: vorn_session_reset(s); break;
      case 7:
        call_filling(st, i, null_out,
                     [&](VornSession* ss, VornKeyResult* out) { return vorn_session_select_candidate(ss, in.u8() % 12, out); });
        break;
      case 8:
        call_filling(st, i, null_out, [&](VornSession* ss, VornKeyResult* out) {
          return vorn_session_select_candidate_at(ss, in.u8() < 200 ? in.u8() % 70 : in.u32(), out);
        });
        break;
      case 9:
        call_filling(st, i, null_out, [&](VornSession* ss, VornKeyResult* out) {
          return vorn_session_suppress_candidate_at(ss, in.u8() < 200 ? in.u8() % 70 : in.u32(), out);
        });
        break;
      case 10:
        call_filling(st, i, null_out,
                     [&](VornSession* ss, VornKeyResult* out) { return vorn_session_step_page(ss, in.u8() & 1, out); });
        break;
      case 11:
        call_filling(st, i, null_out, [&](VornSession* ss, VornKeyResult* out) {
          const std::int32_t delta = in.u8() < 200 ? static_cast<std::int8_t>(in.u8()) : static_cast<std::int32_t>(in.u32());
          return vorn_session_move_caret(ss, delta, in.u8() & 1, out);
        });
        break;
      case 12:
        call_filling(st, i, null_out, [&](VornSession* ss, VornKeyResult* out) { return vorn_session_toggle_input_mode(ss, out); });
        break;
      case 13:
        call_filling(st, i, null_out, [&](VornSession* ss, VornKeyResult* out) { return vorn_session_toggle_charset(ss, out); });
        break;
      case 14:
        call_filling(st, i, null_out, [&](VornSession* ss, VornKeyResult* out) { return vorn_session_toggle_punctuation(ss, out); });
        break;
      case 15: vorn_session_set_t9(s, in.u8() & 1); break;
      case 16: {
        char* json = vorn_session_get_t9_syllables_json(s);
        check((json != nullptr) == (s != nullptr));
        take_string(json, nlohmann::json::value_t::array);
        break;
      }
      case 17: {
        const std::string syl = in.text(8);
        const std::uint8_t which = in.u8();
        call_filling(st, i, null_out, [&](VornSession* ss, VornKeyResult* out) {
          return vorn_session_filter_t9_syllable(ss, which < 40 ? nullptr : syl.c_str(), out);
        });
        break;
      }
      case 18: {
        const std::uint32_t start = in.u8() < 200 ? in.u8() % 70 : in.u32();
        const std::uint32_t count = in.u8() < 200 ? in.u8() % 20 : in.u32();
        std::uint32_t got = 12345;
        const bool null_count = in.u8() == 255;
        const VornCandidatePair* pairs = vorn_session_peek_candidates(s, start, count, null_count ? nullptr : &got);
        const std::uint32_t total = vorn_session_total_candidates(s);
        if (!null_count) {
          check(got <= count);
          check((pairs == nullptr) == (got == 0));
          if (s == nullptr || count == 0 || start >= total) check(got == 0);
          else check(got == std::min<std::uint64_t>(count, total - start));
          for (std::uint32_t k = 0; k < got; ++k) check(is_text(pairs[k].text) && is_text(pairs[k].comment));
        }
        break;
      }
      case 19: {
        char* json = vorn_engine_get_config_json(st.engine);
        check((json != nullptr) == (st.engine != nullptr));
        if (json == nullptr) break;
        // Its own answer is accepted: the engine's strict reader took it as
        // JSON, so only its kind is left to check.
        check(vorn_engine_set_config_json(st.engine, json));
        check(json[0] == '{');
        take_string(json);
        break;
      }
      case 20: {
        const std::uint8_t which = in.u8();
        std::string json;
        if (which < 100) {
          json = in.text(40);
        } else {
          static const char* kSettings[] = {"{}", "{\"page_size\":3}", "{\"pinyin_schema\":\"xiaohe\"}",
                                            "{\"fuzzy_flags\":4095}", "{\"charset\":\"traditional\"}", "[", "{\"page_size\":-1}"};
          json = kSettings[which % 7];
        }
        (void)vorn_engine_set_config_json(st.engine, which == 255 ? nullptr : json.c_str());
        if (st.engine == nullptr) check(!vorn_engine_set_config_json(st.engine, "{}"));
        break;
      }
      case 21: {
        char* json = vorn_engine_get_stats_json(st.engine);
        check((json != nullptr) == (st.engine != nullptr));
        if (json) {
          const auto doc = nlohmann::json::parse(json, nullptr, false);
          check(doc.is_object() && doc.size() == 7);
          for (const char* k : {"customPhrases", "suppressedWords", "systemBigrams", "systemEntries", "userBigrams",
                                "userCommits", "userWords"})
            check(doc.contains(k) && doc[k].is_number_unsigned());
        }
        take_string(json);  // parsed above
        break;
      }
      case 22: {  // an import of a file written from the input
        static const char* kNames[] = {"words.tsv", "words.YML", "cell.scel", "noext", "dir.tsv"};
        const std::uint8_t which = in.u8();
        const fs::path path = sc.root / kNames[which % 5];
        fs::remove_all(path, ec);
        if (which % 5 == 4) {
          fs::create_directory(path, ec);
        } else if (which < 250) {
          std::string body = which & 8 ? "你好\tni hao\t10\n中国 zhong guo 3\n" : "";
          body += in.text(60);
          std::ofstream(path, std::ios::binary) << body;
        }
        char* json = vorn_engine_import_file(st.engine, path.c_str(), now);
        check((json != nullptr) == (st.engine != nullptr));
        if (json) {
          const auto doc = nlohmann::json::parse(json, nullptr, false);
          check(doc.is_object() && doc.contains("ok") && doc["ok"].is_boolean());
          check(doc["ok"].get<bool>() ? doc.contains("importedCount") : doc.contains("error"));
        }
        take_string(json);  // parsed above
        break;
      }
      case 23: {
        char* tsv = vorn_engine_export_user_tsv(st.engine);
        check((tsv != nullptr) == (st.engine != nullptr));
        take_string(tsv);
        break;
      }
      case 24: {
        const bool ok = vorn_engine_flush_user_dict(st.engine);
        if (st.engine == nullptr) check(!ok);
        break;
      }
      case 25: {
        const bool ok = vorn_engine_reset_user_dict(st.engine);
        if (st.engine == nullptr) check(!ok);
        if (ok) {
          char* json = vorn_engine_get_stats_json(st.engine);
          const auto doc = nlohmann::json::parse(json ? json : "", nullptr, false);
          check(doc.is_object() && doc["userWords"] == 0 && doc["userCommits"] == 0);
          vorn_string_free(json);
        }
        break;
      }
      case 26: {
        const std::uint8_t which = in.u8();
        const std::string text = which < 128 ? in.text(40) : std::string("nh\t你好呀\t1\nzg\t中国\n");
        const bool ok = vorn_engine_reload_custom_phrases(st.engine, which == 0 ? nullptr : text.c_str());
        if (st.engine != nullptr && which != 0) check(ok == utf8::is_valid(text));
        else check(!ok);
        break;
      }
      default:
        if (s == nullptr) check(vorn_session_total_candidates(s) == 0);
        break;
    }
    // Every result's texts stay lent until a call on its session fills a
    // new one (a refused call fills nothing) or the session is freed.
    for (int j = 0; j < kSessions; ++j) {
      if (st.has_result[j]) touch_result(st.results[j]);
    }
  }
  for (int i = 0; i < kSessions; ++i) vorn_session_free(st.sessions[i]);
  vorn_engine_free(st.engine);
  return 0;
}
