#include "shell/gui_helpers.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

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
    new QPushButton("deep", nested);
    auto* button = new QPushButton("b", &parent);
    EXPECT_EQ(FindChildOfClass<QLabel>(&parent), first);
    EXPECT_EQ(FindChildOfClass<QPushButton>(&parent), button);
    EXPECT_EQ(FindChildOfClass<QLineEdit>(&parent), nullptr);
    EXPECT_EQ(FindChildOfClass(&parent, QAbstractButton::staticMetaObject), button);  // derived classes count
    EXPECT_EQ(FindChildOfClass<QLabel>(nullptr), nullptr);
}

TEST_F(GuiHelpers, ControlSnapshotIsTransparentOutsideWhatIsDrawn) {
    QWidget box;
    box.resize(40, 20);
    auto* child = new QWidget(&box);
    child->setGeometry(0, 0, 10, 10);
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
    SetDocumentOpener([&](const QUrl& url) { opened.append(url); });
    OpenDocument("https://x.example/#/auth/login?encode='abc'");
    OpenDocument(QCoreApplication::applicationFilePath().toStdString());
    SetDocumentOpener({});
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].scheme(), "https");
    EXPECT_TRUE(opened[1].isLocalFile());
}

}  // namespace
}  // namespace quenbal
