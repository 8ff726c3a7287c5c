// Tests of the screenshot tool's global hot key.
#include "screenshot/hot_key.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/temp_dir.h"
#include "platform/headless/platform.h"

namespace vorn::app {
namespace {

using platform::HeadlessHotKeyBackend;
using platform::HotKeyID;
namespace status = platform::hot_key_status;

constexpr ScreenshotShortcut kCtrlOptA{0, 0x1800};
constexpr ScreenshotShortcut kCtrlOptS{1, 0x1800};

class HotKeyTest : public ::testing::Test {
 protected:
  // Each test gets its own headless backend and a service built on it, so identifiers start at 1.
  std::shared_ptr<HeadlessHotKeyBackend> backend = std::make_shared<HeadlessHotKeyBackend>();
  std::shared_ptr<ScreenshotHotKeyService> service = ScreenshotHotKeyService::make(backend);

  // Counts log lines starting with prefix; "unregister" lines do not start with "register", so the
  // two counts stay apart.
  std::size_t logged(std::string_view prefix) const {
    return std::count_if(backend->log().begin(), backend->log().end(),
                         [&](const std::string& line) { return line.starts_with(prefix); });
  }
};

TEST(FourCharCode, FirstCharacterInTheHighByte) {
  EXPECT_EQ(fourCharCode("VNSC"), 0x564E5343u);
  EXPECT_EQ(ScreenshotHotKeyService::signature, 0x564E5343u);
  EXPECT_EQ(fourCharCode("keyb"), 0x6B657962u);
  EXPECT_EQ(fourCharCode("----"), 0x2D2D2D2Du);
}

TEST_F(HotKeyTest, AnInvalidShortcutTakesNoIdentifierAndInstallsNothing) {
  // Each shortcut is rejected before an identifier is taken or the handler installed, so nextID
  // stays 1 and the backend sees no calls.
  for (const ScreenshotShortcut s : {ScreenshotShortcut{0, 0x200}, ScreenshotShortcut{20, 0x300},
                                     ScreenshotShortcut{0, 0}, ScreenshotShortcut{12, 0x1100}}) {
    EXPECT_FALSE(service->registerShortcut(s, [] {})) << s.displayString();
  }
  EXPECT_EQ(service->nextID(), 1u);
  EXPECT_FALSE(service->handlerInstalled());
  EXPECT_TRUE(backend->log().empty());

  auto key = service->registerShortcut(kCtrlOptA, [] {});
  ASSERT_TRUE(key);
  EXPECT_EQ(key->id(), 1u);
}

TEST_F(HotKeyTest, ARefusedRegistrationConsumesItsIdentifier) {
  backend->takeElsewhere(kCtrlOptA.keyCode, kCtrlOptA.carbonModifiers);
  EXPECT_FALSE(service->registerShortcut(kCtrlOptA, [] {}));
  // The refused registration still used identifier 1, and the handler installed for it stays, with
  // no callback kept.
  EXPECT_EQ(service->nextID(), 2u);
  EXPECT_TRUE(service->handlerInstalled());
  EXPECT_EQ(service->handlerCount(), 0u);

  backend->setReturnsNoReference(true);  // success without a reference is a failure too
  // A success status without a reference also fails, using identifier 2.
  EXPECT_FALSE(service->registerShortcut(kCtrlOptS, [] {}));
  EXPECT_EQ(service->nextID(), 3u);
  backend->setReturnsNoReference(false);

  auto key = service->registerShortcut(kCtrlOptS, [] {});
  ASSERT_TRUE(key);
  EXPECT_EQ(key->id(), 3u);
  EXPECT_TRUE(key->isRegistered());
  ASSERT_EQ(backend->active().size(), 1u);
  EXPECT_EQ(backend->active()[0].id, (HotKeyID{0x564E5343u, 3}));
  EXPECT_EQ(logged("install"), 1u);  // one handler serves every registration
  // 6144 is 0x1800 in decimal; the third field is the identifier, 1, 2 and 3 in turn, and only the
  // last call returns a reference.
  EXPECT_EQ(backend->log(), (std::vector<std::string>{"install 0", "register 0 6144 1 -> -9878 0",
                                                      "register 1 6144 2 -> 0 0", "register 1 6144 3 -> 0 1"}));
}

TEST_F(HotKeyTest, ModifierBitsBeyondTheFourAreRegisteredUnchanged) {
  // The extra low bit is passed to the backend as it is, giving 0x1801.
  auto key = service->registerShortcut({0, 0x1800 | 0x1}, [] {});
  ASSERT_TRUE(key);
  EXPECT_EQ(backend->active()[0].modifiers, 0x1801u);
}

TEST_F(HotKeyTest, APressCallsOnlyItsOwnHandler) {
  int a = 0, b = 0;
  auto first = service->registerShortcut(kCtrlOptA, [&] { ++a; });
  auto second = service->registerShortcut(kCtrlOptS, [&] { ++b; });
  ASSERT_TRUE(first && second);
  // Successful registrations take consecutive identifiers.
  EXPECT_EQ(second->id(), first->id() + 1);

  EXPECT_EQ(backend->press(kCtrlOptA.keyCode, kCtrlOptA.carbonModifiers), status::noError);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(backend->press(kCtrlOptS.keyCode, kCtrlOptS.carbonModifiers), status::noError);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_FALSE(backend->press(7, 0x1800));  // not registered: nothing arrives
}

TEST_F(HotKeyTest, EventsWithoutAHandlerOrAnIdentifier) {
  int calls = 0;
  auto key = service->registerShortcut(kCtrlOptA, [&] { ++calls; });
  ASSERT_TRUE(key);
  const std::uint32_t stale = key->id();
  key->unregister();

  // Already queued when its hot key went away, or never ours: answered
  // with success, nothing runs.
  EXPECT_EQ(backend->deliverRaw(HotKeyID{ScreenshotHotKeyService::signature, stale}), status::noError);
  EXPECT_EQ(backend->deliverRaw(HotKeyID{ScreenshotHotKeyService::signature, 99}), status::noError);
  // An unreadable identifier is answered with the status of the read.
  EXPECT_EQ(backend->deliverRaw(std::nullopt), status::parameterNotFound);
  // With no event at all, the handler reports the event as not handled.
  EXPECT_EQ(backend->deliverWithoutEvent(), status::eventNotHandled);
  EXPECT_EQ(calls, 0);

  // The signature is not compared.
  auto other = service->registerShortcut(kCtrlOptS, [&] { ++calls; });
  ASSERT_TRUE(other);
  // Dispatch goes by the identifier alone, so a foreign signature still reaches the callback.
  EXPECT_EQ(backend->deliverRaw(HotKeyID{fourCharCode("XXXX"), other->id()}), status::noError);
  EXPECT_EQ(calls, 1);
}

TEST_F(HotKeyTest, UnregisterTwiceUnregistersOnceAndTheShortcutCanComeBack) {
  int calls = 0;
  auto key = service->registerShortcut(kCtrlOptA, [&] { ++calls; });
  ASSERT_TRUE(key);
  key->unregister();
  // A second unregister does nothing: one unregister log line and no callback left.
  key->unregister();
  EXPECT_FALSE(key->isRegistered());
  EXPECT_EQ(logged("unregister"), 1u);
  EXPECT_EQ(service->handlerCount(), 0u);
  EXPECT_TRUE(backend->active().empty());

  auto again = service->registerShortcut(kCtrlOptA, [&] { ++calls; });
  ASSERT_TRUE(again);
  // Identifiers are not reused, so the same shortcut registered again gets 2.
  EXPECT_EQ(again->id(), 2u);
  backend->press(kCtrlOptA.keyCode, kCtrlOptA.carbonModifiers);
  EXPECT_EQ(calls, 1);
}

TEST_F(HotKeyTest, DroppingAHotKeyKeepsItsRegistration) {
  int calls = 0;
  // The returned hot key is discarded, yet its registration stays active and presses still arrive.
  service->registerShortcut(kCtrlOptA, [&] { ++calls; });
  EXPECT_EQ(backend->active().size(), 1u);
  backend->press(kCtrlOptA.keyCode, kCtrlOptA.carbonModifiers);
  EXPECT_EQ(calls, 1);
}

TEST_F(HotKeyTest, AFailedHandlerInstallationTakesNoIdentifierAndIsTriedAgain) {
  backend->setInstallStatus(-50);
  // With installation failing, no identifier is used and no register call is made.
  EXPECT_FALSE(service->registerShortcut(kCtrlOptA, [] {}));
  EXPECT_FALSE(service->handlerInstalled());
  EXPECT_EQ(service->nextID(), 1u);
  EXPECT_EQ(logged("register"), 0u);  // no shortcut registered whose presses could never arrive
  // Every registration tries the installation again while it has not succeeded.
  EXPECT_FALSE(service->registerShortcut(kCtrlOptA, [] {}));
  EXPECT_EQ(logged("install"), 2u);

  backend->setInstallStatus(status::noError);
  int calls = 0;
  auto key = service->registerShortcut(kCtrlOptA, [&] { ++calls; });
  ASSERT_TRUE(key);
  EXPECT_EQ(key->id(), 1u);
  EXPECT_TRUE(service->handlerInstalled());
  EXPECT_EQ(backend->press(kCtrlOptA.keyCode, kCtrlOptA.carbonModifiers), status::noError);
  EXPECT_EQ(calls, 1);

  ASSERT_TRUE(service->registerShortcut(kCtrlOptS, [] {}));
  // Three attempts: two failed and one succeeded; the fourth registration reuses the installed
  // handler.
  EXPECT_EQ(logged("install"), 3u);
  EXPECT_EQ(backend->installedHandlerCount(), 1u);
}

TEST_F(HotKeyTest, AHandlerMayUnregisterAndDropEverythingWhileItRuns) {
  std::shared_ptr<ScreenshotHotKey> key;
  int calls = 0;
  key = service->registerShortcut(kCtrlOptA, [&] {
    ++calls;
    key->unregister();
    // The hot key held the last reference to the service, so the service dies during this
    // callback.
    key.reset();  // the last owner of the hot key, and with it of the service
  });
  ASSERT_TRUE(key);
  std::weak_ptr<ScreenshotHotKeyService> weakService = service;
  service.reset();
  ASSERT_FALSE(weakService.expired());
  // The press completes normally although the callback unregistered and released everything.
  EXPECT_EQ(backend->press(kCtrlOptA.keyCode, kCtrlOptA.carbonModifiers), status::noError);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(weakService.expired());
  // The installed handler outlives the service and passes events on.
  EXPECT_EQ(backend->deliverRaw(HotKeyID{ScreenshotHotKeyService::signature, 1}), status::eventNotHandled);
}

TEST(SharedHotKeyService, UsesTheInstalledBackendAndStartsFreshAfterAReset) {
  vorn::file::TempDir dir("vorn_hot_key");
  platform::ScopedHeadlessPlatform p(dir.path());
  // Resetting first means identifiers start at 1 whatever earlier tests did; the shared service
  // uses the backend of the installed headless platform.
  ScreenshotHotKeyService::resetShared();
  auto key = ScreenshotHotKey::registerShortcut(kCtrlOptA, [] {});
  ASSERT_TRUE(key);
  EXPECT_EQ(key->id(), 1u);
  EXPECT_EQ(p.hotKeyBackend->active().size(), 1u);
  key->unregister();
  EXPECT_EQ(ScreenshotHotKeyService::shared()->nextID(), 2u);

  ScreenshotHotKeyService::resetShared();
  EXPECT_EQ(ScreenshotHotKeyService::shared()->nextID(), 1u);
  EXPECT_FALSE(ScreenshotHotKeyService::shared()->handlerInstalled());
  // Reset again so no registrations or identifiers carry over to later tests.
  ScreenshotHotKeyService::resetShared();
}

}  // namespace
}  // namespace vorn::app
