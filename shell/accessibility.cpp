#include "shell/accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>

#include "shell/elements.h"

namespace quenbal::shell {

namespace {

bool Clickable(const QWidget* widget) {
    const auto* control = qobject_cast<const TControl*>(widget);
    return control != nullptr && (control->OnClick || control->focusPolicy() != Qt::NoFocus);
}

// Words or numbers, not a lone glyph such as "✕" that a screen reader cannot say usefully.
bool SaysSomething(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// A scrolling list: its items are elements of their own, so it is not a button named by them all.
bool IsList(const QWidget* widget) {
    return qobject_cast<const TVertScrollBox*>(widget) != nullptr;
}

// The visible texts inside `widget`, in child order.
QString TextsInside(const QWidget* widget) {
    QStringList parts;
    for (const TText* text : widget->findChildren<TText*>()) {
        if (!TControl::IsHiddenOnPurpose(text) && SaysSomething(text->Text())) {
            parts.append(text->Text().simplified());
        }
    }
    return parts.join(QLatin1Char(' '));
}

// An element of the look: a button when it can be clicked, static text otherwise; its name comes
// from AccessibleNameOf and a button's press action is its click.
class TAccessibleControl : public QAccessibleWidget {
  public:
    explicit TAccessibleControl(QWidget* widget) : QAccessibleWidget(widget, RoleOf(widget)) {
        if (Clickable(widget)) {
            addControllingSignal(QStringLiteral("clicked()"));
        }
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return AccessibleNameOf(widget());
        }
        if (kind == QAccessible::Description && widget()->accessibleDescription().isEmpty()) {
            return widget()->toolTip();
        }
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (Clickable(widget())) {
            names.prepend(pressAction());
        }
        return names;
    }

    void doAction(const QString& name) override {
        if (name == pressAction()) {
            if (auto* control = qobject_cast<TControl*>(widget())) {
                control->Click();
            }
            return;
        }
        QAccessibleWidget::doAction(name);
    }

  private:
    static QAccessible::Role RoleOf(QWidget* widget) {
        if (IsList(widget)) {
            return QAccessible::List;
        }
        if (Clickable(widget)) {
            return QAccessible::Button;
        }
        if (qobject_cast<TText*>(widget) != nullptr) {
            return QAccessible::StaticText;
        }
        return QAccessible::Grouping;
    }
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    Q_UNUSED(className);
    auto* control = qobject_cast<TControl*>(object);
    return control != nullptr ? new TAccessibleControl(control) : nullptr;
}

}  // namespace

void InstallAccessibility() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(Factory);
    }
}

bool IsActionable(const QWidget* widget) {
    return Clickable(widget) || qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractButton*>(widget) != nullptr;
}

QString AccessibleNameOf(QWidget* widget) {
    if (widget == nullptr) {
        return {};
    }
    if (!widget->accessibleName().isEmpty()) {
        return widget->accessibleName();
    }
    if (auto* text = qobject_cast<TText*>(widget)) {
        return text->Text().simplified();
    }
    if (IsList(widget)) {
        return widget->toolTip();  // what it lists, never everything in it read at once
    }
    if (qobject_cast<TControl*>(widget) != nullptr || qobject_cast<QLineEdit*>(widget) != nullptr) {
        // A caption, or a box's floating label, is a text inside it; an icon says what it does in its tip.
        if (const QString inside = TextsInside(widget); !inside.isEmpty()) {
            return inside;
        }
        return widget->toolTip();
    }
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

QStringList UnnamedActionables(QWidget* root) {
    QStringList unnamed;
    if (root == nullptr) {
        return unnamed;
    }
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (!IsActionable(widget) || TControl::IsHiddenOnPurpose(widget)) {
            continue;
        }
        // Inside something hidden on purpose (a closed panel): not reachable now.
        bool reachable = true;
        for (QWidget* around = widget->parentWidget(); around != nullptr && around != root;
             around = around->parentWidget()) {
            if (TControl::IsHiddenOnPurpose(around)) {
                reachable = false;
                break;
            }
        }
        if (reachable && AccessibleNameOf(widget).trimmed().isEmpty()) {
            unnamed.append(widget->objectName().isEmpty()
                               ? QString::fromLatin1(widget->metaObject()->className())
                               : widget->objectName());
        }
    }
    return unnamed;
}

}  // namespace quenbal::shell
