#include "screens/frm_browser.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTimer>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/base64.h"
#include "common/log.h"
#include "screens/frontend_link.h"
#include "shell/gui_helpers.h"
#include "shell/message_dialog.h"
#include "shell/route_controller.h"
#include "tests/screens/screens_fixture.h"

namespace quenbal::screens::test {
namespace {

constexpr const char* kRota = "APPLICATION/BROWSER";
constexpr const char* kFrontEnd = "https://app.quenbal.example";

class FrmBrowserTest : public ScreensTest {
  protected:
    void SetUp() override {
        ScreensTest::SetUp();
        ShowMainWindow();
        previous_ = Front();
        ASSERT_FALSE(previous_.empty());
        // What the browser would open, and which screen was in front at that moment.
        SetDocumentOpener([this](const QUrl& url) {
            opened_.push_back(url);
            frontWhenOpened_.push_back(Front());
            return !refuseOpening_;
        });
    }

    // The login link of the fixture's operator, long enough for its Base64 to run over lines.
    static std::string LoginLink() {
        return LinkComLogin(
            kFrontEnd,
            TFrontendLink::New()->setEmail(kAna)->setSenha(kSenha)->setEmpresaIdpk("1")->setRedirect(
                "financeiro/cobranca"));
    }

    TFrmBrowser* Frame() const {
        for (const auto& route : window_->route->Routes()) {
            if (route->getRoute() == kRota) {
                return qobject_cast<TFrmBrowser*>(route->getReference());
            }
        }
        return nullptr;
    }

    // Opens the browser screen with `url`, counting its entries.
    void Open(const std::string& url) {
        window_->route->Open(kRota, shell::TRouteParams::New()->AddPair("url", url), shell::etBottomToTop);
        TFrmBrowser* frame = Frame();
        ASSERT_NE(frame, nullptr);
        if (!counting_) {
            counting_ = true;
            frame->OnEnter = [this, enter = frame->OnEnter] {
                ++entries_;
                enter();
                if (afterEnter_) {
                    afterEnter_();
                }
            };
        }
    }

    // Waits until the screen has been entered `entries` times and the previous one is back.
    bool WaitUntilBack(int entries) {
        return WaitFor([&] {
            return entries_ == entries && Front() == previous_ && !window_->route->TransitionRunning();
        });
    }

    std::string previous_;
    std::vector<std::string> frontWhenOpened_;
    std::function<void()> afterEnter_;  // runs right after the screen's own enter step
    bool counting_ = false;
    int entries_ = 0;
};

TEST_F(FrmBrowserTest, OpensTheWebAddressWholeAndGoesBack) {
    CapturedLog log;
    const std::string address = LoginLink();
    ASSERT_NE(address.find("\r\n"), std::string::npos);

    Open(address);
    ASSERT_TRUE(WaitUntilBack(1));
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(frontWhenOpened_[0], kRota);  // opened while the notice was shown

    // Exactly that address: host, the quotes and every Base64 character of the encode part.
    const QUrl& url = opened_[0];
    EXPECT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme().toStdString(), "https");
    EXPECT_EQ(url.host().toStdString(), "app.quenbal.example");
    EXPECT_EQ(url.path().toStdString(), "/");
    EXPECT_FALSE(url.hasQuery());
    EXPECT_EQ(url, QUrl(QString::fromStdString(address), QUrl::TolerantMode));
    const std::string fragment = url.fragment(QUrl::FullyDecoded).toStdString();
    EXPECT_EQ(fragment, address.substr(address.find('#') + 1));
    const std::string prefix = "/auth/login?encode='";
    ASSERT_TRUE(fragment.starts_with(prefix)) << fragment;
    ASSERT_TRUE(fragment.ends_with("'")) << fragment;
    const std::string json =
        DecodeBase64(fragment.substr(prefix.size(), fragment.size() - prefix.size() - 1));
    EXPECT_NE(json.find(std::string(R"("senha":")") + kSenha + "\""), std::string::npos) << json;

