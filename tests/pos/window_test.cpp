// The charge window against the sandbox platform on loopback: what it shows, what it sends, the
// till's commands, printing, copying, the printer choice, the closing guard and the layout.
#include <httplib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include "common/json_helpers.h"
#include "common/log.h"
#include "pos/pdv_print.h"
#include "pos/pdv_protocol.h"
#include "sandbox/sandbox_server.h"
#include "shell/accessibility.h"
#include "shell/elements.h"
#include "shell/toast_message.h"
#include "tests/pos/pos_fixture.h"
#include "tests/support/process.h"

namespace quenbal::pos::test {
namespace {

namespace fs = std::filesystem;

class PosWindow : public PosTest {
  protected:
    void SetUp() override {
        PosTest::SetUp();
        server_.start();
        StartDataModule(server_.baseUrl());
    }
    void TearDown() override {
        PosTest::TearDown();
        server_.stop();
    }
    // Requests of one method whose path starts with `prefix`.
    std::vector<sandbox::RecordedRequest> Requests(const std::string& method,
                                                   const std::string& prefix) const {
        std::vector<sandbox::RecordedRequest> out;
        for (const auto& r : server_.requests()) {
            if (r.method == method && r.path.starts_with(prefix)) {
                out.push_back(r);
            }
        }
        return out;
    }
    // The platform takes 1.5 s to register the next charge.
    void SlowCreation() {
        sandbox::Fault slow;
        slow.pathPrefix = "/api/v1/FinanceiroMovimento/PixInstantaneo";
        slow.method = "POST";
        slow.kind = sandbox::FaultKind::Timeout;
        slow.delayMs = 1500;
        server_.addFault(slow);
    }
    int ChargeId() const { return JsonGetInteger(&*window_->FPixInstantaneo(), "fmp_idpk"); }
    void WriteCommand(const std::string& bytes) {
        fs::create_directories(exchange());
        WriteBinaryFile(exchange() / ".cmd", bytes);
        fs::rename(exchange() / ".cmd", exchange() / kCommandFileName);
    }
    // Answers the next warning dialog with `button` as soon as it shows.
    static void AnswerDialog(QMessageBox::StandardButton button) {
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, button] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box != nullptr && box->isVisible()) {
                    timer->deleteLater();
                    box->button(button)->click();
                    return;
                }
            }
        });
        timer->start(20);
    }

    sandbox::SandboxServer server_;
};

TEST_F(PosWindow, ShowsTheChargeItCreatedAndCancelsItOnThePlatform) {
    // The till never reads the answer of an earlier run.
    fs::create_directories(exchange());
    WriteTextFile(exchange() / "QuenbalReturn.json", R"({"status":"sucesso"})");
    Open(Configuration("1234.5"));
    ASSERT_TRUE(WaitForCharge());
    EXPECT_FALSE(fs::exists(exchange() / "QuenbalReturn.json"));

    EXPECT_EQ(window_->edtCobrancaValor->text(), "1.234,50");
    EXPECT_FALSE(window_->rcDescricao->isHidden());
    EXPECT_EQ(window_->txDescription->Text(), "Pão de queijo e café");
    const json::Value& pix = *window_->FPixInstantaneo();
    ASSERT_TRUE(pix.find("fmp_idpk") && pix.find("fmp_idpk")->isNumber());
    EXPECT_EQ(JsonGetString(&pix, "fmp_empresa_idpk"), "1");
    EXPECT_FALSE(window_->edtHash->text().isEmpty());
    EXPECT_EQ(window_->edtHash->text().toStdString(), JsonGetString(&pix, "fmp_hash"));
    EXPECT_FALSE(window_->rcHashFundo->isHidden());
    // The QR is drawn here at once; the till's picture file follows from the platform's picture.
    EXPECT_FALSE(window_->Cobranca().QrCode().isNull());
    EXPECT_TRUE(WaitFor([this] { return fs::exists(exchange() / kQrImageFileName); }));

    // The charge as sent: the account, the amount as a number, no push registration.
    const auto posts = Requests("POST", "/api/v1/FinanceiroMovimento/PixInstantaneo");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].query, "empresa_idpk=1");
    const json::Value body = json::Parse(posts[0].body).value();
    EXPECT_EQ(JsonGetString(&body, "registros[0].fmp_financeiro_conta_idpk2"), "101");
    EXPECT_EQ(body.at("registros[0].fmp_valor")->text(), "1234.5");
    EXPECT_EQ(body.at("registros[0].fmp_push_notification_token"), nullptr);

    const int id = ChargeId();
    window_->rcBtnCancelarClick();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(FileText(window_->ReturnFile()),
              "{\"status\":\"erro\",\"mensagem\":\"Cobrança cancelada.\"}\r\n");
    EXPECT_EQ(Requests("DELETE", "/api/v1/FinanceiroMovimento/Pix/" + std::to_string(id)).size(), 1u);
    EXPECT_FALSE(server_.charge(id));
}

