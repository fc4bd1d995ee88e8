// The history of charges against the sandbox platform in-process, on its own in a plain widget
// over a real session: the page requests as the platform receives them, paging to the end and
// never a page twice, the user filter and the cashier, the cards of each status, a failed page
// asked again, the reopened QR code, the front end's links and the keyboard.
#include "screens/painel_recebimentos.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/base64.h"
#include "common/clock.h"
#include "common/json.h"
#include "common/json_helpers.h"
#include "common/open.h"
#include "screens/card_list.h"
#include "screens/frm_login.h"
#include "screens/frontend_link.h"
#include "screens/register.h"
#include "screens/selecao.h"
#include "screens/sessao.h"
#include "shell/frame_registry.h"
#include "shell/message_dialog.h"
#include "shell/route_controller.h"
#include "shell/thread.h"
#include "tests/screens/screens_fixture.h"
#include "tests/support/qt_app.h"

namespace quenbal::screens::test {
namespace {

// Login of the user that the filter cases treat as a cashier.
constexpr const char* kJuliana = "juliana@mercadomendes.com.br";
// Path of the page requests. A single charge is fetched at this path plus "/" and its id, so the
// exact-path check in Paginas keeps those requests out of the page count.
constexpr const char* kListagem = "/api/v1/FinanceiroMovimento/PixInstantaneo";
// Routes compared with the active frame's route: the Pix screen, the browser screen and the
// message screen.
constexpr const char* kPix = "FINANCEIRO/PIX";
constexpr const char* kBrowser = "APPLICATION/BROWSER";
constexpr const char* kMensagem = "APPLICATION/MESSAGE";
// Message expected when a page gets no answer at all, as with a Close fault. The text below is the
// one expected for a single charge in the same case.
constexpr const char* kNaoListadas =
    "Não foi possível listar as cobranças geradas.\r\n\r\nCertifique-se que sua conexão de internet está "
    "disponível e tente novamente!";
constexpr const char* kNaoCarregada =
    "Não foi possível carregar a cobrança selecionada.\r\n\r\nCertifique-se que sua conexão de internet "
    "está disponível e tente novamente!";

// Stands in for a screen opened by route: keeps the parameters it was given, in order.
class Probe : public shell::TFrmPai {
  public:
    // Registered in place of TFrmPix and TFrmBrowser, so a route that opens either screen only
    // records its parameters in one of the fixture's static vectors.
    Probe(QWidget* owner, std::vector<json::Value>* recebidos) : TFrmPai(owner), recebidos_(recebidos) {}
    void setParams(const json::Value& params) override { recebidos_->push_back(params); }

  private:
    // Not owned. It points at a static vector of the fixture, which outlives every probe.
    std::vector<json::Value>* recebidos_;
};

// A query as the platform reads it: percent escapes decoded.
std::string Decoded(const std::string& query) {
    // Decodes the query so comparisons can read it plainly, e.g. "fmp_data desc" with a real
    // space.
    return QUrl::fromPercentEncoding(QByteArray::fromStdString(query)).toStdString();
}

// Splits the query on '&', skipping empty pieces. A pair without '=' maps its whole text to an
// empty value, because left(-1) returns the whole string. A repeated key keeps its last value. For
// example, "a=1&b" gives {a: "1", b: ""}.
std::map<std::string, std::string> Params(const std::string& decoded) {
    std::map<std::string, std::string> out;
    for (const QString& pair : QString::fromStdString(decoded).split('&', Qt::SkipEmptyParts)) {
        const auto equals = pair.indexOf('=');
        out[pair.left(equals).toStdString()] =
            equals < 0 ? std::string() : pair.mid(equals + 1).toStdString();
    }
    return out;
}

class Recebimentos : public ScreensTest {
  protected:
    // The vectors are static and outlive each test, so they are emptied before the factories that
    // fill them are registered.
    void SetUp() override {
        ScreensTest::SetUp();
        pix_.clear();
        browser_.clear();
        shell::RegisterFrameClass("TFrmPix",
                                  [](QWidget* owner) -> QWidget* { return new Probe(owner, &pix_); });
        shell::RegisterFrameClass("TFrmBrowser",
                                  [](QWidget* owner) -> QWidget* { return new Probe(owner, &browser_); });
    }
    void TearDown() override {
        // Waits up to 30 seconds for running work before the host, and with it the panel, is
        // destroyed.
        shell::WaitForRunningWork(30000);
        host_.reset();
        ScreensTest::TearDown();
        shell::UnregisterFrameClass("TFrmPix");
        RegisterScreens();  // the real browser screen again
        // Drops any fixed clock a test installed.
        Clock::setInstance(nullptr);
    }

    // Logs `email` in on the platform, writes the session as the login screen does and chooses the
    // company link and the account as the selection panel does.
    void Entrar(const std::string& email, std::int64_t vinculo, const std::string& conta) {
        const auto answer =
            Dm->api->Login().Logar(talvenor::api::TLogarParams::New()->setEmail(email)->setSenha(kSenha));
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->Obj().Status, "sucesso") << answer->GetResponseData();
        // Stores the session the way the login screen does, then confirms the company link given
        // by vinculo. The accounts listed next belong to the company that link selects.
        SalvarLogin(*Dm, answer->Obj(), kSenha, false);
        ConfirmarEmpresa(*Dm, vinculo);
        const std::string empresa = Dm->qrUsuarioEmpresa().field("use_empresa_idpk").asString();
        // Confirms the first listed account whose id matches. If none matches, the test fails
        // below.
        for (const TContaItem& item : ListarContas(*Dm, empresa).itens) {
            if (item.fcoIdpk == conta) {
                ConfirmarConta(*Dm, item);
                contaDescricao_ = item.descricao;
                return;
            }
        }
        FAIL() << "account " << conta << " not listed for company " << empresa;
    }
    void EntrarCarlos(const std::string& conta) { Entrar(kCarlos, conta.starts_with("3") ? 22 : 21, conta); }
    void EntrarAna() { Entrar(kAna, 11, "101"); }

