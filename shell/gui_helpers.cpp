/*
 * Small helpers that need the GUI toolkit, with two process-wide hooks, each guarded by its own
 * mutex. OpenDocument and CloseApplication copy their replaceable function under the lock and call
 * it outside the lock. When no function is set, they fall back to the desktop or to closing every
 * window. OpenDocument turns text into a file address only when that file exists, and sends
 * addresses that NeedsForwardingPage flags through a temporary local page, removed on a timer and
 * at quit. The other helpers keep no state.
 */
#include "shell/gui_helpers.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <mutex>

#include "common/log.h"
#include "shell/forwarding_page.h"

namespace quenbal {

// Only direct children are searched. QMetaObject::inherits is also true for the class itself, so
// an exact match is found too.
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

// The image starts transparent, so whatever the widget leaves unpainted stays see-through. A null
// widget gives a null image.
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

namespace {
std::mutex gOpenerMutex;
DocumentOpener gOpener;
}  // namespace

void SetDocumentOpener(DocumentOpener opener) {
    std::lock_guard lock(gOpenerMutex);
    gOpener = std::move(opener);
}

namespace {
std::mutex gCloserMutex;
std::function<void()> gCloser;
}  // namespace

void SetApplicationCloser(std::function<void()> closer) {
    std::lock_guard lock(gCloserMutex);
    gCloser = std::move(closer);
}

// The closer is copied under the lock and called after the lock is released, so a closer that
// calls SetApplicationCloser does not block on the same mutex.
void CloseApplication() {
    std::function<void()> closer;
    {
        std::lock_guard lock(gCloserMutex);
        closer = gCloser;
    }
    if (closer) {
        closer();
        return;
    }
    // A zero-delay timer lets the caller's current event finish before the windows close and the
    // loop exits with code 0.
    QTimer::singleShot(0, qApp, [] {
        QApplication::closeAllWindows();
        QCoreApplication::exit(0);
    });
}

bool OpenDocument(const std::string& pathOrUrl) {
    const QString text = ToQString(pathOrUrl);
    // Text naming an existing file becomes an absolute file address. Anything else, including a
    // relative path to a missing file, is read by fromUserInput.
    const QUrl url = QFileInfo::exists(text) ? QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath())
                                             : QUrl::fromUserInput(text);
    DocumentOpener opener;
    {
        std::lock_guard lock(gOpenerMutex);
        opener = gOpener;
    }
    if (opener) {
        return opener(url);
    }
    using namespace shell;
    if (!NeedsForwardingPage(url)) {
        return QDesktopServices::openUrl(url);
    }
    // The address may carry a password: the opener and the browser get a local page's name.
    try {
        const std::filesystem::path page = WriteForwardingPage(ForwardingPageFolder(), url);
        const bool opened =
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page.string())));
        // The page is deleted after kForwardingPageLife milliseconds, whether or not the desktop
        // took it. A failed removal is ignored through the error code.
        QTimer::singleShot(std::chrono::milliseconds(kForwardingPageLife), qApp, [page] {
            std::error_code ec;
            std::filesystem::remove(page, ec);
        });
        // The static initialiser runs once per process, so there is a single aboutToQuit
        // connection however many pages are written. At quit, pages of any age are removed.
        static const bool cleanAtQuit = [] {
            QObject::connect(qApp, &QCoreApplication::aboutToQuit,
                             [] { RemoveForwardingPages(ForwardingPageFolder(), std::chrono::seconds(0)); });
            return true;
        }();
        (void)cleanAtQuit;
        return opened;
    } catch (const std::exception& e) {
        // Never the address itself on a command line: better not opened than exposed.
        log::Warning(std::string("the web page was not opened: ") + e.what());
        return false;
    }
}

QString ElideToBox(const QFont& font, int flags, const QString& text, QSize box, const QString& before,
                   const QString& after) {
    const QFontMetrics metrics(font);
    const auto fits = [&](const QString& candidate) {
        // The box is as wide as the target (at least 1 pixel) and practically unbounded in height,
        // so wrapping is limited only by the width; both sizes are then compared.
        const QRect drawn = metrics.boundingRect(QRect(0, 0, std::max(1, box.width()), 1000000), flags,
                                                 before + candidate + after);
        return drawn.width() <= box.width() && drawn.height() <= box.height();
    };
    if (fits(text)) {
        return before + text + after;
    }
    // The longest start of `text` that fits with the ellipsis (fitting only shrinks as it grows).
    const QString ellipsis(QChar(0x2026));
    // The search keeps `fitting` as a prefix length known to fit (0 counts as fitting) and
    // `tooLong` as one that does not. With 10 characters it tries 5, then 7 or 2, until the two
    // differ by one.
    qsizetype fitting = 0;
    qsizetype tooLong = text.size();
    while (tooLong - fitting > 1) {
        const qsizetype middle = (fitting + tooLong) / 2;
        if (fits(text.left(middle).trimmed() + ellipsis)) {
            fitting = middle;
        } else {
            tooLong = middle;
        }
    }
    // Word wrapping is not strictly monotonic: step back until it really fits.
    while (fitting > 0 && !fits(text.left(fitting).trimmed() + ellipsis)) {
        --fitting;
    }
    // A space left at the cut is trimmed before the ellipsis. At zero, only the ellipsis sits
    // between `before` and `after`.
    return before + text.left(fitting).trimmed() + ellipsis + after;
}

int FittingPixelSize(QFont font, const QString& text, int width, int largest, int smallest) {
    // Only the sizes from `largest` down to `smallest`+1 are measured, and `smallest` is returned
    // without measuring. For example, 20 and 8 try 20 to 9. When `largest` is not above
    // `smallest`, the loop is skipped.
    for (int size = largest; size > smallest; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(text) <= width) {
            return size;
        }
    }
    return smallest;
}

void InstallQtMessageHandler() {
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        // A message type not listed keeps Warning; the message context is not passed on.
        log::Level level = log::Level::Warning;
        switch (type) {
            case QtDebugMsg:
                level = log::Level::Debug;
                break;
            case QtInfoMsg:
                level = log::Level::Info;
                break;
            case QtWarningMsg:
                // Qt's note about the runtime folder (its own fallback works) is nothing the
                // operator can act on.
                level = text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))
                            ? log::Level::Info
                            : log::Level::Warning;
                break;
            case QtCriticalMsg:
            case QtFatalMsg:
                level = log::Level::Error;
                break;
        }
        log::Write(level, text.toStdString());
    });
}

void TraceKeyboardFocus() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Both checks are made once, at call time: turning on debug logging later traces nothing.
    if (app == nullptr || !log::Enabled(log::Level::Debug)) {
        return;
    }
    QObject::connect(app, &QApplication::focusChanged, app, [](QWidget*, QWidget* now) {
        // Focus moving to no widget writes nothing.
        if (now != nullptr) {
            const QString name = now->objectName();
            log::Debug("keyboard focus: " +
                       (name.isEmpty() ? std::string(now->metaObject()->className()) : name.toStdString()));
        }
    });
}

}  // namespace quenbal
