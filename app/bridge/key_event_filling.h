// Turning platform events into the engine's key events, and the engine's
// key results into the front end's responses. Pure functions: the clock
// readings come in as arguments.
#pragma once

#include <cstdint>

#include "bridge/response.h"
#include "platform/event.h"
#include "vorn_engine.h"

namespace vorn::app {

// The engine's key event for `event`. `nowMs` is the wall-clock time in
// milliseconds since 1970 (a time before 1970 is sent as 0);
// `utcOffsetSeconds` the local zone's offset from UTC at that moment.
VornKeyEvent fillKeyEvent(const platform::Event& event, std::int64_t nowMs, int utcOffsetSeconds);

// The engine's modifier bits for the platform's modifier flags.
std::uint32_t engineModifiers(std::uint64_t modifierFlags);

// The front end's copy of a key result: every text copied (invalid UTF-8
// repaired), nothing freed: the texts belong to the session.
IMEngineResponse convertKeyResult(const VornKeyResult& result);

}  // namespace vorn::app
