/*
 * Checks the money box, which keeps a string of digits and shows it in reais, with two decimals
 * after a comma and dots grouping thousands. Typed digits always go to the end, whatever the caret
 * or selection. Backspace and Delete take off the last digit, other characters are ignored, and
 * the caret ends at the end. Pasted text, from Ctrl+V or the X11 middle button, is read as one
 * whole price or refused, leaving the amount as it was. Format turns a digit string into the shown
 * text.
 */
#include "shell/edit_valor.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <functional>

#include "tests/shell/shell_test_support.h"

namespace quenbal::shell::test {
namespace {

class EditValorTest : public QtTest {
  protected:
    void SetUp() override {
        // Eleven digits, nine of reais and two of cents, cap the amount at 999.999.999,99. Twelve
        // nines typed later keep only eleven.
        box.setMaxDigits(11);
        box.show();
        box.setFocus();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(&box, key, modifiers); }
    void Type(const char* keys) { QTest::keyClicks(&box, QString::fromLatin1(keys)); }
    TEditValor box;
};

// Whatever the caret and the selection, a digit goes to the end; the amount reads as cents.
TEST_F(EditValorTest, DigitsAlwaysAppendAndTheAmountIsCents) {
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* shows;
    };
    // The steps run in order on one box, each starting from what the previous step left. Trace:
    // "125" shows 1,25, then Home and 3 still append, giving digits 1253 and 12,53.
    const std::vector<Step> steps = {
        {"125", [&] { Type("125"); }, "1,25"},
        {"Home then 3", [&] { Key(Qt::Key_Home), Type("3"); }, "12,53"},
        {"Left twice then 4", [&] { Key(Qt::Key_Left), Key(Qt::Key_Left), Type("4"); }, "125,34"},
        {"a click at the start then 0",
         [&] {
             // A click at x 2 would put an ordinary caret at the start, yet the 0 still appends:
             // 125340 shows 1.253,40.
             QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(2, box.height() / 2));
             Type("0");
         },
         "1.253,40"},
        {"everything selected then 9", [&] { Key(Qt::Key_A, Qt::ControlModifier), Type("9"); }, "12.534,09"},
        {"Backspace at the start", [&] { Key(Qt::Key_Home), Key(Qt::Key_Backspace); }, "1.253,40"},
        {"Delete takes the last digit too", [&] { Key(Qt::Key_Home), Key(Qt::Key_Delete); }, "125,34"},
        {"letters and signs", [&] { Type("a-,.+"); }, "125,34"},
        {"leading zeros", [&] { box.setText(QString()), Type("0007"); }, "0,07"},
        {"a pasted price replaces the amount, in reais",
         [&] {
             // The paste replaces the whole amount rather than inserting at the caret: the digits
             // become 7105, shown as 71,05.
             QApplication::clipboard()->setText(QStringLiteral("R$ 71,05"));
             Key(Qt::Key_Home);
             Key(Qt::Key_V, Qt::ControlModifier);
         },
         "71,05"},
        {"a paste that is no price is refused",
         [&] {
             // "1.0x5" holds a letter, so the whole paste is refused and 71,05 stays.
             QApplication::clipboard()->setText(QStringLiteral("R$ 1.0x5"));
             Key(Qt::Key_V, Qt::ControlModifier);
         },
         "71,05"},
        {"a paste past the cap is refused",
         [&] {
             // Ten digits of reais plus two of cents make twelve, past the cap of eleven, so the
             // paste is refused.
             QApplication::clipboard()->setText(QStringLiteral("1234567890"));
             Key(Qt::Key_V, Qt::ControlModifier);
         },
         "71,05"},
        {"typing after a paste keeps the cents rule", [&] { Type("2"); }, "710,52"},
        {"the program sets a text", [&] { box.setText(QStringLiteral("12,50")); }, "12,50"},
        {"up to the cap", [&] { box.clear(), Type("999999999999"); }, "999.999.999,99"},
        {"Backspace to nothing",
         [&] {
             // Twelve Backspaces clear all eleven digits with one to spare. The extra key is
             // harmless, and no digits shows 0,00.
             for (int i = 0; i < 12; ++i)
                 Key(Qt::Key_Backspace);
         },
         "0,00"},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(box.text().toStdString(), step.shows) << step.what;
        // After every step the caret sits at the end of the shown text.
        EXPECT_EQ(box.cursorPosition(), box.text().size()) << step.what;
    }
}