    // The main window, for the routes the panel opens. Its login screen reads the stored session
    // once its opening ends: that has run before a session is made here.
    void JanelaPrincipal() {
        // The main window is needed only by tests that follow routes: the message, Pix and browser
        // screens.
        ShowMainWindow();
        const auto active = window_->route->ActiveFrame();
        auto* login = active ? qobject_cast<TFrmLogin*>(active->getReference()) : nullptr;
        ASSERT_NE(login, nullptr);
        ASSERT_TRUE(WaitFor([login] { return login->PainelVisivel(); }));
        ASSERT_TRUE(shell::WaitForRunningWork(30000));
    }

    // Charges made through the program's own client, as the charge screen makes them; their ids.
    std::vector<int> Criar(const std::string& empresa, const std::string& conta,
                           const std::vector<std::pair<double, std::string>>& itens) {
        using namespace talvenor::api;
        // All items go in one post, each tied to the account. The ids come back in the order of
        // the answer's records, and an empty vector means the post failed.
        const auto params = TFinanceiroMovimentoPixInstantaneoPost::New()->setEmpresaIdpk(empresa);
        for (const auto& [valor, descricao] : itens) {
            params->addFinanceiroMovimentoPix(TFinanceiroMovimentoPix::New()
                                                  ->setValor(valor)
                                                  ->setDescricao(descricao)
                                                  ->setFinanceiroContaIdpk2(conta));
        }
        const auto answer = Dm->api->FinanceiroMovimento().Pix().Post(params);
        std::vector<int> ids;
        EXPECT_TRUE(answer && answer->Obj().Status == "sucesso");
        if (answer) {
            for (const auto& r : answer->Obj().Registros) {
                ids.push_back(r.Fmp_idpk);
            }
        }
        return ids;
    }
    // Ana's five charges and forty more.
    void AnaCom45() {
        // Creates 40 charges with values 1.5 to 40.5. Together with the existing five that makes
        // 45, which is two full pages of 20 and one of 5.
        EntrarAna();
        std::vector<std::pair<double, std::string>> itens;
        for (int i = 1; i <= 40; ++i) {
            itens.emplace_back(i + 0.5, "Encomenda " + std::to_string(i));
        }
        ASSERT_EQ(Criar("1", "101", itens).size(), 40u);
    }

    // The panel alone in a plain widget the size of the charge screen's tab.
    TPainelRecebimentos& Painel() {
        // Each call replaces host_, destroying the previous host and the panel it owns, so a loop
        // of cases starts every case with a fresh panel.
        host_ = std::make_unique<QWidget>();
        QPalette fundo;
        fundo.setColor(QPalette::Window, Qt::black);
        host_->setPalette(fundo);
        host_->setAutoFillBackground(true);
        host_->resize(370, 510);
        painel_ = new TPainelRecebimentos(host_.get());
        painel_->setGeometry(0, 0, 370, 510);
        host_->show();
        // Waits until the window is shown, so the visibility and geometry checks that follow hold.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host_.get()));
        return *painel_;
    }

    // The cards listed, top to bottom.
    std::vector<TFrmCardItemCobranca*> Cards() const {
        // Only direct, visible children of the list content count. They are sorted by y so the
        // result follows the screen order, whatever order the children were created in.
        std::vector<TFrmCardItemCobranca*> out;
        QWidget* content = painel_->vsCobranca->Content();
        for (auto* card : content->findChildren<TFrmCardItemCobranca*>(Qt::FindDirectChildrenOnly)) {
            if (card->isVisibleTo(content)) {
                out.push_back(card);
            }
        }
        std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        return out;
    }
    // The texts stacked in the list (headings and notices), top to bottom.
    std::vector<std::string> Textos() const {
        // The pairs sort by y first, so the texts come out in screen order.
        std::vector<std::pair<int, std::string>> found;
        QWidget* content = painel_->vsCobranca->Content();
        for (auto* text : content->findChildren<shell::TText*>(Qt::FindDirectChildrenOnly)) {
            if (text->isVisibleTo(content)) {
                found.emplace_back(text->y(), text->Text().toStdString());
            }
        }
        std::sort(found.begin(), found.end());
        std::vector<std::string> out;
        for (auto& [y, text] : found) {
            out.push_back(text);
        }
        return out;
    }
    // A card's Tag is its charge id. Returns null when that charge is not listed.
    TFrmCardItemCobranca* Card(int idpk) const {
        for (auto* card : Cards()) {
            if (card->Tag() == idpk) {
                return card;
            }
        }
        return nullptr;
    }
    // True once loading has ended with exactly this many cards. WaitFor gives up when its wait
    // runs out.
    bool Listou(std::size_t cards) {
        return WaitFor([&] { return !painel_->Carregando() && Cards().size() == cards; });
    }
    // The decoded queries of the page requests, in order.
    static std::vector<std::string> Paginas() {
        // Counts only the requests logged since the last clearRequests.
        std::vector<std::string> out;
        for (const auto& r : Requests("GET", kListagem)) {
            if (r.path == kListagem) {
                out.push_back(Decoded(r.query));
            }
        }
        return out;
    }
    // The start of each page. A request without registro_inicial gives an empty string.
    static std::vector<std::string> Inicios() {
        std::vector<std::string> out;
        for (const std::string& q : Paginas()) {
            out.push_back(Params(q)["registro_inicial"]);
        }
        return out;
    }
    // Scrolls the list to its end, as the wheel does when it gets there.
    void FimDaLista() {
        // Moves to one short of the end and then to the end, so the last step is a real scroll
        // onto the end even when the list is already there.
        shell::TVertScrollBox* box = painel_->vsCobranca;
        const qreal fim = box->ScrollRange();
        box->ScrollTo(std::max<qreal>(0, fim - 1));
        box->ScrollTo(fim);
    }
    // Null unless the message screen is the active route.
    shell::TFrmMessage* Mensagem() const {
        const auto active = window_->route->ActiveFrame();
        return active && active->getRoute() == kMensagem
                   ? qobject_cast<shell::TFrmMessage*>(active->getReference())
                   : nullptr;
    }
    // Saves a grab of the host into the screenshot folder, creating the folder if it is missing.
    // The expectation fails if the image cannot be saved.
    std::filesystem::path Foto(const std::string& nome) const {
        const QString pasta = QString::fromUtf8(QUENBAL_SCREENSHOT_DIR);
        QDir().mkpath(pasta);
        const QString path = pasta + "/" + QString::fromStdString(nome) + ".png";
        EXPECT_TRUE(host_->grab().save(path)) << path.toStdString();
        return path.toStdString();
    }