// Every element of the till's window the keyboard or the mouse can act on has a name for assistive
// technology once the charge is shown.
TEST_F(PosWindow, NamesWhatCanBeActedOn) {
    Open(Configuration("12.5"));
    ASSERT_TRUE(WaitForCharge());
    const QStringList unnamed = shell::UnnamedActionables(window_.get());
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
}

TEST_F(PosWindow, AnAmountWithADecimalCommaIsShownAndChargedAlike) {
    json::Value config = Configuration();
    config.find("charge")->remove("amountValue");
    config.find("charge")->add("amountValue", "12,50");
    Open(config);
    ASSERT_TRUE(WaitForCharge());
    EXPECT_EQ(window_->edtCobrancaValor->text(), "12,50");
    const auto charge = server_.charge(ChargeId());
    ASSERT_TRUE(charge);
    EXPECT_DOUBLE_EQ(JsonGetFloat(&*charge, "fmp_valor"), 12.5);
}

TEST_F(PosWindow, TheTillsAmountIsChargedAsShownOrRefusedBeforeAnyRequest) {
    struct Case {
        const char* amount;  // the JSON value of charge.amountValue
        const char* shown;   // empty: refused
        const char* sent;
    };
    const Case cases[] = {
        {"0.01", "0,01", "0.01"},
        {"1e3", "1.000,00", "1000"},
        {R"("12,50")", "12,50", "12.5"},
        {"999999999.99", "999.999.999,99", "999999999.99"},
        {"1.005", "", ""},
        {"10.005", "", ""},
        {"2.675", "", ""},
        {"0", "", ""},
        {"-1", "", ""},
        {"1000000000", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        server_.clearRequests();
        json::Value config = Configuration();
        config.find("charge")->remove("amountValue");
        config.find("charge")->add("amountValue", json::Parse(c.amount).value());
        Open(config);
        if (*c.shown == 0) {
            ASSERT_TRUE(WaitForEnd());
            EXPECT_TRUE(window_->ConfiguracaoRecusada());
            EXPECT_TRUE(Mensagem().starts_with("Valor da cobrança inválido")) << Mensagem();
            EXPECT_TRUE(server_.requests().empty()) << "not even a login";
            continue;
        }
        ASSERT_TRUE(WaitForCharge());
        EXPECT_EQ(window_->edtCobrancaValor->text().toStdString(), c.shown);
        const auto posts = Requests("POST", "/api/v1/FinanceiroMovimento/PixInstantaneo");
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(json::Parse(posts[0].body).value().at("registros[0].fmp_valor")->text(), c.sent);
        window_->rcBtnCancelarClick();
        ASSERT_TRUE(WaitForEnd());
        EXPECT_FALSE(window_->ConfiguracaoRecusada());
    }
}

TEST_F(PosWindow, AnUnreadableProgramConfigurationIsRefusedBeforeAnyLogin) {
    // Which platform it meant cannot be told: the till hears which file and why, nothing is tried.
    WriteTextFile(dir_ / "Configuration.json", R"({"ambiente":"S","impressora":)");
    CreateDataModule();
    ASSERT_TRUE(Dm->ConfigurationUnreadable());
    EXPECT_FALSE(Dm->sistema);
    Open(Configuration());
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(window_->ConfiguracaoRecusada());
    EXPECT_EQ(Mensagem(), Dm->ConfigurationProblem());
    EXPECT_NE(Mensagem().find((dir_ / "Configuration.json").string()), std::string::npos) << Mensagem();
    EXPECT_TRUE(Dm->api->Login().Token().empty());
    EXPECT_EQ(ReadTextFile(dir_ / "Configuration.json"), R"({"ambiente":"S","impressora":)") << "kept";
}

TEST_F(PosWindow, PaymentWritesThePaymentObjectAndEnds) {
    Open(Configuration("12.5"));
    ASSERT_TRUE(WaitForCharge());
    const int id = ChargeId();
    json::Value payer = json::Value::Object();
    payer.add("fmp_pagador_nome", "Maria \"Tia\" Souza");
    ASSERT_TRUE(server_.pay(id, &payer));
    ASSERT_TRUE(WaitForEnd());
    const json::Value outcome = Outcome();
    EXPECT_EQ(JsonGetString(&outcome, "status"), "sucesso");
    EXPECT_EQ(JsonGetString(&outcome, "pix.fmp_pagador_nome"), "Maria \"Tia\" Souza");
    EXPECT_EQ(outcome.at("pix.fmp_cobranca_valor_recebido")->text(), "12.5");
    EXPECT_EQ(JsonGetInteger(&outcome, "pix.fmp_idpk"), id);
    EXPECT_FALSE(window_->FPixInstantaneo());
}

TEST_F(PosWindow, PrintsTheSlipOnTheActivePrinter) {
    Open(Configuration("1234.5"));
    ASSERT_TRUE(WaitForCharge());
    window_->rcBtnImprimirClick();
    ASSERT_EQ(printer_->jobs().size(), 1);
    const auto& job = printer_->jobs().front();
    EXPECT_EQ(job.title, QString::fromUtf8(kPrintJobTitle));
    EXPECT_EQ(job.printer, "Térmica");
    EXPECT_EQ(PrintedAmountLine(window_->edtCobrancaValor->text()), "Valor: R$ 1.234,50");

    const QImage& page = job.page;
    QDir().mkpath(QString::fromUtf8(QUENBAL_SCREENSHOT_DIR));
    page.save(QString::fromUtf8(QUENBAL_SCREENSHOT_DIR) + "/pos_impressao.png");
    const auto dark = [&](const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                count += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
            }
        }
        return count;
    };
    const int left = qRound(page.width() / 2.0) - 149;
    // The QR modules fill the image square, and nothing is drawn right of it.
    EXPECT_GT(dark(QRect(left, 230, 280, 280)), 280 * 280 / 5);
    EXPECT_EQ(dark(QRect(left + 290, 240, page.width() - left - 300, 260)), 0);
    // Each text line is centred on x = 280 at its height: the heading, the rule, the two lines of
    // the instruction, the second rule and the amount.
    for (const int y : {25, 65, 105, 145, 185, 215}) {
        EXPECT_GT(dark(QRect(180, y - 6, 200, 12)), 0) << y;
    }
    EXPECT_EQ(dark(QRect(0, 240, left - 10, 260)), 0);
}

