// Tests of capturing whole displays and the screen-recording permission.
#include "screenshot/capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/temp_dir.h"
#include "platform/headless/platform.h"

namespace vorn::app {
namespace {

using platform::PixelSize;
using platform::Rect;
using platform::Screen;
using Request = platform::HeadlessScreenCapture::CaptureRequest;
using Kind = ScreenshotCaptureError::Kind;

// Builds a screen whose frame and visible frame both start at the origin, with the visible frame
// 25 points shorter. The number defaults to 1, and passing std::nullopt gives a screen with no
// number at all.
Screen display(double w, double h, double scale, std::optional<platform::PropertyValue> number = std::int64_t{1}) {
  return Screen(Rect(0, 0, w, h), Rect(0, 0, w, h - 25), scale, std::move(number));
}

class CaptureTest : public ::testing::Test {
 protected:
  vorn::file::TempDir dir{"vorn_capture"};
  platform::ScopedHeadlessPlatform p{dir.path()};
  // This must be declared after p, because members are initialised in declaration order and this
  // reference reads the backend out of the platform. Each test gets a fresh temporary directory
  // and a fresh headless platform.
  platform::HeadlessScreenCapture& backend = *p.screenCaptureBackend;

  // Starts a capture, checks that nothing is answered inside the call, and
  // runs the main loop until it is answered.
  ScreenshotCaptureResult run(const Screen& screen) {
    std::vector<ScreenshotCaptureResult> results;
    ScreenshotCaptureService::capture(screen, [&](ScreenshotCaptureResult r) { results.push_back(std::move(r)); });
    EXPECT_TRUE(results.empty()) << "answered inside the call";
    // Queued answers run only when the headless loop advances. Together with the empty check
    // above, this proves the result comes from the loop and never from inside capture itself.
    p.mainLoop->advance(10);
    EXPECT_EQ(results.size(), 1u);
    // Returning an error when nothing arrived keeps callers from reading front() of an empty
    // vector. The EXPECT above has already recorded the failure.
    if (results.empty()) return ScreenshotCaptureError::captureFailed("no answer");
    return results.front();
  }
  // Yields the error alternative of the result, or nullopt on success. Tests can therefore compare
  // it with EXPECT_EQ and also treat it as a boolean in ASSERT_FALSE.
  static std::optional<ScreenshotCaptureError> error(const ScreenshotCaptureResult& r) {
    if (const auto* e = std::get_if<ScreenshotCaptureError>(&r)) return *e;
    return std::nullopt;
  }
};

TEST(ScreenshotCaptureError, Texts) {
  // The description is a fixed prefix followed by the given text verbatim, so an empty reason
  // leaves just the prefix.
  EXPECT_EQ(ScreenshotCaptureError::captureFailed("The user declined TCCs.").errorDescription(),
            "截屏失败：The user declined TCCs.");
  EXPECT_EQ(ScreenshotCaptureError::captureFailed("").errorDescription(), "截屏失败：");
  EXPECT_EQ(ScreenshotCaptureError::permissionDenied().errorDescription(), "未获得“屏幕录制”权限");
  EXPECT_EQ(ScreenshotCaptureError::displayNotFound().errorDescription(), "找不到对应的显示器");
}

TEST(VornDisplayID, OnlyAWholeNumberInRange) {
  struct Case {
    std::optional<platform::PropertyValue> entry;
    std::optional<std::uint32_t> id;
  };
  // Only whole numbers from 0 to 4294967295, the uint32 range, give an ID. A double with an
  // integral value such as 2.0 counts. Values past the range, negative values, fractions, NaN,
  // strings and booleans give none.
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {std::int64_t{69733248}, 69733248u},
      {std::int64_t{0}, 0u},
      {std::int64_t{4294967295}, 4294967295u},
      {std::int64_t{4294967296}, std::nullopt},
      {std::int64_t{-1}, std::nullopt},
      {2.0, 2u},
      {2.5, std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {std::string("1"), std::nullopt},
      {true, std::nullopt},
  };
  for (const auto& c : cases) {
    // On failure the message prints the variant's alternative index, or 99 when the entry is
    // absent.
    EXPECT_EQ(vornDisplayID(display(100, 100, 1, c.entry)), c.id) << (c.entry ? c.entry->index() : 99);
  }
}

// Requests are granted in this test, so a zero requestCount shows that the service only preflights
// once. It reports permissionDenied without requesting, listing displays or capturing.
TEST_F(CaptureTest, WithoutPermissionTheBackendIsNeverAsked) {
  backend.setGranted(false);
  backend.setGrantsOnRequest(true);  // would be granted if the capture asked
  const auto r = run(display(1512, 982, 2));
  EXPECT_EQ(error(r), ScreenshotCaptureError::permissionDenied());
  EXPECT_EQ(backend.preflightCount(), 1);
  EXPECT_EQ(backend.requestCount(), 0);
  EXPECT_EQ(backend.listingCount(), 0);
  EXPECT_TRUE(backend.captureRequests().empty());
}

// A missing, string or boolean number yields displayNotFound before the backend is asked to list
// shareable displays.
TEST_F(CaptureTest, AScreenWithoutAUsableNumberFailsBeforeContentIsAsked) {
  for (const auto& entry : {std::optional<platform::PropertyValue>(),
                            std::optional<platform::PropertyValue>(std::string("1")),
                            std::optional<platform::PropertyValue>(true)}) {
    EXPECT_EQ(error(run(display(1440, 900, 1, entry))), ScreenshotCaptureError::displayNotFound());
  }
  EXPECT_EQ(backend.listingCount(), 0);
  EXPECT_TRUE(backend.captureRequests().empty());
}

TEST_F(CaptureTest, ADisplayThatIsNotShareableIsNotFound) {
  // The screen's default number is 1 and the backend lists only 2 and 3. So the list is fetched
  // once, but no capture is requested.
  backend.setDisplays({2, 3});
  EXPECT_EQ(error(run(display(1440, 900, 1))), ScreenshotCaptureError::displayNotFound());
  EXPECT_EQ(backend.listingCount(), 1);
  EXPECT_TRUE(backend.captureRequests().empty());
}

TEST_F(CaptureTest, FullPixelResolutionWithoutTheCursor) {
  backend.setDisplays({7, 69733248});
  const auto r = run(display(1512, 982, 2, std::int64_t{69733248}));
  ASSERT_FALSE(error(r)) << error(r)->errorDescription();
  const auto& shot = std::get<CapturedScreen>(r);
  // The requested pixel size is the point size times the scale: 1512 × 2 = 3024 and 982 × 2 =
  // 1964. The final false is the cursor flag the test name refers to.
  EXPECT_EQ(backend.captureRequests(), (std::vector<Request>{{69733248, PixelSize{3024, 1964}, false}}));
  EXPECT_EQ(shot.image.width(), 3024);
  EXPECT_EQ(shot.image.height(), 1964);
  // The point size comes from the full frame height of 982, not the visible frame's 957.
  EXPECT_EQ(shot.pointSize, (platform::Size{1512, 982}));
  EXPECT_EQ(shot.scale, 2);
  EXPECT_EQ(shot.displayID, 69733248u);
  // The image is the display's own.
  EXPECT_EQ(shot.image.pixel(3, 5),
            platform::HeadlessScreenCapture::syntheticImage(69733248, {3024, 1964}).pixel(3, 5));
}

TEST_F(CaptureTest, ScaleAndPixelSize) {
  struct Case {
    double w, h, reportedScale;
    PixelSize pixels;
    double scale;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Scales that are not finite or are below 1 fall back to 1. Pixel sizes round halves away from
  // zero and never drop below one pixel.
  const Case cases[] = {
      {1440, 900, 0, {1440, 900}, 1},
      {1440, 900, 0.5, {1440, 900}, 1},
      {1440, 900, 1, {1440, 900}, 1},
      {1440, 900, -2, {1440, 900}, 1},
      {1440, 900, nan, {1440, 900}, 1},
      {1440, 900, inf, {1440, 900}, 1},
      {1000.5, 3, 1.5, {1501, 5}, 1.5},  // 1500.75 and 4.5: halves away from zero
      {0.2, 0.2, 1, {1, 1}, 1},          // at least one pixel
  };
  for (const auto& c : cases) {
    const auto r = run(display(c.w, c.h, c.reportedScale));
    ASSERT_FALSE(error(r)) << c.reportedScale;
    EXPECT_EQ(std::get<CapturedScreen>(r).scale, c.scale) << c.reportedScale;
    EXPECT_EQ(std::get<CapturedScreen>(r).pointSize, (platform::Size{c.w, c.h})) << c.reportedScale;
    // Each case adds one request to the same backend, so back() is the request made by this case.
    ASSERT_FALSE(backend.captureRequests().empty());
    EXPECT_EQ(backend.captureRequests().back().size, c.pixels) << c.w << " at " << c.reportedScale;
  }
}

TEST_F(CaptureTest, ServiceErrorsCarryTheServicesText) {
  // The capture failure's text reaches the description unchanged, with kind captureFailed.
  backend.failCapture(1, "The display is asleep.");
  const auto capturing = run(display(1440, 900, 1));
  ASSERT_TRUE(error(capturing));
  EXPECT_EQ(error(capturing)->kind(), Kind::captureFailed);
  EXPECT_EQ(error(capturing)->errorDescription(), "截屏失败：The display is asleep.");

  // A listing failure is reported the same way. The count stays at 1 because this second run stops
  // before any capture request.
  backend.failListing("The user declined TCCs for application, window, display capture");
  const auto listing = run(display(1440, 900, 1));
  EXPECT_EQ(error(listing)->errorDescription(),
            "截屏失败：The user declined TCCs for application, window, display capture");
  EXPECT_EQ(backend.captureRequests().size(), 1u);  // only the first run got that far
}

// Here the backend answers twice after a delay of 0.5. At 0.4 nothing has fired. Afterwards the
// callback runs once and no loop tasks remain pending, so the second answer neither completes nor
// lingers.
TEST_F(CaptureTest, CompletesExactlyOnceWhenTheServiceAnswersTwice) {
  backend.setAnswersTwice(true);
  backend.setDelay(0.5);
  int calls = 0;
  ScreenshotCaptureService::capture(display(800, 600, 2), [&](ScreenshotCaptureResult r) {
    ++calls;
    EXPECT_FALSE(error(r));
  });
  p.mainLoop->advance(0.4);
  EXPECT_EQ(calls, 0);
  p.mainLoop->advance(10);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(backend.captureRequests().size(), 1u);
  EXPECT_EQ(p.mainLoop->pendingCount(), 0u);
}

// A capture asks the backend it is handed and answers on the loop it is
// handed; the installed ones see nothing of it.
TEST_F(CaptureTest, RunsOnTheBackendAndLoopItIsHanded) {
  // Both a private loop and a private backend are handed in through ScreenshotCaptureServices.
  // Advancing the installed loop delivers nothing; only the handed loop does. The installed
  // backend is never preflighted or asked to capture. At scale 2, 800 × 600 points gives 1600 ×
  // 1200 pixels.
  auto loop = std::make_shared<platform::HeadlessMainLoop>();
  auto own = std::make_shared<platform::HeadlessScreenCapture>(loop);
  own->setDisplays({7});
  std::vector<ScreenshotCaptureResult> results;
  ScreenshotCaptureService::capture(
      display(800, 600, 2, std::int64_t{7}), [&](ScreenshotCaptureResult r) { results.push_back(std::move(r)); },
      ScreenshotCaptureServices{own, loop});
  p.mainLoop->advance(10);
  EXPECT_TRUE(results.empty());
  loop->advance(10);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_FALSE(error(results[0]));
  EXPECT_EQ(std::get<CapturedScreen>(results[0]).displayID, 7u);
  EXPECT_EQ(own->captureRequests(), (std::vector<Request>{{7, PixelSize{1600, 1200}, false}}));
  EXPECT_TRUE(backend.captureRequests().empty());
  EXPECT_EQ(backend.preflightCount(), 0);

  // The permission, likewise.
  own->setGranted(false);
  EXPECT_FALSE(ScreenshotPermission::isGranted(*own));
  // The installed backend still reports its default grant, the one the other fixture tests capture
  // under.
  EXPECT_TRUE(ScreenshotPermission::isGranted());
  ScreenshotPermission::openSystemSettings(*own);
  EXPECT_EQ(own->openSettingsCount(), 1);
  EXPECT_EQ(backend.openSettingsCount(), 0);
}

// isGranted only checks and never prompts, while request asks every time and returns the outcome.
// After one denied request and one granted request, the count is therefore 2.
TEST_F(CaptureTest, PermissionCalls) {
  backend.setGranted(false);
  EXPECT_FALSE(ScreenshotPermission::isGranted());
  EXPECT_EQ(backend.requestCount(), 0);  // checking never prompts
  EXPECT_FALSE(ScreenshotPermission::request());
  backend.setGrantsOnRequest(true);
  EXPECT_TRUE(ScreenshotPermission::request());
  EXPECT_TRUE(ScreenshotPermission::isGranted());
  EXPECT_EQ(backend.requestCount(), 2);
  ScreenshotPermission::openSystemSettings();
  EXPECT_EQ(backend.openSettingsCount(), 1);
}

}  // namespace
}  // namespace vorn::app
