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
//   toolbar ID                           a click on the placed toolbar's
//                                        element ID (copy, save, cancel,
//                                        done, undo, tool.pen, color.3,
//                                        width.2, ...); sessions only
#pragma once

#include <functional>
#include <memory>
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

// What a script acts on.
struct ScriptTarget {
  // The canvas; none once the session that showed it has ended.
  std::function<std::shared_ptr<app::ScreenshotCanvasView>()> canvas;
  // Where the canvas opens its text fields.
  app::platform::HeadlessOverlayUi* overlay = nullptr;
  // Clicks the placed toolbar's element `id`; false when nothing took the
  // click. Empty where no toolbar is placed.
  std::function<bool(const std::string& id)> clickToolbar;
  // Called before each command, with it.
  std::function<void(const Command&)> beforeCommand;
};

// Runs the commands on `target`, in order; false with `error` set at the
// first one that cannot run (a bad number, no open text field, no canvas,
// a toolbar click that nothing took).
bool runScript(const std::vector<Command>& commands, const ScriptTarget& target, std::string& error);

}  // namespace vorn::shot_render
