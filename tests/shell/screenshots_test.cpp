// Renders the dialog faces, the error panel, a toast, the wait overlay and edit boxes to PNG
// files in the build folder, for a look at the finished screens, and checks each picture: its
// size, that it is not blank, that the colours of the look appear on the elements that carry
// them, and that every caption fits its box and is drawn.
#include <QDir>
#include <QFontMetrics>
#include <QPropertyAnimation>
#include <QSet>

#include "shell/colors.h"
#include "shell/edit.h"
#include "shell/form_principal.h"
#include "shell/frame_registry.h"
#include "shell/message_dialog.h"
#include "shell/route_controller.h"
#include "shell/toast_message.h"
#include "shell/wait.h"
#include "tests/shell/shell_test_support.h"

namespace quenbal::shell::test {
namespace {

// A stand-in login screen with two edit boxes and a brand-coloured button.
class SampleLogin : public TFrmPai {
  public:
    explicit SampleLogin(QWidget* owner) : TFrmPai(owner) {
        QWidget* content = vsScroll->Content();
        title = new TText(QStringLiteral("Bem-vindo"), content);
        title->setFontSize(24);
        title->setBold(true);
        title->setFontColor(QColor::fromRgba(palette::Text));
        title->setBounds(20, 60, 330, 36);
        line = new TLine(content);
        line->setTag(kBrandTag);
        line->setStroke(QColor::fromRgba(palette::Brand));
        line->setStrokeThickness(3);
        line->setBounds(155, 104, 60, 3);
        email = AddEdit(content, QStringLiteral("E-mail"), 180);
        AddEdit(content, QStringLiteral("Senha"), 260)->setEchoMode(QLineEdit::Password);
        button = new TRectangle(content);
        button->setTag(kBrandTag);
        button->setFill(QColor::fromRgba(palette::Brand));
        button->setStrokeKind(TBrushKind::None);
        button->setRadius(12);
        button->setBounds(20, 340, 330, 52);
        caption = new TText(QStringLiteral("Entrar"), button);
        caption->setFontSize(15);
        caption->setBold(true);
        caption->setFontColor(QColor::fromRgba(palette::Panel));
        caption->setAlign(TAlignLayout::Client);
        MakeClickable(button, [](TControl*) {});
    }
    TText* title = nullptr;
    TLine* line = nullptr;
    TEdit* email = nullptr;
    TRectangle* button = nullptr;
    TText* caption = nullptr;

  private:
    static TEdit* AddEdit(QWidget* parent, const QString& caption, int y) {
        TEdit* edit = TEdit::CreateLabelled(parent, caption);
        edit->setBoxGeometry(20, y, 330, 44);
        return edit;
    }
};

// A rendered window, looked at through the widgets drawn in it.
class Picture {
  public:
    Picture(QImage image, const QWidget* window) : image_(std::move(image)), window_(window) {}

    const QImage& Image() const { return image_; }
    // The part of the picture `widget` covers, less `inset` pixels on each side.
    QRect AreaOf(const QWidget* widget, int inset = 0) const {
        const QRect local = widget->rect().adjusted(inset, inset, -inset, -inset);
        const qreal ratio = image_.devicePixelRatio();
        const QRect area(widget->mapTo(window_, local.topLeft()) * ratio, local.size() * ratio);
        return area & image_.rect();
    }
    // The colour at `at` in `widget`'s own coordinates.
    QColor At(const QWidget* widget, QPoint at) const {
        return image_.pixelColor(widget->mapTo(window_, at) * image_.devicePixelRatio());
    }
    // The share (0 to 1) of `area` whose colour is within `tolerance` of `colour` in each channel.
    double Share(const QRect& area, QColor colour, int tolerance = 24) const {
        if (area.isEmpty()) {
            return 0;
        }
        int matching = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                matching += Near(image_.pixelColor(x, y), colour, tolerance) ? 1 : 0;
            }
        }
        return matching / static_cast<double>(area.width() * area.height());
    }
    // How many different colours the picture holds.
    int Colours() const {
        QSet<QRgb> seen;
        for (int y = 0; y < image_.height(); ++y) {
            for (int x = 0; x < image_.width(); ++x) {
                seen.insert(image_.pixel(x, y));
            }
        }
        return static_cast<int>(seen.size());
    }
    static bool Near(const QColor& a, const QColor& b, int tolerance) {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance;
    }

  private:
    QImage image_;
    const QWidget* window_;
};

QColor Rgb(QRgb value) {
    return QColor::fromRgba(value);
}

