// Tests of the editing surface of one screenshot overlay.
#include "screenshot/canvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/temp_dir.h"
#include "key_events.h"
#include "platform/headless/platform.h"

namespace vorn::app {
namespace platform {
// Defined with the window list's tests.
void PrintTo(const Rect& r, std::ostream* os);
}  // namespace platform
namespace {

using nlohmann::json;
using platform::CursorShape;
using platform::Point;
using platform::Rect;
using Kind = ScreenshotMouseEvent::Kind;
using DragMode = ScreenshotCanvasView::DragMode;

// The headless display is 1440 x 900 points; the canvas covers all of it.
constexpr Rect kBounds(0, 0, 1440, 900);

// Shorthand for an expected point when comparing with the crosshair's and the canvas's recorded
// points.
Point pt(double x, double y) { return {x, y}; }

// Builders of the mouse events the canvas reads. Each sets the kind, the location in view points
// and a click count, and leaves the last field zero. A count above 1 marks the press of a double
// or triple click, and a move carries no clicks.
ScreenshotMouseEvent down(double x, double y, int clicks = 1) { return {Kind::leftDown, {x, y}, clicks, 0}; }
ScreenshotMouseEvent drag(double x, double y) { return {Kind::leftDragged, {x, y}, 1, 0}; }
ScreenshotMouseEvent up(double x, double y) { return {Kind::leftUp, {x, y}, 1, 0}; }
ScreenshotMouseEvent move(double x, double y) { return {Kind::moved, {x, y}, 0, 0}; }
// A right-button press, which the context-menu tests use to pop up the menu.
ScreenshotMouseEvent right(double x, double y) { return {Kind::rightDown, {x, y}, 1, 0}; }

// One entry of the window list, in the dictionary keys the window-list backend parses: layer 0,
// fully opaque, with its bounds in display points. A test that wants the window treated as the
// app's own overwrites the owner id, as OwnWindowsAreNeverOffered does.
json window(double x, double y, double w, double h) {
  return json{{"kCGWindowLayer", 0},
              {"kCGWindowOwnerPID", 501},
              {"kCGWindowAlpha", 1.0},
              {"kCGWindowBounds", {{"X", x}, {"Y", y}, {"Width", w}, {"Height", h}}},
              {"kCGWindowOwnerName", "Safari"},
              {"kCGWindowName", "Start Page"}};
}

// Records every call by name; `onRequest` runs inside each request (not
// inside selection changes).
class RecordingDelegate final : public ScreenshotCanvasDelegate {
 public:
  // Selection changes are only logged. The four requests below also run `onRequest`, so a test can
  // act from inside the canvas's call into its delegate.
  void screenshotCanvasSelectionDidChange(ScreenshotCanvasView& c) override { record("change", c); }
  void screenshotCanvasRequestPrimary(ScreenshotCanvasView& c) override { request("primary", c); }
  void screenshotCanvasRequestCopy(ScreenshotCanvasView& c) override { request("copy", c); }
  void screenshotCanvasRequestSave(ScreenshotCanvasView& c) override { request("save", c); }
  void screenshotCanvasRequestCancel(ScreenshotCanvasView& c) override { request("cancel", c); }

  // Names in call order: "change", "primary", "copy", "save" or "cancel". Tests clear it after
  // set-up so they check only what follows.
  std::vector<std::string> calls;
  // Whether each call passed the expected canvas.
  const ScreenshotCanvasView* expected = nullptr;
  // Set once any call arrives with a canvas other than `expected`, and never reset. make() points
  // `expected` at each new canvas.
  bool wrongCanvas = false;
  // Empty by default. The lifetime tests set it so that a request drops the last owner of the
  // canvas.
  std::function<void()> onRequest;

 private:
  void record(const char* name, ScreenshotCanvasView& c) {
    calls.emplace_back(name);
    if (&c != expected) wrongCanvas = true;
  }
  void request(const char* name, ScreenshotCanvasView& c) {
    record(name, c);
    if (onRequest) onRequest();
  }
};

// Fixture that owns a headless platform, one editor state, one recording delegate and the canvas
// under test.
class CanvasTest : public ::testing::Test {
 public:
  // The constructor body runs after the members below are initialised, so the platform, state and
  // delegate exist when the first canvas is made.
  CanvasTest() { make(true); }

  // Builds a fresh canvas over the first screen and wires it to the same state and delegate. Tests
  // call it again to start over, which replaces and drops the previous canvas. The delegate's log
  // is not cleared here.
  void make(bool highlightWindows) {
    CapturedScreen captured;
    // The capture is a 144 x 90 image of one colour, while its point size claims the whole 1440 x
    // 900 display at scale 1. The canvas keeps both as given, as StartsEmptyOverTheWholeCapture
    // checks.
    captured.image = platform::Image::filled(144, 90, 0xFF336699);
    captured.pointSize = kBounds.size;
    captured.scale = 1;
    captured.displayID = 1;
    canvas = ScreenshotCanvasView::create(p.screenList->screens().at(0), captured, state, highlightWindows);
    // The delegate is set before any event, so every call the tests check reaches the recorder.
    canvas->setDelegate(delegate);
    delegate->expected = canvas.get();
  }

  // Events reach the canvas one by one in order. The canvas sees only their sequence, with no
  // timing between them.
  void send(const std::vector<ScreenshotMouseEvent>& events) {
    for (const auto& e : events) canvas->handleMouseEvent(e);
  }
  // A selection made by a drag, with the delegate's log cleared after it.
  void select(Rect r) {
    // The press is at the top-left, and the drag and release are at the bottom-right, so `r` comes
    // back as an exact drag. ASSERT_EQ returns only from this helper, but it still marks the test
    // failed when the drag is refused, for example when it is narrower than 12 points.
    send({down(r.minX(), r.minY()), drag(r.maxX(), r.maxY()), up(r.maxX(), r.maxY())});
    ASSERT_EQ(canvas->selectionRect(), r);
    // Clearing the log keeps the drag's own calls out of each test's expectations.
    delegate->calls.clear();
  }
  // A stroke of `tool` through `points`, pressed at the first, released at the last.
  void stroke(ScreenshotTool tool, const std::vector<Point>& points) {
    // Setting the tool also commits any open text editor, as the tool-change case of
    // EditorIsCommittedByEachOfItsEnds shows.
    canvas->setTool(tool);
    // With a single point the press and release share one location, which the canvas treats as a
    // click rather than a mark.
    send({down(points.front().x, points.front().y)});
    for (std::size_t i = 1; i < points.size(); ++i) send({drag(points[i].x, points[i].y)});
    send({up(points.back().x, points.back().y)});
  }
  // Asks the headless overlay for the text field the canvas placed on itself. Null means no editor
  // is open.
  std::shared_ptr<platform::HeadlessTextField> openField() { return p.overlayUi->openTextField(canvas.get()); }
  // Selects kSel and opens the text editor at (550, 350) with a click.
  std::shared_ptr<platform::HeadlessTextField> openEditor();
  // Presses the named key with the given modifier flags. The result tells whether the canvas took
  // the key rather than passing it on.
  bool handleKey(std::string_view name, std::uint64_t flags = 0) { return canvas->handleKey(test::keyDown(name, flags)); }