    // The vectors are static so the capture-free factory lambdas in SetUp can reach them.
    static inline std::vector<json::Value> pix_;
    static inline std::vector<json::Value> browser_;
    std::unique_ptr<QWidget> host_;
    TPainelRecebimentos* painel_ = nullptr;
    std::string contaDescricao_;
};

// 16 charges fit in one page of 20, so the first page holds all of them and Index and Total both
// end at 16.
TEST_F(Recebimentos, CarlosSeesTheAccountsSixteenChargesInOnePage) {
    EntrarCarlos("203");
    TPainelRecebimentos& painel = Painel();
    server().clearRequests();
    painel.Abrir();
    ASSERT_TRUE(Listou(16));
    // The first page starts at 0, asks for 20 records and the total, and filters by account. No
    // usuario_idpk is sent when all users are shown.
    EXPECT_EQ(Paginas(),
              std::vector<std::string>{"empresa_idpk=2&orderby=fmp_data desc&registro_inicial=0&"
                                       "qtde_registros=20&total_registros=S&financeiro_conta_idpk=203"});
    EXPECT_EQ(Textos(), std::vector<std::string>{"Histórico de cobranças"});
    // The heading is laid out above the first card.
    EXPECT_LT(painel.vsCobranca->Content()->findChild<shell::TText*>()->y(), Cards().front()->y());
    EXPECT_EQ(painel.Index(), 16);
    EXPECT_EQ(painel.Total(), 16);
    EXPECT_EQ(painel.txFinanceiroConta->Text().toStdString(), contaDescricao_);
    EXPECT_TRUE(painel.lyUsuarios->isVisible());
    EXPECT_EQ(painel.txUsuarioSelecionado->Text(), "Todos os usuários");
    // Every card is one of this account's charges, each once.
    std::set<int> ids;
    for (auto* card : Cards()) {
        const auto charge = server().charge(card->Tag());
        ASSERT_TRUE(charge) << card->Tag();
        EXPECT_EQ(JsonGetInteger(&*charge, "fmp_financeiro_conta_idpk"), 203);
        ids.insert(card->Tag());
    }
    EXPECT_EQ(ids.size(), 16u);

    // With Index equal to Total there is nothing left to ask. RunQueuedSteps lets any deferred
    // work run before the requests are counted.
    FimDaLista();
    EXPECT_FALSE(painel.Carregando());
    ASSERT_TRUE(RunQueuedSteps());
    EXPECT_EQ(Paginas().size(), 1u);
}

TEST_F(Recebimentos, FortyFiveChargesComeInPagesOfTwentyAsTheListReachesItsEnd) {
    AnaCom45();
    TPainelRecebimentos& painel = Painel();
    server().clearRequests();
    painel.Abrir();
    ASSERT_TRUE(Listou(20));
    FimDaLista();
    ASSERT_TRUE(Listou(40));
    FimDaLista();
    ASSERT_TRUE(Listou(45));
    // At 45 of 45, reaching the end again sends no fourth request.
    FimDaLista();
    EXPECT_FALSE(painel.Carregando());
    ASSERT_TRUE(RunQueuedSteps());

    const auto paginas = Paginas();
    ASSERT_EQ(paginas.size(), 3u);
    const char* inicios[] = {"0", "20", "40"};
    for (std::size_t i = 0; i < paginas.size(); ++i) {
        auto params = Params(paginas[i]);
        EXPECT_EQ(params["registro_inicial"], inicios[i]) << paginas[i];
        EXPECT_EQ(params["qtde_registros"], "20") << paginas[i];
        // Only the first page asks for total_registros. Later pages rely on the total the first
        // one returned.
        EXPECT_EQ(params.count("total_registros"), i == 0 ? 1u : 0u) << paginas[i];
    }
    std::set<int> ids;
    for (auto* card : Cards()) {
        ids.insert(card->Tag());
    }
    EXPECT_EQ(ids.size(), 45u);  // no charge twice, none left out
    EXPECT_EQ(Textos(), std::vector<std::string>{"Histórico de cobranças"});
}

TEST_F(Recebimentos, OpeningTwiceAtOnceAsksOnceAndOpeningAgainStartsOver) {
    AnaCom45();
    TPainelRecebimentos& painel = Painel();
    server().clearRequests();
    painel.Abrir();
    // The second Abrir, made while the first page is still on its way, sends no second request.
    painel.Abrir();
    ASSERT_TRUE(Listou(20));
    ASSERT_TRUE(RunQueuedSteps());
    EXPECT_EQ(Inicios(), std::vector<std::string>{"0"});

    FimDaLista();
    ASSERT_TRUE(Listou(40));
    // Opening again after two pages restarts at 0, asks for the total again, cuts the list back to
    // 20 cards and scrolls to the top.
    painel.Abrir();
    ASSERT_TRUE(Listou(20));
    EXPECT_EQ(Inicios(), (std::vector<std::string>{"0", "20", "0"}));
    EXPECT_EQ(Params(Paginas().back()).count("total_registros"), 1u);
    EXPECT_EQ(painel.Index(), 20);
    EXPECT_EQ(painel.vsCobranca->ScrollValue(), 0);
    EXPECT_EQ(Textos(), std::vector<std::string>{"Histórico de cobranças"});
}

// Opened again while the second page is on its way: that page never lands on the new list.
TEST_F(Recebimentos, APageAskedBeforeOpeningAgainIsDropped) {
    AnaCom45();
    TPainelRecebimentos& painel = Painel();
    painel.Abrir();
    ASSERT_TRUE(Listou(20));
    std::vector<int> primeira;
    for (auto* card : Cards()) {
        primeira.push_back(card->Tag());
    }
    // The fault holds each page request for 1500 ms, long enough to call Abrir while the second
    // page is still loading.
    sandbox::Fault lenta;
    lenta.pathPrefix = kListagem;
    lenta.method = "GET";
    lenta.kind = sandbox::FaultKind::Timeout;
    lenta.delayMs = 1500;
    server().addFault(lenta);
    server().clearRequests();
    FimDaLista();
    ASSERT_TRUE(painel.Carregando());
    painel.Abrir();
    ASSERT_TRUE(WaitFor([&] { return Paginas().size() == 2 && !painel.Carregando(); }));
    ASSERT_TRUE(Listou(20));
    // Both requests were sent, the late page first. Yet the list ends with exactly the first
    // page's cards and Index 20, so the late answer was not appended.
    EXPECT_EQ(Inicios(), (std::vector<std::string>{"20", "0"}));
    std::vector<int> agora;
    for (auto* card : Cards()) {
        agora.push_back(card->Tag());
    }
    EXPECT_EQ(agora, primeira);
    EXPECT_EQ(painel.Index(), 20);
}

TEST_F(Recebimentos, ScrollingOnWhileAPageLoadsAsksForItOnce) {
    AnaCom45();
    TPainelRecebimentos& painel = Painel();
    painel.Abrir();
    ASSERT_TRUE(Listou(20));
    // The page is held for 1000 ms, giving the loop below time to try again repeatedly while it
    // loads.
    sandbox::Fault lenta;
    lenta.pathPrefix = kListagem;
    lenta.method = "GET";
    lenta.kind = sandbox::FaultKind::Timeout;
    lenta.delayMs = 1000;
    server().addFault(lenta);
    server().clearRequests();
    int eventos = 0;
    FimDaLista();
    Foto("recebimentos_carregando");
    // While the page is loading, each round scrolls to the end again and calls ListarCobrancas
    // directly. eventos then proves several such attempts were made.
    ASSERT_TRUE(WaitFor([&] {
        if (painel.Carregando()) {
            FimDaLista();
            painel.ListarCobrancas();
            ++eventos;
        }
        return !painel.Carregando();
    }));
    ASSERT_TRUE(Listou(40));
    EXPECT_GT(eventos, 1);
    // Despite those attempts, one request starting at 20 was sent.
    EXPECT_EQ(Inicios(), std::vector<std::string>{"20"});
}

TEST_F(Recebimentos, AnAccountWithoutChargesSaysSo) {
    // Account 301 has no charges, so the list shows only the heading and the notice.
    EntrarCarlos("301");
    TPainelRecebimentos& painel = Painel();
    painel.Abrir();
    ASSERT_TRUE(WaitFor([&] { return !painel.Carregando() && !Textos().empty(); }));
    // The heading stays above the notice.
    const std::vector<std::string> vazio{"Histórico de cobranças", "Nenhuma cobrança foi encontrada."};
    EXPECT_EQ(Textos(), vazio);
    EXPECT_TRUE(Cards().empty());
    Foto("recebimentos_vazio");
    // Nothing more to ask for, and the notice stays alone.
    server().clearRequests();
    // Once an empty result has been read, asking again starts no load and sends no request.
    painel.ListarCobrancas();
    EXPECT_FALSE(painel.Carregando());
    ASSERT_TRUE(RunQueuedSteps());
    EXPECT_TRUE(Paginas().empty());
    EXPECT_EQ(Textos(), vazio);
}

// Who may see whose charges: a cashier only their own, whatever the filter; anyone else the filter.
TEST_F(Recebimentos, TheUserFilterAndTheCashier) {
    struct Case {
        const char* who;
        std::function<void()> entrar;
        std::string filtro;
        QString nome;
        std::string usuarioEnviado;  // empty: no user in the request
        bool linhaDeUsuario;
        QString mostrado;
    };
    // An empty filter sends no usuario_idpk, while a chosen user id is sent. For the cashier, "3"
    // is sent whatever filter was chosen, and the user row is hidden.
    const std::vector<Case> cases = {
        {"Carlos, all users", [&] { EntrarCarlos("202"); }, "", "", "", true, "Todos os usuários"},
        {"Carlos, Juliana's", [&] { EntrarCarlos("202"); }, "3", "Juliana Costa", "3", true, "Juliana Costa"},
        {"Juliana, a cashier", [&] { Entrar(kJuliana, 24, "202"); }, "", "", "3", false, ""},
        {"Juliana, another user chosen", [&] { Entrar(kJuliana, 24, "202"); }, "5", "Beatriz", "3", false,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        c.entrar();
        TPainelRecebimentos& painel = Painel();
        painel.setUsuarioFiltro(c.filtro, c.nome);
        server().clearRequests();
        painel.Abrir();
        ASSERT_TRUE(WaitFor([&] { return !painel.Carregando() && !Textos().empty(); }));
        // When cards were listed, scrolling to the end fetches any further page, so every page
        // request is checked.
        if (!Cards().empty()) {
            FimDaLista();
            ASSERT_TRUE(WaitFor([&] { return !painel.Carregando(); }));
        }
        ASSERT_FALSE(Paginas().empty());
        for (const std::string& q : Paginas()) {
            auto params = Params(q);
            // A missing usuario_idpk compares as the empty string, matching the rows that expect
            // none.
            EXPECT_EQ(params.count("usuario_idpk") ? params["usuario_idpk"] : "", c.usuarioEnviado) << q;
        }
        for (auto* card : Cards()) {
            const auto charge = server().charge(card->Tag());
            ASSERT_TRUE(charge);
            if (!c.usuarioEnviado.empty()) {
                EXPECT_EQ(std::to_string(JsonGetInteger(&*charge, "fmp_usuario_idpk")), c.usuarioEnviado);
            }
        }
        EXPECT_EQ(painel.lyUsuarios->isVisible(), c.linhaDeUsuario);
        if (c.linhaDeUsuario) {
            EXPECT_EQ(painel.txUsuarioSelecionado->Text(), c.mostrado);
        }
        // The list starts 10 below the last row shown.
        const QWidget* acima = c.linhaDeUsuario ? static_cast<QWidget*>(painel.lyUsuarios) : painel.rcConta;
        // QRect::bottom() is top plus height minus 1, so adding 1 gives the first row below, and
        // kEspacoLista is the gap after it. For example, a row at y 60 with height 40 puts the
        // list at 100 plus kEspacoLista.
        EXPECT_EQ(painel.vsCobranca->y(), acima->geometry().bottom() + 1 + TPainelRecebimentos::kEspacoLista);
        shell::WaitForRunningWork(30000);
        // The host and panel are destroyed before the next case logs in again.
        host_.reset();
    }
}

TEST_F(Recebimentos, EachStatusHasItsColourTextAndButtons) {
    EntrarCarlos("203");
    TPainelRecebimentos& painel = Painel();
    painel.Abrir();
    ASSERT_TRUE(Listou(16));
    struct Visual {
        QRgb cor;
        QString texto;
        bool qrCode;
    };
    // Colour, caption and QR-button visibility for each status the platform sends. The QR button
    // shows only while a charge is waiting.
    const std::map<std::string, Visual> porStatus = {
        {"Aguardando", {0xFFFFD700, "Pix Pendente", true}},
        {"Liquidado", {0xFF2E8B57, "Pix Liquidado", false}},
        {"Devolvido", {0xFFFF0000, "Pix Estornado", false}},
    };
    std::set<std::string> vistos;
    for (auto* card : Cards()) {
        const auto charge = server().charge(card->Tag());
        ASSERT_TRUE(charge);
        const std::string status = JsonGetString(&*charge, "fmp_status");
        SCOPED_TRACE(std::to_string(card->Tag()) + " " + status);
        ASSERT_TRUE(porStatus.contains(status));
        const Visual& v = porStatus.at(status);
        vistos.insert(status);
        EXPECT_EQ(card->StatusCollor(), v.cor);
        EXPECT_EQ(card->txStatusDescricao->Text(), v.texto);
        EXPECT_EQ(card->crOpenQrCode->isVisibleTo(card), v.qrCode);
        EXPECT_TRUE(card->crOptions->isVisibleTo(card));
        EXPECT_EQ(card->txDataHora->Text().toStdString(), JsonGetString(&*charge, "fmp_data"));
        // Turns the shown money text into a number by removing '.' thousands separators and making
        // ',' the decimal point. For example, "1.234,50" becomes "1234.50", which is 1234.5.
        EXPECT_DOUBLE_EQ(std::stod(card->txValor->Text().remove('.').replace(',', '.').toStdString()),
                         JsonGetFloat(&*charge, "fmp_valor"));
        const std::string descricao = JsonGetString(&*charge, "fmp_descricao");
        if (!descricao.empty()) {
            EXPECT_EQ(card->txDescricao->Text().toStdString(), descricao);
        }
    }
    // All three statuses appear among the 16 charges, so each look is checked at least once.
    EXPECT_EQ(vistos.size(), porStatus.size());
    Foto("recebimentos_historico");
    // Selects the second card for the screenshot of a selected card.
    painel.Lista()->Select(Cards()[1]);
    Foto("recebimentos_selecionado");
    painel.vsCobranca->ScrollTo(painel.vsCobranca->ScrollRange());
    Foto("recebimentos_historico_fim");
}

// The three statuses the platform sends, exactly as written, each with its colour and caption; any
// other keeps the card's design: a sea-green dot, "Pix Recebido" and the QR button.
TEST(StatusDoCard, EachKnownStatusItsLookAnyOtherTheDesigns) {
    ::quenbal::test::EnsureApplication();
    // Besides the three known statuses, the rows cover an unknown status, the wrong case, an empty
    // status and a trailing space. Each of these falls back to the default look.
    struct Caso {
        const char* status;
        QRgb cor;
        const char* texto;
        bool qrCode;
    };
    const Caso casos[] = {
        {"Aguardando", 0xFFFFD700, "Pix Pendente", true},  {"Liquidado", 0xFF2E8B57, "Pix Liquidado", false},
        {"Devolvido", 0xFFFF0000, "Pix Estornado", false}, {"Cancelado", 0xFF2E8B57, "Pix Recebido", true},
        {"liquidado", 0xFF2E8B57, "Pix Recebido", true},   {"", 0xFF2E8B57, "Pix Recebido", true},
        {"Aguardando ", 0xFF2E8B57, "Pix Recebido", true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string("'") + caso.status + "'");
        TFrmCardItemCobranca card;
        MostrarStatus(card, caso.status);
        EXPECT_EQ(card.StatusCollor(), caso.cor);
        // The status dot's fill must match the colour StatusCollor reports.
        EXPECT_EQ(card.crStatus->Fill().rgba(), caso.cor);
        EXPECT_EQ(card.txStatusDescricao->Text().toStdString(), caso.texto);
        EXPECT_EQ(card.crOpenQrCode->isVisibleTo(&card), caso.qrCode);
    }
}

TEST_F(Recebimentos, AChargeWithoutMessageNamesWhoPaidIt) {
    EntrarAna();
    // Three new charges, the first and third without a description. Only the first two are paid,
    // each with a payer name.
    const auto ids = Criar("1", "101", {{9.9, ""}, {4.5, "Sonho de creme"}, {3.0, ""}});
    ASSERT_EQ(ids.size(), 3u);
    json::Value pagador = json::Value::Object();
    pagador.add("fmp_pagador_nome", "Maria");
    std::string erro;
    ASSERT_TRUE(server().pay(ids[0], &pagador, &erro)) << erro;
    ASSERT_TRUE(server().pay(ids[1], &pagador, &erro)) << erro;
    TPainelRecebimentos& painel = Painel();
    painel.Abrir();
    // Eight cards: the account's existing five plus the three made here.
    ASSERT_TRUE(Listou(8));
    ASSERT_TRUE(Card(ids[0]) && Card(ids[1]) && Card(ids[2]));
    // A paid charge without a description shows the payer's name from fmp_pagador_nome. A charge
    // with a description keeps its description even when paid.
    EXPECT_EQ(Card(ids[0])->txDescricao->Text(), "Recebido de Maria.");
    EXPECT_EQ(Card(ids[1])->txDescricao->Text(), "Sonho de creme");
    // Not paid and without a message: nobody to name, and no text of ours either.
    EXPECT_EQ(Card(ids[2])->txDescricao->Text(), QString());
}

// The first page's failure leaves no list: once its message is closed the charge screen takes the
// operator back to the charge tab. A later page's failure says why and keeps the list read so far
// where it was; the page is asked again at the next end.
TEST_F(Recebimentos, AFailedPageSaysWhyKeepsTheListAndIsAskedAgainAtTheNextEnd) {
    JanelaPrincipal();
    AnaCom45();
    TPainelRecebimentos& painel = Painel();
    int falhas = 0;
    // Counts calls to OnFalha. It is expected only after the first page fails and its message is
    // closed.
    painel.OnFalha = [&] { ++falhas; };
    const auto falhar = [](sandbox::FaultKind kind) {
        sandbox::Fault fault;
        fault.pathPrefix = kListagem;
        fault.method = "GET";
        fault.kind = kind;
        // A count of -1 keeps the fault active until clearFaults, so retries fail as well.
        fault.count = -1;
        server().addFault(fault);
    };
    // Closes the message in front (once its action is handed over, when it has one).
    const auto fechar = [&](bool comAcao) {
        ASSERT_TRUE(WaitFor([&] {
            shell::TFrmMessage* m = Mensagem();
            // For a first-page failure the button is pressed only once the message holds its
            // action in ClickConfirmation, so closing it runs that action.
            if (m && !window_->route->TransitionRunning() && (m->ClickConfirmation || !comAcao)) {
                m->rcMessageButtonClick();
                return true;
            }
            return false;
        }));
        ASSERT_TRUE(WaitFor([&] { return Front() != kMensagem && !window_->route->TransitionRunning(); }));
    };

    falhar(sandbox::FaultKind::ServerError);
    painel.Abrir();
    ASSERT_TRUE(WaitForRoute(kMensagem));
    EXPECT_EQ(Mensagem()->txMessageText->Text().toStdString(), "Erro interno do servidor.");
    fechar(true);
    // Closing the first page's message called OnFalha once. Clearing the faults and opening again
    // then lists normally.
    EXPECT_EQ(falhas, 1);
    server().clearFaults();
    painel.Abrir();
    ASSERT_TRUE(Listou(20));

    struct Case {
        sandbox::FaultKind kind;
        std::string mensagem;
        std::string pagina;      // registro_inicial of the page that fails
        std::size_t depois = 0;  // cards once it is asked again
    };
    // The cases run in order on the same list: the first fails at start 20 and recovers to 40, the
    // second fails at start 40 and recovers to 45.
    const Case cases[] = {
        {sandbox::FaultKind::ServerError, "Erro interno do servidor.", "20", 40},
        // No answer at all (the connection dropped, even when the request is sent again).
        {sandbox::FaultKind::Close, kNaoListadas, "40", 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mensagem);
        falhar(c.kind);
        server().clearRequests();
        const std::size_t antes = Cards().size();
        FimDaLista();
        // Remembers the scroll position right after reaching the end, to check it is kept once the
        // message is closed.
        const qreal onde = painel.vsCobranca->ViewportPositionY();
        ASSERT_TRUE(WaitForRoute(kMensagem));
        EXPECT_EQ(Mensagem()->txMessageText->Text().toStdString(), c.mensagem);
        EXPECT_EQ(Mensagem()->IconIndex(), shell::miError);
        EXPECT_EQ(painel.Index(), static_cast<int>(antes));
        EXPECT_FALSE(painel.Carregando());
        // Every request made during the failure, retries included, asked for the failing start.
        for (const std::string& inicio : Inicios()) {
            EXPECT_EQ(inicio, c.pagina);
        }
        server().clearFaults();
        fechar(false);
        // Nothing sends the operator away, and the list is as it was, where it was.
        EXPECT_EQ(falhas, 1);
        EXPECT_EQ(Cards().size(), antes);
        EXPECT_EQ(painel.vsCobranca->ViewportPositionY(), onde);
        EXPECT_TRUE(painel.isVisible());

        server().clearRequests();
        // The next time the end is reached, the failed page alone is asked again.
        FimDaLista();
        ASSERT_TRUE(Listou(c.depois));
        EXPECT_EQ(Inicios(), std::vector<std::string>{c.pagina});
    }
}

TEST_F(Recebimentos, AWaitingChargesQrCodeOpensThePixScreenAgain) {
    JanelaPrincipal();
    EntrarAna();
    const auto ids = Criar("1", "101", {{12.5, "Bolo de cenoura"}});
    ASSERT_EQ(ids.size(), 1u);
    TPainelRecebimentos& painel = Painel();
    painel.Abrir();
    // Six cards: the existing five plus the new one.
    ASSERT_TRUE(Listou(6));
    TFrmCardItemCobranca* card = Card(ids[0]);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->crOpenQrCode->isVisibleTo(card));
    const std::string qrCode = DocumentsFolder() + "QRCode.png";
    // Removes any earlier image, so its existence below proves the reopening wrote it.
    std::filesystem::remove(qrCode);
    server().clearRequests();
    card->crOpenQrCode->Click();
    card->crOpenQrCode->Click();  // a second press while it loads changes nothing
    ASSERT_TRUE(WaitForRoute(kPix));
    ASSERT_EQ(pix_.size(), 1u);
    // Despite the second press, the charge was fetched once and the Pix screen opened once.
    EXPECT_EQ(Requests("GET", std::string(kListagem) + "/" + std::to_string(ids[0])).size(), 1u);

    const json::Value& params = pix_.front();
    std::vector<std::string> keys;
    for (const auto& member : params.members()) {
        keys.push_back(member.name);
    }
    // The Pix screen receives exactly these members in this order.
    EXPECT_EQ(keys, (std::vector<std::string>{"tipo", "fmp_valor", "fmp_idpk", "fmp_pix_tipo",
                                              "fmp_link_qrcode", "qrcode_filepath", "fmp_hash",
                                              "fmp_link_compartilhamento", "fmp_descricao"}));
    const auto charge = server().charge(ids[0]);
    ASSERT_TRUE(charge);
    EXPECT_EQ(JsonGetString(&params, "tipo"), "NOVA_COBRANCA");
    // fmp_valor goes as a number while fmp_idpk goes as a string.
    ASSERT_TRUE(params.find("fmp_valor")->isNumber());
    EXPECT_EQ(params.find("fmp_valor")->text(), "12.5");
    ASSERT_TRUE(params.find("fmp_idpk")->isString());
    EXPECT_EQ(JsonGetString(&params, "fmp_idpk"), std::to_string(ids[0]));
    for (const char* key :
         {"fmp_pix_tipo", "fmp_link_qrcode", "fmp_hash", "fmp_link_compartilhamento", "fmp_descricao"}) {
        EXPECT_EQ(JsonGetString(&params, key), JsonGetString(&*charge, key)) << key;
    }
    EXPECT_EQ(JsonGetString(&params, "qrcode_filepath"), qrCode);
    EXPECT_TRUE(std::filesystem::exists(qrCode));
    EXPECT_FALSE(QImage(QString::fromStdString(qrCode)).isNull());
    EXPECT_FALSE(painel.Reabrindo());
}

TEST_F(Recebimentos, AChargeThatCannotBeLoadedSaysWhy) {
    JanelaPrincipal();
    EntrarAna();
    const auto ids = Criar("1", "101", {{7.0, "Café"}});
    ASSERT_EQ(ids.size(), 1u);
    TPainelRecebimentos& painel = Painel();
    painel.Abrir();
    ASSERT_TRUE(Listou(6));
    struct Case {
        sandbox::FaultKind kind;
        std::string mensagem;
    };
    const Case cases[] = {
        {sandbox::FaultKind::ServerError, "Erro interno do servidor."},
        {sandbox::FaultKind::Close, kNaoCarregada},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mensagem);
        sandbox::Fault fault;
        // The prefix ends in "/", so only single-charge requests fail and the list keeps working.
        // No method is set, so requests of any method on that path fail.
        fault.pathPrefix = std::string(kListagem) + "/";
        fault.kind = c.kind;
        fault.count = -1;  // also when the request is sent again on a new connection
        server().addFault(fault);
        Card(ids[0])->crOpenQrCode->Click();
        ASSERT_TRUE(WaitForRoute(kMensagem));
        EXPECT_EQ(Mensagem()->txMessageText->Text().toStdString(), c.mensagem);
        EXPECT_EQ(Mensagem()->IconIndex(), shell::miError);
        // The faults are cleared only once the reopening has ended.
        ASSERT_TRUE(WaitFor([&] { return !painel.Reabrindo(); }));
        server().clearFaults();
        Mensagem()->rcMessageButtonClick();
        ASSERT_TRUE(WaitFor([&] { return Front() != kMensagem && !window_->route->TransitionRunning(); }));
    }
    // Neither failure opened the Pix screen.
    EXPECT_TRUE(pix_.empty());
}

