/*
 * Lists the instant Pix charges page by page in a scroll list of cards. Above the list are an
 * account row and a user row, whose clicks go to callbacks (the user row is hidden for cashiers),
 * and a dashboard button. Abrir resets the paging and asks for the first page. ListarCobrancas
 * keeps one request out at a time on a background task, and each scroll to the list's end asks for
 * the next page; geracao_ drops answers that arrive after the list was reopened. MostrarPagina
 * turns records into cards. A card's QR button reloads the charge and opens the Pix route, while
 * its options button and the dashboard open the web front end, logged in, in the browser route.
 */
#include "screens/painel_recebimentos.h"

#include <QImage>
#include <QPointer>
#include <QResizeEvent>
#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/cobranca_pix.h"
#include "app/data_module.h"
#include "client/pix_params.h"
#include "client/responses.h"
#include "common/clock.h"
#include "common/date_time.h"
#include "common/json.h"
#include "common/open.h"
#include "common/security.h"
#include "common/text.h"
#include "screens/card_list.h"
#include "screens/frm_pix.h"
#include "screens/frontend_link.h"
#include "shell/colors.h"
#include "shell/form_pai.h"
#include "shell/frame_pai.h"
#include "shell/message_dialog.h"
#include "shell/route_controller.h"
#include "shell/services.h"
#include "shell/thread.h"
#include "store/query.h"

