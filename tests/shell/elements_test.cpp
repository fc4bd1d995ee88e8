/*
 * Checks the shell's visual elements: colour text parsing, easing curves, edge and centre
 * alignment inside a parent, opacity that multiplies through nesting, property animations, hover
 * fading, brand recolouring, keyboard activation and the vertical scroll box. Most checks read
 * geometry or colour right after a change. Checks that depend on queued events or running
 * animations go through WaitFor. The recolouring fixture installs a brand-colour hook in the
 * shared Services() and resets it after each test, so no later test sees those settings.
 */
#include "shell/elements.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWheelEvent>
#include <functional>
#include <string>
#include <vector>

#include "shell/animation.h"
#include "shell/check_box.h"
#include "shell/colors.h"
#include "shell/contrast.h"
#include "shell/frame_pai.h"
#include "shell/services.h"
#include "tests/shell/shell_test_support.h"

namespace quenbal::shell::test {
namespace {

TEST(ColorFromText, ReadsTheNotationsOfTheBrandSettingsAndColourNames) {
    struct Row {
        const char* text;
        QRgb expected;
    };
    // "$" takes alpha then RGB, and "#" takes RGB with full alpha. Names are read in any case,
    // with or without the cla prefix and surrounding spaces. "Null" gives fully transparent black.
    for (const Row& row :
         {Row{"$FF1A2B3C", 0xFF1A2B3C}, Row{"$80fed700", 0x80FED700}, Row{"#1A2B3C", 0xFF1A2B3C},
          Row{"#fed700", 0xFFFED700}, Row{"GOLD", 0xFFFFD700}, Row{"gold", 0xFFFFD700},
          Row{"claGold", 0xFFFFD700}, Row{" White ", 0xFFFFFFFF}, Row{"Null", 0x00000000}}) {
        const QColor c = ColorFromText(QString::fromLatin1(row.text));
        ASSERT_TRUE(c.isValid()) << row.text;
        EXPECT_EQ(c.rgba(), row.expected) << row.text;
    }
    // Short or non-hex digits, unknown names, a bare "$" and empty text all give an invalid
    // colour.
    for (const char* bad : {"", "$FF1A2B", "$GG1A2B3C", "#12", "nocolour", "$"}) {
        EXPECT_FALSE(ColorFromText(QString::fromLatin1(bad)).isValid()) << bad;
    }
    // ColorToText always writes the "$" form with alpha first, even for an opaque colour.
    EXPECT_EQ(ColorToText(QColor(0x1A, 0x2B, 0x3C)), "$FF1A2B3C");
    EXPECT_EQ(ColorToText(QColor::fromRgba(0x00FED700)), "$00FED700");
}

TEST(EasingFor, MapsTypeAndInterpolationToTheCurve) {
    using E = QEasingCurve;
    struct Row {
        TAnimationType type;
        TInterpolationType interpolation;
        E::Type expected;
    };
    // Linear ignores the animation type: In and InOut both give plain Linear.
    for (const Row& row : {Row{TAnimationType::In, TInterpolationType::Back, E::InBack},
                           Row{TAnimationType::Out, TInterpolationType::Back, E::OutBack},
                           Row{TAnimationType::InOut, TInterpolationType::Back, E::InOutBack},
                           Row{TAnimationType::In, TInterpolationType::Exponential, E::InExpo},
                           Row{TAnimationType::Out, TInterpolationType::Exponential, E::OutExpo},
                           Row{TAnimationType::InOut, TInterpolationType::Exponential, E::InOutExpo},
                           Row{TAnimationType::In, TInterpolationType::Linear, E::Linear},
                           Row{TAnimationType::InOut, TInterpolationType::Linear, E::Linear}}) {
        EXPECT_EQ(EasingFor(row.type, row.interpolation).type(), row.expected);
    }
}

TEST_F(QtTest, AlignmentFillsAndFollowsTheParent) {
    TLayout parent;
    parent.resize(300, 200);
    parent.show();  // a hidden element hears of its resizes only when shown
    auto* top = new TRectangle(&parent);
    top->setHeight(40);
    top->setAlign(TAlignLayout::Top);
    auto* bottom = new TRectangle(&parent);
    bottom->setHeight(30);
    bottom->setAlign(TAlignLayout::Bottom);
    auto* client = new TLayout(&parent);
    client->setAlign(TAlignLayout::Client);
    client->setMargins(10);
    auto* centre = new TText(QStringLiteral("x"), &parent);
    centre->resize(50, 20);
    centre->setAlign(TAlignLayout::Center);
    // Top takes the first 40 rows and Bottom the last 30, at 200 - 30 = 170. Client fills rows 40
    // to 170 less its 10 pixel margins, giving (10, 50, 280, 110). Centre sits in that same band:
    // x = (300 - 50) / 2 = 125 and y = 40 + (130 - 20) / 2 = 95.
    EXPECT_EQ(top->geometry(), QRect(0, 0, 300, 40));
    EXPECT_EQ(bottom->geometry(), QRect(0, 170, 300, 30));
    EXPECT_EQ(client->geometry(), QRect(10, 50, 280, 110));
    EXPECT_EQ(centre->geometry(), QRect(125, 95, 50, 20));  // in the space the edges leave

    parent.resize(400, 300);
    // The resize reaches the parent through an event, so the check waits until the new size is in
    // place.
    ASSERT_TRUE(WaitFor([&parent] { return parent.size() == QSize(400, 300); }));
    EXPECT_EQ(top->geometry(), QRect(0, 0, 400, 40));
    EXPECT_EQ(bottom->geometry(), QRect(0, 270, 400, 30));
    // 300 - 40 - 30 - 2 * 10 = 210 rows for the client.
    EXPECT_EQ(client->geometry(), QRect(10, 50, 380, 210));

    top->hide();  // a hidden element leaves its place to the others
    // The hidden top bar's 40 rows go to the client: it now starts at margin 10 and is 300 - 30 -
    // 20 = 250 tall.
    EXPECT_EQ(client->geometry(), QRect(10, 10, 380, 250));

    // Moved into another parent, it fills that one.
    TLayout other;
    other.resize(120, 80);
    other.show();
    client->setParent(&other);
    // Inside the new 120 by 80 parent, 10 pixel margins leave 100 by 60.
    EXPECT_EQ(client->geometry(), QRect(10, 10, 100, 60));
}

TEST_F(QtTest, OpacityAppliesToTheElementsInside) {
    TLayout outer;
    auto* inner = new TRectangle(&outer);
    auto* text = new TText(inner);
    outer.setOpacity(0.5);
    inner->setOpacity(0.5);
    // Opacities multiply down the tree: 0.5 × 0.5 = 0.25 for the text, whose own opacity is still
    // 1.
    EXPECT_DOUBLE_EQ(text->AbsoluteOpacity(), 0.25);
    inner->setOpacity(3);  // clamped
    EXPECT_DOUBLE_EQ(inner->Opacity(), 1.0);

    // Painted with it: a white square at half opacity over black gives mid grey.
    TRectangle back;
    back.resize(20, 20);
    back.setFill(Qt::black);
    back.setStrokeKind(TBrushKind::None);
    auto* square = new TRectangle(&back);
    square->setAlign(TAlignLayout::Client);
    square->setFill(Qt::white);
    square->setStrokeKind(TBrushKind::None);
    square->setOpacity(0.5);
    const QImage half = back.grab().toImage();
    // Half-opaque white over black blends to about 128. The 2 allows for rounding.
    EXPECT_NEAR(QColor(half.pixel(10, 10)).red(), 128, 2);
    back.setOpacity(0.0);
    square->setOpacity(1.0);
    const QImage hidden = back.grab().toImage();
    // With the parent at opacity 0, the fully opaque child must not show pure white either.
    EXPECT_NE(QColor(hidden.pixel(10, 10)), QColor(Qt::white));  // the child fades with its parent
}

TEST_F(QtTest, PositionAndSizeAnimateThroughTheirProperties) {
    TLayout parent;
    parent.resize(300, 300);
    auto* box = new TRectangle(&parent);
    box->setBounds(0, 0, 40, 40);
    // Two animations of different properties on one box run together, and both must reach their
    // targets.
    AnimateFloat(box, "Width", 200, 0.1, TAnimationType::InOut, TInterpolationType::Exponential);
    AnimateFloat(box, "Y", 120, 0.1, TAnimationType::Out, TInterpolationType::Back);
    EXPECT_TRUE(WaitFor([box] { return box->Width() == 200 && box->Y() == 120; }));
    // A second animation of the same property replaces the first instead of fighting it: the
    // first one stops at once, and when the second is done nothing moves the box any more.
    const QPointer<QPropertyAnimation> slow = AnimateFloat(box, "X", 100, 5.0);
    AnimateFloat(box, "X", 10, 0.05);
    EXPECT_TRUE(slow.isNull() || slow->state() == QAbstractAnimation::Stopped);
    EXPECT_TRUE(
        WaitFor([box] { return box->X() == 10 && box->findChildren<QPropertyAnimation*>().empty(); }));
    EXPECT_EQ(box->X(), 10);
}

TEST_F(QtTest, HoverHandlersWorkOnAnyElement) {
    TFrmPai frame;
    auto* circle = new TCircle(frame.vsScroll->Content());
    auto* text = new TText(frame.vsScroll->Content());
    auto* edit = new QLineEdit(frame.vsScroll->Content());
    // Hover sets any TControl to opacity 0.6 and leaving restores 1.0.
    for (QObject* element : std::initializer_list<QObject*>{circle, text, frame.rcBtnClick}) {
        frame.rcBtnClickMouseEnter(element);
        EXPECT_DOUBLE_EQ(qobject_cast<TControl*>(element)->Opacity(), 0.6);
        frame.rcBtnClickMouseLeave(element);
        EXPECT_DOUBLE_EQ(qobject_cast<TControl*>(element)->Opacity(), 1.0);
    }
    // A QLineEdit is no TControl, so hovering gives it a QGraphicsOpacityEffect instead.
    frame.rcBtnClickMouseEnter(edit);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(edit->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.6);
    frame.rcBtnClickMouseLeave(edit);
    EXPECT_DOUBLE_EQ(effect->opacity(), 1.0);
    // A null element must be ignored without crashing.
    frame.rcBtnClickMouseEnter(nullptr);  // no element: nothing

    // The pattern element carries them, and a real pointer crossing triggers them.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    // A real enter event on rcBtnClick reaches the same handlers.
    QCoreApplication::sendEvent(frame.rcBtnClick, &enter);
    EXPECT_DOUBLE_EQ(frame.rcBtnClick->Opacity(), 0.6);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(frame.rcBtnClick, &leave);
    EXPECT_DOUBLE_EQ(frame.rcBtnClick->Opacity(), 1.0);
}

// A frame with tagged and untagged elements of each kind.
class Recolouring : public QtTest {
  protected:
    // Clears the brand hook so it cannot leak into later tests.
    void TearDown() override { Services() = ShellServices{}; }
    // Builds tag 80 elements in gold 0xFED700, untagged elements and a tag 81 element in other
    // colours that must never change, and sets the background to red so that LoadLayout resetting
    // it to black shows.
    void Build() {
        rect = new TRectangle(frame.vsScroll->Content());
        rect->setTag(80);
        rect->setFill(QColor(0xFED700));
        rect->setStroke(QColor(0xFED700));
        circle = new TCircle(frame.vsScroll->Content());
        circle->setTag(80);
        circle->setFill(QColor(0xFED700));
        line = new TLine(frame.vsScroll->Content());
        line->setTag(80);
        text = new TText(QStringLiteral("Entrar"), frame.vsScroll->Content());
        text->setTag(80);
        text->setFontColor(QColor(0xFED700));
        plain = new TRectangle(frame.vsScroll->Content());
        plain->setFill(QColor(0x2E3740));
        plainText = new TText(QStringLiteral("x"), frame.vsScroll->Content());
        plainText->setFontColor(QColor(0xF1F5FE));
        other = new TRectangle(frame.vsScroll->Content());
        other->setTag(81);
        other->setFill(QColor(0x2E3740));
        frame.rcFundo->setFill(Qt::red);
    }
    // The hook returns the converted and original texts, with the third field empty.
    void Brand(const std::string& converted, const std::string& original) {
        Services().brandColors = [converted, original] {
            return std::optional<TBrandColors>({converted, original, {}});
        };
    }
    TFrmPai frame;
    TRectangle* rect = nullptr;
    TCircle* circle = nullptr;
    TLine* line = nullptr;
    TText* text = nullptr;
    TRectangle* plain = nullptr;
    TText* plainText = nullptr;
    TRectangle* other = nullptr;
};

// Filled shapes take the brand colour as published; a text or a line painted in it on the black
// background takes it only as light as it must be to read there (same hue), and a caption on a
// brand-filled button reads on the button.
TEST_F(Recolouring, TaggedElementsTakeTheBrandColourWhereItReads) {
    Build();
    auto* caption = new TText(QStringLiteral("Gerar"), rect);
    caption->setFontColor(QColor::fromRgba(palette::Panel));
    // #1A2B3C is too dark to read on black and gets lightened. #7F7F7F reads on black and is kept.
    for (const char* brand : {"#1A2B3C", "#7F7F7F"}) {
        SCOPED_TRACE(brand);
        const QColor colour(brand);
        // The converted text is ColorToText's "$" form, and the original keeps the "#" form.
        Brand(ColorToText(colour).toLatin1().constData(), brand);
        frame.LoadLayout();
        EXPECT_EQ(frame.rcFundo->Fill(), QColor(Qt::black));
        for (TShape* shape : std::initializer_list<TShape*>{rect, circle}) {
            EXPECT_EQ(shape->Fill(), colour);
            EXPECT_EQ(shape->Stroke(), colour);
        }
        // A line counts as a mark (3:1) and a text as text (4.5:1). Both must keep the brand's
        // hue.
        for (const auto& [shown, minimum] :
             {std::pair{line->Stroke(), kContrastMark}, std::pair{text->FontColor(), kContrastText}}) {
            EXPECT_GE(ContrastRatio(shown, Qt::black), minimum);
            EXPECT_EQ(shown.toHsl().hslHue(), colour.toHsl().hslHue());
            if (ContrastRatio(colour, Qt::black) >= minimum) {
                EXPECT_EQ(shown, colour) << "kept where it reads";
            }
        }
        // The caption is judged against the brand-filled button under it, not against black.
        EXPECT_GE(ContrastRatio(caption->FontColor(), colour), kContrastText);
        EXPECT_EQ(plain->Fill(), QColor(0x2E3740));
        EXPECT_EQ(plainText->FontColor(), QColor(0xF1F5FE));
        EXPECT_EQ(other->Fill(), QColor(0x2E3740));
    }
}

TEST_F(Recolouring, GoldInAnyCaseMissingSettingsAndUnreadableColoursKeepTheDesign) {
    Build();
    // The design counts as kept when the gold fill and text and the black background are all
    // unchanged.
    const auto unchanged = [this] {
        return rect->Fill() == QColor(0xFED700) && text->FontColor() == QColor(0xFED700) &&
               frame.rcFundo->Fill() == QColor(Qt::black);
    };
    frame.LoadLayout();  // no settings at all
    EXPECT_TRUE(unchanged());
    Services().brandColors = [] { return std::optional<TBrandColors>(); };
    frame.LoadLayout();
    EXPECT_TRUE(unchanged());
    // Gold in any case or notation, even with a leading space, and an unreadable "$FFzz" all leave
    // the design as it is.
    for (const auto& [converted, original] :
         {std::pair{"GOLD", "GOLD"}, std::pair{"gold", "gold"}, std::pair{"$FFfed700", "#fed700"},
          std::pair{"$FFFED700", " #FED700"}, std::pair{"$FFzz", "#zz"}}) {
        Brand(converted, original);
        frame.LoadLayout();
        EXPECT_TRUE(unchanged()) << original;
    }
    Brand("red", "red");  // a name that is not gold does recolour
    frame.LoadLayout();
    EXPECT_EQ(rect->Fill(), QColor(Qt::red));
}

// Elements the keyboard reaches: Tab gives them the focus, Enter and Space act as a click (not
// while disabled), and the look's check box toggles with Space.
TEST_F(QtTest, KeyboardReachesClickableElementsAndTheCheckBox) {
    QWidget window;
    window.resize(300, 200);
    auto* first = new QLineEdit(&window);
    auto* button = NewPanel(&window, palette::Brand, 12);
    button->setGeometry(10, 40, 100, 40);
    int clicks = 0;
    button->setOnClick([&](TControl*) { ++clicks; });
    // With keyboard activation enabled, Tab from the line edit reaches the button.
    button->setKeyboardActivation(true, 12);
    auto* check = new TCheckBox(QStringLiteral("Lembrar meu login"), &window);
    check->setGeometry(10, 100, 200, 26);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    // Return and Space each count as one click, making 2.
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks, 2);
    QTest::keyClick(button, Qt::Key_Tab);
    ASSERT_TRUE(check->hasFocus());
    QTest::keyClick(check, Qt::Key_Space);
    EXPECT_TRUE(check->isChecked());
    // A click on the caption toggles it as well.
    QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, QPoint(120, 13));
    EXPECT_FALSE(check->isChecked());
    // A disabled element ignores the keys.
    button->setEnabled(false);
    // sendEvent delivers the key whatever the focus. Being disabled alone must stop the click.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(clicks, 2);
}