  // Declared before `p` because the platform is built in this directory, and members are
  // constructed in declaration order.
  vorn::file::TempDir dir{"vorn_canvas"};
  platform::ScopedHeadlessPlatform p{dir.path()};
  // Shared with the canvas. The tests read its flags back: canUndo, hasSelection, isEditingText
  // and tool.
  std::shared_ptr<ScreenshotEditorState> state = std::make_shared<ScreenshotEditorState>();
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<ScreenshotCanvasView> canvas;
};

// The selection most tests start from: x runs from 500 to 700 and y from 300 to 500.
const Rect kSel(500, 300, 200, 200);
// Most mouse scripts report exactly two selection changes.
const std::vector<std::string> kTwoChanges = {"change", "change"};

std::shared_ptr<platform::HeadlessTextField> CanvasTest::openEditor() {
  // kSel lies well inside the display, so the click at (550, 350) falls inside it and away from
  // every grip.
  select(kSel);
  canvas->setTool(ScreenshotTool::text);
  // A press and release with no drag is a click. With the text tool inside the selection, it
  // places the editor's origin at the click.
  send({down(550, 350), up(550, 350)});
  return openField();
}

// A new canvas covers the display with no selection, no live rectangle, no drag, no cached mosaic
// image and no repaint request. Its crosshair stays hidden until a move shows it.
TEST_F(CanvasTest, StartsEmptyOverTheWholeCapture) {
  EXPECT_EQ(canvas->frame(), kBounds);
  EXPECT_FALSE(canvas->selection());
  EXPECT_FALSE(canvas->selectionRect());
  EXPECT_FALSE(canvas->liveSelectionRect());
  EXPECT_EQ(canvas->dragMode(), DragMode::none());
  ASSERT_TRUE(canvas->screenImage());
  EXPECT_EQ(canvas->screenImage()->pointSize, kBounds.size);
  EXPECT_EQ(canvas->screenImage()->image.width(), 144);
  EXPECT_FALSE(canvas->cachedPixelatedImage());
  EXPECT_TRUE(canvas->crosshairView().isHidden());
  EXPECT_TRUE(canvas->isLayerBacked());
  EXPECT_EQ(canvas->needsDisplayCount(), 0);
  EXPECT_EQ(canvas->delegate(), delegate);
}

// Changing the document through its own add and undo, rather than through the mouse, still reaches
// the editor state. Each change requests one repaint, and onNeedsDisplay fires alongside the
// count.
TEST_F(CanvasTest, DocumentChangesSetCanUndoAndMarkDirty) {
  int repaints = 0;
  canvas->onNeedsDisplay = [&] { ++repaints; };
  ScreenshotAnnotation mark;
  mark.tool = ScreenshotTool::pen;
  mark.points = {{1, 1}, {5, 5}};
  canvas->document().add(mark);
  EXPECT_TRUE(state->canUndo.get());
  EXPECT_EQ(canvas->needsDisplayCount(), 1);
  EXPECT_EQ(repaints, 1);
  canvas->document().undo();
  EXPECT_FALSE(state->canUndo.get());
  EXPECT_EQ(canvas->needsDisplayCount(), 2);
}

// Equality of drag modes looks at `handle` only when resizing, so a moving mode with a stray
// handle still equals moving().
TEST_F(CanvasTest, DragModesCompareTheHandleOnlyWhenResizing) {
  EXPECT_EQ(DragMode::resizing(ScreenshotHandle::top), DragMode::resizing(ScreenshotHandle::top));
  EXPECT_NE(DragMode::resizing(ScreenshotHandle::top), DragMode::resizing(ScreenshotHandle::left));
  EXPECT_NE(DragMode::resizing(ScreenshotHandle::topLeft), DragMode::none());
  DragMode moving = DragMode::moving();
  moving.handle = ScreenshotHandle::left;
  EXPECT_EQ(moving, DragMode::moving());
}

// ---------------------------------------------------------------------------
// Mouse scripts

struct MouseScript {
  // Used as the test's name suffix through the generator at the end of the list.
  const char* name;
  bool highlightWindows;
  ScreenshotTool tool;
  // Dragged out with select() before the script runs; select() also clears the log.
  std::optional<Rect> before;  // a selection dragged out first
  std::vector<ScreenshotMouseEvent> events;
  // The expected selection after the script, if any. Its bounds are also checked to be the whole
  // display.
  std::optional<Rect> selection;  // afterwards
  // In these scripts the crosshair is hidden whenever a selection remains, and shown when an
  // attempt leaves none.
  bool crosshairHidden;
  // The delegate calls expected during `events` alone.
  std::vector<std::string> calls;
  bool textEditorOpen = false;
};

// Lets googletest print a failing parameter by its name instead of its bytes.
void PrintTo(const MouseScript& s, std::ostream* os) { *os << s.name; }

class CanvasMouseScript : public CanvasTest, public ::testing::WithParamInterface<MouseScript> {};

// Each script rebuilds the canvas with its own highlight setting and adds two windows. It then
// drags out `before` if set, picks the tool and replays its events. Every script must end with no
// drag in progress.
TEST_P(CanvasMouseScript, EndsWithItsSelectionCrosshairAndCalls) {
  const MouseScript& s = GetParam();
  // Replaces the fixture's canvas so that highlightWindows matches the script.
  make(s.highlightWindows);
  // A window at (100, 100, 300, 200), and one that sticks out at the
  // display's bottom right corner.
  p.windowListBackend->setDescriptions(json::array({window(100, 100, 300, 200), window(1300, 800, 400, 300)}));
  // select() asserts that the drag took and then clears the log, so `calls` covers only the
  // script's events.
  if (s.before) select(*s.before);
  canvas->setTool(s.tool);
  send(s.events);

  if (s.selection) {
    ASSERT_TRUE(canvas->selection());
    EXPECT_EQ(canvas->selection()->rect, *s.selection);
    EXPECT_EQ(canvas->selection()->bounds, kBounds);
  } else {
    EXPECT_FALSE(canvas->selection());
  }
  // The state's hasSelection flag must mirror whether the canvas holds a selection.
  EXPECT_EQ(state->hasSelection.get(), s.selection.has_value());
  EXPECT_EQ(canvas->crosshairView().isHidden(), s.crosshairHidden);
  EXPECT_EQ(delegate->calls, s.calls);
  EXPECT_FALSE(delegate->wrongCanvas);
  EXPECT_EQ(canvas->textField() != nullptr, s.textEditorOpen);
  EXPECT_EQ(canvas->dragMode(), DragMode::none());
}


// Worked cases: a 1.4-point wobble on both axes still counts as a click and takes the window under
// it. A drag 11.9 wide is refused, while 12 x 12 is kept. A drag from (1430, 890) past the corner
// clips to 10 x 10 and is refused. A press at (509, 309) grabs kSel's top-left grip, but (510,
// 310) moves the selection. Dragging the left edge to 900 stops at 688, twelve short of the right
// edge at 700. A press with three clicks is no double click.
INSTANTIATE_TEST_SUITE_P(
    Scripts, CanvasMouseScript,
    ::testing::Values(
        MouseScript{"ClickWithHighlightingOff", false, ScreenshotTool::select, {},
                    {move(150, 150), down(150, 150), up(150, 150)}, {}, false, kTwoChanges},
        MouseScript{"ClickOverNoWindow", true, ScreenshotTool::select, {},
                    {move(800, 500), down(800, 500), up(800, 500)}, {}, false, kTwoChanges},
        MouseScript{"WobbleOfTwoPointsIsAClick", true, ScreenshotTool::select, {},
                    {down(150, 150), drag(151.4, 151.4), up(151.4, 151.4)}, Rect(100, 100, 300, 200), true,
                    kTwoChanges},
        MouseScript{"DragTooNarrow", true, ScreenshotTool::select, {},
                    {down(600, 300), drag(611.9, 500), up(611.9, 500)}, {}, false, kTwoChanges},
        MouseScript{"DragOfTwelveByTwelve", true, ScreenshotTool::select, {},
                    {down(600, 300), drag(612, 312), up(612, 312)}, Rect(600, 300, 12, 12), true, kTwoChanges},
        MouseScript{"DragUpwardsToTheLeft", true, ScreenshotTool::select, {},
                    {down(700, 500), drag(650, 450), drag(600, 400), up(600, 400)}, Rect(600, 400, 100, 100),
                    true, kTwoChanges},
        MouseScript{"DragOutOfTheViewIsClippedBeforeTheSizeTest", true, ScreenshotTool::select, {},
                    {down(1430, 890), drag(1600, 1000), up(1600, 1000)}, {}, false, kTwoChanges},
        MouseScript{"DragOutOfTheViewKeepsTheClippedPart", true, ScreenshotTool::select, {},
                    {down(1400, 850), drag(1600, 1000), up(1600, 1000)}, Rect(1400, 850, 40, 50), true,
                    kTwoChanges},
        MouseScript{"ClickOnAHighlightedWindow", true, ScreenshotTool::select, {},
                    {down(150, 150), up(150, 150)}, Rect(100, 100, 300, 200), true, kTwoChanges},
        MouseScript{"ClickOnAWindowTakesItsClippedRectangle", true, ScreenshotTool::select, {},
                    {move(1350, 850), down(1350, 850), up(1350, 850)}, Rect(1300, 800, 140, 100), true,
                    kTwoChanges},
        MouseScript{"ClickOnAWindowWithHighlightingOff", false, ScreenshotTool::select, {},
                    {move(150, 150), down(150, 150), up(150, 150)}, {}, false, kTwoChanges},
        MouseScript{"DragOverAWindowIgnoresIt", true, ScreenshotTool::select, {},
                    {down(150, 150), drag(170, 180), up(170, 180)}, Rect(150, 150, 20, 30), true, kTwoChanges},
        MouseScript{"HandleWithinToleranceWinsOverInside", true, ScreenshotTool::select, kSel,
                    {down(509, 309), drag(450, 250), up(450, 250)}, Rect(450, 250, 250, 250), true, kTwoChanges},
        MouseScript{"JustBeyondTheToleranceMoves", true, ScreenshotTool::select, kSel,
                    {down(510, 310), drag(520, 320), up(520, 320)}, Rect(510, 310, 200, 200), true, kTwoChanges},
        MouseScript{"MovesStartFromTheSelectionAtThePress", true, ScreenshotTool::select, kSel,
                    {down(600, 400), drag(610, 400), drag(630, 410), up(630, 410)}, Rect(530, 310, 200, 200), true,
                    {"change", "change", "change"}},
        MouseScript{"ResizesStartFromTheSelectionAtThePress", true, ScreenshotTool::select, kSel,
                    {down(700, 400), drag(750, 400), drag(720, 420), up(720, 420)}, Rect(500, 300, 220, 200), true,
                    {"change", "change", "change"}},
        MouseScript{"ResizeStopsTwelveShortOfTheOppositeEdge", true, ScreenshotTool::select, kSel,
                    {down(500, 400), drag(900, 400), up(900, 400)}, Rect(688, 300, 12, 200), true, kTwoChanges},
        MouseScript{"PressOutsideStartsAfresh", true, ScreenshotTool::select, kSel,
                    {down(900, 700), drag(1000, 800), up(1000, 800)}, Rect(900, 700, 100, 100), true, kTwoChanges},
        MouseScript{"TextToolOnAGripInsideOpensTheEditor", true, ScreenshotTool::text, kSel,
                    {down(504, 304), up(504, 304)}, kSel, true, {}, true},
        MouseScript{"TextToolOnAGripOutsideResizes", true, ScreenshotTool::text, kSel,
                    {down(496, 296), drag(450, 250), up(450, 250)}, Rect(450, 250, 250, 250), true, kTwoChanges},
        MouseScript{"DoubleClickInsideAsksForThePrimaryAction", true, ScreenshotTool::select, kSel,
                    {down(600, 400), up(600, 400), down(600, 400, 2), up(600, 400)}, kSel, true,
                    {"change", "primary"}},
        MouseScript{"DoubleClickOutsideStartsAfresh", true, ScreenshotTool::select, kSel,
                    {down(900, 700, 2), up(900, 700)}, {}, false, kTwoChanges},
        MouseScript{"TripleClickInsideIsNoDoubleClick", true, ScreenshotTool::select, kSel,
                    {down(600, 400, 3), up(600, 400)}, kSel, true, {"change"}},
        MouseScript{"DoubleClickWithTheTextTool", true, ScreenshotTool::text, kSel,
                    {down(600, 400, 2), up(600, 400)}, kSel, true, {}, true},
        MouseScript{"AnnotatingReleaseNotifies", true, ScreenshotTool::rectangle, kSel,
                    {down(600, 400), drag(650, 450), up(650, 450)}, kSel, true, {"change"}},
        MouseScript{"ReleaseWithoutPressSendsNothing", true, ScreenshotTool::select, kSel, {up(600, 400)}, kSel,
                    true, {}},
        MouseScript{"DragWithoutPressDoesNothing", true, ScreenshotTool::select, kSel,
                    {drag(900, 900), up(900, 900)}, kSel, true, {}}),
    [](const ::testing::TestParamInfo<MouseScript>& info) { return std::string(info.param.name); });

// The live rectangle spans the press and the current point, clipped to the view. For example, from
// (1400, 100) to (1500, -20) it clips to x 1400..1440 and y 0..100. No selection is committed
// until release.
TEST_F(CanvasTest, LiveRectangleFollowsTheDragClippedToTheView) {
  send({down(1400, 100), drag(1300, 50)});
  EXPECT_EQ(canvas->dragMode(), DragMode::creating());
  EXPECT_TRUE(canvas->hasDragged());
  EXPECT_EQ(canvas->liveSelectionRect(), Rect(1300, 50, 100, 50));
  EXPECT_FALSE(canvas->selectionRect());
  EXPECT_TRUE(canvas->crosshairView().isHidden());
  send({drag(1500, -20)});
  EXPECT_EQ(canvas->liveSelectionRect(), Rect(1400, 0, 40, 100));
  send({drag(1400, 100)});  // back to the start: nothing spanned
  EXPECT_FALSE(canvas->liveSelectionRect());
  EXPECT_TRUE(canvas->hasDragged());  // kept until the next press
  // Releasing on the press point after dragging leaves neither a selection nor a live rectangle.
  send({up(1400, 100)});
  EXPECT_FALSE(canvas->selection());
  EXPECT_FALSE(canvas->liveSelectionRect());
}

// A press outside the selection with the select tool discards the selection together with its
// marks and undo history, and shows the crosshair again.
TEST_F(CanvasTest, NewDragDropsTheSelectionAndItsMarks) {
  select(kSel);
  stroke(ScreenshotTool::pen, {{550, 350}, {600, 400}});
  ASSERT_EQ(canvas->document().annotations().size(), 1u);
  ASSERT_TRUE(state->canUndo.get());
  // The stroke left the pen chosen, so the tool is switched back for the press to start a new
  // selection.
  canvas->setTool(ScreenshotTool::select);
  send({down(100, 800)});
  EXPECT_FALSE(canvas->selection());
  EXPECT_FALSE(state->hasSelection.get());
  EXPECT_TRUE(canvas->document().annotations().empty());
  EXPECT_FALSE(state->canUndo.get());
  EXPECT_FALSE(canvas->crosshairView().isHidden());
}

// With nothing selected, clearing sends nothing and requests no repaint. With a selection, it also
// drops the marks and undo history and reports exactly one change.
TEST_F(CanvasTest, ClearSelectionDropsEverythingAndNotifiesOnce) {
  const int before = canvas->needsDisplayCount();
  canvas->clearSelection();
  EXPECT_TRUE(delegate->calls.empty());
  EXPECT_EQ(canvas->needsDisplayCount(), before);

  select(kSel);
  stroke(ScreenshotTool::arrow, {{550, 350}, {600, 400}});
  // Clears the stroke's own change, so the check below counts only clearSelection.
  delegate->calls.clear();
  const int withSelection = canvas->needsDisplayCount();
  canvas->clearSelection();
  EXPECT_FALSE(canvas->selection());
  EXPECT_FALSE(state->hasSelection.get());
  EXPECT_FALSE(state->canUndo.get());
  EXPECT_TRUE(canvas->document().annotations().empty());
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"change"});
  EXPECT_GT(canvas->needsDisplayCount(), withSelection);
}

