// The amount box of a charge: the amount is typed in cents, like on a card machine. Every digit is
// appended at the end wherever the caret was put (Home, the arrows, a click, a selection);
// Backspace and Delete take the last digit away. Pasting is a different act: a pasted price replaces
// the amount and is read in reais ("10,5" is 10,50, "25" is 25,00); a paste that is not a price is
// refused and changes nothing. The box always shows the amount formatted ("1.234,56"), and holds at
// most MaxDigits() digits.
#pragma once

#include <QLineEdit>
#include <QString>
#include <optional>

namespace quenbal::shell {

class TEditValor : public QLineEdit {
    Q_OBJECT
  public:
    static constexpr int kDefaultMaxDigits = 11;

    explicit TEditValor(QWidget* parent = nullptr);

    int MaxDigits() const { return maxDigits_; }
    void setMaxDigits(int digits) { maxDigits_ = digits; }
    // The amount's digits without leading zeros ("125" for "1,25"; empty for zero).
    QString Digits() const { return digits_; }

    // "1.234,56" for "123456"; "0,00" for no digits.
    static QString Format(const QString& digits);
    // The amount in cents digits (no leading zeros) of a pasted price: an optional "R$", whole
    // reais with or without thousands grouping ("1.000", "1,000,000"), and an optional decimal part
    // of one or two digits after "," or "." ("10,5", "10.50", "1.000,50", "1,000.50"). Nothing for
    // anything else (letters, signs, a third decimal, mixed grouping) nor for a lone "," before
    // three digits ("10,505": a thousand or three decimals), which the box refuses.
    static std::optional<QString> PriceDigits(const QString& pasted);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    // Appends the digits of `text` (other characters are dropped) up to the cap.
    void Append(const QString& text);
    // Replaces the amount by a pasted price; refused (a beep, the amount kept) when it is not one
    // or passes the cap.
    void PastePrice(const QString& text);
    void DropLastDigit();
    // Shows `digits` formatted, the caret at the end.
    void Show(const QString& digits);
    // A text set by the program (or any other way past the keys) is read as an amount again.
    void Normalise();

    QString digits_;
    int maxDigits_ = kDefaultMaxDigits;
};

}  // namespace quenbal::shell
