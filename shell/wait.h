// The wait overlay: a dark backdrop with a spinner and a text that covers an element while
// background work runs. One overlay is built once and moved between screens.
#pragma once

#include <QColor>
#include <QPointer>
#include <QPropertyAnimation>
#include <QString>
#include <QWidget>
#include <memory>

#include "shell/elements.h"

class QWidget;

namespace quenbal::shell {

class TArc;
class TKeyboardGuard;
class TLayout;
class TRectangle;
class TText;

class IWait {
  public:
    virtual ~IWait() = default;
    // Colour of the text and the spinner.
    virtual std::shared_ptr<IWait> setColor(const QColor& value) = 0;
    // Opacity of the backdrop; applies at once when the overlay is built.
    virtual std::shared_ptr<IWait> setBackgroundOpacity(qreal value) = 0;
    // Shows the overlay over `owner` with `text`; a later call moves it to the new owner. Called
    // from a background task, it hands itself over to the interface thread and waits.
    virtual void open(QWidget* owner, const QString& text) = 0;
    // Stops the spinner and hides the overlay (handed over like open).
    virtual void close() = 0;
    virtual qreal BackGroundOpacity() const = 0;
};

class TWait : public IWait, public std::enable_shared_from_this<TWait> {
  public:
    static constexpr int kBoxWidth = 200;
    static constexpr int kBoxHeight = 60;
    static constexpr int kSpinnerSize = 30;
    static constexpr int kSpinMs = 300;

    static std::shared_ptr<IWait> New(qreal backgroundOpacity);
    ~TWait() override;

    std::shared_ptr<IWait> setColor(const QColor& value) override;
    std::shared_ptr<IWait> setBackgroundOpacity(qreal value) override;
    void open(QWidget* owner, const QString& text) override;
    void close() override;
    qreal BackGroundOpacity() const override { return FBackGroundOpacity; }

    // The built elements, for the screens' tests; null before the first open.
    TLayout* Layout() const { return FLayout.data(); }
    TRectangle* Backdrop() const { return fundo.data(); }
    TLayout* Centre() const { return centro.data(); }
    TText* Message() const { return messages.data(); }
    TArc* Spinner() const { return loading.data(); }
    QPropertyAnimation* SpinAnimation() const { return loadAnimation.data(); }
    QWidget* Owner() const { return FOwner.data(); }

  private:
    explicit TWait(qreal backgroundOpacity);
    void Build(QWidget* owner);
    void Place(QWidget* owner);

    QPointer<QWidget> FOwner;
    qreal FBackGroundOpacity;
    QColor FColor = Qt::white;
    QString FMessage;
    QPointer<TLayout> FLayout;
    QPointer<QPropertyAnimation> loadAnimation;
    QPointer<TRectangle> fundo;
    QPointer<TText> messages;
    QPointer<TArc> loading;
    QPointer<TLayout> centro;
    // Keys are dropped while the overlay is up, never queued into the boxes under it.
    QPointer<TKeyboardGuard> keyboard_;
};

}  // namespace quenbal::shell