// Window candidates are fetched from the backend on hover. An empty list is not kept, so each move
// asks again until some window exists. After that, further moves reuse the list, giving three
// requests in all here.
TEST_F(CanvasTest, HoveringFetchesWindowsUntilSomeExistAndMarksDirtyOnChange) {
  canvas->handleMouseEvent(move(150, 150));
  canvas->handleMouseEvent(move(160, 150));
  EXPECT_EQ(p.windowListBackend->requestedOptions().size(), 2u);  // empty: asked again
  EXPECT_FALSE(canvas->hoveredWindow());

  p.windowListBackend->setDescriptions(json::array({window(100, 100, 300, 200)}));
  const int before = canvas->needsDisplayCount();
  canvas->handleMouseEvent(move(170, 150));
  ASSERT_TRUE(canvas->hoveredWindow());
  EXPECT_EQ(canvas->hoveredWindow()->rect, Rect(100, 100, 300, 200));
  // Entering a window repaints once. Moving within the same window changes nothing.
  EXPECT_EQ(canvas->needsDisplayCount(), before + 1);
  canvas->handleMouseEvent(move(180, 150));  // same window: no repaint, no new request
  EXPECT_EQ(canvas->needsDisplayCount(), before + 1);
  EXPECT_EQ(p.windowListBackend->requestedOptions().size(), 3u);
  EXPECT_FALSE(canvas->crosshairView().isHidden());
  EXPECT_EQ(canvas->crosshairView().point(), pt(180, 150));
  EXPECT_EQ(p.overlayUi->cursor(), CursorShape::crosshair);

  canvas->handleMouseEvent(move(800, 600));  // off the window
  EXPECT_FALSE(canvas->hoveredWindow());
  canvas->handleMouseEvent(move(150, 150));
  // Leaving the view clears the hovered window and hides the crosshair, even though the last move
  // was over the window.
  canvas->handleMouseEvent({Kind::exited, {150, 150}});
  EXPECT_FALSE(canvas->hoveredWindow());
  EXPECT_TRUE(canvas->crosshairView().isHidden());
}

