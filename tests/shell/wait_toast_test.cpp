#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <iterator>
#include <vector>

#include "shell/elements.h"
#include "shell/form_pai.h"
#include "shell/thread.h"
#include "shell/toast_message.h"
#include "shell/wait.h"
#include "tests/shell/shell_test_support.h"

namespace quenbal::shell::test {
namespace {

using WaitTest = QtTest;

// Keys typed while the overlay is up are dropped, not queued into the box under it; closed, the
// box has the keyboard again.
TEST_F(WaitTest, KeysWhileTheOverlayIsUpReachNothing) {
    const std::shared_ptr<IWait> wait = TWait::New(0.6);
    QWidget window;
    window.resize(370, 570);
    auto* screen = new TLayout(&window);
    screen->setGeometry(0, 0, 370, 570);
    auto* box = new QLineEdit(screen);
    box->setObjectName("box");
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    QTest::keyClicks(box, "12");

    wait->open(screen, QStringLiteral("Gerando cobrança"));
    QTest::keyClicks(box, "34");
    QTest::keyClick(&window, Qt::Key_5);
    EXPECT_EQ(box->text(), "12");

    wait->close();
    EXPECT_TRUE(box->hasFocus());
    QTest::keyClicks(box, "6");
    EXPECT_EQ(box->text(), "126");
}

TEST_F(WaitTest, OverlayCoversEachOwnerItIsOpenedOver) {
    const std::shared_ptr<IWait> wait = TWait::New(0.6);
    auto* overlay = dynamic_cast<TWait*>(wait.get());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->Layout(), nullptr);  // built on the first open

    QWidget window;
    window.resize(400, 600);
    auto* login = new TLayout(&window);
    login->setGeometry(0, 0, 370, 570);
    auto* charge = new TLayout(&window);
    charge->setGeometry(0, 0, 300, 400);
    window.show();