// The card's options and the dashboard open the front end logged in, on the charge or on today.
TEST_F(Recebimentos, TheFrontEndLinksCarryTheLoginAndWhatToShow) {
    JanelaPrincipal();
    // With the clock fixed at 5 March 2024, the dashboard link's start and end dates are both
    // "05/03/2024".
    Clock::setInstance(std::make_shared<FixedClock>(DateTime{2024, 3, 5, 10, 30, 0}));
    EntrarCarlos("203");
    TPainelRecebimentos& painel = Painel();
    painel.Abrir();
    ASSERT_TRUE(Listou(16));
    TFrmCardItemCobranca* card = Cards().front();
    const std::string id = std::to_string(card->Tag());
    // Exactly the members the front end reads for these pages, in their order: no company.
    const std::string login = R"({"email":"carlos@mercadomendes.com.br","senha":"Quenbal@123",)";
    struct Case {
        const char* what;
        std::function<void()> click;
        std::string json;
    };
    const Case cases[] = {
        {"options", [&] { card->crOptions->Click(); },
         login + R"("redirect":"cobranca-pix","redirect_idpk":")" + id +
             R"(","redirect_options":{"tipo_pix":"instantaneo"}})"},
        {"dashboard", [&] { painel.rcDashboard->Click(); },
         login + R"("redirect":"cobranca-pix","redirect_options":{"tipo_pix":"instantaneo",)"
                 R"("data_inicio":"05/03/2024","data_fim":"05/03/2024"}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t antes = browser_.size();
        c.click();
        ASSERT_TRUE(WaitFor([&] { return browser_.size() == antes + 1 && Front() == kBrowser; }));
        // LinkJson reads the JSON carried by the browser screen's url.
        EXPECT_EQ(LinkJson(JsonGetString(&browser_.back(), "url")), c.json);
    }
}