// A window whose owner id equals the backend's process identifier is left out of the candidates,
// so a click over it selects nothing.
TEST_F(CanvasTest, OwnWindowsAreNeverOffered) {
  json mine = window(100, 100, 300, 200);
  mine["kCGWindowOwnerPID"] = p.windowListBackend->processIdentifier();
  p.windowListBackend->setDescriptions(json::array({mine}));
  send({down(150, 150), up(150, 150)});
  EXPECT_FALSE(canvas->selection());
}

// With highlighting off the backend is never asked, even on a click. Turning it on makes the next
// move fetch the list and hover.
TEST_F(CanvasTest, HighlightingOffNeverAsksForWindows) {
  make(false);
  p.windowListBackend->setDescriptions(json::array({window(100, 100, 300, 200)}));
  send({move(150, 150), down(150, 150), up(150, 150)});
  EXPECT_TRUE(p.windowListBackend->requestedOptions().empty());
  canvas->setHighlightWindows(true);
  send({move(150, 150)});
  EXPECT_TRUE(canvas->hoveredWindow());
}

// Cursor shapes around kSel: on an edge, or a few points outside it, the cursor shows resizing
// along that axis. A corner shows the crosshair. Inside, the select tool shows an open hand and
// other tools the crosshair. Well outside, the crosshair shows.
TEST_F(CanvasTest, CursorFollowsGripsInsideAndTool) {
  select(kSel);
  struct Case {
    Point point;
    ScreenshotTool tool;
    CursorShape cursor;
  };
  const Case cases[] = {
      {{600, 300}, ScreenshotTool::select, CursorShape::resizeUpDown},     // top
      {{600, 504}, ScreenshotTool::select, CursorShape::resizeUpDown},     // bottom, from outside
      {{500, 400}, ScreenshotTool::select, CursorShape::resizeLeftRight},  // left
      {{704, 400}, ScreenshotTool::select, CursorShape::resizeLeftRight},  // right
      {{500, 300}, ScreenshotTool::select, CursorShape::crosshair},        // corner
      {{600, 400}, ScreenshotTool::select, CursorShape::openHand},
      {{600, 400}, ScreenshotTool::pen, CursorShape::crosshair},
      {{900, 800}, ScreenshotTool::select, CursorShape::crosshair},
  };
  for (const auto& c : cases) {
    // The tool is set through the state directly here, and the next move reads it when choosing
    // the cursor.
    state->tool.set(c.tool);
    canvas->handleMouseEvent(move(c.point.x, c.point.y));
    EXPECT_EQ(p.overlayUi->cursor(), c.cursor) << c.point.x << "," << c.point.y;
    // While a selection exists the crosshair stays hidden, wherever the pointer goes.
    EXPECT_TRUE(canvas->crosshairView().isHidden());
  }
  // A tool change updates the cursor where the pointer last was.
  canvas->handleMouseEvent(move(600, 400));
  // setTool recomputes the cursor at the last mouse point without waiting for a new move.
  canvas->setTool(ScreenshotTool::arrow);
  EXPECT_EQ(p.overlayUi->cursor(), CursorShape::crosshair);
  canvas->setTool(ScreenshotTool::select);
  EXPECT_EQ(p.overlayUi->cursor(), CursorShape::openHand);
}

// showCrosshair records the point and the mouse point even when a selection keeps the crosshair
// hidden.
TEST_F(CanvasTest, ShowCrosshairOnlyWithoutSelection) {
  canvas->showCrosshair({40, 50});
  EXPECT_FALSE(canvas->crosshairView().isHidden());
  EXPECT_EQ(canvas->crosshairView().point(), pt(40, 50));
  EXPECT_EQ(canvas->mousePoint(), pt(40, 50));
  select(kSel);
  canvas->showCrosshair({60, 70});
  EXPECT_TRUE(canvas->crosshairView().isHidden());
  EXPECT_EQ(canvas->crosshairView().point(), pt(60, 70));
}

