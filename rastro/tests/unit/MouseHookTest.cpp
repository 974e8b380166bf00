// The desktop services over the stand-in desktop: the hook's blocking message loop and wheel forwarding,
// the cursor clip and the shutdown, which never acts on this machine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "rastro/desktop/Desktop.h"
#include "rastro/desktop/DesktopStandIn.h"
#include "rastro/system/QNMouseHook.h"
#include "rastro/tests/unit/RastroTestSupport.h"

namespace {

class MouseHookTest : public RecordedLogTest {
protected:
    void SetUp() override { DesktopStandIn::reset(); }
    void TearDown() override {
        unRegisterMouseHook();
        DesktopStandIn::reset();
    }
};

// A desktop with one window right of x = 0, which records what is posted to it.
HWND const kPane = reinterpret_cast<HWND>(0x5A);

struct Posted {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::mutex gPostedLock;
std::vector<Posted> gPosted;

HWND PaneRightOfZero(POINT point) { return point.x >= 0 ? kPane : nullptr; }

BOOL RecordPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> hold(gPostedLock);
    gPosted.push_back({window, message, wParam, lParam});
    return TRUE;
}

std::vector<Posted> TakePosted() {
    std::lock_guard<std::mutex> hold(gPostedLock);
    std::vector<Posted> taken;
    taken.swap(gPosted);
    return taken;
}

MSLLHOOKSTRUCT Wheel(int x, int y, DWORD mouseData) {
    MSLLHOOKSTRUCT event{};
    event.pt = POINT{x, y};
    event.mouseData = mouseData;
    return event;
}

bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 500; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

TEST_F(MouseHookTest, TheHookThreadBlocksUntilUnregisteredAndForwardsWheelTurns) {
    EXPECT_EQ(unRegisterMouseHook(), 0) << "no hook running";
    expectNone();

    std::atomic<bool> returned{false};
    std::thread monitor([&] {
        registerAndMonitor();
        returned = true;
    });
    ASSERT_TRUE(WaitFor([] { return DesktopStandIn::installedHookCount() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(returned) << "the loop runs until it is told to stop";

    registerAndMonitor(); // a second registration returns at once
    expectOnly(1, "QNMouseHook::registerAndMonitor: Mouse Hook is already registered.");
    EXPECT_EQ(DesktopStandIn::installedHookCount(), 1);

    // A wheel turn over no window: the hook warns and passes the event on unchanged.
    DesktopStandIn::HookOutcome outcome = DesktopStandIn::injectLowLevelMouseEvent(WM_MOUSEWHEEL, Wheel(10, 10, 0x00780000));
    EXPECT_TRUE(outcome.hookCalled);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_TRUE(outcome.passedOn);
    expectOnly(1, "QNMouseHook::forwardMouseWheelMessage: Failed to get the Hover window.");

    // Over a window: posted to it (delta in the high word of wParam, the point packed into lParam) and kept
    // from the system.
    DesktopStandIn::setWindowFromPoint(PaneRightOfZero);
    DesktopStandIn::setPostMessage(RecordPost);
    outcome = DesktopStandIn::injectLowLevelMouseEvent(WM_MOUSEWHEEL, Wheel(300, -20, 0xFF880000));
    EXPECT_TRUE(outcome.hookCalled);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_FALSE(outcome.passedOn);
    std::vector<Posted> posted = TakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].window, kPane);
    EXPECT_EQ(posted[0].message, WM_MOUSEWHEEL);
    EXPECT_EQ(posted[0].wParam, 0xFF880000u);
    EXPECT_EQ(posted[0].lParam, 0xFFEC012C);
    expectNone();

    // Other mouse events pass through untouched; so does a wheel turn left of the window.
    outcome = DesktopStandIn::injectLowLevelMouseEvent(WM_MOUSEMOVE, Wheel(300, 5, 0));
    EXPECT_TRUE(outcome.passedOn);
    EXPECT_EQ(outcome.result, 0);
    outcome = DesktopStandIn::injectLowLevelMouseEvent(WM_MOUSEWHEEL, Wheel(-5, 5, 0x00780000));
    EXPECT_TRUE(outcome.passedOn);
    expectOnly(1, "QNMouseHook::forwardMouseWheelMessage: Failed to get the Hover window.");
    EXPECT_TRUE(TakePosted().empty());

    EXPECT_NE(unRegisterMouseHook(), 0);
    monitor.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(DesktopStandIn::installedHookCount(), 0);
    EXPECT_EQ(unRegisterMouseHook(), 0);
    // Without a hook, events go straight to the system.
    EXPECT_FALSE(DesktopStandIn::injectLowLevelMouseEvent(WM_MOUSEWHEEL, Wheel(1, 1, 0)).hookCalled);

    // The hook can be registered again afterwards, from another thread.
    auto again = std::async(std::launch::async, [] { registerAndMonitor(); });
    ASSERT_TRUE(WaitFor([] { return DesktopStandIn::installedHookCount() == 1; }));
    EXPECT_NE(unRegisterMouseHook(), 0);
    EXPECT_EQ(again.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    expectNone();
}

TEST_F(MouseHookTest, AHookThatCannotBeInstalledIsLogged) {
    DesktopStandIn::failNextHookInstall(ERROR_ACCESS_DENIED);
    registerAndMonitor(); // returns at once
    expectOnly(1, "QNMouseHook::registerAndMonitor: Failed to install the mouse hook. Error Code 5");
    EXPECT_EQ(unRegisterMouseHook(), 0);
    EXPECT_EQ(DesktopStandIn::installedHookCount(), 0);
}

TEST_F(MouseHookTest, CursorClipConfinesAndReleases) {
    RECT rect{};
    EXPECT_FALSE(DesktopStandIn::cursorClip(rect));
    struct Case {
        RECT requested;
        bool confined;
    };
    const Case cases[] = {
        {{0, 0, 1, 1}, true},      // one pixel
        {{10, 20, 300, 400}, true},
        {{0, 0, 0, 0}, false},     // released
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(clipCursor(c.requested.left, c.requested.top, c.requested.right, c.requested.bottom));
        ASSERT_EQ(DesktopStandIn::cursorClip(rect), c.confined);
        if (c.confined) {
            EXPECT_EQ(rect.left, c.requested.left);
            EXPECT_EQ(rect.top, c.requested.top);
            EXPECT_EQ(rect.right, c.requested.right);
            EXPECT_EQ(rect.bottom, c.requested.bottom);
        }
    }
    expectNone();
}

TEST_F(MouseHookTest, ShutdownNeedsThePrivilegeAndNeverActsHere) {
    const int flags = static_cast<int>(EWX_SHUTDOWN | EWX_POWEROFF);
    const int reason = static_cast<int>(0x80040002u);

    // This machine's process token lacks the privilege: false, logged, ExitWindowsEx never called.
    EXPECT_FALSE(exitWindowsEx(flags, reason));
    expectOnly(2, "QNMouseHook::exitWindowsEx: Caught exception Failed to get the shutdown privilege for this process.. "
                  "Error Code: 1300");
    EXPECT_TRUE(DesktopStandIn::exitRequests().empty());

    DesktopStandIn::setProcessTokenAvailable(false);
    EXPECT_FALSE(exitWindowsEx(flags, reason));
    expectOnly(2, "QNMouseHook::exitWindowsEx: Caught exception Failed to get the Token for this process.. Error Code: 5");
    EXPECT_TRUE(DesktopStandIn::exitRequests().empty());

    // A token with the privilege reaches the final call with the flags and reason exactly as given.
    DesktopStandIn::setProcessTokenAvailable(true);
    DesktopStandIn::setShutdownPrivilegeHeld(true);
    EXPECT_TRUE(exitWindowsEx(flags, reason));
    DesktopStandIn::setExitWindowsAnswer(FALSE);
    EXPECT_FALSE(exitWindowsEx(EWX_LOGOFF, 0));
    const std::vector<DesktopStandIn::ExitRequest> requests = DesktopStandIn::exitRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].flags, EWX_SHUTDOWN | EWX_POWEROFF);
    EXPECT_EQ(requests[0].reason, 0x80040002u);
    EXPECT_EQ(requests[1].flags, EWX_LOGOFF);
    expectNone();
}
