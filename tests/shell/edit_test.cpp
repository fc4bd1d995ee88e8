/*
 * Checks the labelled edit box, whose caption label rests inside the empty, unfocused box and
 * floats above it, smaller and fully opaque, once the box has focus or text. The fixture builds a
 * black, active window with two boxes. Rests and Floats describe the two label states, and the
 * tests wait for them because the label moves by animation and by a delayed style step. Other
 * tests check that a press and release with the pointer moved focuses nothing, that a nearly still
 * tap focuses and places the caret, and that a box made without a label works as a plain edit.
 */
#include "shell/edit.h"

#include "shell/colors.h"
#include "tests/shell/shell_test_support.h"

namespace quenbal::shell::test {
namespace {

// A login-like screen: two edit boxes with floating labels.
class EditTest : public QtTest {
  protected:
    void SetUp() override {
        window.resize(370, 300);
        window.setStyleSheet(QStringLiteral("background: black;"));
        email = MakeEdit(QStringLiteral("E-mail"), 60);
        senha = MakeEdit(QStringLiteral("Senha"), 160);
        window.show();
        window.activateWindow();
        // The focus tests below need an active window, so setup stops here if the window never
        // becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    TEdit* MakeEdit(const QString& caption, int y) {
        TEdit* edit = TEdit::CreateLabelled(&window, caption);
        // The 40 is the frame's height. The label test shows the frame starting kLabelBand below
        // the top of the edit widget.
        edit->setBoxGeometry(20, y, 330, 40);
        return edit;
    }
    static bool Rests(TText* label) {
        // Resting state: at the frame's top, 16 point, half opacity, filling the box, painted
        // black.
        return label->Y() == 0 && label->FontSize() == 16 && label->Opacity() == 0.5 &&
               label->Align() == TAlignLayout::Client && label->FontColor() == QColor(Qt::black);
    }
    // Floating state: raised to kFloatY, 13 point, opaque, in the captured prompt colour
    // (palette::Text).
    static bool Floats(TText* label) {
        return label->Y() == TEdit::kFloatY && label->FontSize() == 13 && label->Opacity() == 1.0 &&
               label->FontColor() == QColor::fromRgba(palette::Text);
    }
    QWidget window;
    TEdit* email = nullptr;
    TEdit* senha = nullptr;
};

TEST_F(EditTest, LabelRestsInsideTheBoxInTheBoxFontColour) {
    TText* label = email->PlaceholderLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry().top(), TEdit::kLabelBand);  // Y 0 is the frame's top edge
    EXPECT_EQ(label->Y(), 0);
    EXPECT_EQ(label->Height(), 40);
    // The prompt colour is captured once. It is the colour the floating label takes, while the
    // resting label stays black.
    EXPECT_TRUE(email->FTextPromptColorCaptured);
    EXPECT_EQ(email->FTextPromptColor, QColor::fromRgba(palette::Text));
    EXPECT_EQ(label->FontColor(), QColor(Qt::black));
}

TEST_F(EditTest, EnteringFloatsTheLabelAndLeavingEmptyBringsItBack) {
    TText* label = email->PlaceholderLabel();
    email->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(WaitFor([label] { return Floats(label); }));

    senha->setFocus(Qt::TabFocusReason);  // leaves the e-mail box empty
    EXPECT_TRUE(WaitFor([label] { return Rests(label); }));

    email->setFocus(Qt::TabFocusReason);
    email->insert(QStringLiteral("ana@exemplo.com"));
    // Leaving with text must wait out both the animation and any delayed style step. Waiting one
    // more kStyleDelayMs shows that a late step does not pull the label back down.
    senha->setFocus(Qt::TabFocusReason);  // leaving with text keeps the label up
    // Once the label has come to rest (no animation left, its style step run) it is up, and it
    // stays up after any style step still due has had its turn.
    EXPECT_TRUE(WaitFor([label] { return !Animating(label) && Floats(label); }));
    ASSERT_TRUE(TimerMark(TEdit::kStyleDelayMs).Wait());
    EXPECT_FALSE(Animating(label));
    EXPECT_TRUE(Floats(label));
}

TEST_F(EditTest, TextSetByTheProgramFloatsTheLabel) {
    TText* label = senha->PlaceholderLabel();
    senha->setText(QStringLiteral("segredo"));
    EXPECT_TRUE(WaitFor([label] { return Floats(label); }));
    // clear() with no focus leaves the box empty, so the label must return to rest even though no
    // focus changed.
    senha->clear();  // empty and unfocused again
    EXPECT_TRUE(WaitFor([label] { return Rests(label); }));
}

TEST_F(EditTest, ADragAcrossTheBoxNeitherFocusesItNorMovesTheCaret) {
    email->clearFocus();  // the window gave its first box the focus
    ASSERT_FALSE(email->hasFocus());
    // Twenty pixels below the frame's top, in the middle of the 40 pixel box.
    const QPoint at(60, TEdit::kLabelBand + 20);
    QTest::mousePress(email, Qt::LeftButton, {}, at);
    EXPECT_FALSE(email->hasFocus());  // a press alone never focuses
    // The press only records where it happened, in posX and posY.
    EXPECT_EQ(email->posX, at.x());
    EXPECT_EQ(email->posY, at.y());
    // A 5 pixel move counts as a drag. It focuses nothing and resets the recorded press point to
    // 0.
    QTest::mouseRelease(email, Qt::LeftButton, {}, at + QPoint(0, 5));
    EXPECT_FALSE(email->hasFocus());
    EXPECT_EQ(email->posX, 0);
    EXPECT_EQ(email->posY, 0);

    QTest::mousePress(email, Qt::LeftButton, {}, at);
    // A sideways move of 5 pixels is also a drag.
    QTest::mouseRelease(email, Qt::LeftButton, {}, at + QPoint(5, 0));
    EXPECT_FALSE(email->hasFocus());

    QTest::mousePress(email, Qt::LeftButton, {}, at);
    // A 2 pixel move still counts as a tap, so it focuses the box.
    QTest::mouseRelease(email, Qt::LeftButton, {}, at + QPoint(2, 2));
    EXPECT_TRUE(email->hasFocus());
    EXPECT_EQ(email->posX, 0);
}

TEST_F(EditTest, TapPlacesTheCaretWhereThePressWas) {
    senha->setText(QStringLiteral("abcdefghij"));
    senha->setCursorPosition(0);
    const QPoint end(300, TEdit::kLabelBand + 20);
    // x 300 lies past the last of the ten characters in the 330 pixel box, so the tap puts the
    // caret at 10. The 1 pixel release move is still a tap.
    QTest::mousePress(senha, Qt::LeftButton, {}, end);
    QTest::mouseRelease(senha, Qt::LeftButton, {}, end + QPoint(1, 0));
    EXPECT_TRUE(senha->hasFocus());
    EXPECT_EQ(senha->cursorPosition(), 10);
}

TEST_F(EditTest, BoxWithoutLabelWorksAsAPlainEditBox) {
    // Built without CreateLabelled, the box has no label, and CheckPlaceholder must cope with
    // that.
    TEdit plain(&window);
    plain.setBoxGeometry(20, 240, 200, 40);
    plain.show();
    plain.setText(QStringLiteral("x"));
    plain.CheckPlaceholder();
    EXPECT_EQ(plain.PlaceholderLabel(), nullptr);
    EXPECT_EQ(plain.text(), "x");
}

}  // namespace
}  // namespace quenbal::shell::test
