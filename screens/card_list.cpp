/*
 * Builds the card widgets of a list and the controller that stacks them in a vertical scroll box.
 * A click makes a card raise OnItemSelect. The controller hooks that to Select, which calls
 * OnItemSelected first and only then moves the highlight through each card's setSelecionado. The
 * controller keeps positionTop_ as the next free y, a list of stacked items it rewidths when the
 * box resizes, and a generation counter that Clear bumps so that a handler which empties the list
 * stops Select from marking cards already let go. Keys and double clicks reach it through event
 * filters it installs on the box, on each card and on that card's children. Clear called off the
 * interface thread is posted to it, and removed widgets are freed with deleteLater.
 */
#include "screens/card_list.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <utility>

#include "common/formatting.h"
#include "shell/colors.h"
#include "shell/thread.h"

namespace quenbal::screens {

using namespace quenbal::shell;

namespace {

constexpr QRgb kTextoClaroMudo = 0xFF5B6573;  // secondary text on the light charge card
// Compared with text.size() in setDescricao: a 39-character description stays at 13, while one of
// 40 drops to 11.
constexpr int kDescricaoLonga = 40;           // from this many characters the description is smaller

// A round button of the charge card: a dark disc with a light icon drawn on it.
class TBotaoRedondo : public TCircle {
  public:
    // Paint draws three dots for Opcoes and the QR glyph for any other value.
    enum class Icone { QrCode, Opcoes };

    TBotaoRedondo(QWidget* parent, Icone icone) : TCircle(parent), icone_(icone) {
        setFill(QColor::fromRgba(palette::Panel));
        setStrokeKind(TBrushKind::None);
        // The same 26 as kBotao in Posicionar, which sets the final geometry.
        resize(26, 26);
    }

  protected:
    void Paint(QPainter& painter) override {
        // The disc is painted first so the icon lands on top of it.
        TCircle::Paint(painter);
        const QColor cor = QColor::fromRgba(palette::Text);
        const QPointF centro(width() / 2.0, height() / 2.0);
        if (icone_ == Icone::Opcoes) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(cor);
            // Dots at -5, 0 and +5 pixels from the centre, each of radius 1.7.
            for (int i = -1; i <= 1; ++i) {
                painter.drawEllipse(centro + QPointF(i * 5.0, 0), 1.7, 1.7);
            }
            return;
        }
        // Three finder squares and a few modules: enough to read as a QR code at this size.
        const qreal lado = 12;
        // A 12-pixel square centred on the button: on a 26-pixel button it spans 7 to 19.
        const QRectF area(centro.x() - lado / 2, centro.y() - lado / 2, lado, lado);
        const qreal quadro = 5;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(cor, 1.2));
        // Finder squares at the top-left, top-right and bottom-left corners; the 0.6 inset is half
        // the 1.2 pen, so the stroke stays inside each 5-pixel box.
        for (const QPointF& canto : {area.topLeft(), QPointF(area.right() - quadro, area.top()),
                                     QPointF(area.left(), area.bottom() - quadro)}) {
            painter.drawRect(QRectF(canto, QSizeF(quadro, quadro)).adjusted(0.6, 0.6, -0.6, -0.6));
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(cor);
        // The bottom-right corner, where there is no finder square, gets three small modules.
        for (const QPointF& modulo : {QPointF(area.right() - 4.5, area.bottom() - 4.5),
                                      QPointF(area.right() - 1.5, area.bottom() - 1.5),
                                      QPointF(area.right() - 1.5, area.bottom() - 4.5)}) {
            painter.drawRect(QRectF(modulo, QSizeF(1.6, 1.6)));
        }
        // A 1.2-pixel dot 2 pixels in from each finder's corner, which puts it near the middle of
        // the 5-pixel square.
        for (const QPointF& ponto :
             {area.topLeft() + QPointF(2, 2), QPointF(area.right() - 3, area.top() + 2),
              QPointF(area.left() + 2, area.bottom() - 3)}) {
            painter.drawRect(QRectF(ponto, QSizeF(1.2, 1.2)));
        }
    }

