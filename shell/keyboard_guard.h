// While a dialog or the wait overlay is up it owns the keyboard: keys meant for the screen behind
// it are dropped (a dialog pulls the focus back to itself), and when it goes the focus returns to
// where it was, or to a box the caller names.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace quenbal::shell {

class TKeyboardGuard : public QObject {
    Q_OBJECT
  public:
    // `owner`: the widget that owns the keyboard of its window while the guard is taken.
    explicit TKeyboardGuard(QWidget* owner);
    ~TKeyboardGuard() override;

    // Takes the keyboard: remembers the focused widget of the owner's window and gives the focus to
    // `first` (a widget inside the owner); with none the focus stays and keys are only dropped.
    // Taking it again while taken keeps the first remembered widget.
    void Take(QWidget* first);
    // Gives the keyboard back; the focus goes to `returnTo` when it can take it, else to the widget
    // remembered by Take when that still can, unless the program has put it elsewhere meanwhile.
    // Answers the widget that got the focus, or null.
    QWidget* Release(QWidget* returnTo = nullptr);
    bool Taken() const { return taken_; }
    // Where the focus goes while taken when a key arrives elsewhere.
    void setFirst(QWidget* first) { first_ = first; }

    QWidget* First() const { return first_; }
    // Whether `widget` is the owner or inside it.
    bool Owns(const QWidget* widget) const;

    // The guard that owns `window`'s keyboard now (the last one taken whose owner is shown), or none.
    static TKeyboardGuard* ActiveFor(const QWidget* window);

  private:
    QPointer<QWidget> owner_;
    QPointer<QWidget> first_;
    QPointer<QWidget> previous_;
    bool taken_ = false;
};

}  // namespace quenbal::shell