// Every print says what became of it in the window (a toast that leaves the QR code in front of the
// customer) and, when nothing was printed, on standard error; the return file is never touched.
TEST_F(PosWindow, EveryPrintSaysWhatBecameOfItAndLeavesTheReturnFileAlone) {
    Open(Configuration("1234.5"));
    ASSERT_TRUE(WaitForCharge());
    struct Caso {
        std::function<void()> preparar;
        QString texto;
        const char* registro;  // on standard error; empty: nothing
        QRgb cor;
    };
    const Caso casos[] = {
        {[] {}, "Impressão enviada para “Térmica”.", "", TFormCobrancaPDV::kToastImpressaoCor},
        {[this] { printer_->setRefusing(true); },
         "Nada foi impresso: a impressora “Térmica” não aceitou a impressão. Verifique se ela está ligada e "
         "com "
         "papel.",
         "the printer \"Térmica\" refused the job", TFormCobrancaPDV::kToastCor},
        {[this] { printer_->removePrinter("termica"); },
         "Nada foi impresso: a impressora “Térmica” não está mais instalada neste computador.",
         "the printer \"Térmica\" is no longer installed", TFormCobrancaPDV::kToastCor},
        {[this] { dm_->printer = std::make_unique<QtPrinterService>(QList<PrinterInfo>{}); },
         "Nada foi impresso: nenhuma impressora está disponível neste computador.", "no printer is available",
         TFormCobrancaPDV::kToastCor},
    };
    const fs::path retorno = exchange() / "retorno.json";
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.texto.toStdString());
        caso.preparar();
        std::vector<std::string> linhas;
        log::SetSinkForTesting([&linhas](log::Level, const std::string& line) { linhas.push_back(line); });
        window_->rcBtnImprimirClick();  // as F2 and the till's command "2"
        const bool dito = WaitFor([&caso] {
            return shell::TToastMessage::Text() != nullptr &&
                   shell::TToastMessage::Text()->Text() == caso.texto;
        });
        log::SetSinkForTesting(nullptr);
        ASSERT_TRUE(dito);
        EXPECT_EQ(shell::TToastMessage::Balloon()->Fill().rgba(), caso.cor);
        if (std::string(caso.registro).empty()) {
            EXPECT_TRUE(linhas.empty());
        } else {
            ASSERT_EQ(linhas.size(), 1u);
            EXPECT_NE(linhas[0].find(caso.registro), std::string::npos) << linhas[0];
        }
        EXPECT_FALSE(fs::exists(retorno));
        EXPECT_FALSE(window_->Encerrado());
    }
}

