// vorn-render: typing into the engine over its C interface for a candidate-bar response.
#include "engine_typing.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "bridge/key_event_filling.h"
#include "vorn_engine.h"

namespace vorn::render {
namespace {

// A private user directory for the run, removed afterwards, so rendering
// never learns into anybody's lexicon.
class ScratchDirectory {
 public:
  // When mkdtemp fails, path_ stays empty, which typeIntoEngine turns into an error.
  // temp_directory_path is called here without an error_code, so a missing temporary folder throws
  // instead.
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

// These deleters let unique_ptr free the engine and session through the C interface. Destroyed in
// reverse order of declaration, the session is freed before the engine, and the scratch directory
// is removed last.
struct EngineFree {
  void operator()(VornEngine* e) const { vorn_engine_free(e); }
};
struct SessionFree {
  void operator()(VornSession* s) const { vorn_session_free(s); }
};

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
  // The result is zeroed before every call that fills it, so no field carries over from the
  // previous call.
  std::memset(&result, 0, sizeof result);
  vorn_session_activate(session.get(), "", &result);
  // The character set is switched once, after activation and before any letter.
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
    // Each byte of letters is sent alone as a character key; the cast keeps bytes above 0x7F from
    // turning negative.
    event.character = static_cast<unsigned char>(c);
    std::memset(&result, 0, sizeof result);
    // Only keys the engine reports as handled replace last, so the response is that of the final
    // handled key or page step.
    if (vorn_session_process_key(session.get(), &event, &result)) last = app::convertKeyResult(result);
  }
  // Each step moves one page forward, after all letters are typed.
  for (int i = 0; i < request.nextPages; ++i) {
    std::memset(&result, 0, sizeof result);
    if (vorn_session_step_page(session.get(), true, &result)) last = app::convertKeyResult(result);
  }
  if (!last) error = "the engine answered no key";
  return last;
}

}  // namespace vorn::render