// focus makes the canvas first responder only while the overlay reports it as being in a window.
TEST_F(CanvasTest, FocusTakesTheKeysWhenInAWindow) {
  canvas->focus();
  EXPECT_TRUE(p.overlayUi->viewIsFirstResponder(canvas.get()));
  // A fresh canvas, taken out of its window before focus is asked for.
  make(true);
  p.overlayUi->setInWindow(canvas.get(), false);
  canvas->focus();
  EXPECT_FALSE(p.overlayUi->viewIsFirstResponder(canvas.get()));
}

// releaseResources tears down the open editor, the crosshair view, the document and its change
// hook, the selection, the candidates, the captured image and the delegate. It calls no delegate
// method and leaves the shared state flags as they were.
TEST_F(CanvasTest, ReleaseResourcesEmptiesTheCanvasQuietly) {
  select(kSel);
  stroke(ScreenshotTool::pen, {{550, 350}, {600, 400}});
  canvas->setTool(ScreenshotTool::text);
  send({down(600, 450), up(600, 450)});
  auto field = openField();
  ASSERT_TRUE(field);
  // Typed text that is never committed.
  field->type("unsaved");
  // Candidates are made available before the release, so that their clearing can be checked.
  p.windowListBackend->setDescriptions(json::array({window(100, 100, 300, 200)}));
  delegate->calls.clear();

  canvas->releaseResources();
  EXPECT_TRUE(field->isRemoved());
  EXPECT_FALSE(canvas->textField());
  EXPECT_FALSE(canvas->crosshairView().isInViewTree());
  EXPECT_TRUE(canvas->document().annotations().empty());
  EXPECT_FALSE(canvas->document().onChange);
  EXPECT_FALSE(canvas->selection());
  EXPECT_FALSE(canvas->currentAnnotation());
  EXPECT_TRUE(canvas->windowCandidates().empty());
  EXPECT_FALSE(canvas->hoveredWindow());
  EXPECT_FALSE(canvas->screenImage());
  EXPECT_FALSE(canvas->captured());
  EXPECT_FALSE(canvas->delegate());
  EXPECT_FALSE(canvas->isLayerBacked());
  // Nobody is told, and the editor's flags stay as they were.
  EXPECT_TRUE(delegate->calls.empty());
  EXPECT_TRUE(state->canUndo.get());
  EXPECT_TRUE(state->hasSelection.get());
  EXPECT_TRUE(state->isEditingText.get());
  // The removed field's later reports reach nothing.
  field->pressReturn();
  EXPECT_TRUE(canvas->document().annotations().empty());
}

// ---------------------------------------------------------------------------
// Annotating

TEST_F(CanvasTest, PenOutsideTheSelectionRunsAlongItsBorder) {
  // Pen points beyond the selection are clamped onto it one coordinate at a time: (600, 250)
  // becomes (600, 300), (800, 200) becomes (700, 300), and (900, 600) becomes the corner (700,
  // 500).
  select(kSel);
  stroke(ScreenshotTool::pen, {{600, 400}, {600, 250}, {650, 200}, {800, 200}, {900, 600}});
  ASSERT_EQ(canvas->document().annotations().size(), 1u);
  const auto& points = canvas->document().annotations()[0].points;
  EXPECT_EQ(points, (std::vector<Point>{{600, 400}, {600, 300}, {650, 300}, {700, 300}, {700, 500}}));
}

// Free-hand tools keep a point only if its straight distance from the last kept point is at least
// 1.5. A distance of exactly 1.5 counts as far enough.
TEST_F(CanvasTest, FreeHandPointsCloserThanOneAndAHalfAreDropped) {
  select(kSel);
  // The same rule holds for the pen and the mosaic. Each stroke is committed on release, and the
  // two accumulate in the document.
  for (ScreenshotTool tool : {ScreenshotTool::pen, ScreenshotTool::mosaic}) {
    canvas->setTool(tool);
    send({down(600, 400), drag(601, 401)});  // 1.41 away: dropped
    ASSERT_TRUE(canvas->currentAnnotation());
    EXPECT_EQ(canvas->currentAnnotation()->points.size(), 1u);
    send({drag(601.5, 400)});  // exactly 1.5 from the press: kept
    send({drag(602.5, 400)});  // 1 from the last kept point: dropped
    send({drag(603, 400)});    // 1.5 again
    EXPECT_EQ(canvas->currentAnnotation()->points, (std::vector<Point>{{600, 400}, {601.5, 400}, {603, 400}}));
    send({up(603, 400)});
    EXPECT_FALSE(canvas->currentAnnotation());
  }
  EXPECT_EQ(canvas->document().annotations().size(), 2u);
  EXPECT_EQ(canvas->document().annotations()[1].tool, ScreenshotTool::mosaic);
}

// A shape stores only the press point and the latest drag point. Its colour, line width and font
// size are fixed when the mark starts, so changes mid-drag do not reach it. With colour 3 and
// width 2 set beforehand, the mark holds green and width 7.
TEST_F(CanvasTest, ShapesKeepThePressAndTheLatestPoint) {
  select(kSel);
  canvas->setColor(3);
  canvas->setLineWidth(2);
  canvas->setTool(ScreenshotTool::ellipse);
  send({down(550, 350), drag(560, 360), drag(600, 380)});
  EXPECT_EQ(canvas->dragMode(), DragMode::annotating());
  canvas->setColor(5);  // a later colour leaves the mark in progress alone
  canvas->setLineWidth(0);
  send({drag(620, 390), up(620, 390)});
  ASSERT_EQ(canvas->document().annotations().size(), 1u);
  const auto& mark = canvas->document().annotations()[0];
  EXPECT_EQ(mark.tool, ScreenshotTool::ellipse);
  EXPECT_EQ(mark.points, (std::vector<Point>{{550, 350}, {620, 390}}));
  EXPECT_EQ(mark.color, screenshot_palette::green);
  EXPECT_EQ(mark.lineWidth, 7);
  EXPECT_EQ(mark.fontSize, 16);
  // A shape carries no text.
  EXPECT_FALSE(mark.text);
  EXPECT_TRUE(state->canUndo.get());
}

// A click with a shape or the pen makes no mark. A shape whose clamped end lies within a point of
// its start is thrown away too. None of these reach the undo history, yet each of the four
// releases reports one change.
TEST_F(CanvasTest, MarksThatWouldNotShowAreNotKept) {
  select(kSel);
  for (ScreenshotTool tool : {ScreenshotTool::rectangle, ScreenshotTool::arrow, ScreenshotTool::pen}) {
    canvas->setTool(tool);
    send({down(600, 400), up(600, 400)});
    EXPECT_FALSE(canvas->currentAnnotation());
  }
  // Pressed just inside the bottom edge and dragged far below: the end is
  // clamped to within a point of the start.
  stroke(ScreenshotTool::rectangle, {{550, 499.5}, {550.5, 900}});
  EXPECT_TRUE(canvas->document().annotations().empty());
  EXPECT_FALSE(state->canUndo.get());
  EXPECT_EQ(delegate->calls, std::vector<std::string>(4, "change"));
}

// ---------------------------------------------------------------------------
// Text

