/*
 * Checks the controller that stacks cards and other elements down a vertical scroll box, tracks a
 * single selection, reports selection, activation and reaching the end of the scroll, and drives
 * all of this from mouse and keyboard. It then checks the two card kinds on their own: the detail
 * card's highlighting and the charge card's status, layout and buttons. Every list case runs on a
 * fresh Lista. The case's action runs first, then the common checks of positionTop, selection,
 * highlight and event log, then any extra check. A last test saves pictures of both list kinds to
 * the folder named by QUENBAL_SCREENSHOT_DIR.
 */
#include "screens/card_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shell/colors.h"
#include "shell/elements.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_wait.h"

namespace quenbal::screens::test {
namespace {

using ::quenbal::test::RunQueuedSteps;
using ::quenbal::test::WaitFor;
using shell::TText;
using shell::TVertScrollBox;
using Log = std::vector<std::string>;

// Null gives "-", which is why the case table writes "-" for "nothing selected" and the log shows
// "-" for a missing previous item.
std::string Nome(const TFrmCardPai* card) {
    return card != nullptr ? card->TagString().toStdString() : "-";
}

// The cards a list shows (stacked and not cleared), in list order.
std::vector<TFrmCardPai*> Cards(const TVertScrollBox* box) {
    std::vector<TFrmCardPai*> cards;
    for (QObject* child : box->Content()->children()) {
        auto* card = qobject_cast<TFrmCardPai*>(child);
        // Hidden cards are skipped, so cards already cleared but not yet deleted do not count
        // here, unlike in Lista::Find.
        if (card != nullptr && !card->isHidden()) {
            cards.push_back(card);
        }
    }
    // Children come in creation order, not stacking order, so sorting by y gives the order the
    // user sees.
    std::sort(cards.begin(), cards.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    return cards;
}

// What a double click delivers: a click, then a double click event and its release.
void DoubleClick(QWidget* widget, QPoint at) {
    // A click followed by a double-click press and release gives two press/release pairs, which is
    // why a button under it counts two clicks.
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

void SaveScreenshot(QWidget& widget, const char* name) {
    const QString folder = QString::fromUtf8(QUENBAL_SCREENSHOT_DIR);
    // mkpath succeeds when the folder already exists, so repeated runs do not fail here; a failed
    // save reports the path it tried.
    QDir().mkpath(folder);
    const QString path = folder + "/" + name + ".png";
    EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
}

// A 300 by 200 list in a window, under a line edit the Tab key starts from, with every event of
// the controller written down.
struct Lista {
    // Each case builds its own Lista in place; the handlers set in Listen capture this, so a Lista
    // must stay where it was built.
    explicit Lista(bool withBox) {
        window.resize(320, 250);
        before = new QLineEdit(&window);
        before->setGeometry(0, 0, 300, 24);
        // Without a box the controller gets a null box, which the "no box" case uses to check that
        // nothing is stacked anywhere.
        if (withBox) {
            box = new TVertScrollBox(&window);
            box->setGeometry(0, 30, 300, 200);
        }
        controller = std::make_unique<TControllerVertScrollBox>(box);
        Listen();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void Listen() {
        // Each event becomes one line of text so a whole case can be compared as one vector, e.g.
        // "selected B A" for B chosen while A was selected.
        controller->OnItemSelected = [this](TFrmCardPai* item, TFrmCardPai* old) {
            log.push_back("selected " + Nome(item) + " " + Nome(old));
        };
        controller->OnItemActivated = [this](TFrmCardPai* item) { log.push_back("activated " + Nome(item)); };
        // The sender is checked against this list's box so an end event coming from any other
        // object shows up as a distinct entry.
        controller->OnScrollVerticalMaxChange = [this](QObject* sender) {
            log.push_back(sender == box ? "end" : "end from elsewhere");
        };
    }

    // The tag and the visible text both get the name, so Find and Nome can locate the card and the
    // log can name it; height defaults to the card's usual 50.
    TFrmCardItemDetail* Card(const char* name, int height = 50) {
        auto* card = new TFrmCardItemDetail;
        card->setTagString(QString::fromLatin1(name));
        card->ItemTx->setText(QString::fromLatin1(name));
        card->setHeight(height);
        controller->ItemAdd(card);
        return card;
    }

    // Searches every child of the content, hidden or not, and returns the first card whose tag
    // matches, or null.
    TFrmCardItemDetail* Find(const char* name) const {
        for (auto* card : box->Content()->findChildren<TFrmCardItemDetail*>()) {
            if (card->TagString() == QLatin1String(name)) {
                return card;
            }
        }
        return nullptr;
    }

    // Concatenates the names of all highlighted cards in list order, so "B" means B alone is
    // highlighted and "" means none; without a box it is always "".
    std::string Highlighted() const {
        std::string names;
        if (box != nullptr) {
            for (TFrmCardPai* card : Cards(box)) {
                if (card->Selecionado()) {
                    names += Nome(card);
                }
            }
        }
        return names;
    }

    // Sends the key to whatever widget has the focus, so a case tests where the focus really went
    // rather than forcing it.
    void Key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

    QWidget window;
    QLineEdit* before = nullptr;
    TVertScrollBox* box = nullptr;
    std::unique_ptr<TControllerVertScrollBox> controller;
    Log log;
};

struct Caso {
    const char* nome;
    bool box;
    std::function<void(Lista&)> act;
    // The controller's stacking position expected after the action, e.g. 51 after one 50-high
    // card.
    qreal positionTop;
    // Name of the card the controller reports as selected, or "-" for none.
    const char* selected;
    // Names of the highlighted cards run together, as Lista::Highlighted builds them.
    const char* highlighted;
    Log log;
    std::function<void(Lista&)> check;  // what else the case is about
};

TEST(ControllerVertScrollBox, StacksSelectsScrollsAndAnswersTheKeyboard) {
    quenbal::test::EnsureApplication();
    // Closing test windows one after another must not end the application between cases.
    QApplication::setQuitOnLastWindowClosed(false);
    const std::vector<Caso> casos = {
        {"a card stacks at the top across the list's width",
         true,
         [](Lista& l) { l.Card("A"); },
         51,
         "-",
         "",
         {},
         [](Lista& l) {
             TFrmCardItemDetail* a = l.Find("A");
             ASSERT_NE(a, nullptr);
             EXPECT_EQ(a->parentWidget(), l.box->Content());
             // The card is given the full 300 width of the box and starts at the top; its own 50
             // height is kept.
             EXPECT_EQ(a->geometry(), QRect(0, 0, 300, 50));
             EXPECT_TRUE(a->isVisible());
             EXPECT_EQ(a->Align(), shell::TAlignLayout::None);
         }},
        {"a heading stacks inset by 4 and moves positionTop past its whole height",
         true,
         [](Lista& l) {
             l.Card("A");
             auto* heading =
                 shell::NewText(nullptr, QStringLiteral("Empresas"), 13, shell::palette::TextMuted);
             heading->setObjectName(QStringLiteral("heading"));
             // A height of 20.7 ends up as a 21-high heading, so positionTop goes from 51 to 72
             // (51 + 21).
             l.controller->ItemAddTitle(heading, 20.7);
         },
         72,
         "-",
         "",
         {},
         [](Lista& l) {
             auto* heading = l.box->Content()->findChild<TText*>(QStringLiteral("heading"));
             ASSERT_NE(heading, nullptr);
             // The heading is inset by 4 on each side, so it is 300 - 8 = 292 wide and starts at x
             // = 4.
             EXPECT_EQ(heading->geometry(), QRect(4, 51, 292, 21));
             EXPECT_TRUE(heading->isVisible());
             // The next card starts right under it, with a name of its own.
             TFrmCardItemDetail* b = l.Card("B");
             EXPECT_EQ(b->y(), 72);
             EXPECT_NE(b->objectName(), l.Find("A")->objectName());
             // B takes 51 (its 50 plus 1), so 72 + 51 = 123.
             EXPECT_DOUBLE_EQ(l.controller->positionTop(), 123);
         }},
        {"another element keeps its own height and is not selectable",
         true,
         [](Lista& l) {
             l.Card("A");
             auto* item = new shell::TLayout;
             item->setObjectName(QStringLiteral("item"));
             item->setHeight(30);
             l.controller->ItemAddItem(item);
             // Selecting null while nothing is selected raises no event, which the empty expected
             // log confirms.
             l.controller->Select(nullptr);
         },
         82,
         "-",
         "",
         {},
         [](Lista& l) {
             auto* item = l.box->Content()->findChild<shell::TLayout*>(QStringLiteral("item"));
             ASSERT_NE(item, nullptr);
             // Same 4-pixel inset as a heading; its 30 height gives positionTop 51 + 30 + 1 = 82.
             EXPECT_EQ(item->geometry(), QRect(4, 51, 292, 30));
         }},
        {"selecting A then B raises both and highlights only B",
         true,
         [](Lista& l) {
             l.Card("A");
             l.Card("B");
             // The second Select passes A as the old item, which the expected log records as
             // "selected B A".
             l.controller->Select(l.Find("A"));
             l.controller->Select(l.Find("B"));
         },
         102,
         "B",
         "B",
         {"selected A -", "selected B A"},
         {}},
        {"a click selects and gives the list the keyboard",
         true,
         [](Lista& l) {
             l.Card("A");
             l.Card("B");
             // The point is inside the card's background, so the click reaches the card and the
             // list then takes the keyboard focus.
             QTest::mouseClick(l.Find("B")->backgroundRC, Qt::LeftButton, {}, QPoint(30, 20));
         },
         102,
         "B",
         "B",
         {"selected B -"},
         [](Lista& l) { EXPECT_TRUE(l.box->hasFocus()); }},
        {"a double click selects and activates",
         true,
         [](Lista& l) {
             l.Card("A");
             l.Card("B");
             // A double click on the card's text selects on the first click and activates on the
             // double click, giving two log lines in that order.
             DoubleClick(l.Find("B")->ItemTx, QPoint(5, 5));
         },
         102,
         "B",
         "B",
         {"selected B -", "activated B"},
         {}},
        {"a double click on a card's own button leaves the card alone",
         true,
         [](Lista& l) {
             auto* card = new TFrmCardItemCobranca;
             card->setTagString(QStringLiteral("X"));
             card->setStatusCollor(TFrmCardItemCobranca::kAguardando);
             int qr = 0;
             card->OnQRCodeClick = [&qr](TFrmCardItemCobranca*) { ++qr; };
             l.controller->ItemAdd(card);
             // The card's QR button takes both clicks, so the list sees neither a selection nor an
             // activation.
             DoubleClick(card->crOpenQrCode, QPoint(13, 13));
             // DoubleClick produces two full clicks, so the handler runs twice; it is reset
             // afterwards because it captures a local counter.
             EXPECT_EQ(qr, 2);  // two clicks of the button
             card->OnQRCodeClick = nullptr;
         },
         121,
         "-",
         "",
         {},
         {}},
        {"Clear empties the list and the next card goes to the top",
         true,
         [](Lista& l) {
             l.Card("A");
             l.Card("B");
             l.controller->Select(l.Find("A"));
             // Clear also drops the selection and resets positionTop to 0, so C is stacked back at
             // y 0.
             l.controller->Clear();
             EXPECT_EQ(l.controller->Selected(), nullptr);
             EXPECT_DOUBLE_EQ(l.controller->positionTop(), 0);
             l.Card("C");
         },
         51,
         "-",
         "",
         {"selected A -"},
         [](Lista& l) {
             // Cleared cards are deleted later, so the wait lets those deletions run until only C
             // remains.
             ASSERT_TRUE(
                 WaitFor([&l] { return l.box->Content()->findChildren<TFrmCardPai*>().size() == 1; }));
             EXPECT_EQ(l.Find("C")->y(), 0);
         }},
        {"content shorter than the box never reaches an end",
         true,
         [](Lista& l) {
             for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
                 l.Card(name);
             }
             // Six cards make 306 of content in a 200 box, so scrolling to 50 stays short of the
             // end at 106 and raises nothing.
             l.box->ScrollTo(50);
             l.controller->Clear();  // the viewport goes back to the top of an empty list
             l.Card("A");
             l.Card("B");
             l.box->ScrollTo(50);
             // A wheel step down over two cards (102 of content, less than the 200 box) has
             // nothing to scroll, so no end event can arise.
             QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(l.box, &wheel);
         },
         102,
         "-",
         "",
         {},
         {}},
        {"content 600 high raises the end event at the end, again on each arrival",
         true,
         [](Lista& l) {
             auto* tall = new shell::TLayout;
             tall->setHeight(600);
             l.controller->ItemAddItem(tall);
             // With 600 of content in a 200 box the end is at 400, so 399 raises nothing and 400
             // raises the first end event.
             l.box->ScrollTo(399);
             l.box->ScrollTo(400);
             // Moving back to 300 leaves the end, so the next arrival counts again.
             l.box->ScrollTo(300);
             // 1000 is past the range and lands on the end, giving the second "end".
             l.box->ScrollTo(1000);
         },
         601,
         "-",
         "",
         {"end", "end"},
         {}},
        {"no box: nothing is stacked",
         false,
         [](Lista& l) {
             // The card is owned here because no box will adopt it; the checks show it stays
             // unparented and gets no selection handler.
             const auto card = std::make_unique<TFrmCardItemDetail>();
             l.controller->ItemAdd(card.get());
             l.controller->ItemAddTitle(card.get());
             EXPECT_EQ(card->parent(), nullptr);
             EXPECT_FALSE(card->OnItemSelect);
             l.controller->Clear();
         },
         0,
         "-",
         "",
         {},
         [](Lista& l) { EXPECT_EQ(l.controller->Box(), nullptr); }},
        {"a null card or element changes nothing",
         true,
         [](Lista& l) {
             l.Card("A");
             l.controller->ItemAdd(nullptr);
             l.controller->ItemAddTitle(nullptr);
             l.controller->ItemAddItem(nullptr);
         },
         51,
         "-",
         "",
         {},
         {}},
        {"the keyboard moves the selection and Enter activates it",
         true,
         [](Lista& l) {
             l.Card("A");
             l.Card("B");
             l.Card("C");
             l.before->setFocus();
             // Tab from the line edit must move the focus into the list, which the next assertion
             // requires before any arrow key.
             l.Key(Qt::Key_Tab);
             ASSERT_TRUE(l.box->hasFocus());
             // From nothing selected, Down picks A, then B, End picks C, Down at the last card and
             // Up at the first raise nothing, and Return activates A.
             for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_End, Qt::Key_Down, Qt::Key_Up,
                                 Qt::Key_Home, Qt::Key_Up, Qt::Key_Return}) {
                 l.Key(key);
             }
             // Enter on the keypad activates just like Return, here for B.
             l.Key(Qt::Key_Down);
             l.Key(Qt::Key_Enter);
         },
         153,
         "B",
         "B",
         {"selected A -", "selected B A", "selected C B", "selected B C", "selected A B", "activated A",
          "selected B A", "activated B"},
         {}},
        {"the keyboard scrolls the selected card into view",
         true,
         [](Lista& l) {
             for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}) {
                 l.Card(name);
             }
             l.controller->Select(l.Find("A"));
             l.box->setFocus();
             // J starts at 9 × 51 = 459, so End must scroll the full range to show it, and
             // reaching that end also raises "end".
             l.Key(Qt::Key_End);  // J at 459..508: the list scrolls to its end
             EXPECT_DOUBLE_EQ(l.box->ScrollValue(), l.box->ScrollRange());
             l.Key(Qt::Key_Home);
             EXPECT_DOUBLE_EQ(l.box->ScrollValue(), 0);
             for (int i = 0; i < 4; ++i) {
                 // E starts at 4 × 51 = 204 and its bottom row is 253, so the view scrolls to 254
                 // - 200 = 54.
                 l.Key(Qt::Key_Down);  // E at 204..253: just enough to show its bottom
             }
             EXPECT_DOUBLE_EQ(l.box->ScrollValue(), 54);
         },
         510,
         "E",
         "E",
         {"selected A -", "selected J A", "end", "selected A J", "selected B A", "selected C B",
          "selected D C", "selected E D"},
         {}},
        {"the list's items follow its width",
         true,
         [](Lista& l) {
             l.Card("A");
             auto* heading = shell::NewText(nullptr, QStringLiteral("Contas"), 13, shell::palette::TextMuted);
             heading->setObjectName(QStringLiteral("heading"));
             heading->setHeight(20);
             l.controller->ItemAddTitle(heading);
             // Widening the box to 400 must resize what is already stacked.
             l.box->resize(400, 200);
         },
         72,
         "-",
         "",
         {},
         [](Lista& l) {
             EXPECT_EQ(l.Find("A")->width(), 400);
             // The heading keeps its inset of 4 on each side: 400 - 8 = 392.
             EXPECT_EQ(l.box->Content()->findChild<TText*>(QStringLiteral("heading"))->width(), 392);
         }},
        {"Clear from a background thread runs on the interface thread",
         true,
         [](Lista& l) {
             l.Card("A");
             std::atomic<bool> done = false;
             // The worker calls Clear off the interface thread; WaitFor keeps the interface
             // thread's events running meanwhile, so work handed to it there can finish.
             std::thread worker([&] {
                 l.controller->Clear();
                 done = true;
             });
             // The result is kept and the thread joined before asserting, so a failure never
             // leaves a joinable thread to be destroyed.
             const bool finished = WaitFor([&done] { return done.load(); });
             worker.join();
             ASSERT_TRUE(finished);
             l.Card("B");
         },
         51,
         "-",
         "",
         {},
         [](Lista& l) { EXPECT_EQ(l.Find("B")->y(), 0); }},
        {"a selection handler that empties the list leaves nothing selected",
         true,
         [](Lista& l) {
             l.Card("A");
             l.Card("B");
             // Replaces the logging handler with one that also empties the list from inside the
             // selection event.
             l.controller->OnItemSelected = [&l](TFrmCardPai* item, TFrmCardPai* old) {
                 l.log.push_back("selected " + Nome(item) + " " + Nome(old));
                 l.controller->Clear();
             };
             // After the handler clears, nothing stays selected and positionTop is 0, which the
             // common checks confirm.
             QTest::mouseClick(l.Find("A")->backgroundRC, Qt::LeftButton, {}, QPoint(30, 20));
         },
         0,
         "-",
         "",
         {"selected A -"},
         [](Lista& l) {
             EXPECT_TRUE(WaitFor([&l] { return l.box->Content()->findChildren<TFrmCardPai*>().isEmpty(); }));
         }},
        {"the destructor empties the list and stops listening",
         true,
         [](Lista& l) {
             l.Card("A");
             l.Card("B");
             l.Card("C");
             l.Card("D");
             l.Card("E");
         },
         255,
         "-",
         "",
         {},
         [](Lista& l) {
             // Destroying the controller hides every card at once; the deletions follow later,
             // hence the wait at the end.
             l.controller.reset();
             EXPECT_TRUE(Cards(l.box).empty());
             // Both the scroll and the key would have produced log lines if the controller's
             // handlers were still attached.
             l.box->ScrollTo(100);  // nobody listens any more
             QTest::keyClick(l.box, Qt::Key_Down);
             EXPECT_TRUE(l.log.empty());
             EXPECT_TRUE(WaitFor([&l] { return l.box->Content()->findChildren<TFrmCardPai*>().isEmpty(); }));
         }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A new window, box and controller per case, so no card, focus or handler carries over;
        // SCOPED_TRACE names the case in any failure.
        Lista lista(caso.box);
        caso.act(lista);
        EXPECT_DOUBLE_EQ(lista.controller->positionTop(), caso.positionTop);
        EXPECT_EQ(Nome(lista.controller->Selected()), caso.selected);
        EXPECT_EQ(lista.Highlighted(), caso.highlighted);
        EXPECT_EQ(lista.log, caso.log);
        if (caso.check) {
            caso.check(lista);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Cards

class CardTest : public ::testing::Test {
  protected:
    CardTest() {
        quenbal::test::EnsureApplication();
        // Card tests open and close windows too, and must not end the application.
        QApplication::setQuitOnLastWindowClosed(false);
    }
};

// What is painted fits inside the text's element (and that inside the card).
void ExpectFits(const TText* text, const QWidget* card) {
    const auto* fit = qobject_cast<const TFitText*>(text);
    ASSERT_NE(fit, nullptr) << text->objectName().toStdString();
    // Measures the text actually drawn, in the font actually used, against the element's width.
    EXPECT_LE(QFontMetrics(fit->VisibleFont()).horizontalAdvance(fit->VisibleText()), text->width())
        << text->objectName().toStdString();
    // The element's rectangle in card coordinates must lie wholly inside the card.
    const QRect inCard(text->mapTo(card, QPoint(0, 0)), text->size());
    EXPECT_TRUE(card->rect().contains(inCard)) << text->objectName().toStdString();
}

TEST_F(CardTest, DetailHighlightsWhenSelectedAndKeepsLongNamesInside) {
    TFrmCardItemDetail card;
    // A new detail card is 320 by 50 and shows a pointing hand.
    EXPECT_EQ(card.size(), QSize(320, 50));
    EXPECT_EQ(card.cursor().shape(), Qt::PointingHandCursor);
    card.ItemTx->setText(QStringLiteral("Padaria e Confeitaria Boa Vista do Jardim Botânico Ltda ME"));
    card.DetailTx->setText(QStringLiteral("CNPJ 12.345.678/0001-90 · Avenida Paulista, 1000 · São Paulo"));
    card.show();
    struct Estado {
        bool on;
        QRgb fill;
        QRgb item;
        QRgb detail;
    };
    // The detail line has the name's colour, #F1F5FE, on the dark card.
    for (const Estado& e :
         {Estado{false, 0xFF1F2630, 0xFFF1F5FE, 0xFFF1F5FE}, Estado{true, 0xFFF1F5FE, 0xFF1F2630, 0xFF1F2630},
          Estado{false, 0xFF1F2630, 0xFFF1F5FE, 0xFFF1F5FE}}) {
        SCOPED_TRACE(e.on ? "selected" : "not selected");
        // The states go off, on, off, so the last pass proves that deselecting restores every
        // colour and the normal weight.
        card.setSelecionado(e.on);
        EXPECT_EQ(card.Selecionado(), e.on);
        // Selected inverts the card: the fill takes the text colour and both lines take the dark
        // fill colour; both lines turn bold.
        EXPECT_EQ(card.backgroundRC->Fill().rgba(), e.fill);
        EXPECT_EQ(card.ItemTx->FontColor().rgba(), e.item);
        EXPECT_EQ(card.DetailTx->FontColor().rgba(), e.detail);
        EXPECT_EQ(card.ItemTx->Bold(), e.on);
        EXPECT_EQ(card.DetailTx->Bold(), e.on);
        for (const TText* text : {card.ItemTx, card.DetailTx}) {
            ExpectFits(text, &card);
        }
        // The name is too long for the card, so the drawn text is shortened and ends in an
        // ellipsis.
        EXPECT_TRUE(qobject_cast<TFitText*>(card.ItemTx)->VisibleText().endsWith(QChar(0x2026)));
        EXPECT_LT(card.ItemTx->geometry().bottom(), card.DetailTx->geometry().top() + 2);
    }

    // A click on the card's face asks for its selection.
    std::vector<std::pair<TFrmCardPai*, TFrmCardPai*>> asked;
    // The second argument comes through as null when the card asks on its own.
    card.OnItemSelect = [&asked](TFrmCardPai* item, TFrmCardPai* other) { asked.emplace_back(item, other); };
    QTest::mouseClick(card.backgroundRC, Qt::LeftButton, {}, QPoint(100, 20));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, &card);
    EXPECT_EQ(asked[0].second, nullptr);
}

// Before its status is set a charge card shows the design's: a sea-green dot, "Pix Recebido" and the
// QR button.
TEST_F(CardTest, ANewChargeCardShowsTheDesignsStatus) {
    TFrmCardItemCobranca card;
    card.show();
    // The status colour read back is the one set at construction, and the status dot is painted
    // with it.
    EXPECT_EQ(card.StatusCollor(), 0xFF2E8B57);
    EXPECT_EQ(card.crStatus->Fill().rgba(), 0xFF2E8B57);
    EXPECT_EQ(card.txStatusDescricao->Text(), QStringLiteral("Pix Recebido"));
    EXPECT_TRUE(card.crOpenQrCode->isVisible());
    EXPECT_TRUE(card.crOptions->isVisible());
    EXPECT_GT(card.crOptions->x(), card.crOpenQrCode->x());
}

TEST_F(CardTest, ChargeShowsStatusDescriptionAndAmount) {
    struct Linha {
        QRgb status;
        int descricaoLength;
        double valor;
        bool qrVisible;
        qreal fontSize;
        const char* valorText;
    };
    int rightEdge = -1;
    // Rows pair a status colour with a description length: 39 keeps the 13 font and 40 drops to
    // 11, and only the first colour shows the QR button, even though the last differs from it by
    // one.
    for (const Linha& l :
         {Linha{0xFFFFD700, 39, 1234.5, true, 13, "1.234,50"}, Linha{0xFF2E8B57, 40, 0.5, false, 11, "0,50"},
          Linha{0xFFFF0000, 0, 1234567.891, false, 13, "1.234.567,89"},
          Linha{0xFFFFD701, 80, 99999999.99, false, 11, "99.999.999,99"}}) {
        SCOPED_TRACE(l.valorText);
        TFrmCardItemCobranca card;
        // A run of wide letters makes the description's length decide the font size.
        card.setDescricao(QString(l.descricaoLength, QLatin1Char('W')));
        card.setDataHora(QStringLiteral("12/03/2025 14:32"));
        card.setStatusDescricao(QStringLiteral("Aguardando pagamento"));
        card.setStatusCollor(l.status);
        // Amounts show with dot thousands and comma decimals, rounded to two places, e.g.
        // 1234567.891 → "1.234.567,89".
        card.setValor(l.valor);
        card.show();
        // A charge card is 323 by 120 and keeps the plain arrow cursor.
        EXPECT_EQ(card.size(), QSize(323, 120));
        EXPECT_EQ(card.cursor().shape(), Qt::ArrowCursor);
        EXPECT_EQ(card.crOpenQrCode->isVisible(), l.qrVisible);
        EXPECT_TRUE(card.crOptions->isVisible());
        EXPECT_EQ(card.crStatus->Fill().rgba(), l.status);
        EXPECT_EQ(card.StatusCollor(), l.status);
        EXPECT_DOUBLE_EQ(card.txDescricao->FontSize(), l.fontSize);
        EXPECT_EQ(card.txValor->Text().toStdString(), l.valorText);

        // The amount ends at the same place on every card, "R$" just before it; the texts fit
        // and stay clear of the buttons and of each other.
        if (rightEdge < 0) {
            // The first card's right edge for the amount is the reference all later cards must
            // match.
            rightEdge = card.txValor->geometry().right();
        }
        EXPECT_EQ(card.txValor->geometry().right(), rightEdge);
        // The space between the "R$" text and the amount must lie between 0 and 6 pixels.
        const int gap = card.txValor->x() - (card.txMoeda->geometry().right() + 1);
        EXPECT_GE(gap, 0);
        EXPECT_LE(gap, 6);
        EXPECT_LT(card.txStatusDescricao->geometry().right(), card.txMoeda->x());
        EXPECT_LT(card.crStatus->geometry().right(), card.txStatusDescricao->x());
        // When the QR button is hidden, the texts only have to stay left of the options button.
        const int firstButton = l.qrVisible ? card.crOpenQrCode->x() : card.crOptions->x();
        EXPECT_LT(card.txDescricao->geometry().right(), firstButton);
        EXPECT_LT(card.txDataHora->geometry().right(), firstButton);
        EXPECT_GT(card.crOptions->x(), card.crOpenQrCode->x());  // the options button is outermost
        for (const TText* text : {card.txDescricao, card.txStatusDescricao, card.txValor}) {
            ExpectFits(text, &card);
        }
    }
}

TEST_F(CardTest, ChargeButtonsAnswerTheMouseAndTheKeyboard) {
    QWidget window;
    window.resize(340, 160);
    auto* before = new QLineEdit(&window);
    before->setGeometry(0, 0, 300, 24);
    auto* card = new TFrmCardItemCobranca(&window);
    card->move(0, 30);
    card->setStatusCollor(TFrmCardItemCobranca::kAguardando);
    Log log;
    card->OnButtonClick = [&log, card](TFrmCardItemCobranca* c) {
        log.push_back(c == card ? "options" : "?");
    };
    card->OnQRCodeClick = [&log, card](TFrmCardItemCobranca* c) { log.push_back(c == card ? "qr" : "?"); };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Each button is clicked once here, giving "qr" then "options" in the log.
    for (shell::TCircle* button : {card->crOpenQrCode, card->crOptions}) {
        EXPECT_EQ(button->size(), QSize(26, 26));
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(13, 13));
    }
    before->setFocus();
    // Tab from the line edit lands on the QR button first, so that button is in the tab chain
    // before the options button.
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(card->crOpenQrCode->hasFocus());
    // Return on the QR button and Space on the options button trigger them just as a click does.
    QTest::keyClick(card->crOpenQrCode, Qt::Key_Return);
    QTest::keyClick(card->crOpenQrCode, Qt::Key_Tab);
    ASSERT_TRUE(card->crOptions->hasFocus());
    QTest::keyClick(card->crOptions, Qt::Key_Space);
    EXPECT_EQ(log, (Log{"qr", "options", "qr", "options"}));

    // Paid: no QR code to reopen, the keyboard goes straight to the options.
    card->setStatusCollor(0xFF2E8B57);
    // With a paid status the QR button is hidden, so Tab now reaches the options button directly.
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_TRUE(card->crOptions->hasFocus());
}

// Pictures of the two kinds of list, for a look at them.
TEST_F(CardTest, Screenshots) {
    {
        // The panel owns the box, and the controller below is declared later, so the controller is
        // destroyed first while its box still exists.
        auto fundo =
            std::unique_ptr<shell::TRectangle>(shell::NewPanel(nullptr, shell::palette::Background, 0));
        fundo->resize(340, 290);
        auto* box = new TVertScrollBox(fundo.get());
        box->setGeometry(10, 10, 320, 270);
        fundo->show();
        TControllerVertScrollBox lista(box);
        auto* heading = shell::NewText(nullptr, QStringLiteral("Selecione a empresa"), 13,
                                       shell::palette::TextMuted, true);
        heading->setHorzAlign(Qt::AlignLeft);
        heading->setHeight(24);
        // The heading comes first, but Cards lists only cards, so index 1 below is the second
        // company.
        lista.ItemAddTitle(heading);
        const std::vector<std::pair<QString, QString>> empresas = {
            {QStringLiteral("Padaria Boa Vista"), QStringLiteral("CNPJ 12.345.678/0001-90")},
            {QStringLiteral("Mercado Mendes"), QStringLiteral("CNPJ 98.765.432/0001-10")},
            {QStringLiteral("Padaria e Confeitaria Boa Vista do Jardim Botânico Ltda ME"),
             QStringLiteral("CNPJ 11.222.333/0001-44 · Avenida Paulista, 1000, São Paulo")},
            {QStringLiteral("Açougue São Jorge"), QStringLiteral("CPF 123.456.789-09")},
        };
        for (const auto& [nome, detalhe] : empresas) {
            auto* card = new TFrmCardItemDetail;
            card->ItemTx->setText(nome);
            card->DetailTx->setText(detalhe);
            lista.ItemAdd(card);
        }
        lista.Select(Cards(box).at(1));
        // Queued layout work has to run before the grab, or the picture would show the list before
        // it is stacked.
        ASSERT_TRUE(RunQueuedSteps());
        SaveScreenshot(*fundo, "card_list_detail");
    }
    {
        auto fundo =
            std::unique_ptr<shell::TRectangle>(shell::NewPanel(nullptr, shell::palette::Background, 0));
        fundo->resize(343, 400);
        auto* box = new TVertScrollBox(fundo.get());
        box->setGeometry(10, 10, 323, 380);
        fundo->show();
        TControllerVertScrollBox lista(box);
        struct Cobranca {
            const char* descricao;
            const char* status;
            QRgb cor;
            double valor;
        };
        // The three statuses give one card with the QR button and two without, for the picture.
        for (const Cobranca& c :
             {Cobranca{"Pão francês e café", "Aguardando", TFrmCardItemCobranca::kAguardando, 18.9},
              Cobranca{"Encomenda de bolo de aniversário para sábado", "Liquidado", 0xFF2E8B57, 1234.5},
              Cobranca{"Cesta básica", "Cancelado", 0xFFFF0000, 98765.43}}) {
            auto* card = new TFrmCardItemCobranca;
            card->setDataHora(QStringLiteral("12/03/2025 14:32"));
            card->setDescricao(QString::fromUtf8(c.descricao));
            card->setStatusDescricao(QString::fromUtf8(c.status));
            card->setStatusCollor(c.cor);
            card->setValor(c.valor);
            lista.ItemAdd(card);
        }
        // Runs queued work so the grab shows the three cards laid out.
        ASSERT_TRUE(RunQueuedSteps());
        SaveScreenshot(*fundo, "card_list_cobranca");
    }
}

}  // namespace
}  // namespace quenbal::screens::test
