#include "shell/colors.h"

namespace quenbal::shell {

namespace {

bool ParseHex(QStringView digits, quint32& value) {
    if (digits.isEmpty() || digits.size() > 8) {
        return false;
    }
    bool ok = false;
    value = digits.toUInt(&ok, 16);
    return ok;
}

}  // namespace

QColor ColorFromText(QStringView text) {
    const QStringView t = text.trimmed();
    if (t.isEmpty()) {
        return {};
    }
    if (t.front() == u'$') {
        const QStringView digits = t.mid(1);
        quint32 value = 0;
        if (digits.size() != 8 || !ParseHex(digits, value)) {
            return {};
        }
        return QColor::fromRgba(value);
    }
    if (t.front() == u'#') {
        // QColor reads #RGB, #RRGGBB and #AARRGGBB (alpha first, as the brand settings write it).
        return QColor::fromString(t);
    }
    // Colour names, also in the "claRed" spelling that published brand records use.
    QStringView name = t;
    if (name.size() > 3 && name.left(3).compare(u"cla", Qt::CaseInsensitive) == 0) {
        name = name.mid(3);
    }
    const QString lower = name.toString().toLower();
    if (lower == u"null" || lower == u"transparent") {
        return QColor(Qt::transparent);
    }
    if (!QColor::isValidColorName(lower)) {
        return {};
    }
    return QColor::fromString(lower);
}

QString FontFamily() {
    const QString chosen = qEnvironmentVariable("QUENBAL_FONT").trimmed();
    return chosen.isEmpty() ? QStringLiteral("Roboto") : chosen;
}

QFont DefaultFont(int pixelSize) {
    QFont font;
    // One family chosen on purpose rather than whichever of a list happens to be installed; the
    // boxes grow with their text, so a fallback only changes the look, never clips a word.
    font.setFamilies({FontFamily(), QStringLiteral("Roboto"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

QString ColorToText(const QColor& color) {
    return QStringLiteral("$%1").arg(color.rgba(), 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace quenbal::shell
