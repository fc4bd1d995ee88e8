/*
 * Implements the edit box whose placeholder label floats above the frame and whose focus comes
 * from a tap rather than a press. The box reserves a band above its frame through the client-top
 * property, so the label's Y counts from the frame's top. CheckPlaceholder runs on every text
 * change and focus change and animates the label between its resting place across the frame and
 * its raised place in the band. A generation counter lets only the latest run finish its delayed
 * steps. Presses are only remembered; a release close to the press focuses the box and replays the
 * press, so the caret lands where the finger went down.
 */
#include "shell/edit.h"

#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QTimer>
#include <cmath>

#include "shell/animation.h"
#include "shell/colors.h"

namespace quenbal::shell {

namespace {

// Checks each child before descending into it, so the first match in child order at any depth is
// returned; nullptr when the tree holds none.
TText* FindLabel(QObject* object) {
    for (QObject* child : object->children()) {
        if (auto* text = qobject_cast<TText*>(child); text != nullptr && text->Tag() == -1) {
            return text;
        }
        if (TText* found = FindLabel(child)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
    // The band makes TControl children report Y from the frame's top (see TControl::Y), which is
    // what CheckPlaceholder compares against 0.
    setProperty(TControl::ClientTopProperty, kLabelBand);
    // Focus comes with a released press (see the press filter), never with the press itself.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // An invalid colour selects the brand accent, so a fresh box already has its focus frame and
    // selection styled.
    setAccentColor(QColor());
    setFont(DefaultFont(16));
    // Text set by code moves the label too, not only typing.
    connect(this, &QLineEdit::textChanged, this, [this] { CheckPlaceholder(); });
}

void TEdit::setAccentColor(const QColor& color) {
    const QColor accent = color.isValid() ? color : QColor::fromRgba(palette::Brand);
    // Selected text stays readable on a dark or a light accent.
    const QString onAccent =
        accent.lightnessF() < 0.5 ? QStringLiteral("#FFFFFF") : QStringLiteral("#000000");
    // The margin-top leaves the label band empty above the drawn frame. On focus the border grows
    // from 1 to 2 pixels and the padding shrinks from 12 to 11, so the text stays 13 pixels in
    // from the outer edge and does not shift.
    setStyleSheet(QStringLiteral("QLineEdit {"
                                 " margin-top: %1px;"
                                 " background: #FFFFFF;"
                                 " color: #000000;"
                                 " border: 1px solid #D5DAE1;"
                                 " border-radius: 8px;"
                                 " padding: 0px 12px;"
                                 " selection-background-color: %2;"
                                 " selection-color: %3; }"
                                 "QLineEdit:focus { border: 2px solid %2; padding: 0px 11px; }")
                      .arg(kLabelBand)
                      .arg(accent.name(), onAccent));
}

TEdit* TEdit::CreateLabelled(QWidget* parent, const QString& caption) {
    auto* edit = new TEdit(parent);
    edit->setTag(99);
    auto* label = new TText(caption, edit);
    label->setTag(-1);
    label->setFontColor(QColor::fromRgba(palette::Text));
    label->setFontSize(16);
    label->setOpacity(0.5);
    label->setHorzAlign(Qt::AlignLeft);
    // The 13-pixel side margins match the text's inset (1 border plus 12 padding), so the resting
    // caption lines up with typed text.
    label->setMargins(QMargins(13, 0, 13, 0));
    label->setAlign(TAlignLayout::Client);
    return edit;
}

// For example, setBoxGeometry(10, 100, 200, 48) gives the widget y 74 and height 74, while the
// frame is still drawn from y 100 and is 48 pixels high.
void TEdit::setBoxGeometry(int x, int y, int width, int height) {
    setGeometry(x, y - kLabelBand, width, height + kLabelBand);
}

TText* TEdit::PlaceholderLabel() const {
    return FindLabel(const_cast<TEdit*>(this));
}

QColor TEdit::FontColor() const {
    return palette().color(QPalette::Text);
}

// Runs once, on the first call that finds a label. It records the caption colour the label was
// made with for the raised state, and gives the resting label the box's text colour after setting
// that colour to black. It is called from CheckPlaceholder and resizeEvent because the label may
// be added after construction.
void TEdit::CapturePromptColor(TText* label) {
    if (FTextPromptColorCaptured || label == nullptr) {
        return;
    }
    FTextPromptColorCaptured = true;
    QPalette colors = palette();
    colors.setColor(QPalette::Text, Qt::black);
    setPalette(colors);
    FTextPromptColor = label->FontColor();
    label->setFontColor(FontColor());
}

// A label at Y 0 or lower is resting and is always raised by a check. A raised label (negative Y,
// also mid-animation) drops back only when the text is blank or whitespace and the box lacks
// focus. Without a label nothing happens.
void TEdit::CheckPlaceholder() {
    TText* label = PlaceholderLabel();
    if (label == nullptr) {
        return;
    }
    label->setAttribute(Qt::WA_TransparentForMouseEvents);  // presses belong to the box
    CapturePromptColor(label);
    // The delayed steps below compare this number, so a quick focus-in then focus-out cannot leave
    // the older check's style or alignment applied last.
    const quint64 generation = ++generation_;
    QPointer<TText> guard(label);
    if (label->Y() >= 0) {
        // Detaches from Client alignment first; otherwise the next realignment would snap the
        // label back over the frame mid-animation.
        label->setAlign(TAlignLayout::None);
        AnimateFloat(label, "Y", kFloatY, kFloatMs / 1000.0, TAnimationType::In, TInterpolationType::Linear);
        // Only as high as the band, so the raised caption sits above the frame, not across it.
        AnimateFloat(label, "Height", kLabelBand, kFloatMs / 1000.0, TAnimationType::In,
                     TInterpolationType::Linear);
        // The small-caption style lands 50 ms into the 200 ms rise.
        QTimer::singleShot(kStyleDelayMs, this, [this, guard, generation] {
            if (!guard || generation != generation_) {
                return;
            }
            guard->setFontColor(FTextPromptColor);
            guard->setFontSize(13);
            guard->setOpacity(1.0);
        });
        return;
    }
    if (text().trimmed().isEmpty() && !hasFocus()) {
        QPropertyAnimation* animation =
            AnimateFloat(label, "Y", 0, kFloatMs / 1000.0, TAnimationType::In, TInterpolationType::Linear);
        // height() - kLabelBand is the frame's own height, e.g. 48 for a 74-pixel widget, so the
        // resting label covers the frame.
        AnimateFloat(label, "Height", height() - kLabelBand, kFloatMs / 1000.0, TAnimationType::In,
                     TInterpolationType::Linear);
        QTimer::singleShot(kStyleDelayMs, this, [this, guard, generation] {
            if (!guard || generation != generation_) {
                return;
            }
            guard->setFontColor(FontColor());
            guard->setFontSize(16);
            guard->setOpacity(0.5);
        });
        // Client alignment once the label has landed, so it never fights the animation.
        connect(animation, &QAbstractAnimation::finished, this, [this, guard, generation] {
            if (guard && generation == generation_) {
                guard->setAlign(TAlignLayout::Client);
            }
        });
    }
}

void TEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // The base handler runs first, so hasFocus() already reports the new state when the label is
    // checked.
    CheckPlaceholder();
}

void TEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    CheckPlaceholder();
}

void TEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    TControl::RealignChildren(this);
    CapturePromptColor(PlaceholderLabel());
}

bool TEdit::event(QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        // Deferred to the event loop because a child built with this box as parent may not be
        // fully constructed when ChildAdded arrives.
        QTimer::singleShot(0, this, [this] { TControl::RealignChildren(this); });
    }
    return QLineEdit::event(event);
}