    wait->open(login, QStringLiteral("Autenticando"));
    TLayout* root = overlay->Layout();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->parentWidget(), login);
    EXPECT_TRUE(root->isVisible());
    EXPECT_EQ(root->geometry(), QRect(0, 0, 370, 570));
    EXPECT_EQ(overlay->Backdrop()->geometry(), QRect(0, 0, 370, 570));
    EXPECT_DOUBLE_EQ(overlay->Backdrop()->Opacity(), 0.6);
    EXPECT_EQ(overlay->Centre()->geometry(), QRect(85, 255, 200, 60));
    EXPECT_EQ(overlay->Spinner()->size(), QSize(30, 30));
    EXPECT_DOUBLE_EQ(overlay->Spinner()->StartAngle(), -90);
    EXPECT_DOUBLE_EQ(overlay->Spinner()->EndAngle(), 270);
    EXPECT_EQ(overlay->Message()->Text(), "Autenticando");
    EXPECT_EQ(overlay->SpinAnimation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(overlay->SpinAnimation()->duration(), 300);
    EXPECT_EQ(overlay->SpinAnimation()->loopCount(), -1);

    // A second open without close: new text and size, same elements.
    wait->open(login, QStringLiteral("Carregando"));
    EXPECT_EQ(overlay->Layout(), root);
    EXPECT_EQ(overlay->Message()->Text(), "Carregando");

    wait->close();
    EXPECT_FALSE(root->isVisible());
    EXPECT_EQ(overlay->SpinAnimation()->state(), QAbstractAnimation::Stopped);

    wait->open(charge, QStringLiteral("Gerando cobrança"));
    EXPECT_EQ(overlay->Layout(), root);
    EXPECT_EQ(root->parentWidget(), charge);
    EXPECT_EQ(root->geometry(), QRect(0, 0, 300, 400));
    EXPECT_EQ(overlay->Backdrop()->geometry(), QRect(0, 0, 300, 400));
    EXPECT_EQ(overlay->Centre()->geometry(), QRect(50, 170, 200, 60));
    EXPECT_EQ(overlay->SpinAnimation()->state(), QAbstractAnimation::Running);

    // Applies at once on a built overlay.
    wait->setBackgroundOpacity(0.8)->setColor(Qt::yellow);
    EXPECT_DOUBLE_EQ(overlay->Backdrop()->Opacity(), 0.8);
    EXPECT_DOUBLE_EQ(wait->BackGroundOpacity(), 0.8);
    EXPECT_EQ(overlay->Message()->FontColor(), QColor(Qt::yellow));
    EXPECT_EQ(overlay->Spinner()->Stroke(), QColor(Qt::yellow));

    // The owner goes away with the overlay in it: the next open builds a new one.
    delete charge;
    EXPECT_EQ(overlay->Layout(), nullptr);
    wait->open(login, QStringLiteral("De novo"));
    ASSERT_NE(overlay->Layout(), nullptr);
    EXPECT_DOUBLE_EQ(overlay->Backdrop()->Opacity(), 0.8);
    wait->open(nullptr, QStringLiteral("ignored"));  // no owner: nothing
    EXPECT_EQ(overlay->Message()->Text(), "De novo");
}

TEST_F(WaitTest, ABackgroundTaskMayOpenAndCloseIt) {
    const std::shared_ptr<IWait> wait = TWait::New(0.6);
    QWidget owner;
    owner.resize(200, 200);
    owner.show();
    bool closed = false;
    bool wasOpen = false;
    TMyThread::Anonymous(
        [&] {
            wait->open(&owner, QStringLiteral("Carregando"));
            RunOnUiThread([&] { wasOpen = dynamic_cast<TWait*>(wait.get())->Layout()->isVisible(); });
            wait->close();
        },
        [&] { closed = true; });
    ASSERT_TRUE(WaitFor([&] { return closed; }));
    EXPECT_TRUE(wasOpen);
    EXPECT_FALSE(dynamic_cast<TWait*>(wait.get())->Layout()->isVisible());
}

TEST_F(WaitTest, SpinnerTurns) {
    const std::shared_ptr<IWait> wait = TWait::New(0.6);
    QWidget owner;
    owner.resize(200, 200);
    owner.show();
    wait->open(&owner, QStringLiteral("..."));
    TArc* spinner = dynamic_cast<TWait*>(wait.get())->Spinner();
    const qreal first = spinner->RotationAngle();
    EXPECT_TRUE(WaitFor([&] { return spinner->RotationAngle() != first; }));
}

class ToastTest : public QtTest {
  protected:
    void SetUp() override {
        window.setFixedSize(370, 570);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    TFormPai window;
};

// Writes down a widget's show, hide, move and resize events with the time they came and the
// widget's geometry then, so a test can look back at states that lasted only a moment.
class WidgetEvents : public QObject {
  public:
    struct Entry {
        QEvent::Type type;
        std::chrono::steady_clock::time_point at;
        QRect geometry;
    };
    explicit WidgetEvents(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    ~WidgetEvents() override {
        if (widget_) {
            widget_->removeEventFilter(this);
        }
    }
    const std::vector<Entry>& All() const { return entries_; }
    // The entries of one type, in order.
    std::vector<Entry> Of(QEvent::Type type) const {
        std::vector<Entry> out;
        std::copy_if(entries_.begin(), entries_.end(), std::back_inserter(out),
                     [type](const Entry& e) { return e.type == type; });
        return out;
    }
    // Milliseconds from `since` to the first event of `type`; -1 when none came.
    long long FirstAfter(QEvent::Type type, std::chrono::steady_clock::time_point since) const {
        const auto of = Of(type);
        return of.empty()
                   ? -1
                   : std::chrono::duration_cast<std::chrono::milliseconds>(of.front().at - since).count();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::Move:
            case QEvent::Resize:
                entries_.push_back({event->type(), std::chrono::steady_clock::now(), widget_->geometry()});
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QPointer<QWidget> widget_;
    std::vector<Entry> entries_;
};

constexpr int kTextDelayMs = TToastMessage::kTextDelayMs;
constexpr int kHideDelayMs = TToastMessage::kHideDelayMs;

TEST_F(ToastTest, BottomToastSitsTwentyAboveTheBottomAndGrowsToAlmostTheFullWidth) {
    // Two seconds: the balloon's half-second growth is over long before its shrinking begins,
    // even on a machine that holds the test back for a while.
    constexpr int seconds = 2;
    const auto shown = std::chrono::steady_clock::now();
    TToastMessage::show(QStringLiteral("Link de compartilhamento copiado para a memória com sucesso!"),
                        seconds, 40, tpBottom, QColor(Qt::black));
    TLayout* layout = TToastMessage::Layout();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->parentWidget(), &window);
    EXPECT_EQ(layout->geometry(), QRect(0, 510, 370, 40));
    TRectangle* balloon = TToastMessage::Balloon();
    EXPECT_EQ(balloon->Height(), 40);
    EXPECT_EQ(balloon->Stroke(), QColor(Qt::white));
    EXPECT_DOUBLE_EQ(balloon->StrokeThickness(), 2);
    EXPECT_FALSE(TToastMessage::Text()->isVisible());  // the text follows after 300 ms
    const WidgetEvents balloonEvents(balloon);
    const WidgetEvents textEvents(TToastMessage::Text());
    const WidgetEvents layoutEvents(layout);

    ASSERT_TRUE(WaitFor([layout] { return !layout->isVisible(); }));  // it goes by itself
    EXPECT_GE(textEvents.FirstAfter(QEvent::Show, shown), kTextDelayMs);
    // At its full size the balloon was 360 wide and centred. A resize comes before the centring
    // move, so the moves count as well.
    const auto& changes = balloonEvents.All();
    EXPECT_TRUE(std::any_of(changes.begin(), changes.end(), [](const WidgetEvents::Entry& e) {
        return e.geometry.width() == 360 && e.geometry.x() == 5;
    }));
    // Its time, then the text goes and the balloon shrinks before the layout hides.
    const long long textGone = textEvents.FirstAfter(QEvent::Hide, shown);
    EXPECT_GE(textGone, seconds * 1000 + kTextDelayMs);
    EXPECT_GE(layoutEvents.FirstAfter(QEvent::Hide, shown), textGone + kHideDelayMs);

    TToastMessage::show(QStringLiteral("Cancelado"), 1, 40, tpTop, QColor::fromRgba(0xFFFF0000));
    EXPECT_EQ(layout->geometry(), QRect(0, 5, 370, 40));
    EXPECT_EQ(balloon->Fill(), QColor(Qt::red));
}

TEST_F(ToastTest, ABackgroundTaskMayShowAToast) {
    bool done = false;
    bool shownWhenDone = false;
    TMyThread::Anonymous(
        [] { TToastMessage::show(QStringLiteral("Pagamento cancelado"), 1, 40, tpTop, QColor(Qt::red)); },
        [&] {
            // The termination step comes right after the hand-over; the toast is up by then.
            shownWhenDone = TToastMessage::Layout() != nullptr && TToastMessage::Layout()->isVisible();
            done = true;
        });
    ASSERT_TRUE(WaitFor([&done] { return done; }));
    ASSERT_NE(TToastMessage::Layout(), nullptr);
    EXPECT_TRUE(shownWhenDone);
    EXPECT_EQ(TToastMessage::Text()->Text(), "Pagamento cancelado");
}

// The newest toast is shown for its own full time: the timing steps of the toast it replaced,
// which would have ended meanwhile, take nothing away. The times are looked at afterwards, from
// the recorded hide events, so a slow machine only makes them later, never a failure.
TEST_F(ToastTest, ANewToastWinsAndGetsItsFullTime) {
    constexpr int seconds = 2;
    TToastMessage::show(QStringLiteral("primeiro"), seconds, 40, tpTop, QColor(Qt::black));
    // The first toast's count has begun; the second comes well before that count is over, so the
    // first toast's end falls in the second one's time.
    ASSERT_TRUE(WaitFor([] { return TToastMessage::Text()->isVisible(); }));
    QTest::qWait(700);
    const auto second = std::chrono::steady_clock::now();
    TToastMessage::show(QStringLiteral("segundo"), seconds, 40, tpTop, QColor(Qt::black));
    TLayout* layout = TToastMessage::Layout();
    EXPECT_EQ(TToastMessage::Text()->Text(), "segundo");
    const WidgetEvents layoutEvents(layout);
    const WidgetEvents textEvents(TToastMessage::Text());

    ASSERT_TRUE(WaitFor([layout] { return !layout->isVisible(); }));
    EXPECT_EQ(layoutEvents.Of(QEvent::Hide).size(), 1u);  // never taken away before its end
    EXPECT_EQ(textEvents.Of(QEvent::Hide).size(), 1u);
    const long long textGone = textEvents.FirstAfter(QEvent::Hide, second);
    EXPECT_GE(textGone, seconds * 1000 + kTextDelayMs);
    EXPECT_GE(layoutEvents.FirstAfter(QEvent::Hide, second), seconds * 1000 + kTextDelayMs + kHideDelayMs);
    EXPECT_GE(layoutEvents.FirstAfter(QEvent::Hide, second), textGone + kHideDelayMs);
    EXPECT_EQ(TToastMessage::Text()->Text(), "segundo");
}

TEST_F(ToastTest, ToastsInQuickSuccessionStillLetTheNewestOneWin) {
    TToastMessage::show(QStringLiteral("a"), 1, 40, tpTop, QColor(Qt::black));
    // The second toast arrives before the first one's text even showed.
    ASSERT_FALSE(TToastMessage::Text()->isVisible());
    const auto second = std::chrono::steady_clock::now();
    TToastMessage::show(QStringLiteral("b"), 2, 40, tpTop, QColor(Qt::black));
    const WidgetEvents layoutEvents(TToastMessage::Layout());
    const WidgetEvents textEvents(TToastMessage::Text());

    EXPECT_TRUE(WaitFor([] { return !TToastMessage::Layout()->isVisible(); }));
    // The first toast's end (1 s + 300 ms + 350 ms from its start) came and went; "b" stayed for
    // its own 2 s.
    EXPECT_EQ(textEvents.Of(QEvent::Show).size(), 1u);
    EXPECT_EQ(layoutEvents.Of(QEvent::Hide).size(), 1u);
    EXPECT_GE(textEvents.FirstAfter(QEvent::Hide, second), 2000 + kTextDelayMs);
    EXPECT_GE(layoutEvents.FirstAfter(QEvent::Hide, second), 2000 + kTextDelayMs + kHideDelayMs);
    EXPECT_EQ(TToastMessage::Text()->Text(), "b");
}

}  // namespace
}  // namespace quenbal::shell::test
