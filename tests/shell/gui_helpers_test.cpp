/*
 * Tests small Qt helpers: finding a direct child by class, snapshotting a widget into an image,
 * sending files and addresses to a replaceable document opener, and routing Qt's messages into the
 * log with adjusted levels. The fixture makes sure an application object exists before any widget
 * is built.
 */
#include "shell/gui_helpers.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>
#include <utility>
#include <vector>

#include "common/log.h"
#include "tests/support/qt_app.h"

namespace quenbal {
namespace {

class GuiHelpers : public ::testing::Test {
  protected:
    void SetUp() override { test::EnsureApplication(); }
};

TEST_F(GuiHelpers, FindChildOfClassLooksAtDirectChildrenInOrder) {
    QWidget parent;
    auto* first = new QLabel("a", &parent);
    auto* nested = new QWidget(&parent);
    // This button is a grandchild, so it must not be found; the second QPushButton, a direct
    // child, is the one expected.
    new QPushButton("deep", nested);
    auto* button = new QPushButton("b", &parent);
    EXPECT_EQ(FindChildOfClass<QLabel>(&parent), first);
    EXPECT_EQ(FindChildOfClass<QPushButton>(&parent), button);
    EXPECT_EQ(FindChildOfClass<QLineEdit>(&parent), nullptr);
    // The metaobject overload also accepts subclasses, and QPushButton derives from
    // QAbstractButton.
    EXPECT_EQ(FindChildOfClass(&parent, QAbstractButton::staticMetaObject), button);  // derived classes count
    EXPECT_EQ(FindChildOfClass<QLabel>(nullptr), nullptr);
}

TEST_F(GuiHelpers, ControlSnapshotIsTransparentOutsideWhatIsDrawn) {
    QWidget box;
    box.resize(40, 20);
    auto* child = new QWidget(&box);
    child->setGeometry(0, 0, 10, 10);
    // Only the child paints its background, so pixels outside its 10 by 10 square, such as (30,
    // 15), must keep zero alpha.
    child->setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::red);
    child->setPalette(palette);
    const QImage image = ControlSnapshot(&box);
    ASSERT_EQ(image.size(), QSize(40, 20));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(30, 15).alpha(), 0);
    EXPECT_TRUE(ControlSnapshot(nullptr).isNull());
}

TEST_F(GuiHelpers, OpenDocumentGivesFilesAsLocalUrlsAndAddressesAsTheyAre) {
    QList<QUrl> opened;
    // The opener records the URL instead of launching anything, and it is cleared afterwards so
    // later tests get the default behaviour.
    SetDocumentOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    OpenDocument("https://x.example/#/auth/login?encode='abc'");
    // The test program's own executable is a file that surely exists, so it should arrive as a
    // local-file URL.
    OpenDocument(QCoreApplication::applicationFilePath().toStdString());
    SetDocumentOpener({});
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].scheme(), "https");
    EXPECT_TRUE(opened[1].isLocalFile());
}

// Qt's messages reach standard error at their own level, except its note about the runtime folder,
// which the operator cannot act on: that one is information, below the default level.
TEST_F(GuiHelpers, QtMessagesKeepTheirLevelButTheRuntimeFolderNoteIsInformation) {
    std::vector<std::pair<log::Level, std::string>> lines;
    log::SetSinkForTesting(
        [&lines](log::Level level, const std::string& line) { lines.emplace_back(level, line); });
    InstallQtMessageHandler();
    // Only this runtime-folder note is lowered to Info; the painter warning that follows keeps
    // Warning.
    qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'");
    qWarning("QPainter::begin: Paint device returned engine == 0");
    // Both the handler and the sink are reset before the assertions, which may return early, so no
    // later message writes into the destroyed lines vector.
    qInstallMessageHandler(nullptr);
    log::SetSinkForTesting(nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, log::Level::Info);
    EXPECT_EQ(lines[1].first, log::Level::Warning);
}

}  // namespace
}  // namespace quenbal
