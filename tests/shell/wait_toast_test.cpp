#include <QPropertyAnimation>
#include <chrono>

#include "shell/elements.h"
#include "shell/form_pai.h"
#include "shell/thread.h"
#include "shell/toast_message.h"
#include "shell/wait.h"
#include "tests/shell/shell_test_support.h"

namespace quenbal::shell::test {
namespace {

using WaitTest = QtTest;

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
    EXPECT_TRUE(WaitFor([&] { return spinner->RotationAngle() != first; }, 1000));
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

TEST_F(ToastTest, BottomToastSitsTwentyAboveTheBottomAndGrowsToAlmostTheFullWidth) {
    TToastMessage::show(QStringLiteral("Link de compartilhamento copiado para a memória com sucesso!"), 1, 40,
                        tpBottom, QColor(Qt::black));
    TLayout* layout = TToastMessage::Layout();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->parentWidget(), &window);
    EXPECT_EQ(layout->geometry(), QRect(0, 510, 370, 40));
    TRectangle* balloon = TToastMessage::Balloon();
    EXPECT_EQ(balloon->Height(), 40);
    EXPECT_EQ(balloon->Stroke(), QColor(Qt::white));
    EXPECT_DOUBLE_EQ(balloon->StrokeThickness(), 2);
    EXPECT_FALSE(TToastMessage::Text()->isVisible());  // the text follows after 300 ms
    EXPECT_TRUE(WaitFor([] { return TToastMessage::Text()->isVisible(); }, 1000));
    EXPECT_TRUE(WaitFor([balloon] { return balloon->Width() == 360; }, 1000));
    EXPECT_EQ(balloon->X(), 5);  // centred
    EXPECT_TRUE(WaitFor([layout] { return !layout->isVisible(); }, 3000));

    TToastMessage::show(QStringLiteral("Cancelado"), 1, 40, tpTop, QColor::fromRgba(0xFFFF0000));
    EXPECT_EQ(layout->geometry(), QRect(0, 5, 370, 40));
    EXPECT_EQ(balloon->Fill(), QColor(Qt::red));
}

TEST_F(ToastTest, ABackgroundTaskMayShowAToast) {
    bool done = false;
    TMyThread::Anonymous(
        [] { TToastMessage::show(QStringLiteral("Pagamento cancelado"), 1, 40, tpTop, QColor(Qt::red)); },
        [&done] { done = true; });
    ASSERT_TRUE(WaitFor([&done] { return done; }));
    ASSERT_NE(TToastMessage::Layout(), nullptr);
    EXPECT_TRUE(TToastMessage::Layout()->isVisible());
    EXPECT_EQ(TToastMessage::Text()->Text(), "Pagamento cancelado");
}

TEST_F(ToastTest, ANewToastWinsAndGetsItsFullTime) {
    using namespace std::chrono;
    constexpr int seconds = 2;
    TToastMessage::show(QStringLiteral("primeiro"), seconds, 40, tpTop, QColor(Qt::black));
    QTest::qWait(1000);
    const auto second = steady_clock::now();
    TToastMessage::show(QStringLiteral("segundo"), seconds, 40, tpTop, QColor(Qt::black));
    TLayout* layout = TToastMessage::Layout();
    EXPECT_EQ(TToastMessage::Text()->Text(), "segundo");
    // The first toast would have ended here (its 2 s + 300 ms + 350 ms from the start).
    QTest::qWait(1900);
    EXPECT_TRUE(layout->isVisible());
    EXPECT_TRUE(TToastMessage::Text()->isVisible());
    ASSERT_TRUE(WaitFor([layout] { return !layout->isVisible(); }, 3000));
    const auto shownFor = duration_cast<milliseconds>(steady_clock::now() - second).count();
    EXPECT_GE(shownFor, seconds * 1000 + 300 + 350);
    EXPECT_LT(shownFor, seconds * 1000 + 300 + 350 + 1500);
}

TEST_F(ToastTest, ToastsInQuickSuccessionStillLetTheNewestOneWin) {
    // The second toast arrives before the first one's text even showed.
    TToastMessage::show(QStringLiteral("a"), 1, 40, tpTop, QColor(Qt::black));
    QTest::qWait(100);
    TToastMessage::show(QStringLiteral("b"), 2, 40, tpTop, QColor(Qt::black));
    QTest::qWait(1800);  // the first toast's end has passed
    EXPECT_TRUE(TToastMessage::Layout()->isVisible());
    EXPECT_EQ(TToastMessage::Text()->Text(), "b");
    EXPECT_TRUE(WaitFor([] { return !TToastMessage::Layout()->isVisible(); }, 3000));
}

}  // namespace
}  // namespace quenbal::shell::test