// A base address that may not carry the password gives a notice, never an empty page.
TEST_F(Recebimentos, WithoutASafeAddressTheLinksSaySo) {
    StopProgram();
    // The layout's base_url is plain http to a non-loopback host, an address that may not carry
    // the password.
    json::Value layout = json::Value::Object();
    layout.add("aplicativo_idpk", 1)
        .add("sistema_idpk", 1)
        .add("app_url", "http://front.quenbal.example/app")
        .add("cor_primaria", "#FED700")
        .add("cor_texto_botao", "#FFFFFF")
        .add("base_url", "http://front.quenbal.example/app")
        .add("sistema_nome", "Quenbal")
        .add("conta_digital", "Conta Quenbal")
        .add("logotipo_svg", "quenbal-logo.svg");
    WriteTextFile(programDir() / "ApplicationLayoutSandbox.json", json::WritePretty(layout, 4));
    // Restarts the data module so it reads the layout file just written.
    StartDataModule();
    JanelaPrincipal();
    ASSERT_FALSE(MayCarryCredentials(Dm->GetBaseUrl())) << Dm->GetBaseUrl();
    EntrarCarlos("203");
    TPainelRecebimentos& painel = Painel();
    painel.Abrir();
    ASSERT_TRUE(Listou(16));
    // Both the card's options and the dashboard show a warning instead of opening the browser.
    for (auto* botao : std::vector<shell::TControl*>{Cards().front()->crOptions, painel.rcDashboard}) {
        botao->Click();
        ASSERT_TRUE(WaitForRoute(kMensagem));
        EXPECT_EQ(Mensagem()->IconIndex(), shell::miWarning);
        EXPECT_TRUE(Mensagem()->txMessageText->Text().startsWith("Não foi possível abrir esta página."));
        Mensagem()->rcMessageButtonClick();
        ASSERT_TRUE(WaitFor([&] { return Front() != kMensagem && !window_->route->TransitionRunning(); }));
    }
    EXPECT_TRUE(browser_.empty());
}

