/*
 * Checks the main window and its route controller using probe screens that record their lifecycle
 * in a shared log. The first activation opens the login route and runs the update check once off
 * the interface thread, with the window passed in. Switching away and back does neither again.
 * Closing the window exits the active screen and clears the controller. The status bar colour
 * reaches its hook as "$" text, and hardware Back is consumed only while the virtual keyboard is
 * shown.
 */
#include <QLineEdit>
#include <QThread>
#include <atomic>

#include "shell/form_principal.h"
#include "shell/frame_registry.h"
#include "shell/message_dialog.h"
#include "shell/route_controller.h"
#include "shell/services.h"
#include "shell/thread.h"
#include "tests/shell/shell_test_support.h"

namespace quenbal::shell::test {
namespace {

class FormTest : public QtTest {
  protected:
    // Clears any hooks a test installed.
    void TearDown() override { Services() = ShellServices{}; }
    static bool Activate(QWidget& window) {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
    Log log;
    ProbeScreens screens{&log};
};

TEST_F(FormTest, MainWindowOpensTheLoginScreenOnItsFirstActivationOnly) {
    std::atomic<int> checks{0};
    std::atomic<bool> checkedOffTheUiThread{false};
    QPointer<TFormPai> checkedWindow;
    // The hook runs on another thread, so it records what it saw into atomics and a QPointer.
    Services().checkForUpdate = [&](QPointer<TFormPai> window) {
        checkedOffTheUiThread = QThread::currentThread() != qApp->thread();
        checkedWindow = window;
        ++checks;
    };
    TFormPrincipal window;
    EXPECT_EQ(MainWindow(), &window);
    EXPECT_EQ(window.size(), QSize(370, 570));
    // Equal minimum and maximum sizes make the window fixed at 370 by 570.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_EQ(QLocale().name(), "pt_BR");
    ASSERT_TRUE(Activate(window));
    ASSERT_NE(window.route, nullptr);
    EXPECT_TRUE(WaitFor([&] { return window.route->ActiveFrame() != nullptr; }));
    EXPECT_EQ(window.route->ActiveFrame()->getRoute(), "LOGIN/ABERTURA");
    // The active screen's reference is sized to fill lyCompleto.
    EXPECT_EQ(window.route->ActiveFrame()->getReference()->size(), window.lyCompleto->size());
    EXPECT_TRUE(WaitFor([&] { return checks.load() == 1; }));
    EXPECT_TRUE(checkedOffTheUiThread);
    EXPECT_EQ(checkedWindow.data(), &window);

    // Only registered screens get a route, in table order, with the home screen's flag.
    std::vector<std::string> routes;
    for (const auto& r : window.route->Routes()) {
        // "*" marks the route flagged as the main form.
        routes.push_back(r->getRoute() + (r->getMainForm() ? "*" : ""));
    }
    EXPECT_EQ(routes,
              (std::vector<std::string>{"LOGIN/ABERTURA", "FINANCEIRO/COBRANCA*", "APPLICATION/MESSAGE"}));

    // Switching away and back is no first activation.
    window.route->Open("FINANCEIRO/COBRANCA");
    // Ends the transition at once, so the checks that follow see the new screen.
    window.route->FinishTransition();
    QWidget other;
    ASSERT_TRUE(Activate(other));
    ASSERT_TRUE(Activate(window));
    // Whatever the activation started has run: the checks off the interface thread and any
    // opening of a screen.
    ASSERT_TRUE(WaitFor([&] { return RunningWork() == 0 && !window.route->TransitionRunning(); }));
    ASSERT_TRUE(RunQueuedSteps());
    EXPECT_EQ(window.route->ActiveFrame()->getRoute(), "FINANCEIRO/COBRANCA");
    EXPECT_EQ(checks.load(), 1);
}

TEST_F(FormTest, ClosingTheWindowEndsItsController) {
    TFormPrincipal window;
    ASSERT_TRUE(Activate(window));
    ASSERT_TRUE(WaitFor([&] { return window.route->ActiveFrame() != nullptr; }));
    // Clears the log, so only what closing the window writes remains.
    log.clear();
    window.close();
    EXPECT_EQ(window.route, nullptr);
    EXPECT_EQ(log, (Log{"LOGIN:exit"}));
}

TEST_F(FormTest, StatusBarColourGoesToTheHookAsText) {
    std::string colour;
    Services().statusBarColor = [&colour](const std::string& c) { colour = c; };
    TFormPai window;
    window.setStatusBarColor(QColor(0x1A, 0x2B, 0x3C));
    EXPECT_EQ(colour, "$FF1A2B3C");
}

TEST_F(FormTest, HardwareBackHidesTheVirtualKeyboardOnlyWhenItIsShown) {
    TFormPai window;
    window.resize(370, 570);
    auto* frame = new TFrmPai(window.lyCompleto);
    auto* edit = new QLineEdit(frame);
    ASSERT_TRUE(Activate(window));
    edit->setFocus();
    ASSERT_TRUE(WaitFor([&] { return edit->hasFocus(); }));
    frame->FrameEnter();

    int key = vk::HardwareBack;
    QChar ch;
    // The key is passed by reference. With no keyboard shown it comes back unchanged, and focus
    // stays in the edit.
    frame->FrameKeyUp(frame, key, ch, Qt::NoModifier);
    EXPECT_EQ(key, vk::HardwareBack);  // no keyboard: passed on unchanged
    EXPECT_TRUE(edit->hasFocus());

    // Reports the keyboard as shown over the lower 270 rows.
    frame->OnKeyboardShown(&window, true, QRect(0, 300, 370, 270));
    EXPECT_TRUE(frame->KeyboardVisible());
    frame->FrameKeyUp(frame, key, ch, Qt::NoModifier);
    // A key of 0 means Back was consumed. Clearing the edit's focus is how the keyboard is hidden.
    EXPECT_EQ(key, 0);
    EXPECT_FALSE(edit->hasFocus());
}

}  // namespace
}  // namespace quenbal::shell::test
