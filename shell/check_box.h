// The look's check box: a rounded square that fills with the brand colour when checked, the
// caption in the light text colour beside it, reachable by keyboard (Space toggles it).
#pragma once

#include <QCheckBox>
#include <QColor>

namespace quenbal::shell {

class TCheckBox : public QCheckBox {
    Q_OBJECT
  public:
    explicit TCheckBox(const QString& caption, QWidget* parent = nullptr);

    // The colour of the checked box (the brand's); an invalid colour keeps the design gold.
    void setCheckColor(const QColor& color);
    QColor CheckColor() const { return checkColor_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

  private:
    QColor checkColor_;
};

}  // namespace quenbal::shell