// The scroll box says where its viewport is and tells every move, whatever moved it: ScrollTo, the
// wheel, a drag, or content that shrank under it. A request that changes nothing is not a move.
TEST_F(QtTest, ScrollBoxReportsItsViewportAndEveryMove) {
    // 600 rows of content in a 200 row box give a scroll range of 400.
    TVertScrollBox box;
    box.resize(300, 200);
    box.show();
    auto* tall = new TRectangle(box.Content());
    tall->setBounds(0, 0, 300, 600);
    box.UpdateContentSize();
    int moves = 0;
    QObject::connect(&box, &TVertScrollBox::viewportChanged, [&moves] { ++moves; });

    const auto wheel = [&box](int notches) {
        // 120 units of angle delta make one notch, and a positive value scrolls up.
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&box, &event);
    };
    const auto drag = [&box](int fromY, int toY) {
        QWidget* content = box.Content();
        const QPointF start(5, fromY);
        const QPointF end(5, toY);
        // The drag is sent to the content widget, which is the widget the box's drag handling
        // listens to.
        QMouseEvent press(QEvent::MouseButtonPress, start, start, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(content, &press);
        QMouseEvent move(QEvent::MouseMove, end, end, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(content, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, end, end, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(content, &release);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        qreal value;
        qreal range;
        qreal relative;
        int moves;  // signals so far
    };
    // Trace: ScrollTo(100) gives 100 / 400 = 0.25. ScrollTo(100.2) leaves the value at 100 and
    // sends no signal. ScrollTo(1000) clamps to 400. One notch up reaches 352, which is 0.88.
    // Dragging down 52 pixels pulls the view back to 300. Shrinking the content to 450 cuts the
    // range to 250 and clamps the value. Growing it to 800 keeps 250. Content of 120 rows leaves
    // nothing to scroll.
    const std::vector<Step> steps = {
        {"at rest", [] {}, 0, 400, 0, 0},
        {"ScrollTo", [&box] { box.ScrollTo(100); }, 100, 400, 0.25, 1},
        {"ScrollTo the same place", [&box] { box.ScrollTo(100.2); }, 100, 400, 0.25, 1},
        {"ScrollTo past the end", [&box] { box.ScrollTo(1000); }, 400, 400, 1, 2},
        {"wheel up one notch", [&wheel] { wheel(1); }, 352, 400, 0.88, 3},
        {"drag down 52 pixels", [&drag] { drag(100, 152); }, 300, 400, 0.75, 4},
        {"content shrinks under the viewport",
         [&box, tall] {
             tall->setHeight(450);
             box.UpdateContentSize();
         },
         250, 250, 1, 5},
        {"content grows: the viewport stays",
         [&box, tall] {
             tall->setHeight(800);
             box.UpdateContentSize();
         },
         250, 600, 250.0 / 600, 5},
        {"content shorter than the box",
         [&box, tall] {
             tall->setHeight(120);
             box.UpdateContentSize();
         },
         0, 0, 0, 6},
        {"nothing to scroll: ScrollTo stays", [&box] { box.ScrollTo(50); }, 0, 0, 0, 6},
        {"nothing to scroll: the wheel stays", [&wheel] { wheel(-1); }, 0, 0, 0, 6},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_DOUBLE_EQ(box.ScrollValue(), step.value) << step.what;
        EXPECT_DOUBLE_EQ(box.ViewportPositionY(), step.value) << step.what;
        EXPECT_DOUBLE_EQ(box.ScrollRange(), step.range) << step.what;
        EXPECT_DOUBLE_EQ(box.ScrollRelative(), step.relative) << step.what;
        EXPECT_EQ(moves, step.moves) << step.what;
    }

    // Mass changes: nothing painted until the outermost EndUpdate, which sizes the content.
    box.BeginUpdate();
    box.BeginUpdate();
    tall->setHeight(900);
    EXPECT_FALSE(box.updatesEnabled());
    box.EndUpdate();
    EXPECT_FALSE(box.updatesEnabled());
    box.EndUpdate();
    EXPECT_TRUE(box.updatesEnabled());
    EXPECT_DOUBLE_EQ(box.ScrollRange(), 700);
    box.EndUpdate();  // unbalanced: ignored
    EXPECT_TRUE(box.updatesEnabled());
}

}  // namespace
}  // namespace quenbal::shell::test