// An independent reader finds the charge's key in the printed code.
TEST_F(PosWindow, ThePrintedCodeReadsBackAsTheKey) {
    if (!::quenbal::test::HaveProgram("zbarimg")) {
        GTEST_SKIP() << "zbarimg not installed: the printed code cannot be read back";
    }
    Open(Configuration("1234.5"));
    ASSERT_TRUE(WaitForCharge());
    window_->rcBtnImprimirClick();
    ASSERT_EQ(printer_->jobs().size(), 1);
    const fs::path picture = dir_ / "impressao.png";
    ASSERT_TRUE(printer_->jobs().front().page.save(QString::fromStdString(picture.string())));
    const auto read = ::quenbal::test::RunProcess({"zbarimg", "-q", "--raw", picture.string()}, {}, 30);
    ASSERT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(QString::fromStdString(read.out).trimmed(), window_->edtHash->text());
}

TEST_F(PosWindow, CopiesTheKeyToTheClipboard) {
    Open(Configuration());
    ASSERT_TRUE(WaitForCharge());
    QGuiApplication::clipboard()->clear();
    window_->rcHashClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), window_->edtHash->text());
    EXPECT_EQ(window_->edtHash->selectedText(), window_->edtHash->text());
}

TEST_F(PosWindow, MinimisedWindowObeysTheCommandFile) {
    Open(Configuration("1234.5", /*visible=*/false));
    ASSERT_TRUE(WaitForCharge());
    EXPECT_TRUE(window_->isMinimized());
    const fs::path command = exchange() / kCommandFileName;

    WriteCommand(" 2 \r\n");
    ASSERT_TRUE(WaitFor([&] { return printer_->jobs().size() == 1; }));
    EXPECT_FALSE(fs::exists(command));

    QGuiApplication::clipboard()->clear();
    WriteCommand("3");
    ASSERT_TRUE(WaitFor([&] { return !QGuiApplication::clipboard()->text().isEmpty(); }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), window_->edtHash->text());

    // Unknown codes and binary junk are read, deleted and ignored.
    WriteCommand("9");
    ASSERT_TRUE(WaitFor([&] { return !fs::exists(command); }));
    WriteCommand(std::string(100000, '\x01') + "1");
    ASSERT_TRUE(WaitFor([&] { return !fs::exists(command); }));
    EXPECT_EQ(printer_->jobs().size(), 1);
    EXPECT_FALSE(window_->Encerrado());

    WriteCommand("1");
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Mensagem(), msg::kCobrancaCancelada);
}

TEST_F(PosWindow, VisibleWindowNeverReadsTheCommandFile) {
    Open(Configuration());
    ASSERT_TRUE(WaitForCharge());
    WriteCommand("1");
    // Three command intervals on the event loop's own timeline: a command timer would have had
    // its turns by then, however slowly the machine ran.
    ASSERT_TRUE(TimerMark(3 * TFormCobrancaPDV::kIntervaloComandoMs).Wait());
    EXPECT_TRUE(fs::exists(exchange() / kCommandFileName));
    EXPECT_FALSE(window_->Encerrado());
}

TEST_F(PosWindow, ClosingIsRefusedWhileRegisteringAndAsksWhileTheChargeIsOpen) {
    SlowCreation();
    Open(Configuration());
    ASSERT_TRUE(WaitFor([this] { return window_->lyWait->isVisible(); }));
    EXPECT_TRUE(window_->rcQRCode->isHidden());
    EXPECT_FALSE(window_->close());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &escape);
    EXPECT_TRUE(window_->isVisible());

    ASSERT_TRUE(WaitForCharge());
    AnswerDialog(QMessageBox::No);
    EXPECT_FALSE(window_->close());
    EXPECT_TRUE(window_->FPixInstantaneo());
    EXPECT_FALSE(window_->RetornoGravado());

    AnswerDialog(QMessageBox::Yes);
    EXPECT_FALSE(window_->close());
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Mensagem(), msg::kCobrancaCancelada);
    EXPECT_EQ(Requests("DELETE", "/api/v1/FinanceiroMovimento/Pix/").size(), 1u);
}