TEST_F(CanvasTest, TextEditorOpensAsAFieldAndReturnCommitsIt) {
  select(kSel);
  canvas->setColor(4);
  canvas->setTool(ScreenshotTool::text);
  send({down(550, 350), up(550, 350)});
  auto field = openField();
  ASSERT_TRUE(field);
  EXPECT_EQ(canvas->textField(), field);
  EXPECT_EQ(canvas->textEditOrigin(), pt(550, 350));
  EXPECT_EQ(field->style().frame, Rect(550, 350, 220, 26));
  EXPECT_EQ(field->style().fontSize, 16);
  EXPECT_EQ(field->style().fontWeight, platform::TextFieldFontWeight::semibold);
  EXPECT_EQ(field->style().textColor, screenshot_palette::blue.platformColor());
  EXPECT_EQ(field->style().placeholder, "输入文字");
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_TRUE(state->isEditingText.get());
  EXPECT_TRUE(canvas->crosshairView().isHidden());

  // Leading blanks and the trailing newline are trimmed from what is stored.
  field->type("  你好\n");
  field->pressReturn();
  EXPECT_TRUE(field->isRemoved());
  EXPECT_FALSE(canvas->textField());
  EXPECT_FALSE(state->isEditingText.get());
  EXPECT_TRUE(p.overlayUi->viewIsFirstResponder(canvas.get()));
  ASSERT_EQ(canvas->document().annotations().size(), 1u);
  const auto& mark = canvas->document().annotations()[0];
  EXPECT_EQ(mark.tool, ScreenshotTool::text);
  EXPECT_EQ(mark.points, std::vector<Point>{pt(550, 350)});
  EXPECT_EQ(mark.text, "你好");
  EXPECT_EQ(mark.fontSize, 16);
  EXPECT_EQ(mark.color, screenshot_palette::blue);
  EXPECT_TRUE(state->canUndo.get());
}

// Each way the editor is committed, with text and with blanks only.
TEST_F(CanvasTest, EditorIsCommittedByEachOfItsEnds) {
  struct Case {
    const char* name;
    std::function<void(CanvasTest&, platform::HeadlessTextField&)> end;
  };
  const Case cases[] = {
      {"return", [](CanvasTest&, platform::HeadlessTextField& f) { f.pressReturn(); }},
      {"end of editing", [](CanvasTest&, platform::HeadlessTextField& f) { f.endEditing(); }},
      {"press on the canvas", [](CanvasTest& t, platform::HeadlessTextField&) {
         t.send({down(900, 800), up(900, 800)});
       }},
      {"press inside", [](CanvasTest& t, platform::HeadlessTextField&) { t.send({down(650, 450), up(650, 450)}); }},
      {"tool change", [](CanvasTest& t, platform::HeadlessTextField&) { t.canvas->setTool(ScreenshotTool::pen); }},
  };
  for (const auto& c : cases) {
    for (const char* text : {"mark", " \n\t "}) {
      SCOPED_TRACE(std::string(c.name) + " / \"" + text + "\"");
      // A fresh canvas for each case keeps marks and selections from earlier cases apart. The
      // delegate log carries over, but select() inside openEditor clears it.
      make(true);
      auto field = openEditor();
      ASSERT_TRUE(field);
      field->type(text);
      c.end(*this, *field);
      EXPECT_TRUE(field->isRemoved());
      EXPECT_FALSE(canvas->textField());
      EXPECT_FALSE(state->isEditingText.get());
      EXPECT_EQ(canvas->document().annotations().size(), std::string(text) == "mark" ? 1u : 0u);
      // The ending press did nothing else: same selection, no new editor.
      EXPECT_EQ(canvas->selectionRect(), kSel);
      // Asking for a field again must find none, because the press that ended editing opened
      // nothing.
      EXPECT_FALSE(openField());
      EXPECT_EQ(canvas->dragMode(), DragMode::none());
    }
  }
}

// Escape inside the field drops its text with no delegate call and returns focus to the canvas. A
// second Escape, now handled by the canvas, requests cancel.
TEST_F(CanvasTest, EscapeInTheFieldCancelsOnlyTheText) {
  auto field = openEditor();
  ASSERT_TRUE(field);
  field->type("drop me");
  EXPECT_TRUE(field->pressEscape());
  EXPECT_TRUE(field->isRemoved());
  EXPECT_FALSE(state->isEditingText.get());
  EXPECT_TRUE(canvas->document().annotations().empty());
  EXPECT_TRUE(delegate->calls.empty());
  EXPECT_TRUE(p.overlayUi->viewIsFirstResponder(canvas.get()));
  EXPECT_EQ(canvas->selectionRect(), kSel);

  // On the canvas, Escape asks to end the session.
  EXPECT_TRUE(handleKey("escape"));
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"cancel"});
}

// When the selection is cleared while the editor stays open, committing finds no selection and
// adds nothing, though the field is still removed.
TEST_F(CanvasTest, EditorLeftOpenAfterClearSelectionAddsNothing) {
  auto field = openEditor();
  ASSERT_TRUE(field);
  field->type("orphan");
  canvas->clearSelection();  // another display took the selection
  EXPECT_EQ(canvas->textField(), field);
  field->pressReturn();
  EXPECT_TRUE(canvas->document().annotations().empty());
  EXPECT_FALSE(state->canUndo.get());
  EXPECT_FALSE(canvas->textField());
}

// A colour chosen while the field is open changes neither the field's text colour nor the repaint
// count, but the committed mark takes it. The field keeps the red it opened with, and the mark
// gets colour 5, purple.
TEST_F(CanvasTest, ColourChosenWhileEditingReachesTheMarkNotTheField) {
  auto field = openEditor();
  ASSERT_TRUE(field);
  const int before = canvas->needsDisplayCount();
  canvas->setColor(5);
  EXPECT_EQ(canvas->needsDisplayCount(), before);
  EXPECT_EQ(field->style().textColor, screenshot_palette::red.platformColor());
  field->type("hi");
  field->pressReturn();
  ASSERT_EQ(canvas->document().annotations().size(), 1u);
  EXPECT_EQ(canvas->document().annotations()[0].color, screenshot_palette::purple);
}

// A text-field command other than cancel is returned unhandled so the field acts on it, and the
// editor stays open.
TEST_F(CanvasTest, FieldCommandsOtherThanCancelAreLeftToTheField) {
  auto field = openEditor();
  ASSERT_TRUE(field);
  field->type("x");
  EXPECT_FALSE(field->sendCommand(platform::TextFieldCommand::other));
  EXPECT_FALSE(field->isRemoved());
  EXPECT_TRUE(state->isEditingText.get());
  // Choosing the text tool again still commits the open editor.
  canvas->setTool(ScreenshotTool::text);
  EXPECT_TRUE(field->isRemoved());
  EXPECT_EQ(canvas->document().annotations().size(), 1u);
}

// ---------------------------------------------------------------------------
// Keys

TEST_F(CanvasTest, ReturnAndEnterNeedAValidSelection) {
  for (const char* key : {"return", "keypad_enter"}) {
    EXPECT_FALSE(handleKey(key)) << key;
  }
  EXPECT_TRUE(delegate->calls.empty());
  select(kSel);
  for (const char* key : {"return", "keypad_enter"}) {
    EXPECT_TRUE(handleKey(key)) << key;
  }
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"primary", "primary"}));
}