TEST_F(Recebimentos, TheAccountAndUserRowsAskTheChargeScreen) {
    EntrarCarlos("203");
    TPainelRecebimentos& painel = Painel();
    std::vector<std::string> pedidos;
    painel.OnSelecionarConta = [&] { pedidos.push_back("conta"); };
    painel.OnSelecionarUsuario = [&] { pedidos.push_back("usuario"); };
    painel.Abrir();
    ASSERT_TRUE(Listou(16));
    painel.txFinanceiroConta->Click();
    painel.rcConta->Click();
    // Real mouse presses at a point inside each row, alongside the direct Click calls. The account
    // row's text and the row itself both ask for the account.
    QTest::mouseClick(painel.rcUsuarios, Qt::LeftButton, {}, QPoint(40, 30));
    QTest::mouseClick(painel.rcConta, Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_EQ(pedidos, (std::vector<std::string>{"conta", "conta", "usuario", "conta"}));
    EXPECT_EQ(painel.txFinanceiroConta->toolTip(),
              "Selecione uma conta financeira e veja suas transações...");
    EXPECT_EQ(painel.txUsuarioSelecionado->toolTip(), "Selecione o usuário e veja suas transações...");
}

// The keyboard alone goes through the list, and reaching its end brings the next page.
TEST_F(Recebimentos, TheArrowsMoveThroughTheListAndBringTheNextPage) {
    AnaCom45();
    TPainelRecebimentos& painel = Painel();
    painel.Abrir();
    ASSERT_TRUE(Listou(20));
    host_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host_.get()));
    painel.vsCobranca->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitFor([&] { return painel.vsCobranca->hasFocus(); }));

    // Two presses select the second card, so the first press selects the first card.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    auto cards = Cards();
    EXPECT_EQ(painel.Lista()->Selected(), cards[1]);
    EXPECT_TRUE(cards[1]->rcBackGround->StrokeKind() == shell::TBrushKind::Solid);
    EXPECT_FALSE(cards[0]->rcBackGround->StrokeKind() == shell::TBrushKind::Solid);

    // End selects the last card. It is the end of the list, so the next page loads.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    EXPECT_EQ(painel.Lista()->Selected(), cards.back());
    // The last card in view is the end of the list: the next page comes.
    ASSERT_TRUE(Listou(40));
    // After the page loads, Down selects the first card of the new page. The checks below confirm
    // the list scrolled so that card is fully in view.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    cards = Cards();
    EXPECT_EQ(painel.Lista()->Selected(), cards[20]);
    const qreal topo = painel.vsCobranca->ScrollValue();
    EXPECT_LE(cards[20]->y() + cards[20]->height(), topo + painel.vsCobranca->height());
    EXPECT_GE(cards[20]->y(), topo);
}

}  // namespace
}  // namespace quenbal::screens::test
