/*
 * Tests the route controller by driving a fresh controller through scripted navigation steps and
 * then checking the screen in front, the history, and the events the last step logged.
 * RouteHarness builds a controller over a client-aligned layout with four routes, each making a
 * ProbeFrame that writes its events into the harness's shared log. A parameterised table of Case
 * rows runs through one harness each. Separate tests cover the params bag, route aliases,
 * transition geometry and timing, exit handlers on destruction, and how key-up events are relayed
 * from the window to the screen in front.
 */
#include "shell/route_controller.h"

#include <QPropertyAnimation>
#include <memory>

#include "shell/form_pai.h"
#include "tests/shell/shell_test_support.h"

namespace quenbal::shell::test {
namespace {

// Steps of a navigation script.
struct Step {
    // Picks which controller call Run makes: Open, Back or Clear, each given the same key and
    // params bag.
    enum Op { Open, Back, Clear } op;
    std::string key;
    // When true, Run passes a bag holding the single pair id=7, otherwise a null pointer, which is
    // why only some cases log a setParams event.
    bool params = false;
    // Read only by the Clear branch of Run; Open and Back ignore it.
    bool force = false;
    TREffectType effect = etNone;
    // A false value lets the next step start while this step's transition is still running, which
    // the mid-transition cases depend on.
    bool settle = true;  // wait for the transition to finish before the next step
};

// Open never sets force; effect defaults to etNone, so most cases run without an animation.
Step Open(std::string key, bool params = false, TREffectType effect = etNone, bool settle = true) {
    return {Step::Open, std::move(key), params, false, effect, settle};
}
// An empty key is a plain step back: in BackToMainFormDoesNotReenterIt, Back() goes from PIX to
// COB, while Back("LOGIN") in another case drops every later entry.
Step Back(std::string key = {}) {
    return {Step::Back, std::move(key)};
}
// Clear is the only helper that sets force, and it always settles.
Step Clear(std::string key, bool force, bool params = false) {
    return {Step::Clear, std::move(key), params, force};
}

// One row of the table; the expected fields describe the state after every step has run.
struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string active;                // key in front afterwards ("" for none)
    std::vector<std::string> history;  // keys of the history afterwards
    // Compared against a log that is cleared just before the last step, so earlier steps' events
    // never show up here.
    Log lastStepLog;                   // what the last step did to the frames
};

// Lets googletest print a failing parameter by its name rather than dumping the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class RouteHarness {
  public:
    // The 370 by 570 size is the one the other tests expect, for example QRect(0, 0, 370, 570)
    // once a frame fills the client-aligned layout.
    RouteHarness() {
        owner.resize(370, 570);
        layout = new TLayout(&owner);
        layout->setAlign(TAlignLayout::Client);
        controller = std::make_unique<TRouteControl>(layout);
        // Registers four routes, and only COB is the main form; cases such as
        // LeavingMainFormRunsNoExit rely on that single flag.
        for (const char* key : {"LOGIN", "COB", "PIX", "MSG"}) {
            const std::string name = key;
            controller->Add(TRouteObject::New()
                                ->setRoute(key)
                                ->setMainForm(name == "COB")
                                ->setClassType({name, [this, name](QWidget* o) -> QWidget* {
                                                    // Each lambda captures its own copy of name, because
                                                    // the loop's local string is gone by the time the
                                                    // controller creates the frame.
                                                    return new ProbeFrame(name, &log, o);
                                                }}));
        }
        // Showing the owner is needed before any frame can report isVisible() as true in the
        // visibility checks.
        owner.show();
    }

    void Run(const Step& step) {
        std::shared_ptr<IRouteParams> params;
        if (step.params) {
            // AddPair returns the bag, so the chained result is the shared pointer that gets
            // passed on.
            params = TRouteParams::New()->AddPair("id", 7);
        }
        switch (step.op) {
            case Step::Open:
                controller->Open(step.key, params, step.effect);
                break;
            case Step::Back:
                controller->Back(step.key, params);
                break;
            case Step::Clear:
                controller->Clear(step.key, params, step.force);
                break;
        }
        // Waits until the controller reports no running transition; a timeout fails the step
        // through EXPECT_TRUE, but the script still goes on.
        if (step.settle) {
            EXPECT_TRUE(WaitFor([this] { return !controller->TransitionRunning(); }));
        }
    }

