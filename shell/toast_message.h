// Toasts: a short message in a balloon over the active window that grows in, stays for a few
// seconds and shrinks away. One set of elements serves every toast; the newest toast always wins
// and is shown for its full time.
#pragma once

#include <QColor>
#include <QString>

class QPropertyAnimation;
class QWidget;

namespace quenbal::shell {

class TLayout;
class TRectangle;
class TText;

enum TToastPosition { tpTop = 0, tpBottom = 1 };

class TToastMessage {
  public:
    static constexpr int kGrowMs = 500;
    static constexpr int kTextDelayMs = 300;
    static constexpr int kStepMs = 100;
    static constexpr int kHideDelayMs = 350;

    // Shows `text` for `Second` seconds in a balloon `Height` high over the active window (or the
    // main window when none is active); nothing without either. Called from a background task,
    // it hands itself over to the interface thread and waits.
    static void show(const QString& text, int Second, int Height, TToastPosition position,
                     const QColor& ballonCollor);

    // The shared elements, for tests; null until the first toast.
    static TLayout* Layout();
    static TRectangle* Balloon();
    static TText* Text();
    static QPropertyAnimation* Animation();
};

}  // namespace quenbal::shell