namespace quenbal::screens {

using namespace quenbal::shell;
namespace fs = std::filesystem;
using TRegistroPix = talvenor::response::financeiroMovimentoPixInstantaneo::get::TRegistros;

namespace {

// MostrarErro shows the first two texts only when the platform's own message is blank.
// AbrirNoNavegador shows the third when no link could be built.
constexpr const char* kNaoListadas =
    "Não foi possível listar as cobranças geradas.\r\n\r\nCertifique-se que sua conexão de internet está "
    "disponível e tente novamente!";
constexpr const char* kNaoCarregada =
    "Não foi possível carregar a cobrança selecionada.\r\n\r\nCertifique-se que sua conexão de internet "
    "está disponível e tente novamente!";
constexpr const char* kSemLinkSeguro =
    "Não foi possível abrir esta página.\r\n\r\nO endereço do sistema não permite um acesso seguro "
    "ao seu login.";
constexpr const char* kTodosUsuarios = "Todos os usuários";
constexpr const char* kSemConta = "Selecione uma conta financeira";
constexpr const char* kUsuarioCaixa = "1";  // use_usuario_tipo_idpk of a cashier

// Card colours for the "Liquidado" and "Devolvido" statuses; the waiting colour comes from
// TFrmCardItemCobranca.
constexpr QRgb kLiquidado = 0xFF2E8B57;
constexpr QRgb kDevolvido = 0xFFFF0000;

// Layout sizes in pixels, read by Posicionar and MostrarPagina.
constexpr int kMargem = 12;
constexpr int kLinhaConta = 56;
constexpr int kLinhaUsuario = 48;
constexpr int kBotaoDashboard = 56;
constexpr int kAlturaTitulo = 40;

// A field of the session's current row, as text; empty without a row.
std::string Campo(store::TQuery& query, const char* name) {
    // Reads the current row only while the query is open and not past its end, so callers get
    // empty text instead of a read from a closed query.
    return query.active() && !query.eof() ? query.field(name).asString() : std::string();
}

// What the card says of a charge: its own description, else who paid it, else nothing.
QString DescricaoDoCard(const TRegistroPix& r) {
    // A blank description falls through to the payer: a payer "  Loja  " gives "Recebido de
    // Loja.". If the payer is blank too, the card has no description.
    if (!IsBlank(r.Fmp_descricao)) {
        return QString::fromStdString(r.Fmp_descricao);
    }
    const QString pagador = QString::fromStdString(r.Pagamento.Fmp_pagador_nome).trimmed();
    if (pagador.isEmpty()) {
        return QString();
    }
    return QStringLiteral("Recebido de ") + pagador + QStringLiteral(".");
}

// 0.6 under the pointer, as the screens' clickable elements.
void Realcar(TControl* element) {
    element->OnMouseEnter = [](TControl* sender) { sender->setOpacity(0.6); };
    element->OnMouseLeave = [](TControl* sender) { sender->setOpacity(1.0); };
}

// A muted caption laid over a row that lets the pointer through to the row.
TText* Legenda(QWidget* parent, const QString& text) {
    TText* t = NewText(parent, text, 11, palette::TextMuted);
    t->setHorzAlign(Qt::AlignLeft);
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    return t;
}

// Posicionar finds the arrow again by this object name.
TText* Seta(QWidget* parent) {
    TText* t = NewText(parent, QStringLiteral("›"), 22, palette::TextMuted);
    t->setObjectName(QStringLiteral("txSeta"));
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    return t;
}

// Null when there is no main window; callers then skip navigation.
TRouteControl* Rotas() {
    TFormPai* window = MainWindow();
    return window != nullptr ? window->route : nullptr;
}

}  // namespace

// The status must match one of the three exactly; any other status leaves the card's look as it
// was.
void MostrarStatus(TFrmCardItemCobranca& card, const std::string& status) {
    struct TVisual {
        const char* status;
        QRgb cor;
        const char* texto;
    };
    static constexpr TVisual kVisuais[] = {
        {"Aguardando", TFrmCardItemCobranca::kAguardando, "Pix Pendente"},
        {"Liquidado", kLiquidado, "Pix Liquidado"},
        {"Devolvido", kDevolvido, "Pix Estornado"},
    };
    for (const TVisual& visual : kVisuais) {
        if (status == visual.status) {
            card.setStatusCollor(visual.cor);
            card.setStatusDescricao(QString::fromUtf8(visual.texto));
            return;
        }
    }
}

// The answer of a page request, filled by the background task.
struct TPainelRecebimentos::TPagina {
    // When respondeu is false there was no answer at all, and MostrarPagina shows the default
    // text. The task and the completion share this struct through a shared_ptr.
    bool respondeu = false;
    bool sucesso = false;
    std::string mensagem;
    int total = 0;
    std::vector<TRegistroPix> registros;
};

TPainelRecebimentos::TPainelRecebimentos(QWidget* parent) : TLayout(parent) {
    setObjectName(QStringLiteral("PainelRecebimentos"));
    Build();
    Posicionar();
}

// ---------------------------------------------------------------------------------------------
// Building

void TPainelRecebimentos::Build() {
    // The handler is copied before it runs, so the callback may reassign OnSelecionarConta without
    // destroying the function being executed. Nothing happens while it is empty.
    const auto selecionarConta = [this](TControl*) {
        if (OnSelecionarConta) {
            const auto handler = OnSelecionarConta;
            handler();
        }
    };
    const auto selecionarUsuario = [this](TControl*) {
        if (OnSelecionarUsuario) {
            const auto handler = OnSelecionarUsuario;
            handler();
        }
    };
    const QString dicaConta = QStringLiteral("Selecione uma conta financeira e veja suas transações...");
    const QString dicaUsuario = QStringLiteral("Selecione o usuário e veja suas transações...");

    // The account row.
    rcConta = NewPanel(this, palette::Panel, 12);
    rcConta->setObjectName(QStringLiteral("rcConta"));
    rcConta->setToolTip(dicaConta);
    rcConta->setKeyboardActivation(true, 12);
    rcConta->setOnClick(selecionarConta);
    Realcar(rcConta);
    Legenda(rcConta, QStringLiteral("Conta financeira"))->setObjectName(QStringLiteral("txContaLegenda"));
    txFinanceiroConta = NewText(rcConta, QString::fromUtf8(kSemConta), 15, palette::Text, true);
    txFinanceiroConta->setObjectName(QStringLiteral("txFinanceiroConta"));
    txFinanceiroConta->setHorzAlign(Qt::AlignLeft);
    txFinanceiroConta->setToolTip(dicaConta);
    txFinanceiroConta->setOnClick(selecionarConta);
    txFinanceiroConta->setAttribute(Qt::WA_TransparentForMouseEvents);  // the row takes the pointer
    Seta(rcConta);

    // The dashboard: three bars in the brand's colour.
    rcDashboard = NewPanel(this, palette::Button, 12);
    rcDashboard->setObjectName(QStringLiteral("rcDashboard"));
    rcDashboard->setToolTip(QStringLiteral("Ver o dashboard das cobranças de hoje"));
    rcDashboard->setKeyboardActivation(true, 12);
    rcDashboard->setOnClick([this](TControl*) { rcDashboardClick(); });
    Realcar(rcDashboard);
    for (int i = 0; i < 3; ++i) {
        TRectangle* barra = NewPanel(rcDashboard, palette::Brand, 1.5);
        barra->setObjectName(QStringLiteral("rcBarra%1").arg(i));
        barra->setTag(kBrandTag);
        barra->setProperty(kBrandMarkProperty, true);
        barra->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // The user row.
    lyUsuarios = new TLayout(this);
    lyUsuarios->setObjectName(QStringLiteral("lyUsuarios"));
    rcUsuarios = NewPanel(lyUsuarios, palette::Panel, 12);
    rcUsuarios->setObjectName(QStringLiteral("rcUsuarios"));
    rcUsuarios->setToolTip(dicaUsuario);
    rcUsuarios->setKeyboardActivation(true, 12);
    rcUsuarios->setOnClick(selecionarUsuario);
    Realcar(rcUsuarios);
    Legenda(rcUsuarios, QStringLiteral("Usuário"))->setObjectName(QStringLiteral("txUsuarioLegenda"));
    txUsuarioSelecionado = NewText(rcUsuarios, QString::fromUtf8(kTodosUsuarios), 14, palette::Text, true);
    txUsuarioSelecionado->setObjectName(QStringLiteral("txUsuarioSelecionado"));
    txUsuarioSelecionado->setHorzAlign(Qt::AlignLeft);
    txUsuarioSelecionado->setToolTip(dicaUsuario);
    txUsuarioSelecionado->setOnClick(selecionarUsuario);
    txUsuarioSelecionado->setAttribute(Qt::WA_TransparentForMouseEvents);
    Seta(rcUsuarios);

    // The list.
    vsCobranca = new TVertScrollBox(this);
    vsCobranca->setObjectName(QStringLiteral("vsCobranca"));
    vsCobranca->setAccessibleName(QStringLiteral("Histórico de cobranças"));
    // Cards and title items are added through this controller, whose callbacks are set below.
    lista_ = new TControllerVertScrollBox(vsCobranca, this);
    // The arrows move through the cards once the list has the focus (a click on a card or Tab).
    vsCobranca->setFocusPolicy(Qt::StrongFocus);
    // Reaching the end of the scroll range asks for the next page. ListarCobrancas ignores it
    // while a request is out or once everything is listed.
    lista_->OnScrollVerticalMaxChange = [this](QObject*) { ListarCobrancas(); };
    // Charge cards draw no selection of their own: the selected one gets a ring in the brand's colour.
    lista_->OnItemSelected = [](TFrmCardPai* item, TFrmCardPai* old) {
        // The old ring is cleared only when the selection moved to another card, so reselecting
        // the same card keeps its ring.
        if (auto* anterior = qobject_cast<TFrmCardItemCobranca*>(old); anterior && anterior != item) {
            anterior->rcBackGround->setStrokeKind(TBrushKind::None);
        }
        if (auto* card = qobject_cast<TFrmCardItemCobranca*>(item)) {
            card->rcBackGround->setStroke(QColor::fromRgba(palette::Brand));
            card->rcBackGround->setStrokeThickness(2);
            card->rcBackGround->setStrokeKind(TBrushKind::Solid);
        }
    };
    lista_->OnItemActivated = [this](TFrmCardPai* item) {
        // Title items are not charge cards: the cast yields null, and CobrancaAtivada does
        // nothing.
        CobrancaAtivada(qobject_cast<TFrmCardItemCobranca*>(item));
    };

    // Tab goes account, dashboard, users, list: the screen's order from top to bottom.
    QWidget::setTabOrder(rcConta, rcDashboard);
    QWidget::setTabOrder(rcDashboard, rcUsuarios);
    QWidget::setTabOrder(rcUsuarios, vsCobranca);
}

void TPainelRecebimentos::resizeEvent(QResizeEvent* event) {
    TLayout::resizeEvent(event);
    Posicionar();
}

void TPainelRecebimentos::Posicionar() {
    const int w = std::max(width(), 1);
    const int h = std::max(height(), 1);
    // For a width of 400, cw = 376. The account row is then 376 − 56 − 8 = 312 wide, and the
    // dashboard starts at 12 + 376 − 56 = 332, which leaves an 8-pixel gap.
    const int cw = std::max(0, w - 2 * kMargem);

    // Account row and dashboard button side by side.
    const int larguraConta = std::max(0, cw - kBotaoDashboard - 8);
    rcConta->setGeometry(kMargem, 10, larguraConta, kLinhaConta);
    if (auto* t = rcConta->findChild<TText*>(QStringLiteral("txContaLegenda"))) {
        t->setGeometry(16, 9, std::max(0, larguraConta - 48), 16);
    }
    txFinanceiroConta->setGeometry(16, 25, std::max(0, larguraConta - 48), 22);
    rcDashboard->setGeometry(kMargem + cw - kBotaoDashboard, 10, kBotaoDashboard, kLinhaConta);
    const int alturas[] = {10, 18, 14};
    for (int i = 0; i < 3; ++i) {
        if (auto* barra = rcDashboard->findChild<TRectangle*>(QStringLiteral("rcBarra%1").arg(i))) {
            // The bars stand on y = 37 at x 17, 25 and 33; heights 10, 18 and 14 put their tops at
            // 27, 19 and 23.
            barra->setGeometry(17 + i * 8, 37 - alturas[i], 5, alturas[i]);
        }
    }
    // This is the account row's bottom (66). It moves down to the user row's bottom (74 + 48 =
    // 122) only while that row is not hidden on purpose.
    int baixo = 10 + kLinhaConta;

    // User row, for whoever may see other users' charges.
    lyUsuarios->setGeometry(kMargem, baixo + 8, cw, kLinhaUsuario);
    rcUsuarios->setGeometry(0, 0, cw, kLinhaUsuario);
    if (auto* t = rcUsuarios->findChild<TText*>(QStringLiteral("txUsuarioLegenda"))) {
        t->setGeometry(16, 6, std::max(0, cw - 48), 16);
    }
    txUsuarioSelecionado->setGeometry(16, 21, std::max(0, cw - 48), 20);
    for (TRectangle* linha : {rcConta, rcUsuarios}) {
        if (auto* seta = linha->findChild<TText*>(QStringLiteral("txSeta"))) {
            // Placed from the row's width, so this must run after the rows get their geometry
            // above.
            seta->setGeometry(linha->width() - 30, 0, 20, linha->height());
        }
    }
    if (!IsHiddenOnPurpose(lyUsuarios)) {
        baixo = lyUsuarios->y() + lyUsuarios->height();
    }

    const int topo = baixo + kEspacoLista;
    // The cards line up with the rows above them.
    vsCobranca->setGeometry(kMargem, topo, cw, std::max(0, h - topo));
}

// ---------------------------------------------------------------------------------------------
// The pages

void TPainelRecebimentos::setUsuarioFiltro(const std::string& usuIdpk, const QString& nome) {
    // Only the next request reads the filter, through PedidoAtual; the list is not reloaded here.
    usuarioFiltro_ = usuIdpk;
    txUsuarioSelecionado->setText(
        usuIdpk.empty() || nome.trimmed().isEmpty() ? QString::fromUtf8(kTodosUsuarios) : nome);
}

TPainelRecebimentos::TPedido TPainelRecebimentos::PedidoAtual() const {
    TPedido pedido;
    // Every field stays empty without a data module.
    if (Dm == nullptr) {
        return pedido;
    }
    store::TQuery& vinculo = Dm->qrUsuarioEmpresa();
    pedido.empresa = Campo(vinculo, "use_empresa_idpk");
    pedido.filial = Campo(vinculo, "use_filial_idpk");
    pedido.conta = Campo(Dm->qrFinanceiroConta(), "fco_idpk");
    // A cashier sees only their own charges, whatever the filter says.
    pedido.usuario = Campo(vinculo, "use_usuario_tipo_idpk") == kUsuarioCaixa
                         ? Campo(Dm->qrUsuario(), "usu_idpk")
                         : usuarioFiltro_;
    pedido.index = index_;
    // The platform is asked to count the charges only while total_ is still 0, which holds for the
    // first page.
    pedido.total = total_ == 0;
    return pedido;
}

void TPainelRecebimentos::Abrir() {
    // Paging restarts: the next answer is treated as the first page, which sets total_ and adds
    // the title.
    index_ = 0;
    total_ = 0;
    primeiraPagina_ = true;
    vsCobranca->ScrollTo(0);
    lista_->Clear();
    const bool caixa =
        Dm != nullptr && Campo(Dm->qrUsuarioEmpresa(), "use_usuario_tipo_idpk") == kUsuarioCaixa;
    // Cashiers get no user row, since PedidoAtual sends their own usu_idpk whatever the filter
    // says.
    lyUsuarios->setVisible(!caixa);
    const std::string conta = Dm != nullptr ? Campo(Dm->qrFinanceiroConta(), "fco_descricao") : std::string();
    txFinanceiroConta->setText(IsBlank(conta) ? QString::fromUtf8(kSemConta) : QString::fromStdString(conta));
    Posicionar();
    // The arrows go through the list from the start.
    if (isVisible()) {
        vsCobranca->setFocus(Qt::OtherFocusReason);
    }
    if (carregando_) {
        // The first page of this very list is already on its way: its answer fills the list.
        if (PedidoAtual() == pedido_) {
            return;
        }
        // Another page or another filter is on its way: its answer is dropped and this list asked
        // for when it arrives (one request at a time).
        ++geracao_;
        return;
    }
    ListarCobrancas();
}

void TPainelRecebimentos::ListarCobrancas() {
    if (carregando_ || Dm == nullptr || !Dm->api) {
        return;
    }
    // For example, with total_ 30 and 30 cards listed, index_ is 30 ≥ 30 and nothing is sent.
    if (!primeiraPagina_ && index_ >= total_) {
        return;  // everything is listed (or the first page was empty)
    }
    // Everything the task sends is read here, on the interface thread.
    const TPedido pedido = PedidoAtual();
    carregando_ = true;
    // pedido_ records what is in flight, so Abrir can tell whether that answer still fits the
    // reopened list.
    pedido_ = pedido;
    // The generation at sending time. The completion drops the answer when Abrir has bumped
    // geracao_ since then.
    const int geracao = geracao_;
    Dm->wait->open(this, QStringLiteral("Buscando cobranças"));

    auto pagina = std::make_shared<TPagina>();
    QPointer<TPainelRecebimentos> self(this);
    TMyThread::Anonymous(
        [pedido, pagina] {
            using namespace talvenor::api;
            const auto params = TFinanceiroMovimentoPixInstantaneoGet::New();
            params->setEmpresaIdpk(pedido.empresa)->setFilialIdpk(pedido.filial);
            // The page starts at the number of cards already listed and asks for kPagina records,
            // newest first.
            params->setTotalRegistros(pedido.total)
                ->setRegistroInicial(std::to_string(pedido.index))
                ->setQtdeRegistros(std::to_string(kPagina));
            params->setFinanceiroContaIdpk(pedido.conta)->setUsuarioIdpk(pedido.usuario);
            params->setOrderBy("fmp_data desc");
            const auto answer = Dm->api->FinanceiroMovimento().Pix().Get(params);
            pagina->respondeu = answer != nullptr;
            if (!answer) {
                return;
            }
            const auto& obj = answer->Obj();
            pagina->mensagem = obj.Mensagem;
            pagina->sucesso = obj.Status == "sucesso";
            pagina->total = obj.Total_registros;
            pagina->registros = obj.Registros;
        },
        [self, pagina, geracao] {
            if (Dm != nullptr) {
                // Closed before the panel check, so the wait never stays open after the panel is
                // gone.
                Dm->wait->close();
            }
            if (!self) {
                return;
            }
            // Cleared before the generation check, so the ListarCobrancas call below can send the
            // reopened list's request.
            self->carregando_ = false;
            if (geracao != self->geracao_) {
                self->ListarCobrancas();  // the list was opened again meanwhile
                return;
            }
            self->MostrarPagina(*pagina);
        });
}

void TPainelRecebimentos::MostrarPagina(const TPagina& pagina) {
    if (!pagina.respondeu || !pagina.sucesso) {
        // The index stays: the next scroll to the end asks for the same page again. A later page's
        // failure keeps the list read so far where it is; only an empty list sends the operator back.
        MostrarErro(pagina.respondeu ? pagina.mensagem : std::string(), kNaoListadas, primeiraPagina_);
        return;
    }
    const bool primeira = primeiraPagina_;
    primeiraPagina_ = false;
    if (primeira) {
        // Only the first page's count is kept; the counts of later pages are ignored.
        total_ = pagina.total;
        AdicionarTexto(QStringLiteral("Histórico de cobranças"), 18, palette::Text, true, Qt::AlignLeft,
                       kAlturaTitulo);
        // An empty first page leaves total_ and index_ at 0, so ListarCobrancas asks for nothing
        // more.
        if (pagina.registros.empty()) {
            AdicionarTexto(QStringLiteral("Nenhuma cobrança foi encontrada."), 14, palette::TextMuted, false,
                           Qt::AlignHCenter, 80);
            return;
        }
    }
    vsCobranca->BeginUpdate();
    for (const TRegistroPix& r : pagina.registros) {
        auto* card = new TFrmCardItemCobranca();
        MostrarStatus(*card, r.Fmp_status);
        card->setDescricao(DescricaoDoCard(r));
        card->setDataHora(QString::fromStdString(r.Fmp_data));
        card->setValor(r.Fmp_valor);
        // The identifier may be past 32 bits: the card keeps it whole as text, which is what is read
        // back; the numeric Tag holds it when it fits (at most INT_MAX: there is one).
        card->setTag(static_cast<int>(std::clamp<std::int64_t>(r.Fmp_idpk, 0, INT_MAX)));
        card->setTagString(QString::number(r.Fmp_idpk));
        card->OnQRCodeClick = [this](TFrmCardItemCobranca* item) { CobrancaReabrirQrCodeClick(item); };
        card->OnButtonClick = [this](TFrmCardItemCobranca* item) { CobrancaOpcoesClick(item); };
        lista_->ItemAdd(card);
        // index_ counts the cards added, and that count is where the next request starts: after a
        // first page of kPagina records, the next one starts at kPagina.
        ++index_;
    }
    vsCobranca->EndUpdate();
    if (!primeira && pagina.registros.empty()) {
        total_ = index_;  // fewer charges than the platform counted at first: nothing more to ask for
    }
}

void TPainelRecebimentos::AdicionarTexto(const QString& texto, qreal tamanho, QRgb cor, bool negrito,
                                         Qt::Alignment alinhamento, int altura) {
    // Made without a parent, sized to the list's width less 8 at the given height, and wrapped
    // before it is handed to the list as a title item.
    TText* t = NewText(nullptr, texto, tamanho, cor, negrito);
    t->setHorzAlign(alinhamento);
    t->setVertAlign(Qt::AlignVCenter);
    t->setWordWrap(true);
    t->resize(std::max(0, vsCobranca->width() - 8), altura);
    lista_->ItemAddTitle(t);
}

void TPainelRecebimentos::MostrarErro(const std::string& mensagem, const char* padrao, bool avisarFalha) {
    if (Dm != nullptr && Dm->api && Dm->api->Login().SessaoExpirada()) {
        return;  // the login screen says why, once
    }
    // A platform message that is not blank takes precedence over the default text.
    const std::string texto = IsBlank(mensagem) ? std::string(padrao) : mensagem;
    const auto msg = TMsg::New()->setIconType(miError)->setMessageText(QString::fromStdString(texto));
    // Only an error on the first page passes avisarFalha. Confirming the dialog then runs OnFalha,
    // copied before the call as the row handlers are.
    if (avisarFalha) {
        QPointer<TPainelRecebimentos> self(this);
        msg->setBtnConfirmationClick([self] {
            if (self && self->OnFalha) {
                const auto handler = self->OnFalha;
                handler();
            }
        });
    }
    msg->Show();
}

// ---------------------------------------------------------------------------------------------
// A card's buttons

void TPainelRecebimentos::CobrancaAtivada(TFrmCardItemCobranca* card) {
    if (card == nullptr) {
        return;
    }
    // Enter on a card does what its main button does: the QR code where the card offers it (a
    // waiting charge), else its details.
    if (!card->crOpenQrCode->isHidden()) {
        CobrancaReabrirQrCodeClick(card);
    } else {
        CobrancaOpcoesClick(card);
    }
}

void TPainelRecebimentos::CobrancaReabrirQrCodeClick(TFrmCardItemCobranca* card) {
    // reabrindo_ allows one reload at a time. A Tag of 0 marks a card whose identifier was not
    // positive, since MostrarPagina clamps it at 0 from below.
    if (card == nullptr || card->Tag() <= 0 || reabrindo_ || Dm == nullptr || !Dm->api) {
        return;
    }
    // The whole identifier is read from the text tag, because the numeric Tag may be capped at
    // INT_MAX.
    const std::string idpk = card->TagString().toStdString();
    const std::string empresa = Campo(Dm->qrUsuarioEmpresa(), "use_empresa_idpk");
    const std::string filial = Campo(Dm->qrUsuarioEmpresa(), "use_filial_idpk");
    // Path of the QR code image in the documents folder, passed to ParametrosNovaCobranca on the
    // task.
    const fs::path qrCode = fs::path(DocumentsFolder()) / "QRCode.png";
    reabrindo_ = true;
    Dm->wait->open(this, QStringLiteral("Carregando cobrança"));

    struct TReabertura {
        bool respondeu = false;
        std::string mensagem;
        // Set only when the charge was read; the completion treats its absence as failure.
        std::optional<json::Value> params;
    };
    auto resultado = std::make_shared<TReabertura>();
    QPointer<TPainelRecebimentos> self(this);
    TMyThread::Anonymous(
        [resultado, idpk, empresa, filial, qrCode] {
            using namespace talvenor::api;
            const auto params = TFinanceiroMovimentoPixInstantaneoGet::New();
            params->setEmpresaIdpk(empresa)->setFilialIdpk(filial)->setIdpk(idpk);
            const auto answer = Dm->api->FinanceiroMovimento().Pix().Get(params);
            resultado->respondeu = answer != nullptr;
            if (!answer) {
                return;
            }
            const auto& obj = answer->Obj();
            // A failed status or an empty record list keeps the platform's message and leaves
            // params empty.
            if (obj.Status != "sucesso" || obj.Registros.empty()) {
                resultado->mensagem = obj.Mensagem;
                return;
            }
            const TRegistroPix& r = obj.Registros.front();
            resultado->params = ParametrosNovaCobranca(r, std::to_string(r.Fmp_idpk), r.Fmp_valor, qrCode);
        },
        [self, resultado] {
            if (Dm != nullptr) {
                Dm->wait->close();
            }
            if (!self) {
                return;
            }
            self->reabrindo_ = false;
            if (!resultado->params) {
                // avisarFalha is false, so the dialog does not run OnFalha and the list stays as
                // it is.
                self->MostrarErro(resultado->respondeu ? resultado->mensagem : std::string(), kNaoCarregada,
                                  false);
                return;
            }
            // OnReaberta runs before the route opens.
            if (self->OnReaberta) {
                const auto handler = self->OnReaberta;
                handler();
            }
            if (TRouteControl* rotas = Rotas()) {
                auto params = TRouteParams::New();
                params->SetObj(*resultado->params);
                rotas->Open("FINANCEIRO/PIX", params, etNone);
            }
        });
}

void TPainelRecebimentos::CobrancaOpcoesClick(TFrmCardItemCobranca* card) {
    // The same guard as the QR reload; the link carries the full identifier from TagString.
    if (card == nullptr || card->Tag() <= 0 || Dm == nullptr) {
        return;
    }
    // The link signs in with the user's usu_email and the unscrambled usu_senha, then redirects to
    // this charge's page.
    const IFrontendLinkPtr link = TFrontendLink::New()
                                      ->setEmail(Campo(Dm->qrUsuario(), "usu_email"))
                                      ->setSenha(UnscrambleText(Campo(Dm->qrUsuario(), "usu_senha")))
                                      ->setRedirect("cobranca-pix")
                                      ->setRedirectIdpk(card->TagString().toStdString())
                                      ->setTipoPix("instantaneo");
    AbrirNoNavegador(LinkComLogin(Dm->GetBaseUrl(), link));
}

void TPainelRecebimentos::rcDashboardClick() {
    if (Dm == nullptr) {
        return;
    }
    // Today's date without the time, formatted by FormatDateBr and used as both ends of the date
    // filter, so the dashboard covers today only.
    const DateTime agora = Clock::localNow();
    const std::string hoje = FormatDateBr(DateTime{agora.year, agora.month, agora.day});
    const IFrontendLinkPtr link = TFrontendLink::New()
                                      ->setEmail(Campo(Dm->qrUsuario(), "usu_email"))
                                      ->setSenha(UnscrambleText(Campo(Dm->qrUsuario(), "usu_senha")))
                                      ->setRedirect("cobranca-pix")
                                      ->setTipoPix("instantaneo")
                                      ->setDataFiltro(hoje, hoje);
    AbrirNoNavegador(LinkComLogin(Dm->GetBaseUrl(), link));
}

void TPainelRecebimentos::AbrirNoNavegador(const std::string& link) {
    if (link.empty()) {
        // The base address may not carry the password (or there is no session): say so.
        TMsg::New()->setIconType(miWarning)->setMessageText(QString::fromUtf8(kSemLinkSeguro))->Show();
        return;
    }
    if (TRouteControl* rotas = Rotas()) {
        // The link opens in the program's browser route, sliding in from the bottom.
        rotas->Open("APPLICATION/BROWSER", TRouteParams::New()->AddPair("url", link), etBottomToTop);
    }
}

}  // namespace quenbal::screens
