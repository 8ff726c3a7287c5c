// The canvas event scripts of vorn-shot-render: one command per line or
// per ';', words separated by spaces, '#' starting a comment line.
//
//   press X Y | drag X Y | release X Y   the left button at a point
//   click X Y | doubleclick X Y          press and release there
//   move X Y                             the pointer without a button
//   key NAME [cmd] [shift] [option] [control]
//                                        a key to the canvas (names: a-z,
//                                        0-9, return, escape, left, ...)
//   tool LETTER                          the tool's key (v r o a p m t)
//   color N | width N                    the toolbar's colour (0-7) and
//                                        width (0-2) choices
//   type TEXT                            typed into the open text field
//   enter | cancel                       Return or Escape in that field
//   undo                                 the toolbar's undo
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/overlay_ui.h"
#include "screenshot/canvas.h"

namespace vorn::shot_render {

struct Command {
  std::string verb;
  std::vector<std::string> words;  // after the verb; `type` keeps its text whole
  int line = 0;
};

// The commands of `text`; false with `error` set for a command that does
// not parse.
bool parseScript(std::string_view text, std::vector<Command>& out, std::string& error);

// Runs the commands on `canvas`, in order; false with `error` set at the
// first one that cannot run (a bad number, no open text field).
bool runScript(const std::vector<Command>& commands, app::ScreenshotCanvasView& canvas,
               app::platform::HeadlessOverlayUi& overlay, std::string& error);

}  // namespace vorn::shot_render