class Screenshots : public QtTest {
  protected:
    void SetUp() override {
        dir = QString::fromUtf8(QUENBAL_SCREENSHOT_DIR);
        ASSERT_TRUE(QDir().mkpath(dir));
        RegisterFrameClass("TFrmLogin", [](QWidget* o) -> QWidget* { return new SampleLogin(o); });
        window = std::make_unique<TFormPrincipal>();
        window->setWindowTitle(QStringLiteral("Quenbal"));
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(WaitFor([this] { return Front() == "LOGIN/ABERTURA"; }));
    }
    void TearDown() override {
        window.reset();
        UnregisterFrameClass("TFrmLogin");
    }
    std::string Front() const {
        const auto active = window->route->ActiveFrame();
        return active ? active->getRoute() : std::string();
    }
    TFrmMessage* Show(const std::shared_ptr<IMsg>& msg) {
        msg->Show();
        if (!WaitFor([this] { return Front() == kMessageRoute && !window->route->TransitionRunning(); })) {
            return nullptr;
        }
        return qobject_cast<TFrmMessage*>(window->route->ActiveFrame()->getReference());
    }
    // Renders the window as it is now, writes the picture and checks it is whole and not blank.
    Picture Save(const char* name) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
        const QPixmap pixmap = window->grab();
        EXPECT_TRUE(pixmap.save(path)) << path.toStdString();
        Picture picture(pixmap.toImage(), window.get());
        EXPECT_EQ(picture.Image().size(), window->size() * pixmap.devicePixelRatio()) << name;
        EXPECT_GT(picture.Colours(), 16) << name;  // more than a blank or a flat fill
        return picture;
    }
    // The caption is shown, fits its box (no line or word cut off), lies inside each box around
    // it, and is drawn in its colour.
    static void ExpectWhole(const Picture& picture, const TText* text) {
        SCOPED_TRACE(text->Text().toStdString());
        ASSERT_TRUE(text->isVisible());
        const int flags =
            static_cast<int>(text->HorzAlign()) | (text->WordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine);
        const QRect needed = QFontMetrics(text->TextFont())
                                 .boundingRect(QRect(0, 0, text->width(), 100000), flags, text->Text());
        EXPECT_LE(needed.width(), text->width());
        EXPECT_LE(needed.height(), text->height());
        for (const QWidget* inner = text; inner->parentWidget() != nullptr && !inner->isWindow();
             inner = inner->parentWidget()) {
            EXPECT_TRUE(inner->parentWidget()->rect().contains(inner->geometry()))
                << inner->objectName().toStdString() << " sticks out of its box";
        }
        EXPECT_GT(picture.Share(picture.AreaOf(text), text->FontColor(), 40), 0.0);
    }
    QString dir;
    std::unique_ptr<TFormPrincipal> window;
};