    // Back to where the operator was, the browser screen out of the history.
    ASSERT_EQ(window_->route->History().size(), 1u);
    EXPECT_EQ(window_->route->History().back()->getRoute(), previous_);

    // The address (which carries the password) never reached standard error.
    const std::string encoded = address.substr(address.find("encode="));
    for (const std::string& line : log.Lines()) {
        EXPECT_EQ(line.find(kSenha), std::string::npos) << line;
        EXPECT_EQ(line.find(encoded.substr(0, 40)), std::string::npos) << line;
        EXPECT_EQ(line.find("encode"), std::string::npos) << line;
    }
}

TEST_F(FrmBrowserTest, OtherAddressesAreNotOpenedButTheScreenGoesBack) {
    // The full list of refused addresses is in the link tests; here, what the screen does with one.
    const char* addresses[] = {"file:///etc/passwd", "javascript:alert(document.cookie)", ""};
    int entries = 0;
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        Open(address);
        ASSERT_TRUE(WaitUntilBack(++entries));
        EXPECT_TRUE(opened_.empty());
        EXPECT_EQ(window_->route->History().size(), 1u);
    }
}

// Where no browser opens a page, the screen goes back at once and a message gives the address to
// open elsewhere (also on the clipboard), never the part of a login link that carries the password;
// the page is not tried again when the message closes.
TEST_F(FrmBrowserTest, WithoutABrowserTheAddressIsGivenWithoutThePassword) {
    struct Case {
        std::string address;
        std::string shown;
        bool login;  // the operator is told to sign in on that page
    };
    const Case cases[] = {
        {LoginLink(), "https://app.quenbal.example/#/auth/login", true},
        {"https://app.quenbal.example/#/auth/register", "https://app.quenbal.example/#/auth/register", false},
    };
    refuseOpening_ = true;
    int entries = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        CapturedLog log;
        opened_.clear();
        Open(c.address);
        ++entries;
        ASSERT_TRUE(WaitFor([&] { return Message() != nullptr && !window_->route->TransitionRunning(); }));
        ASSERT_EQ(opened_.size(), 1u);
        // Under the message, the screen the operator came from; the browser screen is gone.
        const auto& history = window_->route->History();
        ASSERT_GE(history.size(), 2u);
        EXPECT_EQ(history[history.size() - 2]->getRoute(), previous_);
        const std::string texto = Message()->txMessageText->Text().toStdString();
        EXPECT_NE(texto.find("Não foi possível abrir o navegador"), std::string::npos) << texto;
        EXPECT_NE(texto.find(c.shown + "\r\n"), std::string::npos) << texto;
        EXPECT_EQ(texto.find("e a sua senha") != std::string::npos, c.login) << texto;
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.shown);
        for (const std::string& line : log.Lines()) {
            EXPECT_EQ(line.find("encode"), std::string::npos) << line;
            EXPECT_EQ(line.find(kSenha), std::string::npos) << line;
        }
        EXPECT_EQ(texto.find("encode"), std::string::npos) << texto;
        if (c.login) {
            Screenshot("frm_browser_sem_navegador");
        }
        Message()->rcMessageButtonClick();
        ASSERT_TRUE(WaitFor([&] { return Front() == previous_ && !window_->route->TransitionRunning(); }));
        TimerMark(TFrmBrowser::kVoltarMs + 200).Wait();
        EXPECT_EQ(opened_.size(), 1u);
        EXPECT_EQ(Front(), previous_);
        EXPECT_EQ(entries_, entries);
    }
}

// The same screen opened again later opens its new address.
TEST_F(FrmBrowserTest, EachOpeningOpensItsOwnAddress) {
    Open("https://app.quenbal.example/#/auth/register");
    ASSERT_TRUE(WaitUntilBack(1));
    Open("http://127.0.0.1:8080/#/auth/forgot-password");
    ASSERT_TRUE(WaitUntilBack(2));
    ASSERT_EQ(opened_.size(), 2u);
    EXPECT_EQ(opened_[0].toString().toStdString(), "https://app.quenbal.example/#/auth/register");
    EXPECT_EQ(opened_[1].toString().toStdString(), "http://127.0.0.1:8080/#/auth/forgot-password");
}

