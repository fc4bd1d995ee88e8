// Small helpers that need the GUI toolkit: child look-up by class, snapshots for printing, opening
// documents with the desktop, and the toolkit's own warnings on the program's standard error.
#pragma once

#include <QFont>
#include <QImage>
#include <QObject>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <string>

namespace quenbal {

// The first direct child of `element`, in child order, that is a `T` or derives from it.
template <class T>
T* FindChildOfClass(const QObject* element) {
    if (!element) {
        return nullptr;
    }
    for (QObject* child : element->children()) {
        if (T* found = qobject_cast<T*>(child)) {
            return found;
        }
    }
    return nullptr;
}
// The same with the class given at run time.
QObject* FindChildOfClass(const QObject* element, const QMetaObject& metaObject);

// The element as drawn, on a transparent image of its size (device pixel ratio 1).
QImage ControlSnapshot(QWidget* element);

// Opens a file or web address with the desktop's associated program; answers whether the desktop
// took it (false when no program for it is installed), without waiting for that program. A web
// address that may carry a password goes through an owner-only forwarding page
// (shell/forwarding_page.h), never onto a command line. Tests replace the opener to see what would
// have been opened, and to refuse it. shell/document_opening.h says a refusal to the operator.
bool OpenDocument(const std::string& pathOrUrl);
using DocumentOpener = std::function<bool(const QUrl&)>;
void SetDocumentOpener(DocumentOpener opener);  // empty restores the desktop's

// Ends the program: every window is closed and the event loop ends once the current event is done.
// Tests replace the closer so that the test program carries on.
void CloseApplication();
void SetApplicationCloser(std::function<void()> closer);  // empty restores the real one

// The largest pixel size from `largest` down to `smallest` at which `text` in `font` fits on one
// line `width` wide (`smallest` when none does).
int FittingPixelSize(QFont font, const QString& text, int width, int largest, int smallest = 8);

// `before` + `text` + `after` as drawn with `flags` (Qt::TextWordWrap and alignment) in `font`
// inside `box`: whole when it fits, else `text` cut short and ended with "…" so that the whole
// fits (only "…" when not even one character of `text` does).
QString ElideToBox(const QFont& font, int flags, const QString& text, QSize box, const QString& before = {},
                   const QString& after = {});

// Sends the toolkit's debug, warning and critical messages through the program's log (levels and
// QUENBAL_LOG as for every other message), so they read like the rest of standard error.
void InstallQtMessageHandler();

// With QUENBAL_LOG=debug, each move of the keyboard focus is written as "keyboard focus: NAME"
// (the control's object name, else its class): what a keyboard problem is traced with. Needs the
// application object.
void TraceKeyboardFocus();

// UTF-8 text at the Qt boundary.
inline QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace quenbal