TEST_F(Screenshots, RendersTheShellScreens) {
    auto* login = dynamic_cast<SampleLogin*>(window->route->ActiveFrame()->getReference());
    ASSERT_NE(login, nullptr);
    login->email->setFocus();
    login->email->insert(QStringLiteral("ana@exemplo.com.br"));
    TText* label = login->email->PlaceholderLabel();
    // The label has floated up and taken its raised style.
    ASSERT_TRUE(WaitFor([login, label] { return !Animating(login) && label->FontSize() == 13; }));
    const Picture loginPicture = Save("login_sample");
    EXPECT_GT(loginPicture.Share(loginPicture.AreaOf(login->button, 12), Rgb(palette::Brand)), 0.75);
    EXPECT_GT(loginPicture.Share(loginPicture.AreaOf(login->line), Rgb(palette::Brand)), 0.9);
    ExpectWhole(loginPicture, login->title);
    ExpectWhole(loginPicture, login->caption);
    ExpectWhole(loginPicture, label);
    // The raised caption sits in the band above the box's frame.
    EXPECT_GE(label->geometry().top(), 0);
    EXPECT_LT(label->geometry().center().y(), TEdit::kLabelBand);

    const std::shared_ptr<IWait> wait = TWait::New(0.6);
    wait->open(login, QStringLiteral("Autenticando"));
    auto* overlay = dynamic_cast<TWait*>(wait.get());
    const Picture waitPicture = Save("wait_overlay");
    // The screen shows through the backdrop, 40 % as bright: the brand button turns dark gold.
    const QColor dimmed(qRound(qRed(palette::Brand) * 0.4), qRound(qGreen(palette::Brand) * 0.4), 0);
    EXPECT_GT(waitPicture.Share(waitPicture.AreaOf(login->button, 12), dimmed, 6), 0.75);
    ExpectWhole(waitPicture, overlay->Message());
    EXPECT_GT(waitPicture.Share(waitPicture.AreaOf(overlay->Spinner()), overlay->Message()->FontColor(), 40),
              0.05);
    wait->close();

    // Toasts long enough to be looked at; each picture is taken once its balloon has grown and
    // its text shows.
    const auto toastReady = [] {
        return TToastMessage::Text()->isVisible() && !Animating(TToastMessage::Balloon());
    };
    TToastMessage::show(QStringLiteral("Link de compartilhamento copiado para a memória com sucesso!"), 60,
                        50, tpBottom, QColor(Qt::black));
    ASSERT_TRUE(WaitFor(toastReady));
    const Picture bottomToast = Save("toast_bottom");
    TRectangle* balloon = TToastMessage::Balloon();
    EXPECT_EQ(TToastMessage::Layout()->geometry(), QRect(0, 570 - 50 - 20, 370, 50));
    EXPECT_EQ(balloon->geometry(), QRect(5, 0, 360, 50));
    EXPECT_TRUE(Picture::Near(bottomToast.At(balloon, QPoint(180, 1)), Qt::white, 40));  // the rim
    EXPECT_TRUE(Picture::Near(bottomToast.At(balloon, QPoint(180, 48)), Qt::white, 40));
    ExpectWhole(bottomToast, TToastMessage::Text());
    TToastMessage::show(QStringLiteral("Não foi possível consultar o pagamento"), 60, 40, tpTop,
                        QColor::fromRgba(0xFFFF0000));
    ASSERT_TRUE(WaitFor(toastReady));
    const Picture topToast = Save("toast_top_red");
    EXPECT_EQ(TToastMessage::Layout()->geometry(), QRect(0, 5, 370, 40));
    EXPECT_GT(topToast.Share(topToast.AreaOf(balloon, 2), Qt::red), 0.6);
    ExpectWhole(topToast, TToastMessage::Text());
    TToastMessage::Layout()->hide();

    TFrmMessage* frame = Show(TMsg::New()->setMessageText(QStringLiteral("Cobrança gerada com sucesso!")));
    ASSERT_NE(frame, nullptr);
    const Picture confirmation = Save("message_confirmation");
    EXPECT_EQ(frame->geometry(), window->lyCompleto->rect());
    EXPECT_GT(confirmation.Share(confirmation.AreaOf(frame->rcMessageIcon), Rgb(palette::Success)), 0.4);
    EXPECT_GT(confirmation.Share(confirmation.AreaOf(frame->lnMessage), Rgb(palette::Brand)), 0.9);
    EXPECT_GT(confirmation.Share(confirmation.AreaOf(frame->rcMessageBand, 18), Rgb(palette::Panel)), 0.6);
    ExpectWhole(confirmation, frame->txMessageText);
    ExpectWhole(confirmation, frame->txMessageButton);
    frame->rcMessageButtonClick();
    ASSERT_TRUE(WaitFor([this] { return Front() == "LOGIN/ABERTURA"; }));

    frame = Show(
        TMsg::New()
            ->setIconType(miError)
            ->setMessageText(QStringLiteral(
                "Não foi possível gerar a cobrança.\r\n\r\nCertifique-se que sua conexão de internet está "
                "disponível e tente novamente!"))
            ->setErrorText(QStringLiteral("HTTP 500 Internal Server Error\n"
                                          "POST /api/v1/FinanceiroMovimentoPix\n"
                                          "{\"status\":\"erro\",\"mensagem\":\"Falha ao registrar a "
                                          "cobrança no banco\",\"codigo\":500}")));
    ASSERT_NE(frame, nullptr);
    const Picture error = Save("message_error");
    EXPECT_GT(error.Share(error.AreaOf(frame->rcMessageIcon), Rgb(palette::Danger)), 0.4);
    EXPECT_GT(error.Share(error.AreaOf(frame->rcMessageError, 12), Rgb(palette::Danger)), 0.7);
    EXPECT_LT(frame->rcMessageButton->geometry().right(), frame->rcMessageError->geometry().left());
    ExpectWhole(error, frame->txMessageText);
    ExpectWhole(error, frame->txMessageButton);
    ExpectWhole(error, frame->txMessageError);
    frame->rcMessageErrorClick();
    ASSERT_TRUE(WaitFor([frame] { return frame->lyError->Y() == 0 && !Animating(frame->lyError); }));
    const Picture panel = Save("message_error_panel");
    EXPECT_EQ(frame->lyError->geometry(), frame->rect());  // over the whole message
    EXPECT_GT(panel.Share(panel.AreaOf(frame->rcErrorBox, 18), Rgb(palette::Panel)), 0.6);
    EXPECT_GT(panel.Share(panel.AreaOf(frame->rcMessageErrrorClose, 12), Rgb(palette::Danger)), 0.7);
    ExpectWhole(panel, frame->txErrorTitle);
    ExpectWhole(panel, frame->txErrorMessage);
    ExpectWhole(panel, frame->txMessageErrrorClose);
    frame->rcMessageErrrorCloseClick();
    ASSERT_TRUE(WaitFor([frame] { return !frame->lyError->isVisible(); }));
    frame->rcMessageButtonClick();
    ASSERT_TRUE(WaitFor([this] { return Front() == "LOGIN/ABERTURA"; }));

    frame = Show(TMsg::New()->setIconType(miWarning)->setMessageText(
        QStringLiteral("Informe um valor maior que zero para gerar a cobrança.")));
    ASSERT_NE(frame, nullptr);
    const Picture warning = Save("message_warning");
    EXPECT_GT(warning.Share(warning.AreaOf(frame->rcMessageIcon), Rgb(palette::Warning)), 0.4);
    EXPECT_FALSE(frame->rcMessageError->isVisible());
    ExpectWhole(warning, frame->txMessageText);
    frame->rcMessageButtonClick();
    ASSERT_TRUE(WaitFor([this] { return Front() == "LOGIN/ABERTURA"; }));

    frame =
        Show(TMsg::New()
                 ->setMessageType(mtDialog)
                 ->setMessageText(QStringLiteral("Atenção, a cobrança exibida ainda não foi recebida.\r\n\r\n"
                                                 "O que deseja fazer com esta cobrança?"))
                 ->setBtnConfirmationText(QStringLiteral("Manter"))
                 ->setBtnNegationText(QStringLiteral("Excluir")));
    ASSERT_NE(frame, nullptr);
    const Picture dialog = Save("dialog");
    EXPECT_FALSE(frame->lyMessage->isVisible());
    EXPECT_GT(dialog.Share(dialog.AreaOf(frame->crDialogIcon, 6), Rgb(palette::Brand)), 0.4);
    EXPECT_GT(dialog.Share(dialog.AreaOf(frame->Rectangle3, 12), Rgb(palette::Button)), 0.7);
    EXPECT_GT(dialog.Share(dialog.AreaOf(frame->Rectangle6, 12), Rgb(palette::Button)), 0.7);
    ExpectWhole(dialog, frame->txDialogText);
    ExpectWhole(dialog, frame->txDialogConfirm);  // in the brand colour
    ExpectWhole(dialog, frame->txDialogNegation);
    ExpectWhole(dialog, frame->txDialogIcon);

    // Part-way through the opening transition: the growing is set to 60 ms of its 400 before the
    // picture, so it shows that moment whatever the machine's speed.
    frame->Rectangle6Click();
    ASSERT_TRUE(WaitFor([this] { return Front() == "LOGIN/ABERTURA"; }));
    TMsg::New()->setMessageText(QStringLiteral("Abrindo"))->Show();
    auto* grow = frame->findChild<QPropertyAnimation*>();
    ASSERT_NE(grow, nullptr);
    grow->pause();
    grow->setCurrentTime(60);
    const Picture opening = Save("dialog_opening");
    const QRect full = window->lyCompleto->rect();
    const QRect part = frame->geometry();
    EXPECT_TRUE(full.contains(part));
    EXPECT_GT(part.width(), 50);  // grown from its small box, not yet to the full size
    EXPECT_LT(part.width(), full.width());
    EXPECT_LT(part.height(), full.height());
    // The login screen shows around the growing frame: the ends of its brand button are still
    // there, the middle is covered.
    const QPoint buttonEnd(4, login->button->height() / 2);
    const QPoint buttonMiddle = login->button->rect().center();
    ASSERT_FALSE(part.contains(login->button->mapTo(window->lyCompleto, buttonEnd)));
    ASSERT_TRUE(part.contains(login->button->mapTo(window->lyCompleto, buttonMiddle)));
    EXPECT_TRUE(Picture::Near(opening.At(login->button, buttonEnd), Rgb(palette::Brand), 24));
    EXPECT_FALSE(Picture::Near(opening.At(login->button, buttonMiddle), Rgb(palette::Brand), 24));
    grow->resume();
}

}  // namespace
}  // namespace quenbal::shell::test
