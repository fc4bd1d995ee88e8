// Lists of cards in a vertical scroll box: the controller stacks cards one under the other, keeps
// the selected one, says when the list has been scrolled to its end (to load the next page), and
// lets the keyboard move through the cards (Up/Down select, Enter activates). The cards: a line of
// text with a detail (the selection panel) and a charge (the history).
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "shell/elements.h"

class QKeyEvent;
class QMouseEvent;

namespace quenbal::screens {

// A one-line text that never runs past its element: a text too long ends in "…" (the whole text is
// then its tool tip); with Fit::Shrink it first gets smaller, down to `minimumSize`, keeping its
// baseline. Text() keeps the whole text.
class TFitText : public shell::TText {
    Q_OBJECT
  public:
    enum class Fit { Elide, Shrink };
    explicit TFitText(QWidget* parent = nullptr, Fit fit = Fit::Elide, qreal minimumSize = 10);

    // What is painted at the current width, and with which font.
    QFont VisibleFont() const;
    QString VisibleText() const;

  protected:
    void Paint(QPainter& painter) override;

  private:
    Fit fit_;
    qreal minimumSize_;
};

// The base of every card: 320 by 50 at design, a pointing hand, and the event that the card
// wants to be selected.
class TFrmCardPai : public shell::TControl {
    Q_OBJECT
  public:
    explicit TFrmCardPai(QWidget* parent = nullptr);
    // Raised with the card (and null) when the card is clicked.
    std::function<void(TFrmCardPai* item, TFrmCardPai* unused)> OnItemSelect;
    // The highlight of a selected card; the base draws nothing.
    virtual void setSelecionado(bool on) { selecionado_ = on; }
    bool Selecionado() const { return selecionado_; }

  private:
    bool selecionado_ = false;
};

// A line of text with a smaller detail under it (companies, accounts, users). The key travels in
// Tag and TagString.
class TFrmCardItemDetail : public TFrmCardPai {
    Q_OBJECT
  public:
    explicit TFrmCardItemDetail(QWidget* parent = nullptr);
    // On: light fill (#F1F5FE), dark bold texts (#1F2630); off: dark fill (#1F2630), light regular
    // texts (#F1F5FE, the detail line as the name).
    void setSelecionado(bool on) override;

    shell::TRectangle* backgroundRC = nullptr;
    // Both are TFitText: a long name ends in "…" instead of running past the card.
    shell::TText* ItemTx = nullptr;
    shell::TText* DetailTx = nullptr;
};

// A charge in the history: date and time, description, status colour and text, amount, and two
// round buttons (reopen the QR code, more options).
class TFrmCardItemCobranca : public TFrmCardPai {
    Q_OBJECT
  public:
    static constexpr QRgb kAguardando = 0xFFFFD700;    // the only status whose QR code can be reopened
    static constexpr QRgb kStatusPadrao = 0xFF2E8B57;  // a new card's: sea green, "Pix Recebido"

    explicit TFrmCardItemCobranca(QWidget* parent = nullptr);

    // Font 13 under 40 characters, else 11.
    void setDescricao(const QString& text);
    void setDataHora(const QString& text);
    // "###,###,##0.00".
    void setValor(double value);
    void setStatusDescricao(const QString& text);
    // Paints the status circle; the QR button shows only for kAguardando exactly. Until it is
    // called the card shows the design's status (kStatusPadrao, "Pix Recebido", QR button shown).
    void setStatusCollor(QRgb color);

    QRgb StatusCollor() const { return statusCollor_; }

    std::function<void(TFrmCardItemCobranca* card)> OnButtonClick;  // crOptions
    std::function<void(TFrmCardItemCobranca* card)> OnQRCodeClick;  // crOpenQrCode

    shell::TRectangle* rcBackGround = nullptr;
    shell::TText* txDataHora = nullptr;
    shell::TText* txDescricao = nullptr;
    shell::TCircle* crOpenQrCode = nullptr;
    shell::TCircle* crOptions = nullptr;
    shell::TCircle* crStatus = nullptr;
    shell::TText* txStatusDescricao = nullptr;
    shell::TText* txMoeda = nullptr;  // "R$"
    shell::TText* txValor = nullptr;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Lays the card out for its width, the buttons shown and the width of the amount.
    void Posicionar();

    shell::TControl* relogio_ = nullptr;
    shell::TLine* lnDivisao_ = nullptr;
    QRgb statusCollor_ = 0;
};

class TControllerVertScrollBox : public QObject {
    Q_OBJECT
  public:
    // `box` may be null: the controller then only keeps positionTop and Selected.
    explicit TControllerVertScrollBox(shell::TVertScrollBox* box, QObject* parent = nullptr);
    ~TControllerVertScrollBox() override;

    // A card: stacked at positionTop across the list's width, its selection hooked up. The list
    // takes it over; without a box nothing happens and the caller keeps it.
    void ItemAdd(TFrmCardPai* frame);
    // A heading or another element: stacked at x 4, the list's width minus 8, no selection.
    // `height` is the room it takes in the list when that is not a whole number of pixels (a
    // text's measured line); by default the element's own height.
    void ItemAddTitle(shell::TControl* title, qreal height = -1);
    void ItemAddItem(shell::TControl* item, qreal height = -1);
    // Empties the list (on the interface thread): positionTop 0, nothing selected.
    void Clear();

    TFrmCardPai* Selected() const { return FSelected; }
    // Selects `card` as a click does (the event, then the highlight); null clears the selection
    // without an event.
    void Select(TFrmCardPai* card);
    qreal positionTop() const { return positionTop_; }
    shell::TVertScrollBox* Box() const { return box_; }

    // (new, old) after a card was selected.
    std::function<void(TFrmCardPai* item, TFrmCardPai* old)> OnItemSelected;
    // The selected card activated with Enter (or a double click).
    std::function<void(TFrmCardPai* item)> OnItemActivated;
    // The list was scrolled to its end (raised again on every move while there).
    std::function<void(QObject* sender)> OnScrollVerticalMaxChange;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Stacked {
        QPointer<shell::TControl> item;
        int inset;  // from each side of the list
    };

    // Puts `item` in the content at positionTop, `inset` in from each side, and moves positionTop
    // under it.
    void Stack(shell::TControl* item, int inset, qreal height);
    void ViewportChanged();
    // The keyboard: moves the selection to the card at `index` (kept inside the list) and scrolls
    // it into view.
    void SelectAt(int index);
    int IndexOfSelected() const;
    bool HandleKey(QKeyEvent* event);
    bool HandleDoubleClick(QObject* watched, QMouseEvent* event);
    void Activate(TFrmCardPai* card);
    void ClearHere();

    QPointer<shell::TVertScrollBox> box_;
    QPointer<shell::TLayout> content_;
    QMetaObject::Connection viewportConnection_;
    QPointer<TFrmCardPai> FSelected;
    qreal positionTop_ = 0;
    QList<QPointer<TFrmCardPai>> cards_;  // in list order, for the keyboard
    QList<Stacked> stacked_;              // everything stacked, to follow the list's width
    int serial_ = 0;                      // makes the cards' object names unique
    int generation_ = 0;                  // counts Clear calls: a selection cleared meanwhile stays so
};

}  // namespace quenbal::screens
