// What assistive technology (a screen reader, a test driver) learns about the program's own
// elements: a clickable shape is a button named by its caption, a scrolling list a list, a box by its label,
// a dialog by its message. Qt's own widgets keep Qt's answers.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace quenbal::shell {

// Installs the accessible interfaces of the program's elements; again and again does no harm.
void InstallAccessibility();

// Whether the keyboard or the mouse can act on `widget` (a click handler, a keyboard stop, an
// edit box, a drop-down list).
bool IsActionable(const QWidget* widget);

// The name a screen reader reads for `widget`: its accessible name, else the texts inside it, else
// its tool tip; empty when it has none of these. A scrolling list is named by its accessible name
// or tool tip alone (its items have their own names).
QString AccessibleNameOf(QWidget* widget);

// The actionable elements under `root` (itself included) that are not hidden on purpose and have
// no name, each as its object name or class name; empty when all of them have one.
QStringList UnnamedActionables(QWidget* root);

}  // namespace quenbal::shell