// When another screen came in front meanwhile, the browser screen's time-out leaves it there.
TEST_F(FrmBrowserTest, AnotherScreenInFrontStaysWhenTheTimeRunsOut) {
    std::optional<TimerMark> timeUp;
    afterEnter_ = [&] {
        // The screen's timer is running by now.
        timeUp.emplace(TFrmBrowser::kVoltarMs);
        window_->route->Open(previous_);
    };
    Open("https://app.quenbal.example/");
    ASSERT_TRUE(WaitFor([&] { return timeUp.has_value(); }));
    ASSERT_TRUE(timeUp->Wait());
    ASSERT_TRUE(RunQueuedSteps());
    EXPECT_EQ(Front(), previous_);
    // Nothing was taken back: the browser screen is still in the history below.
    ASSERT_EQ(window_->route->History().size(), 3u);
    EXPECT_EQ(window_->route->History()[1]->getRoute(), kRota);
}

// Pictures of the notice, with the screen held in front until they are taken.
TEST_F(FrmBrowserTest, NoticeShowsOnlyTheHost) {
    struct Case {
        std::string name;
        std::string address;
        std::string title;
        std::string detail;
        bool shortened;  // the detail shows the end of `detail` after an ellipsis
    };
    const Case cases[] = {
        {"frm_browser_abrindo", LoginLink(), "Abrindo no navegador…", "app.quenbal.example", false},
        {"frm_browser_host_longo",
         "https://portal-de-pagamentos-da-padaria-boa-vista.quenbal.example/#/auth/register",
         "Abrindo no navegador…", "portal-de-pagamentos-da-padaria-boa-vista.quenbal.example", true},
        {"frm_browser_recusado", "file:///etc/passwd", "Endereço não suportado",
         "Só endereços da web podem ser abertos no navegador.", false},
    };
    afterEnter_ = [this] {
        if (auto* timer = Frame()->findChild<QTimer*>("tmVoltar")) {
            timer->stop();
        }
    };
    int entries = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.address);
        ++entries;
        ASSERT_TRUE(WaitFor([&] { return entries_ == entries; }));
        ASSERT_TRUE(WaitForRoute(kRota));
        TFrmBrowser* frame = Frame();
        ASSERT_FALSE(frame->findChild<QTimer*>("tmVoltar")->isActive());
        Screenshot(c.name);

        std::vector<const shell::TText*> texts;
        for (const shell::TText* text : frame->findChildren<shell::TText*>()) {
            if (text->isVisible() && !text->Text().isEmpty()) {
                texts.push_back(text);
            }
        }
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0]->Text().toStdString(), c.title);
        const std::string detail = texts[1]->Text().toStdString();
        if (c.shortened) {
            const std::string ellipsis = "…";
            ASSERT_TRUE(detail.starts_with(ellipsis)) << detail;
            EXPECT_TRUE(c.detail.ends_with(detail.substr(ellipsis.size()))) << detail;
            EXPECT_TRUE(detail.ends_with(".quenbal.example")) << detail;
        } else {
            EXPECT_EQ(detail, c.detail);
        }
        for (const shell::TText* text : texts) {
            const std::string shown = text->Text().toStdString();
            EXPECT_EQ(shown.find(kSenha), std::string::npos);
            EXPECT_EQ(shown.find("encode"), std::string::npos);
            // Nothing runs over the panel: one-line texts fit their width, wrapped ones their height.
            const QFontMetrics metrics(text->TextFont());
            if (text->WordWrap()) {
                EXPECT_LE(text->TextHeight(text->width()), text->height()) << shown;
            } else {
                EXPECT_LE(metrics.horizontalAdvance(text->Text()), text->width()) << shown;
            }
            EXPECT_TRUE(text->parentWidget()->rect().contains(text->geometry())) << shown;
        }
        frame->Voltar();
        ASSERT_TRUE(WaitUntilBack(entries));
    }
}

}  // namespace
}  // namespace quenbal::screens::test