void TEdit::mousePressEvent(QMouseEvent* event) {
    // Only remembered; whether it was a tap or the start of a drag is known at the release.
    posX = static_cast<float>(event->position().x());
    posY = static_cast<float>(event->position().y());
    // pressed_ keeps a release whose press began elsewhere from counting as a tap.
    pressed_ = true;
    pressButton_ = event->button();
    event->accept();
}

void TEdit::mouseMoveEvent(QMouseEvent* event) {
    event->accept();  // no drag selection: a drag scrolls the screen, not the text
}

void TEdit::mouseReleaseEvent(QMouseEvent* event) {
    // A tap moves less than 3 pixels on each axis. A press at (40, 20) released at (42, 21) is a
    // tap; released at (40, 30) it is a drag and is swallowed.
    const bool tap = pressed_ && std::fabs(event->position().x() - posX) < 3 &&
                     std::fabs(event->position().y() - posY) < 3;
    const QPointF pressAt(posX, posY);
    posX = 0;
    posY = 0;
    pressed_ = false;
    if (!tap) {
        event->accept();
        return;
    }
    // Focus is given here because the tab-only focus policy keeps a click from giving it.
    setFocus(Qt::MouseFocusReason);
    // The remembered press is replayed to QLineEdit so the caret goes to the press point. The
    // released button is added back to the held buttons, as it was at the press.
    QMouseEvent press(QEvent::MouseButtonPress, pressAt, mapToGlobal(pressAt), pressButton_,
                      pressButton_ | event->buttons(), event->modifiers());
    QLineEdit::mousePressEvent(&press);
    QLineEdit::mouseReleaseEvent(event);
}

}  // namespace quenbal::shell