    // Yields an empty string when no frame is active, matching the "" that Case.active uses after
    // a forced clear.
    std::string ActiveKey() const {
        const auto active = controller->ActiveFrame();
        return active ? active->getRoute() : std::string();
    }

    // Keeps the entries in the order History() returns them, so the comparison also checks the
    // order and not just which keys are present.
    std::vector<std::string> HistoryKeys() const {
        std::vector<std::string> keys;
        for (const auto& entry : controller->History()) {
            keys.push_back(entry->getRoute());
        }
        return keys;
    }

    // Returns null for a key with no route, and it may also return null for a registered route
    // with no reference; the test's visibility loop skips those.
    QWidget* FrameOf(const std::string& key) const {
        for (const auto& route : controller->Routes()) {
            if (route->getRoute() == key) {
                return route->getReference();
            }
        }
        return nullptr;
    }

    // Members are destroyed in reverse order, so declaring log first keeps it alive until after
    // the controller has been destroyed.
    Log log;  // outlives the controller, whose end runs exit handlers
    QWidget owner;
    TLayout* layout = nullptr;
    std::unique_ptr<TRouteControl> controller;
};

class RouteControlCases : public QtTest, public ::testing::WithParamInterface<Case> {};

TEST_P(RouteControlCases, EndsInTheExpectedState) {
    const Case& c = GetParam();
    // A new harness for each case, so routes, history and frames never carry over from one row to
    // the next.
    RouteHarness h;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        // Clears the log just before the final step, so lastStepLog holds only that step's events.
        if (i + 1 == c.steps.size()) {
            h.log.clear();
        }
        h.Run(c.steps[i]);
    }
    EXPECT_EQ(h.ActiveKey(), c.active);
    EXPECT_EQ(h.HistoryKeys(), c.history);
    EXPECT_EQ(h.log, c.lastStepLog);
    // Only the screen in front is visible, and it fills the layout.
    for (const char* key : {"LOGIN", "COB", "PIX", "MSG"}) {
        QWidget* frame = h.FrameOf(key);
        if (frame == nullptr) {
            continue;
        }
        // A key is compared against c.active, so when active is "" every existing frame has to be
        // hidden.
        const bool front = c.active == key;
        EXPECT_EQ(frame->isVisible(), front) << key;
        if (front) {
            // The front frame must exactly cover the layout, which the constructor sized to fill
            // the 370 by 570 owner.
            EXPECT_EQ(frame->geometry(), h.layout->rect()) << key;
        }
    }
}

