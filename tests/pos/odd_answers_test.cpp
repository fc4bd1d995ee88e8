// Answers the sandbox never gives, from a small stub platform on loopback: a creation that
// succeeds without a charge, a charge without a QR link, a QR link that is not a picture, a
// refunded charge and status checks that get no answer.
#include <httplib.h>

#include <QDir>
#include <atomic>
#include <mutex>
#include <thread>

#include "common/endpoints.h"
#include "common/json_helpers.h"
#include "pos/pdv_protocol.h"
#include "shell/wait.h"
#include "tests/pos/pos_fixture.h"

namespace quenbal::pos::test {
namespace {

// A copy-and-paste text for the configuration's R$ 1.234,50, as a platform would send it.
constexpr const char* kHash =
    "00020126400014br.gov.bcb.pix2518pix.example/cobv/952040000530398654071234.505802BR"
    "5917Padaria Boa Vista6009Sao Paulo62070503***6304EE51";

// A loopback httplib server on a port picked at construction, answering on its own thread. Tests
// swap the creation and status answers through set(), which takes the same mutex the handlers read
// them under. `checks` and `deletes` are atomics, so tests can poll them without that lock.
class StubPlatform {
  public:
    StubPlatform() {
        // Every login succeeds whatever is posted, with an expiry far ahead, so each test gets as
        // far as the charge creation.
        server_.Post("/api/v1/Login/Logar", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"status":"sucesso","token":"stub-token","token_exp":"31/12/2099 23:59:59",)"
                            R"("usu_email":"ana@padariaboavista.com.br"})",
                            "application/json");
        });
        server_.Post("/api/v1/FinanceiroMovimento/PixInstantaneo",
                     [this](const httplib::Request&, httplib::Response& res) {
                         std::lock_guard lock(mutex_);
                         // The answer's "BASE" becomes this stub's own URL, so a QR link written
                         // as "BASE/qr.png" reaches the /qr.png route below on whatever port was
                         // bound.
                         res.set_content(ReplaceBase(creation), "application/json");
                     });
        // The pattern takes the status path with any suffix after it.
        server_.Get(R"(/api/v1/FinanceiroMovimento/PixInstantaneo.*)",
                    [this](const httplib::Request&, httplib::Response& res) {
                        // This is counted before the lock and before the dropChecks branch, so
                        // checks answered with 500 count too.
                        ++checks;
                        std::lock_guard lock(mutex_);
                        if (dropChecks) {
                            res.status = 500;
                            res.set_content("{}", "application/json");
                            return;
                        }
                        res.set_content(status, "application/json");
                    });
        // Every cancellation is confirmed, and `deletes` lets a test check that the platform was
        // asked exactly once.
        server_.Delete(R"(/api/v1/FinanceiroMovimento/Pix/.*)",
                       [this](const httplib::Request&, httplib::Response& res) {
                           ++deletes;
                           res.set_content(R"({"status":"sucesso"})", "application/json");
                       });
        server_.Get("/qr.png", [](const httplib::Request&, httplib::Response& res) {
            // HTML sent under an image/png type: only decoding the bytes, not the header, shows it
            // is not a picture.
            res.set_content("<html>não é uma imagem</html>", "image/png");
        });
        // Binding before listening fixes the port, and so baseUrl(), before the thread starts. The
        // loop then waits at most 500 × 2 ms, about one second, for the server to run, and goes on
        // regardless.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 500 && !server_.is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ~StubPlatform() {
        // stop() makes listen_after_bind return, so the join below cannot hang; the thread is
        // joined before the server member is destroyed.
        server_.stop();
        thread_.join();
    }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void set(std::string newCreation,
             std::string newStatus = R"({"status":"sucesso","registros":[{"fmp_status":"Aguardando"}]})") {
        std::lock_guard lock(mutex_);
        creation = std::move(newCreation);
        status = std::move(newStatus);
    }

    std::string creation;
    std::string status;
    bool dropChecks = false;
    std::atomic<int> checks{0};
    std::atomic<int> deletes{0};

  private:
    std::string ReplaceBase(const std::string& text) const {
        std::string out = text;
        for (std::size_t at = out.find("BASE"); at != std::string::npos; at = out.find("BASE")) {
            out.replace(at, 4, baseUrl());
        }
        return out;
    }
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
};

class PosOddAnswers : public PosTest {
  protected:
    void SetUp() override {
        PosTest::SetUp();
        StartDataModule(stub_.baseUrl());
    }
    // Built with the fixture, so its port is bound before SetUp hands its URL to the data module.
    StubPlatform stub_;
};

TEST_F(PosOddAnswers, ASuccessfulCreationWithoutAChargeEndsWithTheReason) {
    struct Case {
        const char* answer;
        std::string mensagem;
    };
    // Only a success carrying a non-empty message shows that message. A success with no records,
    // an error with an empty message, or a non-JSON body all end with the generic "not generated"
    // text.
    const Case cases[] = {
        {R"({"status":"sucesso","registros":[],"mensagem":"Limite diário atingido."})",
         "Limite diário atingido."},
        {R"({"status":"sucesso"})", msg::kCobrancaNaoGerada},
        {R"({"status":"erro","mensagem":""})", msg::kCobrancaNaoGerada},
        {"<html>502 Bad Gateway</html>", msg::kCobrancaNaoGerada},
    };
    for (const Case& c : cases) {
        stub_.set(c.answer);
        Open(Configuration());
        ASSERT_TRUE(WaitForEnd()) << c.answer;
        EXPECT_EQ(Mensagem(), c.mensagem) << c.answer;
        // Dropping the window lets the next case's Open start a fresh sale.
        window_.reset();
    }
}