// With Command held, the character ignoring modifiers is matched without regard to case. Shift-Z
// undoes like Z, Shift-S saves and C copies. X, V and an empty string are passed on, and letters
// do not switch tools while Command is held.
TEST_F(CanvasTest, CommandKeysIgnoreShift) {
  select(kSel);
  stroke(ScreenshotTool::pen, {{550, 350}, {600, 400}});
  stroke(ScreenshotTool::pen, {{560, 350}, {610, 400}});
  delegate->calls.clear();
  const std::uint64_t cmd = platform::modifier_flag::command;
  const std::uint64_t shift = platform::modifier_flag::shift;
  // Built from the "a" key and then given other characters, so the outcome shows which characters
  // the canvas reads.
  auto commandKey = [&](std::string ignoringModifiers, std::uint64_t flags) {
    platform::Event e = test::keyDown("a", flags);
    e.characters = ignoringModifiers;
    e.charactersIgnoringModifiers = ignoringModifiers;
    return canvas->handleKey(e);
  };
  EXPECT_TRUE(commandKey("Z", cmd | shift));  // Command-Shift-Z undoes, no redo
  EXPECT_EQ(canvas->document().annotations().size(), 1u);
  EXPECT_TRUE(state->canUndo.get());
  EXPECT_TRUE(commandKey("z", cmd));
  EXPECT_TRUE(canvas->document().annotations().empty());
  EXPECT_FALSE(state->canUndo.get());
  EXPECT_TRUE(commandKey("z", cmd));  // nothing left: still taken
  EXPECT_TRUE(commandKey("S", cmd | shift));
  EXPECT_TRUE(commandKey("c", cmd));
  EXPECT_FALSE(commandKey("x", cmd));
  EXPECT_FALSE(commandKey("v", cmd));  // not a tool with Command
  EXPECT_FALSE(commandKey("", cmd));
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"save", "copy"}));
  EXPECT_EQ(state->tool.get(), ScreenshotTool::pen);
}

// Control gives the same commands as Command. Only charactersIgnoringModifiers is set here, so
// that field alone decides the command.
TEST_F(CanvasTest, ControlDoesWhatCommandDoes) {
  select(kSel);
  stroke(ScreenshotTool::pen, {{550, 350}, {600, 400}});
  delegate->calls.clear();
  const std::uint64_t ctrl = platform::modifier_flag::control;
  auto controlKey = [&](std::string key, std::uint64_t flags) {
    platform::Event e = test::keyDown("a", flags);
    e.charactersIgnoringModifiers = key;
    return canvas->handleKey(e);
  };
  EXPECT_TRUE(controlKey("z", ctrl));
  EXPECT_TRUE(canvas->document().annotations().empty());
  EXPECT_TRUE(controlKey("c", ctrl));
  EXPECT_TRUE(controlKey("S", ctrl | platform::modifier_flag::shift));
  EXPECT_FALSE(controlKey("r", ctrl));  // not a tool with Control either
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"copy", "save"}));
  EXPECT_EQ(state->tool.get(), ScreenshotTool::pen);
}

// Backspace and Delete are passed on when there is no selection. With one, they empty the document
// and the undo history but keep the selection.
TEST_F(CanvasTest, DeleteEmptiesTheDocumentAndKeepsTheSelection) {
  EXPECT_FALSE(handleKey("backspace"));
  EXPECT_FALSE(handleKey("delete"));
  select(kSel);
  for (const char* key : {"backspace", "delete"}) {
    stroke(ScreenshotTool::pen, {{550, 350}, {600, 400}});
    stroke(ScreenshotTool::arrow, {{550, 350}, {600, 400}});
    ASSERT_EQ(canvas->document().annotations().size(), 2u);
    const int before = canvas->needsDisplayCount();
    EXPECT_TRUE(handleKey(key)) << key;
    EXPECT_TRUE(canvas->document().annotations().empty());
    EXPECT_FALSE(state->canUndo.get());
    EXPECT_EQ(canvas->selectionRect(), kSel);
    EXPECT_TRUE(state->hasSelection.get());
    EXPECT_GT(canvas->needsDisplayCount(), before);
  }
}

// The arrow keys move the selection by 1 point, or by 10 with Shift, and each move reports one
// change. Without a selection the key is passed on.
TEST_F(CanvasTest, ArrowsNudgeByOneOrTenWithShift) {
  struct Case {
    const char* key;
    bool shift;
    Point origin;
  };
  const Case cases[] = {
      {"left", false, {499, 300}}, {"right", false, {501, 300}}, {"up", false, {500, 299}},
      {"down", false, {500, 301}}, {"left", true, {490, 300}},   {"right", true, {510, 300}},
      {"up", true, {500, 290}},    {"down", true, {500, 310}},
  };
  for (const auto& c : cases) {
    // A fresh canvas for each case, so every nudge starts exactly from kSel.
    make(true);
    EXPECT_FALSE(handleKey(c.key)) << c.key;  // no selection: passed on
    select(kSel);
    EXPECT_TRUE(handleKey(c.key, c.shift ? platform::modifier_flag::shift : 0)) << c.key;
    EXPECT_EQ(canvas->selectionRect(), Rect(c.origin, kSel.size)) << c.key << (c.shift ? " shift" : "");
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"change"});
  }
  // Against the display's edge the selection slides, keeping its size.
  make(true);
  select(Rect(5, 5, 100, 100));
  // Moving ten to the left from x 5 would reach -5, so the selection stops at 0 and keeps its 100
  // x 100 size.
  EXPECT_TRUE(handleKey("left", platform::modifier_flag::shift));
  EXPECT_EQ(canvas->selectionRect(), Rect(0, 5, 100, 100));
}

// Single letters choose tools in either case. Unknown letters, space and keys with no characters
// are passed on and leave the tool unchanged.
TEST_F(CanvasTest, LettersChooseTools) {
  const std::pair<const char*, ScreenshotTool> cases[] = {
      {"r", ScreenshotTool::rectangle}, {"O", ScreenshotTool::ellipse}, {"a", ScreenshotTool::arrow},
      {"p", ScreenshotTool::pen},       {"m", ScreenshotTool::mosaic},  {"t", ScreenshotTool::text},
      {"v", ScreenshotTool::select}};
  for (const auto& [key, tool] : cases) {
    EXPECT_TRUE(handleKey(key)) << key;
    EXPECT_EQ(state->tool.get(), tool) << key;
  }
  platform::Event shifted = test::keyDown("r", platform::modifier_flag::shift);
  shifted.charactersIgnoringModifiers = "R";  // as some layouts report it
  EXPECT_TRUE(canvas->handleKey(shifted));
  EXPECT_EQ(state->tool.get(), ScreenshotTool::rectangle);
  canvas->setTool(ScreenshotTool::select);
  EXPECT_FALSE(handleKey("x"));
  EXPECT_FALSE(handleKey("space"));
  platform::Event bare;
  bare.keyCode = 0x7A;  // F1: no characters at all
  EXPECT_FALSE(canvas->handleKey(bare));
  EXPECT_EQ(state->tool.get(), ScreenshotTool::select);
  EXPECT_TRUE(delegate->calls.empty());
}

// ---------------------------------------------------------------------------
// Context menu