// The name generator turns each Case.name into the test's name, so every name in the table has to
// be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(
    Navigation, RouteControlCases,
    ::testing::Values(
        Case{"BlankKeyDoesNothing", {Open("LOGIN"), Open("   ")}, "LOGIN", {"LOGIN"}, {}},
        Case{"EmptyKeyDoesNothing", {Open("LOGIN"), Open("")}, "LOGIN", {"LOGIN"}, {}},
        Case{"UnknownKeyDoesNothing", {Open("LOGIN"), Open("NOPE")}, "LOGIN", {"LOGIN"}, {}},
        Case{"KeysAreCaseSensitive", {Open("LOGIN"), Open("login")}, "LOGIN", {"LOGIN"}, {}},
        Case{"FirstOpenCreatesAndEnters",
             {Open("PIX", true)},
             "PIX",
             {"PIX"},
             {"PIX:created", "PIX:setParams", "PIX:LoadLayout", "PIX:enter"}},
        Case{"ReopenWithParamsOnlyPassesThem",
             {Open("LOGIN"), Open("LOGIN", true)},
             "LOGIN",
             {"LOGIN"},
             {"LOGIN:setParams"}},
        Case{"ReopenWithoutParamsDoesNothing", {Open("LOGIN"), Open("LOGIN")}, "LOGIN", {"LOGIN"}, {}},
        Case{"BackToMainFormDoesNotReenterIt",
             {Open("LOGIN"), Open("COB", true), Open("PIX"), Back()},
             "COB",
             {"LOGIN", "COB"},
             {"PIX:exit"}},
        Case{"LeavingMainFormRunsNoExit",
             {Open("COB"), Open("PIX")},
             "PIX",
             {"COB", "PIX"},
             {"PIX:created", "PIX:LoadLayout", "PIX:enter"}},
        Case{"SecondOpenOfAScreenRunsItsEventsAgain",
             {Open("COB"), Open("PIX"), Back(), Open("PIX", true)},
             "PIX",
             {"COB", "PIX"},
             {"PIX:setParams", "PIX:LoadLayout", "PIX:enter"}},
        Case{"BackToANamedRouteDropsLaterEntries",
             {Open("LOGIN"), Open("COB"), Open("PIX"), Open("COB"), Back("LOGIN")},
             "LOGIN",
             {"LOGIN"},
             {"LOGIN:LoadLayout", "LOGIN:enter"}},
        Case{"BackWithOneEntryDoesNothing", {Open("LOGIN"), Back()}, "LOGIN", {"LOGIN"}, {}},
        Case{"BackToAnUnknownNameDoesNothing",
             {Open("LOGIN"), Open("PIX"), Back("COB")},
             "PIX",
             {"LOGIN", "PIX"},
             {}},
        Case{"SameKeyTwiceIsOneHistoryEntry",
             {Open("LOGIN"), Open("PIX"), Open("PIX")},
             "PIX",
             {"LOGIN", "PIX"},
             {}},
        Case{"ClearOfTheActiveRouteNeedsForce",
             {Open("LOGIN"), Open("PIX"), Clear("PIX", false)},
             "PIX",
             {"LOGIN", "PIX"},
             {}},
        Case{"ClearOfAnEarlierRouteKeepsTheOneInFront",
             {Open("LOGIN"), Open("PIX"), Clear("LOGIN", false, true)},
             "PIX",
             {"PIX"},
             {"LOGIN:setParams", "LOGIN:exit"}},
        Case{"ForcedClearOfTheActiveRouteLeavesNoneActive",
             {Open("LOGIN"), Open("PIX"), Clear("PIX", true)},
             "",
             {"LOGIN"},
             {"PIX:exit"}},
        Case{"OpenAfterAForcedClearMakesANewFrame",
             {Open("LOGIN"), Open("PIX"), Clear("PIX", true), Open("PIX")},
             "PIX",
             {"LOGIN", "PIX"},
             {"PIX:created", "PIX:LoadLayout", "PIX:enter"}},
        Case{"ForcedClearOfAnUnknownKeyTakesTheFrontScreenAway",
             {Open("LOGIN"), Open("PIX"), Clear("GHOST", true)},
             "",
             {"LOGIN"},
             {"PIX:exit"}},
        Case{"OpenOfTheSameKeyAfterAForcedClearOfAnUnknownKey",
             {Open("LOGIN"), Open("PIX"), Clear("GHOST", true), Open("PIX")},
             "PIX",
             {"LOGIN", "PIX"},
             {"PIX:created", "PIX:LoadLayout", "PIX:enter"}},
        Case{"OpenOfTheScreenBelowAfterAForcedClearOfAnUnknownKey",
             {Open("LOGIN"), Open("PIX"), Clear("GHOST", true), Open("LOGIN")},
             "LOGIN",
             {"LOGIN"},
             {"LOGIN:LoadLayout", "LOGIN:enter"}},
        Case{"SameKeyOpenedTwiceDuringItsTransitionShowsIt",
             {Open("LOGIN"), Open("PIX", false, etCenterToSides, false), Open("PIX", false, etCenterToSides)},
             "PIX",
             {"LOGIN", "PIX"},
             {"LOGIN:exit", "PIX:enter"}},
        Case{"OpenDuringATransitionCompletesItFirst",
             {Open("LOGIN"), Open("PIX", false, etBottomToTop, false), Open("MSG")},
             "MSG",
             {"LOGIN", "PIX", "MSG"},
             {"LOGIN:exit", "PIX:enter", "MSG:created", "MSG:LoadLayout", "PIX:exit", "MSG:enter"}},
        Case{"BackDuringATransitionLeavesTheNewScreen",
             {Open("LOGIN"), Open("MSG", false, etCenterToSides, false), Back()},
             "LOGIN",
             {"LOGIN"},
             {"LOGIN:exit", "MSG:enter", "LOGIN:LoadLayout", "MSG:exit", "LOGIN:enter"}}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST_F(QtTest, RouteParamsAddPairsInOrderAndCopiesValues) {
    json::Value original = json::Value::Object();
    original.add("fmp_idpk", json::Value(12));
    const auto params = TRouteParams::New()
                            ->AddPair("tipo", "NOVA_COBRANCA")
                            ->AddPair("n", 5)
                            ->AddPair("v", 12.5)
                            ->AddPair("ok", true)
                            ->AddPair("dia", TDate{DateTime{2024, 3, 9, 15, 4, 5}})
                            ->AddPair("quando", DateTime{2024, 3, 9, 15, 4, 5})
                            ->AddPair("meianoite", DateTime{2024, 3, 9, 0, 0, 0})
                            ->AddPair("obj", &original)
                            ->AddPair("nada", static_cast<const json::Value*>(nullptr))
                            ->AddPair("tipo", QStringLiteral("ação"));
    original.add("later", json::Value(1));  // the bag keeps its own copy
    EXPECT_EQ(json::WriteCompact(params->getObj()),
              R"({"tipo":"NOVA_COBRANCA","n":5,"v":12.5,"ok":true,"dia":"09/03/2024",)"
              R"("quando":"09/03/2024 15:04:05","meianoite":"09/03/2024","obj":{"fmp_idpk":12},)"
              R"("tipo":"a\u00E7\u00E3o"})");
    json::Value replacement = json::Value::Object();
    replacement.add("x", json::Value("y"));
    // SetObj replaces the whole object, so none of the earlier pairs are left over.
    params->SetObj(replacement);
    EXPECT_EQ(json::WriteCompact(params->getObj()), R"({"x":"y"})");
}

// With no alias given, the key itself becomes the alias; a second argument to setRoute overrides
// it, and the main-form flag defaults to false.
TEST_F(QtTest, RouteObjectStoresTheKeyAsAliasWhenNoneIsGiven) {
    const auto route = TRouteObject::New()->setRoute("FINANCEIRO/PIX");
    EXPECT_EQ(route->getAlias(), "FINANCEIRO/PIX");
    EXPECT_EQ(route->setRoute("A", "apelido")->getAlias(), "apelido");
    EXPECT_FALSE(route->getMainForm());
}

TEST_F(QtTest, CenterToSidesGrowsFromASmallBoxAndIsClientAlignedAfterTheFinish) {
    RouteHarness h;
    h.Run(Open("LOGIN"));
    // The growing takes kAnimationMs and the finish step comes at kFinishDelayMs. A look taken by a
    // timer that falls due when the growing is over comes before the finish step however late a
    // loaded machine runs them, because timers fire in the order they fall due. It is started
    // before the opening, so it falls due first even when the finish timer's coarse rounding
    // brings that one forward.
    bool runningWhenGrown = false;
    TimerMark grown(TRouteControl::kAnimationMs,
                    [&] { runningWhenGrown = h.controller->TransitionRunning(); });
    h.controller->Open("MSG", nullptr, etCenterToSides);
    QWidget* frame = h.FrameOf("MSG");
    ASSERT_NE(frame, nullptr);
    // The grow starts from a 50 by 50 box at 370/2 − 50 = 135 and 570/2 − 50 = 235.
    EXPECT_EQ(frame->size(), QSize(50, 50));
    EXPECT_EQ(frame->pos(), QPoint(135, 235));  // half the layout minus the shrunk frame
    EXPECT_EQ(h.ActiveKey(), "LOGIN");          // the screen below stays active meanwhile
    EXPECT_TRUE(h.FrameOf("LOGIN")->isVisible());
    // Played to its end, the growing leaves the frame on the layout's full size, and its end is
    // not the finish step.
    auto* grow = frame->findChild<QPropertyAnimation*>();
    ASSERT_NE(grow, nullptr);
    EXPECT_LE(grow->duration(), TRouteControl::kAnimationMs);
    // Jumps the grow animation straight to its end, so the final geometry can be checked without
    // waiting out the animation's time.
    grow->setCurrentTime(grow->duration());
    EXPECT_EQ(frame->geometry(), QRect(0, 0, 370, 570));
    // The transition still counts as running, because the finish step has its own timer and is not
    // tied to the end of the animation.
    EXPECT_TRUE(h.controller->TransitionRunning());
    ASSERT_TRUE(grown.Wait());
    EXPECT_TRUE(runningWhenGrown);  // the finish step comes after the growing's time
    EXPECT_TRUE(WaitFor([&] { return !h.controller->TransitionRunning(); }));
    EXPECT_EQ(h.ActiveKey(), "MSG");
    EXPECT_FALSE(h.FrameOf("LOGIN")->isVisible());

    h.owner.resize(500, 600);  // client alignment: the frame follows the layout
    EXPECT_TRUE(WaitFor([frame] { return frame->geometry() == QRect(0, 0, 500, 600); }));
}

// Each sliding effect first puts the frame just outside the layout on the side it enters from: x =
// 370 for right-to-left and y = 570 for bottom-to-top.
TEST_F(QtTest, SlidingTransitionsStartBesideTheLayout) {
    RouteHarness h;
    h.controller->Open("LOGIN", nullptr, etRightToLeft);
    EXPECT_EQ(h.FrameOf("LOGIN")->pos(), QPoint(370, 0));
    // Ends the first slide at once, so the second Open begins with no transition in progress.
    h.controller->FinishTransition();
    h.controller->Open("PIX", nullptr, etBottomToTop);
    EXPECT_EQ(h.FrameOf("PIX")->pos(), QPoint(0, 570));
    EXPECT_TRUE(WaitFor([&] { return !h.controller->TransitionRunning(); }));
    EXPECT_EQ(h.FrameOf("PIX")->geometry(), QRect(0, 0, 370, 570));
}

// The harness sits on the heap so that its controller can be reset on its own while its log is
// still there to read.
TEST_F(QtTest, DestroyRunsEachExitHandlerOnce) {
    auto h = std::make_unique<RouteHarness>();
    h->Run(Open("LOGIN"));
    h->Run(Open("PIX"));
    h->log.clear();
    h->controller.reset();
    // Destroying the controller runs the exit handlers newest first: PIX, then LOGIN, once each.
    EXPECT_EQ(h->log, (Log{"PIX:exit", "LOGIN:exit"}));
}

// A window whose own key handler must keep working next to the relay.
TEST_F(QtTest, KeyUpReachesTheWindowThenTheFrameInFront) {
    // Here the controller sits on a real window's lyCompleto, so that it relays the window's
    // key-up events.
    TFormPai window;
    window.resize(370, 570);
    Log seen;
    window.OnKeyUp = [&seen](QObject*, int& key, QChar&, Qt::KeyboardModifiers) {
        seen.push_back("window:" + std::to_string(key));
    };
    Log log;
    auto controller = std::make_unique<TRouteControl>(window.lyCompleto);
    // Checks that the controller's main form resolves back to this window.
    EXPECT_EQ(controller->MainForm()->MainForm(), &window);
    controller->Add(TRouteObject::New()->setRoute("A")->setClassType(
        {"A", [&log](QWidget* o) -> QWidget* {
             auto* f = new ProbeFrame("A", &log, o);
             // A's handler clears the key to zero; the window's log still shows 27, which proves
             // that the window's own handler ran first.
             f->OnKeyUp = [&log](QObject*, int& key, QChar&, Qt::KeyboardModifiers) {
                 log.push_back("A:key" + std::to_string(key));
                 key = 0;
             };
             return f;
         }}));
    controller->Add(TRouteObject::New()->setRoute("B")->setClassType({"B", [&log](QWidget* o) -> QWidget* {
                                                                          auto* f =
                                                                              new ProbeFrame("B", &log, o);
                                                                          // B gets no key handler at all, for the case of a
                                                                          // front screen without one.
                                                                          f->OnKeyUp = nullptr;
                                                                          return f;
                                                                      }}));
    controller->Open("A");
    // Finishing the transition makes A the active frame before the key is sent.
    controller->FinishTransition();
    int key = vk::Escape;
    QChar ch;
    window.DoKeyUp(&window, key, ch, Qt::NoModifier);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(seen, (Log{"window:27"}));
    EXPECT_EQ(log.back(), "A:key27");

    // A screen without a key handler gets nothing, and the one below gets nothing either.
    controller->Open("B");
    controller->FinishTransition();
    log.clear();
    key = vk::Return;
    window.DoKeyUp(&window, key, ch, Qt::NoModifier);
    // The key comes back unchanged and nothing is logged, so with B in front the key did not reach
    // A underneath it.
    EXPECT_EQ(key, vk::Return);
    EXPECT_TRUE(log.empty());

    // Without the controller the window's own handler is back and alone.
    controller.reset();
    seen.clear();
    key = vk::F1;
    window.DoKeyUp(&window, key, ch, Qt::NoModifier);
    EXPECT_EQ(seen, (Log{"window:112"}));
}

}  // namespace
}  // namespace quenbal::shell::test