TEST_F(PosOddAnswers, AChargeWithoutAQrLinkIsShownWithoutAnImage) {
    stub_.set(R"({"status":"sucesso","registros":[{"fmp_idpk":9,"fmp_link_qrcode":"","fmp_hash":""}]})");
    Open(Configuration());
    ASSERT_TRUE(WaitForCharge());
    EXPECT_FALSE(window_->rcQRCode->isHidden());
    EXPECT_FALSE(window_->txSemImagem->isHidden());
    EXPECT_TRUE(window_->rcHashFundo->isHidden());
    // With neither link nor hash there is nothing to download or draw, so no QR picture reaches
    // the exchange folder.
    EXPECT_FALSE(std::filesystem::exists(exchange() / kQrImageFileName));
}

// Without a copy-and-paste text to draw, the QR is the platform's picture or nothing.
TEST_F(PosOddAnswers, AQrLinkThatIsNotAPictureIsADownloadFailure) {
    stub_.set(
        R"({"status":"sucesso","registros":[{"fmp_idpk":9,"fmp_link_qrcode":"BASE/qr.png","fmp_hash":""}]})");
    Open(Configuration());
    ASSERT_TRUE(WaitForEnd());
    // The error names the full URL, after "BASE" was replaced.
    EXPECT_EQ(Mensagem(), QrCodeDownloadError(stub_.baseUrl() + "/qr.png"));
}

TEST_F(PosOddAnswers, ARefundedChargeKeepsWaitingAndAWrongTypedAnswerDoesNotCrash) {
    // The id comes as the string "9" and `pagamento` as an array, types the platform does not
    // send.
    stub_.set(R"({"status":"sucesso","registros":[{"fmp_idpk":"9","fmp_link_qrcode":"","fmp_hash":")" +
                  std::string(kHash) + R"("}]})",
              R"({"status":"sucesso","registros":[{"fmp_status":"Devolvido","pagamento":[1,2]}]})");
    Open(Configuration());
    ASSERT_TRUE(WaitForCharge());
    EXPECT_EQ(window_->FPixInstantaneo()->find("fmp_idpk")->text(), "9");
    // Two checks mean the "Devolvido" answer was read at least once and polling went on
    // afterwards.
    ASSERT_TRUE(WaitFor([this] { return stub_.checks >= 2; }));
    EXPECT_FALSE(window_->Encerrado());
    EXPECT_TRUE(window_->FPixInstantaneo());
}

// A cancellation after a check that got no answer still asks the platform, shows that it is
// cancelling, refuses to close meanwhile, and ends once the platform confirms.
TEST_F(PosOddAnswers, AfterAnUnansweredCheckTheCancellationStillAsksThePlatform) {
    stub_.set(R"({"status":"sucesso","registros":[{"fmp_idpk":9,"fmp_link_qrcode":"","fmp_hash":")" +
              std::string(kHash) + R"("}]})");
    // The check's transport failure: point the platform at a closed port once the charge exists.
    Open(Configuration());
    ASSERT_TRUE(WaitForCharge());
    // The working endpoints are kept so they can be restored for the cancellation to get through.
    const Endpoints reachable = CurrentEndpoints();
    SetCurrentEndpoints([] {
        Endpoints e = CurrentEndpoints();
        // Port 1 on loopback has no listener, so each check fails in transport.
        e.apiSandbox = "http://127.0.0.1:1";
        return e;
    }());
    ASSERT_TRUE(WaitFor([this] { return !window_->temInternet(); }));
    window_->rcBtnCancelarClick();
    // Cancelling writes no answer yet; the charge waits in Cancelando until the platform confirms.
    EXPECT_FALSE(window_->RetornoGravado());
    EXPECT_EQ(window_->Cobranca().estado(), TCobrancaPix::Estado::Cancelando);
    ASSERT_TRUE(dm_->wait);
    auto* overlay = static_cast<shell::TWait*>(dm_->wait.get());
    ASSERT_TRUE(WaitFor([&] { return overlay->Layout() && overlay->Layout()->isVisible(); }));
    EXPECT_EQ(overlay->Message()->Text(), QString::fromUtf8(msg::kCancelandoCobranca));
    QDir().mkpath(QString::fromUtf8(QUENBAL_SCREENSHOT_DIR));
    window_->grab().save(QString::fromUtf8(QUENBAL_SCREENSHOT_DIR) + "/pos_cancelando.png");
    // Closing is refused while the cancellation is pending.
    EXPECT_FALSE(window_->close());

    // With the platform reachable again, the pending cancellation's DELETE arrives and the sale
    // ends as cancelled.
    SetCurrentEndpoints(reachable);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Mensagem(), msg::kCobrancaCancelada);
    EXPECT_EQ(stub_.deletes, 1);
    EXPECT_FALSE(overlay->Layout()->isVisible());
}

}  // namespace
}  // namespace quenbal::pos::test