// A pasted text is a price in reais, or refused whole: the amount before it stays.
TEST_F(EditValorTest, APastedPriceIsReadInReaisAndAnythingElseIsRefused) {
    struct Case {
        const char* pasted;
        const char* shows;  // nullptr: refused, the amount stays
    };
    // Either sign may separate the cents when one or two digits follow it, and groups must hold
    // three digits. A single comma followed by three digits could be cents or a group, so it is
    // refused, while a dot followed by three digits groups thousands.
    const Case cases[] = {
        {"10,5", "10,50"},
        {"10.5", "10,50"},
        {"25", "25,00"},
        {"R$ 1.000,50", "1.000,50"},
        {"r$1000,5", "1.000,50"},
        {"1,000.50", "1.000,50"},
        {"1.000", "1.000,00"},
        {"12.345.678", "12.345.678,00"},
        {"  7,05\n", "7,05"},
        {"0,99", "0,99"},
        {"007", "7,00"},
        {"999999999,99", "999.999.999,99"},  // the cap itself
        {"1000000000", nullptr},             // past the cap
        {"", nullptr},
        {"R$", nullptr},
        {"abc", nullptr},
        {"12abc", nullptr},
        {"-5", nullptr},
        {"+5", nullptr},
        {"10,505", nullptr},    // a third decimal, or a thousand written the other way: unclear
        {"1,000,000", "1.000.000,00"},
        {"10.505", "10.505,00"},
        {"1.000.50", nullptr},  // one sign cannot group and separate the cents
        {"1.00,5", nullptr},    // groups of three or none
        {"1,000,5", nullptr},
        {"10,", nullptr},
        {",5", nullptr},
        {"5 reais", nullptr},
        {"1e3", nullptr},
        {"\u0661\u0662", nullptr},  // digits of another script
    };
    for (const Case& c : cases) {
        const QString pasted = QString::fromUtf8(c.pasted);
        SCOPED_TRACE(c.pasted);
        // Each case starts from 3,21, so a refused paste shows as 3,21 left unchanged.
        box.setText(QStringLiteral("3,21"));
        QApplication::clipboard()->setText(pasted);
        Key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box.text().toStdString(), c.shows ? c.shows : "3,21");
        // The X11 selection's middle-button paste reads the same way.
        if (QApplication::clipboard()->supportsSelection()) {
            box.setText(QStringLiteral("3,21"));
            QApplication::clipboard()->setText(pasted, QClipboard::Selection);
            QTest::mouseClick(&box, Qt::MiddleButton);
            EXPECT_EQ(box.text().toStdString(), c.shows ? c.shows : "3,21");
        }
    }
}

TEST_F(EditValorTest, FormatGroupsThousandsAndKeepsTwoDecimals) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "0,00"},    {"5", "0,05"},          {"50", "0,50"},
        {"500", "5,00"}, {"123456", "1.234,56"}, {"99999999999", "999.999.999,99"},
    };
    // The last two digits are the cents and the rest are grouped by threes from the right. Empty
    // input shows 0,00 and "5" shows 0,05. Trace: 123456 splits into 1234 and 56, giving 1.234,56.
    for (const auto& [digits, shown] : cases) {
        EXPECT_EQ(TEditValor::Format(QString::fromLatin1(digits)).toStdString(), shown) << digits;
    }
}

}  // namespace
}  // namespace quenbal::shell::test
