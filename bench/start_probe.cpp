// The engine's start as a front end's new process meets it: creates an
// engine over a dictionary and a user directory, a session for a client
// application, and types one key. Prints the milliseconds of the first part
// (engine, session, activation) and of the key, measured inside the
// process, so that neither includes starting the process or loading its
// libraries. Run by ffi_bench's BM_StartInNewProcess.
//
// usage: start_probe DICT_PATH USER_DIR
#include <chrono>
#include <cstdio>

#include "vorn_engine.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: start_probe DICT_PATH USER_DIR\n");
    return 2;
  }
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  VornEngine* engine = vorn_engine_new(argv[1], argv[2]);
  VornSession* session = engine != nullptr ? vorn_session_new(engine) : nullptr;
  VornKeyResult result{};
  if (session == nullptr || !vorn_session_activate(session, "org.example.start-probe", &result)) {
    std::fprintf(stderr, "start_probe: no engine over %s\n", argv[1]);
    return 1;
  }
  const auto t1 = Clock::now();
  VornKeyEvent key{};
  key.platform = VORN_PLATFORM_NORMALIZED;
  key.phase = VORN_PHASE_KEY_DOWN;
  key.key_code = VORN_KEY_CHAR;
  key.character = 'n';
  key.timestamp_ms = 1'767'225'600'000;
  const bool consumed = vorn_session_process_key(session, &key, &result) && result.consumed;
  const auto t2 = Clock::now();
  if (!consumed || result.preedit_text == nullptr || result.preedit_text[0] == '\0') {
    std::fprintf(stderr, "start_probe: the key was not taken\n");
    return 1;
  }
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  std::printf("%.4f %.4f\n", ms(t1 - t0), ms(t2 - t1));
  vorn_session_free(session);
  vorn_engine_free(engine);
  return 0;
}