  private:
    Icone icone_;
};

// The small clock before the date and time of a charge.
class TRelogio : public TControl {
  public:
    explicit TRelogio(QWidget* parent) : TControl(parent) {
        resize(14, 14);
        // A press on the clock goes past it instead of stopping there.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void Paint(QPainter& painter) override {
        const QColor cor = QColor::fromRgba(kTextoClaroMudo);
        // Inset by half the 1.5 pen so the circle is not clipped at the 14 by 14 edge.
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setBrush(Qt::NoBrush);
        QPen pen(cor, 1.5);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawEllipse(r);
        const QPointF centro = r.center();
        // Two hands from the centre: one up by 30% of the height, one right by 24% of the width.
        painter.drawLine(centro, centro + QPointF(0, -r.height() * 0.3));
        painter.drawLine(centro, centro + QPointF(r.width() * 0.24, 0));
    }
};

// Every text of the cards starts as a left- and top-aligned TFitText; callers change the alignment
// afterwards where they need to.
TFitText* NovoTexto(QWidget* parent, qreal size, QRgb color, bool bold,
                    TFitText::Fit fit = TFitText::Fit::Elide) {
    auto* t = new TFitText(parent, fit);
    t->setFontSize(size);
    t->setFontColor(QColor::fromRgba(color));
    t->setBold(bold);
    t->setHorzAlign(Qt::AlignLeft);
    t->setVertAlign(Qt::AlignTop);
    return t;
}

// Raises the card's OnItemSelect through a copy: the handler may replace it or clear the list.
void PedirSelecao(TFrmCardPai* card) {
    if (card->OnItemSelect) {
        const auto handler = card->OnItemSelect;
        // The second argument is always null here; the controller's handler ignores it.
        handler(card, nullptr);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TFitText

TFitText::TFitText(QWidget* parent, Fit fit, qreal minimumSize)
    : TText(parent), fit_(fit), minimumSize_(minimumSize) {}

// With Shrink, the pixel size drops one step at a time until the whole text fits the width or
// reaches the minimum, rounded and never below 1. For example, a size-22 amount in a narrow box
// tries 21, 20 and so on; if it is still too wide at the minimum, it stops there and elision cuts
// the rest.
QFont TFitText::VisibleFont() const {
    QFont font = TextFont();
    if (fit_ == Fit::Shrink) {
        const int minimum = std::max(1, static_cast<int>(std::lround(minimumSize_)));
        while (font.pixelSize() > minimum && QFontMetrics(font).horizontalAdvance(Text()) > width()) {
            font.setPixelSize(font.pixelSize() - 1);
        }
    }
    return font;
}

// Same steps as Paint: the shrunken font first, then elision at the right edge.
QString TFitText::VisibleText() const {
    return QFontMetrics(VisibleFont()).elidedText(Text(), Qt::ElideRight, width());
}

void TFitText::Paint(QPainter& painter) {
    // An empty text paints nothing.
    if (Text().isEmpty()) {
        return;
    }
    const QFont font = VisibleFont();
    const QString shown = QFontMetrics(font).elidedText(Text(), Qt::ElideRight, width());
    // A tool tip only when something was cut off; a fully shown text clears it.
    setToolTip(shown == Text() ? QString() : Text());
    painter.setFont(font);
    painter.setPen(FontColor());
    if (fit_ == Fit::Shrink && VertAlign() == Qt::AlignTop) {
        // A smaller size keeps the line where the full size would sit, beside texts that do not.
        const qreal baseline = QFontMetricsF(TextFont()).ascent();
        const qreal advance = QFontMetricsF(font).horizontalAdvance(shown);
        qreal x = 0;
        // drawText at a point has no alignment, so right and centre placement are computed from
        // the shrunken advance.
        if (HorzAlign() & Qt::AlignRight) {
            x = width() - advance;
        } else if (HorzAlign() & Qt::AlignHCenter) {
            x = (width() - advance) / 2;
        }
        painter.drawText(QPointF(x, baseline), shown);
        return;
    }
    // Every other case lets Qt align inside the rect; TextSingleLine keeps a long text from
    // wrapping.
    painter.drawText(rect(), static_cast<int>(HorzAlign() | VertAlign()) | Qt::TextSingleLine, shown);
}

// ---------------------------------------------------------------------------------------------
// TFrmCardPai

TFrmCardPai::TFrmCardPai(QWidget* parent) : TControl(parent) {
    setFont(DefaultFont(14));
    resize(320, 50);
    setOnClick([this](TControl*) { PedirSelecao(this); });  // also gives the pointing hand
}

// ---------------------------------------------------------------------------------------------
// TFrmCardItemDetail

TFrmCardItemDetail::TFrmCardItemDetail(QWidget* parent) : TFrmCardPai(parent) {
    backgroundRC = NewPanel(this, palette::Panel, 10);
    backgroundRC->setObjectName(QStringLiteral("backgroundRC"));
    backgroundRC->setAlign(TAlignLayout::Client);
    backgroundRC->setMargins(2);
    // The panel covers the card and receives its clicks, so it raises the same selection request
    // as the card.
    backgroundRC->setOnClick([this](TControl*) { PedirSelecao(this); });

    ItemTx = NovoTexto(backgroundRC, 14, palette::Text, false);
    ItemTx->setObjectName(QStringLiteral("ItemTx"));
    // A fixed 18-pixel line at the top.
    ItemTx->setHeight(18);
    ItemTx->setAlign(TAlignLayout::Top);
    ItemTx->setMargins(QMargins(8, 6, 8, 4));

    // Under the name, down to the card's bottom edge.
    DetailTx = NovoTexto(backgroundRC, 11, palette::Text, false);
    DetailTx->setObjectName(QStringLiteral("DetailTx"));
    // Aligned to the bottom, so the detail sits on the card's lower edge whatever its height.
    DetailTx->setVertAlign(Qt::AlignBottom);
    DetailTx->setAlign(TAlignLayout::Client);
    DetailTx->setMargins(QMargins(8, 0, 8, 4));
    // Applies the unselected colours and weight once, before any selection.
    setSelecionado(false);
}

// Swaps the fill with the text colour and makes both texts bold when on; the base records the flag
// read by Selecionado().
void TFrmCardItemDetail::setSelecionado(bool on) {
    TFrmCardPai::setSelecionado(on);
    backgroundRC->setFill(QColor::fromRgba(on ? palette::Text : palette::Panel));
    ItemTx->setFontColor(QColor::fromRgba(on ? palette::Panel : palette::Text));
    DetailTx->setFontColor(QColor::fromRgba(on ? palette::Panel : palette::Text));
    ItemTx->setBold(on);
    DetailTx->setBold(on);
}

// ---------------------------------------------------------------------------------------------
// TFrmCardItemCobranca

TFrmCardItemCobranca::TFrmCardItemCobranca(QWidget* parent) : TFrmCardPai(parent) {
    // The design size; Stack later sets the width to the list's width.
    resize(323, 120);
    // Overrides the pointing hand the base's click handler gives.
    setCursor(Qt::ArrowCursor);

    // The panel's fill is the text colour, so the texts on it use the panel colour. Posicionar
    // places every child by geometry, not by alignment.
    rcBackGround = NewPanel(this, palette::Text, 10);
    rcBackGround->setObjectName(QStringLiteral("rcBackGround"));

    relogio_ = new TRelogio(rcBackGround);
    txDataHora = NovoTexto(rcBackGround, 11, kTextoClaroMudo, false);
    txDataHora->setObjectName(QStringLiteral("txDataHora"));
    txDataHora->setVertAlign(Qt::AlignVCenter);
    txDescricao = NovoTexto(rcBackGround, 13, palette::Panel, true);
    txDescricao->setObjectName(QStringLiteral("txDescricao"));
    txDescricao->setVertAlign(Qt::AlignVCenter);

    crOpenQrCode = new TBotaoRedondo(rcBackGround, TBotaoRedondo::Icone::QrCode);
    crOpenQrCode->setObjectName(QStringLiteral("crOpenQrCode"));
    crOpenQrCode->setToolTip(QStringLiteral("Abrir o QR Code"));
    // The handler is copied before the call, in case it replaces or clears OnQRCodeClick.
    crOpenQrCode->setOnClick([this](TControl*) {
        if (OnQRCodeClick) {
            const auto handler = OnQRCodeClick;
            handler(this);
        }
    });
    crOpenQrCode->setKeyboardActivation(true, 13);
    crOptions = new TBotaoRedondo(rcBackGround, TBotaoRedondo::Icone::Opcoes);
    crOptions->setObjectName(QStringLiteral("crOptions"));
    crOptions->setToolTip(QStringLiteral("Mais opções"));
    crOptions->setOnClick([this](TControl*) {
        if (OnButtonClick) {
            const auto handler = OnButtonClick;
            handler(this);
        }
    });
    crOptions->setKeyboardActivation(true, 13);
    // Tab moves from the QR button to the options button.
    QWidget::setTabOrder(crOpenQrCode, crOptions);

    lnDivisao_ = new TLine(rcBackGround);
    lnDivisao_->setStroke(QColor::fromRgba(palette::Button));
    lnDivisao_->setStrokeThickness(1);

    crStatus = new TCircle(rcBackGround);
    crStatus->setObjectName(QStringLiteral("crStatus"));
    crStatus->setStrokeKind(TBrushKind::None);
    crStatus->resize(16, 16);
    txStatusDescricao = NovoTexto(rcBackGround, 13, palette::Panel, true);
    txStatusDescricao->setObjectName(QStringLiteral("txStatusDescricao"));
    txMoeda = NovoTexto(rcBackGround, 16, palette::Panel, false);
    txMoeda->setObjectName(QStringLiteral("txMoeda"));
    txMoeda->setText(QStringLiteral("R$"));
    // Only the amount shrinks, so a large value stays on one line beside "R$".
    txValor = NovoTexto(rcBackGround, 22, palette::Panel, true, TFitText::Fit::Shrink);
    txValor->setObjectName(QStringLiteral("txValor"));
    txValor->setHorzAlign(Qt::AlignRight);

    // The design's status, which a charge keeps when its status is none the list knows: a
    // sea-green dot, "Pix Recebido", and the QR button shown.
    setStatusCollor(kStatusPadrao);
    setStatusDescricao(QStringLiteral("Pix Recebido"));
    crOpenQrCode->show();
    // Formats 0 and lays out again now that every child exists.
    setValor(0);
}

void TFrmCardItemCobranca::setDescricao(const QString& text) {
    txDescricao->setText(text);
    // The font size follows the length: for example, 39 characters give 13 and 40 give 11.
    txDescricao->setFontSize(text.size() < kDescricaoLonga ? 13 : 11);
}

void TFrmCardItemCobranca::setDataHora(const QString& text) {
    txDataHora->setText(text);
}

void TFrmCardItemCobranca::setValor(double value) {
    txValor->setText(QString::fromStdString(FormatMoney(value)));
    // The amount's width feeds the layout of the whole lower band.
    Posicionar();
}

void TFrmCardItemCobranca::setStatusDescricao(const QString& text) {
    txStatusDescricao->setText(text);
}

void TFrmCardItemCobranca::setStatusCollor(QRgb color) {
    statusCollor_ = color;
    crStatus->setFill(QColor::fromRgba(color));
    // Only an exact match shows the button; any other colour hides it, and Posicionar then gives
    // its room to the texts.
    crOpenQrCode->setVisible(color == kAguardando);
    Posicionar();
}

void TFrmCardItemCobranca::resizeEvent(QResizeEvent* event) {
    TFrmCardPai::resizeEvent(event);
    // The layout depends on the width, so it is redone after every resize.
    Posicionar();
}

// Worked through for width 323 with the QR button shown: options at x 285, y 14; QR at x 251;
// right limit 241. The date then starts at x 32 and is 209 wide, and the description starts at x
// 12 and is 229 wide.
void TFrmCardItemCobranca::Posicionar() {
    constexpr int kBorda = 12;  // inner margin of the card
    constexpr int kFaixa = 54;  // height of the upper band
    constexpr int kBotao = 26;
    const int w = width();
    // A 3-pixel gap above and below the panel, between stacked cards.
    const int h = std::max(0, height() - 6);
    rcBackGround->setGeometry(0, 3, w, h);

    // Upper band: the buttons at the right, the date and the description in what they leave.
    int direita = w - kBorda;
    const int yBotao = (kFaixa - kBotao) / 2;
    crOptions->setGeometry(direita - kBotao, yBotao, kBotao, kBotao);
    direita -= kBotao;
    // When the QR button counts as hidden, its 26 pixels and the 8-pixel gap go to the date and
    // the description.
    if (!IsHiddenOnPurpose(crOpenQrCode)) {
        crOpenQrCode->setGeometry(direita - 8 - kBotao, yBotao, kBotao, kBotao);
        direita -= 8 + kBotao;
    }
    direita -= 10;
    relogio_->setGeometry(kBorda, 8, 14, 14);  // on the middle of the digits beside it
    txDataHora->setGeometry(kBorda + 20, 6, std::max(0, direita - kBorda - 20), 16);
    txDescricao->setGeometry(kBorda, 26, std::max(0, direita - kBorda), 22);
    lnDivisao_->setGeometry(10, kFaixa, std::max(0, w - 20), 1);

    // Lower band: status at the left, the amount at the right, on one baseline.
    const QFontMetrics valor(txValor->TextFont());
    const QFontMetrics moeda(txMoeda->TextFont());
    const QFontMetrics status(txStatusDescricao->TextFont());
    // Centres the amount's ascent-minus-descent span in the band below the divider. For a height
    // of 114 and ascent 20, descent 5: 55 + (59 + 15) / 2 = 92.
    const int baseline = kFaixa + 1 + (h - kFaixa - 1 + valor.ascent() - valor.descent()) / 2;
    const int larguraMoeda = moeda.horizontalAdvance(txMoeda->Text()) + 1;
    const int minimoStatus = 90;  // the status keeps room for a word or two
    // The width left after the borders, the 16-pixel dot, gaps of 8, 8 and 4, the 90 kept for the
    // status, and "R$". For width 323 and "R$" 20 wide, that is 153.
    const int espacoValor = std::max(0, w - 2 * kBorda - 16 - 8 - minimoStatus - 8 - larguraMoeda - 4);
    // The amount's measured width at full size, plus 2, capped by that room; a wider amount is
    // left to TFitText to shrink.
    const int larguraValor = std::min(valor.horizontalAdvance(txValor->Text()) + 2, espacoValor);
    // Right edge at the inner margin; the top is baseline minus ascent, so the glyphs sit on the
    // shared baseline.
    txValor->setGeometry(w - kBorda - larguraValor, baseline - valor.ascent(), larguraValor, valor.height());
    // "R$" sits 4 pixels left of wherever the amount actually starts.
    const int xMoeda = txValor->x() - 4 - larguraMoeda;
    txMoeda->setGeometry(xMoeda, baseline - moeda.ascent(), larguraMoeda, moeda.height());
    const int xStatus = kBorda + 16 + 8;
    // The status takes what is left between the dot and "R$" and elides beyond that.
    txStatusDescricao->setGeometry(xStatus, baseline - status.ascent(), std::max(0, xMoeda - 8 - xStatus),
                                   status.height());
    // The dot sits on the middle of the status text's capitals.
    const int meioStatus = baseline - status.capHeight() / 2;
    crStatus->setGeometry(kBorda, meioStatus - 8, 16, 16);
}

// ---------------------------------------------------------------------------------------------
// TControllerVertScrollBox

TControllerVertScrollBox::TControllerVertScrollBox(TVertScrollBox* box, QObject* parent)
    : QObject(parent), box_(box) {
    if (box == nullptr) {
        return;
    }
    // The content is read once; items are parented to it.
    content_ = box->Content();
    viewportConnection_ =
        connect(box, &TVertScrollBox::viewportChanged, this, &TControllerVertScrollBox::ViewportChanged);
    // The list takes the keyboard when tabbed into or when a card is clicked.
    box->setFocusPolicy(Qt::StrongFocus);
    // The filter on the box catches key presses and resizes.
    box->installEventFilter(this);
}

TControllerVertScrollBox::~TControllerVertScrollBox() {
    disconnect(viewportConnection_);
    if (box_) {
        box_->removeEventFilter(this);
    }
    // A Clear posted from another thread finds its guard null once this object is gone, and does
    // nothing.
    Clear();
}

void TControllerVertScrollBox::ItemAdd(TFrmCardPai* frame) {
    if (frame == nullptr || !box_ || !content_) {
        return;
    }
    frame->setAlign(TAlignLayout::None);
    // Unique names such as "frame_101_3" for the third card added at top 101.
    frame->setObjectName(
        QStringLiteral("frame_%1_%2").arg(static_cast<qlonglong>(positionTop_)).arg(++serial_));
    Stack(frame, 0, frame->Height());
    // The card may outlive the controller; the guard makes its handler do nothing then.
    QPointer<TControllerVertScrollBox> guard(this);
    frame->OnItemSelect = [guard](TFrmCardPai* item, TFrmCardPai*) {
        if (!guard) {
            return;
        }
        if (guard->box_) {
            // Focus moves to the box, so arrow keys reach HandleKey after a click.
            guard->box_->setFocus(Qt::MouseFocusReason);
        }
        guard->Select(item);
    };
    // A double click anywhere on the card but on its own buttons activates it.
    frame->installEventFilter(this);
    // Only the children present now are watched for double clicks.
    for (QWidget* piece : frame->findChildren<QWidget*>()) {
        piece->installEventFilter(this);
    }
    // cards_ follows the order of adding, which is also the top-to-bottom order.
    cards_.append(frame);
}

void TControllerVertScrollBox::ItemAddTitle(TControl* title, qreal height) {
    if (title == nullptr || !box_ || !content_) {
        return;
    }
    title->setAlign(TAlignLayout::None);
    // A negative height means the element's own height.
    Stack(title, 4, height >= 0 ? height : title->Height());
}

void TControllerVertScrollBox::ItemAddItem(TControl* item, qreal height) {
    ItemAddTitle(item, height);
}

// Advances to the next whole pixel plus a 1-pixel gap. A height of 50 at top 0 puts the next item
// at 51; a height of 17.6 at 51 gives trunc(68.6) + 1 = 69.
void TControllerVertScrollBox::Stack(TControl* item, int inset, qreal height) {
    item->setParent(content_);
    item->setBounds(inset, positionTop_, std::max(0, box_->width() - 2 * inset), height);
    item->show();
    positionTop_ = std::trunc(height + positionTop_) + 1;
    stacked_.append({item, inset});
    // Grows the content so the scroll range covers the new item.
    box_->UpdateContentSize();
}

// Held as QPointers because OnItemSelected may free either card.
void TControllerVertScrollBox::Select(TFrmCardPai* card) {
    const QPointer<TFrmCardPai> novo(card);
    const QPointer<TFrmCardPai> antigo(FSelected);
    if (card == nullptr) {
        if (antigo) {
            antigo->setSelecionado(false);
        }
        FSelected = nullptr;
        return;
    }
    const QPointer<TControllerVertScrollBox> guard(this);
    // Snapshot compared after the handler: any Clear in between bumps generation_.
    const int generation = generation_;
    if (OnItemSelected) {
        const auto handler = OnItemSelected;
        handler(card, antigo.data());
    }
    // The handler may have emptied the list or freed the controller: nothing is left to mark.
    if (!guard || generation != generation_) {
        return;
    }
    // Only a card that is still alive and different loses its highlight.
    if (antigo && antigo != novo) {
        antigo->setSelecionado(false);
    }
    if (novo) {
        novo->setSelecionado(true);
    }
    // Null if the handler freed the new card.
    FSelected = novo;
}

void TControllerVertScrollBox::ViewportChanged() {
    if (!box_) {
        return;
    }
    const qreal range = box_->ScrollRange();
    const qreal value = box_->ScrollValue();
    // Counted as at the end when the value reaches the range, or when it is past zero with the
    // relative position at 1 or more. Content that fits (range 0) never counts.
    const bool atEnd = range > 0 && (value >= range || (value > 0 && box_->ScrollRelative() >= 1));
    if (atEnd && OnScrollVerticalMaxChange) {
        const auto handler = OnScrollVerticalMaxChange;
        handler(box_.data());
    }
}

int TControllerVertScrollBox::IndexOfSelected() const {
    if (!FSelected) {
        return -1;
    }
    // A linear search; -1 when nothing is selected or the selection is not one of this list's
    // cards.
    for (int i = 0; i < cards_.size(); ++i) {
        if (cards_[i] == FSelected) {
            return i;
        }
    }
    return -1;
}

void TControllerVertScrollBox::SelectAt(int index) {
    cards_.removeAll(QPointer<TFrmCardPai>());  // cards freed by their owner
    if (cards_.isEmpty()) {
        return;
    }
    // For example, index 5 in a 3-card list becomes 2. With nothing selected, Down asks for 0 and
    // gets the first card.
    index = std::clamp(index, 0, static_cast<int>(cards_.size()) - 1);
    const QPointer<TFrmCardPai> card = cards_[index];
    // Only a different card is selected, so pressing Home on the first card does not raise
    // OnItemSelected again.
    if (card != FSelected) {
        Select(card);
    }
    // The handler may have freed the card, cleared the list or chosen another card.
    if (!card || !box_ || card != FSelected) {
        return;
    }
    // Into view: the first card with whatever heads the list, the others just enough.
    const int top = index == 0 ? 0 : card->y();
    const int bottom = card->y() + card->height();
    const qreal value = box_->ScrollValue();
    if (top < value) {
        box_->ScrollTo(top);
    } else if (bottom > value + box_->height()) {
        box_->ScrollTo(bottom - box_->height());
    }
}

void TControllerVertScrollBox::Activate(TFrmCardPai* card) {
    if (card != nullptr && OnItemActivated) {
        const auto handler = OnItemActivated;
        handler(card);
    }
}

bool TControllerVertScrollBox::HandleKey(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Down:
            SelectAt(IndexOfSelected() + 1);
            return true;
        case Qt::Key_Up:
            // With nothing selected, -1 - 1 is raised to 0: the first card.
            SelectAt(std::max(0, IndexOfSelected() - 1));
            return true;
        case Qt::Key_Home:
            SelectAt(0);
            return true;
        case Qt::Key_End:
            SelectAt(static_cast<int>(cards_.size()) - 1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!FSelected) {
                return false;  // nothing to activate: the key goes on to the screen
            }
            // A held Enter activates once; its repeats are still consumed.
            if (!event->isAutoRepeat()) {
                Activate(FSelected);
            }
            return true;
        default:
            return false;
    }
}

bool TControllerVertScrollBox::HandleDoubleClick(QObject* watched, QMouseEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || event->button() != Qt::LeftButton) {
        return false;
    }
    // Any widget that takes tab focus handles its own clicks, so a double click on it is left
    // alone.
    if (widget->focusPolicy() & Qt::TabFocus) {
        return false;  // a button of the card acts on its own
    }
    // Walks up from the clicked widget to the content; the first ancestor that is a card of this
    // list is selected, then activated if it survived the selection.
    for (QWidget* w = widget; w != nullptr && w != content_; w = w->parentWidget()) {
        auto* card = qobject_cast<TFrmCardPai*>(w);
        if (card == nullptr || !cards_.contains(card)) {
            continue;
        }
        const QPointer<TFrmCardPai> guard(card);
        if (card != FSelected) {
            Select(card);
        }
        if (guard) {
            Activate(card);
        }
        return true;
    }
    return false;
}

bool TControllerVertScrollBox::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            // Only keys sent to the box are handled; keys on other widgets pass through.
            if (watched == box_ && HandleKey(static_cast<QKeyEvent*>(event))) {
                return true;
            }
            break;
        case QEvent::MouseButtonDblClick:
            if (HandleDoubleClick(watched, static_cast<QMouseEvent*>(event))) {
                return true;
            }
            break;
        case QEvent::Resize:
            if (watched == box_) {
                // The box's own resize handling sizes the content afterwards; the items follow it.
                for (const Stacked& s : std::as_const(stacked_)) {
                    if (s.item) {
                        s.item->setWidth(std::max(0, box_->width() - 2 * s.inset));
                    }
                }
            }
            break;
        default:
            break;
    }
    // Anything not handled above goes on as usual.
    return QObject::eventFilter(watched, event);
}

void TControllerVertScrollBox::Clear() {
    // Posted to the interface thread; the guard drops the call if the controller is gone by then.
    if (!IsUiThread()) {
        QPointer<TControllerVertScrollBox> guard(this);
        RunOnUiThread([guard] {
            if (guard) {
                guard->ClearHere();
            }
        });
        return;
    }
    ClearHere();
}

void TControllerVertScrollBox::ClearHere() {
    // Invalidates a Select whose handler is still running.
    ++generation_;
    positionTop_ = 0;
    FSelected = nullptr;
    cards_.clear();
    stacked_.clear();
    // The bookkeeping is reset even when there is no box.
    if (!box_ || !content_) {
        return;
    }
    box_->BeginUpdate();
    // Every widget child of the content is removed, not only those added here.
    for (QObject* child : content_->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr) {
            continue;
        }
        if (auto* card = qobject_cast<TFrmCardPai*>(widget)) {
            // A pending click on a card being removed can no longer reach the controller.
            card->OnItemSelect = nullptr;
        }
        // Freed once the events under way are done: a card's own click may be what cleared the
        // list. Hidden now, so the content no longer counts it.
        widget->hide();
        widget->deleteLater();
    }
    box_->EndUpdate();
}

}  // namespace quenbal::screens
