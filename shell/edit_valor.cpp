#include "shell/edit_valor.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QRegularExpression>

namespace quenbal::shell {

namespace {

QString OnlyDigits(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            digits.append(c);
        }
    }
    return digits;
}

QString WithoutLeadingZeros(QString digits) {
    qsizetype zeros = 0;
    while (zeros < digits.size() && digits.at(zeros) == u'0') {
        ++zeros;
    }
    return digits.mid(zeros);
}

// Keys that only move the caret or the focus, or answer the screen: they act as usual.
bool LeavesTheAmountAlone(const QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            return true;
        default:
            return event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll);
    }
}

}  // namespace

std::optional<QString> TEditValor::PriceDigits(const QString& pasted) {
    QString text = pasted.trimmed();
    if (text.startsWith(QStringLiteral("R$"), Qt::CaseInsensitive)) {
        text = text.mid(2).trimmed();
    }
    // Whole reais, plain or grouped by threes with one separator, then one or two decimals after
    // the other separator.
    static const QRegularExpression plain(QStringLiteral("^([0-9]+)(?:([.,])([0-9]{1,2}))?$"));
    static const QRegularExpression grouped(
        QStringLiteral("^([0-9]{1,3}(?:([.,])[0-9]{3})(?:\\2[0-9]{3})*)(?:([.,])([0-9]{1,2}))?$"));
    QString whole;
    QString cents;
    if (const auto m = plain.match(text); m.hasMatch()) {
        whole = m.captured(1);
        cents = m.captured(3);
    } else if (const auto g = grouped.match(text); g.hasMatch()) {
        if (!g.captured(3).isEmpty() && g.captured(3) == g.captured(2)) {
            return std::nullopt;  // "1.000.50": the same sign cannot group and separate cents
        }
        if (g.captured(2) == u',' && g.captured(3).isEmpty() && g.captured(1).count(u',') == 1) {
            return std::nullopt;  // "10,505": three decimals here, a thousand elsewhere: no price
        }
        whole = OnlyDigits(g.captured(1));
        cents = g.captured(4);
    } else {
        return std::nullopt;
    }
    return WithoutLeadingZeros(whole + cents.leftJustified(2, u'0'));
}

TEditValor::TEditValor(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setInputMethodHints(Qt::ImhDigitsOnly);
    setContextMenuPolicy(Qt::NoContextMenu);  // its paste would insert at the caret
    setDragEnabled(false);
    setAcceptDrops(false);
    Show({});
    connect(this, &QLineEdit::textChanged, this, [this] { Normalise(); });
}

QString TEditValor::Format(const QString& digits) {
    const QString padded = digits.rightJustified(3, u'0');
    const QString whole = WithoutLeadingZeros(padded.left(padded.size() - 2));
    QString grouped = whole.isEmpty() ? QStringLiteral("0") : whole;
    for (qsizetype at = grouped.size() - 3; at > 0; at -= 3) {
        grouped.insert(at, u'.');
    }
    return grouped + u',' + padded.right(2);
}

void TEditValor::Show(const QString& digits) {
    digits_ = digits;
    const QString formatted = Format(digits);
    if (text() != formatted) {
        setText(formatted);  // its textChanged finds the text normal already
    }
    setCursorPosition(static_cast<int>(formatted.size()));
}

void TEditValor::Normalise() {
    const QString digits = WithoutLeadingZeros(OnlyDigits(text()));
    // Beyond the cap the amount stays as it was: it would not be exact in cents any more.
    Show(digits.size() > maxDigits_ ? digits_ : digits);
}

void TEditValor::Append(const QString& text) {
    QString digits = WithoutLeadingZeros(digits_ + OnlyDigits(text));
    if (digits.size() > maxDigits_) {
        digits = digits_;  // a digit past the cap is refused, like a paste that would overflow
    }
    Show(digits);
}

void TEditValor::PastePrice(const QString& text) {
    const std::optional<QString> digits = PriceDigits(text);
    if (!digits || digits->size() > maxDigits_) {
        QApplication::beep();
        return;
    }
    Show(*digits);
}

void TEditValor::DropLastDigit() {
    Show(digits_.left(std::max<qsizetype>(0, digits_.size() - 1)));
}

void TEditValor::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        PastePrice(QGuiApplication::clipboard()->text());
        event->accept();
        return;
    }
    if (LeavesTheAmountAlone(event)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        DropLastDigit();
        event->accept();
        return;
    }
    const QString typed = event->text();
    if (!typed.isEmpty() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        Append(typed);  // letters and signs add nothing
        event->accept();
        return;
    }
    event->ignore();  // other editing keys (cut, undo, delete word) would rewrite the amount
}

void TEditValor::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty()) {
        Append(event->commitString());
    }
    event->accept();
}

void TEditValor::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        // The X11 selection paste: a price too.
        PastePrice(QGuiApplication::clipboard()->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

}  // namespace quenbal::shell