// A read without the charge is no proof: the window asks for the cancellation, and the platform,
// which no longer knows the charge, cannot confirm it, so the till hears the state is unknown (the
// charge named), never "Cobrança cancelada." unconfirmed.
TEST_F(PosWindow, AChargeThatNoLongerExistsEndsTheRunWithoutAnUnconfirmedCancellation) {
    Open(Configuration());
    window_->Cobranca().setLimiteCancelamentoMs(2000);
    ASSERT_TRUE(WaitForCharge());
    const std::string id = std::to_string(ChargeId());
    // Someone cancels it on the platform behind the window's back.
    httplib::Client client(server_.baseUrl());
    const auto gone =
        client.Delete("/api/v1/FinanceiroMovimento/Pix/" + std::to_string(ChargeId()) + "?empresa_idpk=1",
                      {{"Authorization", "Bearer " + server_.issueToken(kAna)}});
    ASSERT_TRUE(gone && gone->status == 200);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Mensagem(), msg::EstadoDesconhecido(id));
}

TEST_F(PosWindow, StopRequestCancelsTheOpenCharge) {
    Open(Configuration());
    ASSERT_TRUE(WaitForCharge());
    const int id = ChargeId();
    window_->SolicitarEncerramento();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Mensagem(), msg::kCobrancaCancelada);
    EXPECT_FALSE(server_.charge(id));
}

TEST_F(PosWindow, EndingBeforeAChargeExistsStillAnswersTheTill) {
    // Closed while logging in: no charge is ever created.
    Open(Configuration());
    window_->close();  // taken once the login hands back
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Mensagem(), msg::kCobrancaCancelada);
    EXPECT_TRUE(Requests("POST", "/api/v1/FinanceiroMovimento/PixInstantaneo").empty());
    window_.reset();

    // Told to stop while registering: the charge that arrives is cancelled on the platform.
    SlowCreation();
    Open(Configuration());
    ASSERT_TRUE(WaitFor([this] { return window_->lyWait->isVisible(); }));
    window_->SolicitarEncerramento();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Mensagem(), msg::kCobrancaCancelada);
    EXPECT_EQ(Requests("DELETE", "/api/v1/FinanceiroMovimento/Pix/").size(), 1u);
}

TEST_F(PosWindow, PrinterChoiceIsSavedInTheConfigurationFile) {
    Open(Configuration());
    ASSERT_TRUE(WaitForCharge());
    window_->txEditarClick();
    EXPECT_TRUE(window_->rcPrint->isVisible());
    EXPECT_EQ(window_->txEditar->Text(), "Salvar");
    ASSERT_EQ(window_->cbImpressoras->count(), 2);
    EXPECT_EQ(window_->cbImpressoras->currentText(), "Térmica");
    // The pop-up hangs 6 under the print button, right edges aligned.
    EXPECT_EQ(window_->rcPrint->geometry().right(), window_->rcBtnImprimir->geometry().right());
    EXPECT_EQ(window_->rcPrint->y(), window_->rcBtnImprimir->geometry().bottom() + 1 - 6);

    window_->cbImpressoras->setCurrentIndex(1);
    EXPECT_EQ(printer_->activePrinter().title, "Laser");
    window_->txEditarClick();
    EXPECT_FALSE(window_->rcPrint->isVisible());
    EXPECT_EQ(window_->txEditar->Text(), "Editar");
    const json::Value saved = json::Parse(ReadTextFile(dir_ / "Configuration.json")).value();
    EXPECT_EQ(JsonGetString(&saved, "impressora"), "Laser");
    EXPECT_EQ(JsonGetString(&saved, "ambiente"), "S");  // the rest stays

    // Without a readable file nothing is written, and the pop-up still closes.
    fs::remove(dir_ / "Configuration.json");
    window_->txEditarClick();
    window_->txEditarClick();
    EXPECT_FALSE(fs::exists(dir_ / "Configuration.json"));
    EXPECT_FALSE(window_->rcPrint->isVisible());
}