TEST_F(CanvasTest, ContextMenuOffersCopyAndSaveOnlyInsideTheSelection) {
  select(kSel);
  const platform::PopUpMenu inside{"截图",
                                   {platform::PopUpMenuItem::item("复制到剪贴板"), platform::PopUpMenuItem::item("保存为 PNG…"),
                                    platform::PopUpMenuItem::separator(), platform::PopUpMenuItem::item("取消截图")}};
  const platform::PopUpMenu outside{"截图", {platform::PopUpMenuItem::item("取消截图")}};
  struct Case {
    Point at;
    std::optional<std::size_t> choice;
    const platform::PopUpMenu* menu;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {{600, 400}, 0, &inside, {"copy"}},   {{600, 400}, 1, &inside, {"save"}},
      {{600, 400}, 3, &inside, {"cancel"}}, {{600, 400}, std::nullopt, &inside, {}},
      {{100, 100}, 0, &outside, {"cancel"}}, {{100, 100}, std::nullopt, &outside, {}},
  };
  for (const auto& c : cases) {
    delegate->calls.clear();
    // The headless overlay answers the next menu with this index, or dismisses the menu when the
    // value is empty.
    p.overlayUi->answerNextMenu(c.choice);
    canvas->handleMouseEvent(right(c.at.x, c.at.y));
    const auto& shown = p.overlayUi->menus().back();
    EXPECT_EQ(shown.menu, *c.menu);
    EXPECT_EQ(shown.location, c.at);
    EXPECT_EQ(shown.view, canvas.get());
    EXPECT_EQ(delegate->calls, c.calls);
    // The right button leaves the selection and the drag mode alone.
    EXPECT_EQ(canvas->selectionRect(), kSel);
    EXPECT_EQ(canvas->dragMode(), DragMode::none());
  }
  // Without a selection only cancelling is offered.
  make(true);
  canvas->handleMouseEvent(right(600, 400));
  EXPECT_EQ(p.overlayUi->menus().back().menu, outside);
}

// ---------------------------------------------------------------------------
// Lifetime: a request may drop the last owner of the canvas. Run under
// AddressSanitizer, these catch any use of the canvas after its release.

class CanvasReleasedByItsDelegate : public CanvasTest {
 protected:
  // The delegate alone owns the canvas and lets it go inside a request.
  ScreenshotCanvasView* handOver() {
    // The raw pointer lets the test keep calling the canvas after the fixture gives up ownership.
    auto* raw = canvas.get();
    // The canvas's only strong owner moves into a box held by the request callback. Releasing
    // inside a request then both empties and destroys the canvas while its method is still
    // running.
    auto owner = std::make_shared<std::shared_ptr<ScreenshotCanvasView>>(std::move(canvas));
    // The weak pointer reports whether the canvas was really destroyed.
    std::weak_ptr<ScreenshotCanvasView> watch = *owner;
    watched = watch;
    delegate->onRequest = [owner] {
      if (*owner) (*owner)->releaseResources();
      owner->reset();
    };
    return raw;
  }
  bool released() const { return watched.expired(); }
  std::weak_ptr<ScreenshotCanvasView> watched;
};

// Escape on the canvas requests cancel. The call must still return true without touching the
// canvas after the delegate dropped it.
TEST_F(CanvasReleasedByItsDelegate, InsideEscape) {
  select(kSel);
  auto* c = handOver();
  EXPECT_TRUE(c->handleKey(test::keyDown("escape")));
  EXPECT_TRUE(released());
}

TEST_F(CanvasReleasedByItsDelegate, InsideReturn) {
  select(kSel);
  auto* c = handOver();
  EXPECT_TRUE(c->handleKey(test::keyDown("return")));
  EXPECT_TRUE(released());
}

TEST_F(CanvasReleasedByItsDelegate, InsideCommandKeys) {
  select(kSel);
  auto* c = handOver();
  EXPECT_TRUE(c->handleKey(test::keyDown("s", platform::modifier_flag::command)));
  EXPECT_TRUE(released());
}

TEST_F(CanvasReleasedByItsDelegate, InsideTheMenu) {
  // Choices 0, 1 and 3 request copy, save and cancel. Each run needs a fresh canvas, because the
  // previous one was destroyed.
  for (std::size_t choice : {0u, 1u, 3u}) {
    make(true);
    select(kSel);
    auto* c = handOver();
    p.overlayUi->answerNextMenu(choice);
    c->handleMouseEvent(right(600, 400));
    EXPECT_TRUE(released()) << choice;
  }
}

TEST_F(CanvasReleasedByItsDelegate, InsideADoubleClick) {
  select(kSel);
  auto* c = handOver();
  // A two-click press inside the selection requests the primary action on the press itself, with
  // no release needed.
  c->handleMouseEvent(down(600, 400, 2));
  EXPECT_TRUE(released());
}

// An owner that drops the canvas when told of a selection change (as when
// another display took over) must not break the handler that told it.
TEST_F(CanvasReleasedByItsDelegate, InsideASelectionChange) {
  // Owns the canvas and drops it on the first selection change. Its requests do nothing.
  struct Dropper final : ScreenshotCanvasDelegate {
    std::shared_ptr<ScreenshotCanvasView> owner;
    void screenshotCanvasSelectionDidChange(ScreenshotCanvasView&) override {
      if (owner) owner->releaseResources();
      owner.reset();
    }
    void screenshotCanvasRequestPrimary(ScreenshotCanvasView&) override {}
    void screenshotCanvasRequestCopy(ScreenshotCanvasView&) override {}
    void screenshotCanvasRequestSave(ScreenshotCanvasView&) override {}
    void screenshotCanvasRequestCancel(ScreenshotCanvasView&) override {}
  };
  struct Case {
    const char* name;
    std::function<void(ScreenshotCanvasView&)> run;
  };
  const Case cases[] = {
      {"press", [](ScreenshotCanvasView& c) { c.handleMouseEvent(down(100, 100)); }},
      {"drag moving", [](ScreenshotCanvasView& c) { c.handleMouseEvent(drag(620, 420)); }},
      {"release", [](ScreenshotCanvasView& c) { c.handleMouseEvent(up(600, 400)); }},
      {"arrow", [](ScreenshotCanvasView& c) { c.handleKey(test::keyDown("left")); }},
      {"clear", [](ScreenshotCanvasView& c) { c.clearSelection(); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    make(true);
    select(kSel);
    // Leaves a move in progress, so the drag case below continues it.
    send({down(600, 400)});  // a move begins
    auto dropper = std::make_shared<Dropper>();
    auto* c = canvas.get();
    std::weak_ptr<ScreenshotCanvasView> watch = canvas;
    // From here the dropper holds the only owner, and each case calls the canvas through the raw
    // pointer `c`.
    dropper->owner = std::move(canvas);
    c->setDelegate(dropper);
    // Each case must cause a selection change, which destroys the canvas while its handler is
    // running.
    k.run(*c);
    EXPECT_TRUE(watch.expired());
  }
}

// The canvas is destroyed without releaseResources while its field is open. The field's later
// Return, end of editing and Escape must reach nothing, and Escape is reported as unhandled.
TEST_F(CanvasReleasedByItsDelegate, FieldReportsAfterTheCanvasIsGone) {
  auto field = openEditor();
  ASSERT_TRUE(field);
  field->type("late");
  canvas.reset();  // dropped without releasing its resources
  field->pressReturn();
  field->endEditing();
  EXPECT_FALSE(field->pressEscape());
}

}  // namespace
}  // namespace vorn::app
