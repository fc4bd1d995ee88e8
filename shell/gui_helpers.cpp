#include "shell/gui_helpers.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPainter>
#include <mutex>

namespace quenbal {

QObject* FindChildOfClass(const QObject* element, const QMetaObject& metaObject) {
    if (!element) {
        return nullptr;
    }
    for (QObject* child : element->children()) {
        if (child->metaObject()->inherits(&metaObject)) {
            return child;
        }
    }
    return nullptr;
}

QImage ControlSnapshot(QWidget* element) {
    if (!element) {
        return {};
    }
    QImage image(element->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!image.isNull()) {
        QPainter painter(&image);
        if (painter.isActive()) {
            element->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        }
    }
    return image;
}

void CloseApplication() {
    QCoreApplication::quit();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isWindow()) {
            window->close();
        }
    }
}

namespace {
std::mutex gOpenerMutex;
DocumentOpener gOpener;
}  // namespace

void SetDocumentOpener(DocumentOpener opener) {
    std::lock_guard lock(gOpenerMutex);
    gOpener = std::move(opener);
}

void OpenDocument(const std::string& pathOrUrl) {
    const QString text = ToQString(pathOrUrl);
    const QUrl url = QFileInfo::exists(text) ? QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath())
                                             : QUrl::fromUserInput(text);
    DocumentOpener opener;
    {
        std::lock_guard lock(gOpenerMutex);
        opener = gOpener;
    }
    if (opener) {
        opener(url);
    } else {
        QDesktopServices::openUrl(url);
    }
}

}  // namespace quenbal