// The amount and the heading are read whole at every size: a large amount is never shown with its
// first digits scrolled away.
void ExpectTextsFit(TFormCobrancaPDV& window) {
    const QLineEdit* valor = window.edtCobrancaValor;
    EXPECT_LE(valor->fontMetrics().horizontalAdvance(valor->text()), valor->width() - 4)
        << valor->text().toStdString();
    EXPECT_EQ(valor->cursorPosition(), 0);
    const QFontMetrics title(window.txTitulo->TextFont());
    EXPECT_LE(title.horizontalAdvance(window.txTitulo->Text()), window.txTitulo->width());
}

TEST_F(PosWindow, LayoutFollowsTheWindowSize) {
    const QString folder = QString::fromUtf8(QUENBAL_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    json::Value config = Configuration("1234567.89");
    Open(config);
    ASSERT_TRUE(WaitForCharge());
    window_->showNormal();

    // Wide: the side panel docked right, margins of 90, no menu button.
    window_->resize(1920, 1080);
    ASSERT_TRUE(WaitFor([this] { return window_->lyCompleto->width() == 1920; }));
    const QRect menu = window_->rcMenu->geometry();
    EXPECT_EQ(menu.right(), 1919);
    EXPECT_EQ(menu.height(), 1080);
    EXPECT_FALSE(window_->crMenu->isVisible());
    const QRect panel = window_->rcCobrancaGerar->geometry();
    EXPECT_EQ(panel.left(), 90);
    EXPECT_EQ(menu.left() - 1 - panel.right(), 90);
    const QRect frame = window_->rcQrCodeFundo->geometry();
    EXPECT_EQ(frame.width(), frame.height());
    EXPECT_GE(frame.top(), window_->lnQrCode->geometry().bottom());
    EXPECT_LE(frame.bottom(), window_->rcHashFundo->geometry().top());
    ExpectTextsFit(*window_);
    EXPECT_TRUE(window_->grab().save(folder + "/pos_1920x1080.png"));

    // 800 by 600 is still wide.
    window_->resize(800, 600);
    ASSERT_TRUE(WaitFor([this] { return window_->lyCompleto->width() == 800; }));
    EXPECT_EQ(window_->rcMenu->geometry().right(), 799);
    EXPECT_EQ(window_->rcCobrancaGerar->geometry().left(), 90);
    EXPECT_FALSE(window_->crMenu->isVisible());
    ExpectTextsFit(*window_);
    EXPECT_TRUE(window_->grab().save(folder + "/pos_800x600.png"));

    // Narrow: margins of 25, the panel out of sight on the left, the round button shown.
    window_->resize(640, 480);
    ASSERT_TRUE(WaitFor([this] { return window_->lyCompleto->width() == 640; }));
    EXPECT_EQ(window_->rcMenu->x(), -window_->rcMenu->width());
    EXPECT_TRUE(window_->crMenu->isVisible());
    EXPECT_EQ(window_->rcCobrancaGerar->geometry().left(), 25);
    EXPECT_EQ(window_->rcCobrancaGerar->geometry().right(), 640 - 25 - 1);
    ExpectTextsFit(*window_);
    EXPECT_TRUE(window_->grab().save(folder + "/pos_640x480.png"));

    // The panel slides in and the round button turns; the picture is taken once both are done.
    window_->crMenuClick();
    ASSERT_TRUE(WaitFor([this] {
        return window_->rcMenu->x() == 0 && !Animating(window_->rcMenu) && !Animating(window_->crMenuIco);
    }));
    EXPECT_TRUE(window_->grab().save(folder + "/pos_640x480_menu.png"));
    window_->crMenuClick();
    ASSERT_TRUE(WaitFor([this] { return window_->rcMenu->x() == -window_->rcMenu->width(); }));
}

TEST_F(PosWindow, RegisteringNoticeLooksFinished) {
    const QString folder = QString::fromUtf8(QUENBAL_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    SlowCreation();
    Open(Configuration());
    window_->showNormal();
    window_->resize(1920, 1080);
    // The notice is up and its lines are moving; the picture is taken right then, before the
    // event loop could take the notice down.
    ASSERT_TRUE(WaitFor([this] {
        return window_->lyWait->isVisible() && window_->liRegistrarTop->width() > 0 &&
               window_->liRegistrar->width() > 0;
    }));
    EXPECT_GT(window_->liRegistrarTop->width(), 0);
    EXPECT_TRUE(window_->grab().save(folder + "/pos_registrando.png"));
    ASSERT_TRUE(WaitForCharge());
}

}  // namespace
}  // namespace quenbal::pos::test
