#include "engine_typing.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "vorn_engine.h"

namespace vorn::render {
namespace {

// A private user directory for the run, removed afterwards, so rendering
// never learns into anybody's lexicon.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorn-render-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct EngineFree {
  void operator()(VornEngine* e) const { vorn_engine_free(e); }
};
struct SessionFree {
  void operator()(VornSession* s) const { vorn_session_free(s); }
};

app::IMEngineResponse toResponse(const VornKeyResult& k) {
  app::IMEngineResponse r;
  r.consumed = k.consumed != 0;
  if (k.has_commit != 0 && k.commit_text != nullptr) r.commitText = k.commit_text;
  r.preeditText = k.preedit_text != nullptr ? k.preedit_text : "";
  r.preeditCaretUTF16 = k.preedit_caret_utf16;
  if (k.candidates != nullptr) {
    for (std::uint32_t i = 0; i < k.candidate_count; ++i) {
      const VornCandidatePair& p = k.candidates[i];
      r.candidates.push_back(app::CandidateItem{static_cast<std::int64_t>(i), p.text != nullptr ? p.text : "",
                                                p.comment != nullptr ? p.comment : ""});
    }
  }
  r.highlightedIndex = k.highlighted_index;
  r.pageIndex = k.page_index;
  r.totalPages = k.total_pages;
  r.hasPrevPage = k.has_prev_page != 0;
  r.hasNextPage = k.has_next_page != 0;
  r.isChineseMode = k.ascii_mode == 0;
  r.isChinesePunct = k.english_punct == 0;
  r.isTraditional = k.traditional == 1;
  if (k.hud_badge != nullptr) r.hudBadge = k.hud_badge;
  return r;
}

}  // namespace

std::optional<app::IMEngineResponse> typeIntoEngine(const TypingRequest& request, std::string& error) {
  ScratchDirectory dir;
  if (dir.path().empty()) {
    error = "cannot make a scratch user directory";
    return std::nullopt;
  }
  std::unique_ptr<VornEngine, EngineFree> engine(vorn_engine_new(request.dictionaryPath.c_str(), dir.path().c_str()));
  if (!engine) {
    error = "cannot open the dictionary " + request.dictionaryPath;
    return std::nullopt;
  }
  std::unique_ptr<VornSession, SessionFree> session(vorn_session_new(engine.get()));
  VornKeyResult result;
  std::memset(&result, 0, sizeof result);
  vorn_session_activate(session.get(), "", &result);
  if (request.traditional) {
    std::memset(&result, 0, sizeof result);
    vorn_session_toggle_charset(session.get(), &result);
  }
  std::optional<app::IMEngineResponse> last;
  for (const char c : request.letters) {
    VornKeyEvent event;
    std::memset(&event, 0, sizeof event);
    event.platform = VORN_PLATFORM_NORMALIZED;
    event.key_code = VORN_KEY_CHAR;
    event.character = static_cast<unsigned char>(c);
    std::memset(&result, 0, sizeof result);
    if (vorn_session_process_key(session.get(), &event, &result)) last = toResponse(result);
  }
  for (int i = 0; i < request.nextPages; ++i) {
    std::memset(&result, 0, sizeof result);
    if (vorn_session_step_page(session.get(), true, &result)) last = toResponse(result);
  }
  if (!last) error = "the engine answered no key";
  return last;
}

}  // namespace vorn::render
