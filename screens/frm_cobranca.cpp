/*
 * The charge screen. It builds four panels inside the scroll box's content (the charge form, the
 * history, one shared selection list and the profile) plus a two-tab bottom menu, and Posicionar
 * lays them all out again on every resize. On entry it checks the session's company link and
 * financial account: with both it opens the charge tab, otherwise it forces a company and account
 * choice. A charge press reads the amount and the session keys on the interface thread, fetches
 * the push registration in a task, then hands the request to TCobrancaPix, whose callbacks open
 * the PIX route or show an error. Panel state lives in menu_, tagCobranca_, selecaoVisivel_,
 * perfilVisivel_ and modoSelecao_, which every handler reads before acting.
 */
#include "screens/frm_cobranca.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/cobranca_pix.h"
#include "app/data_module.h"
#include "app/mensagens.h"
#include "client/pix_params.h"
#include "common/clock.h"
#include "common/folders.h"
#include "common/formatting.h"
#include "common/json.h"
#include "common/json_helpers.h"
#include "common/log.h"
#include "common/money.h"
#include "common/open.h"
#include "common/text.h"
#include "screens/card_list.h"
#include "screens/frm_pix.h"
#include "screens/painel_impressora.h"
#include "screens/painel_recebimentos.h"
#include "screens/sessao.h"
#include "screens/svg_controller.h"
#include "shell/animation.h"
#include "shell/colors.h"
#include "shell/contrast.h"
#include "shell/edit.h"
#include "shell/form_pai.h"
#include "shell/message_dialog.h"
#include "shell/route_controller.h"
#include "shell/services.h"
#include "shell/thread.h"
#include "shell/toast_message.h"

namespace quenbal::screens {

using namespace quenbal::shell;
namespace fs = std::filesystem;

namespace {

// The three values modoSelecao_ can take. CardDaEscolhaAtual and SelecaoGenericaConfirmar compare
// against them to know what a card's Tag and TagString hold.
constexpr const char* kModoEmpresas = "LISTANDO_EMPRESAS";
constexpr const char* kModoContas = "LISTANDO_FINANCEIRO_CONTA";
constexpr const char* kModoUsuarios = "LISTANDO_USUARIOS";
constexpr const char* kValorZero = "Atenção, informe um valor maior que zero para gerar esta cobrança PIX.";
constexpr const char* kNaoGerada = "Não foi possível gerar esta cobrança PIX.\r\n\r\nTente novamente...";
constexpr const char* kSemEmpresa =
    "Desculpe, nenhuma empresa está disponível para este usuário. Entre novamente para continuar.";
constexpr const char* kSessaoNaoGravada = "Desculpe, não foi possível gravar a sua escolha neste computador.";
constexpr const char* kContasNaoCarregadas = "Não foi possível carregar as contas financeiras.";
constexpr const char* kSemContas = "Nenhuma conta financeira está disponível para esta empresa.";
constexpr const char* kTentarNovamente = "Deseja tentar novamente?";
constexpr const char* kSemConta =
    "Atenção, selecione a conta financeira que vai receber esta cobrança PIX antes de gerá-la.";
// Horizontal margin of every panel. The content width is the frame width minus twice this, so a
// 400 px frame gives 360 px of content.
constexpr int kMargem = 20;

// The main window's route controller, or null when there is no main window. Every navigation on
// this screen checks the result before opening a route.
TRouteControl* Rotas() {
    TFormPai* window = MainWindow();
    return window != nullptr ? window->route : nullptr;
}

// A rounded button with a bold centred caption. The caption lets mouse events through, so clicks
// reach the panel that MakeClickable watches. The caller's tag is set on the button itself.
TRectangle* NovoBotao(QWidget* parent, const QString& caption, QRgb fill, QRgb textColor, int tag) {
    TRectangle* button = NewPanel(parent, fill, 12);
    button->setTag(tag);
    TText* text = NewText(button, caption, 16, textColor, true);
    text->setAlign(TAlignLayout::Client);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    button->setKeyboardActivation(true, 12);
    return button;
}

// A borderless round button whose tooltip carries its hint, reachable by keyboard like the
// rectangular buttons.
TCircle* NovoCirculo(QWidget* parent, QRgb fill, const QString& hint) {
    auto* circle = new TCircle(parent);
    circle->setFill(QColor::fromRgba(fill));
    circle->setStrokeKind(TBrushKind::None);
    circle->setToolTip(hint);
    circle->setKeyboardActivation(true, 18);
    return circle;
}

// The session's selected company link, as text.
std::string Campo(store::TQuery& query, const char* name) {
    // Reads one field of the query's current row. A closed query or one past its last row gives an
    // empty string, which callers test with IsBlank instead of handling an error.
    return query.active() && !query.eof() ? query.field(name).asString() : std::string();
}

}  // namespace

// Every panel is built once, here, and hidden. FrameEnter and AtivarMenu decide which of them
// shows.
TFrmCobranca::TFrmCobranca(QWidget* owner) : TFrmPai(owner) {
    setObjectName(QStringLiteral("FrmCobranca"));
    Build();
}

TFrmCobranca::~TFrmCobranca() = default;

// ---------------------------------------------------------------------------------------------
// Building

void TFrmCobranca::Build() {
    // Order matters: siblings created later stack above earlier ones. The menu therefore sits over
    // the charge and history panels, and the selection and profile panels cover the menu until
    // raise() changes the order.
    BuildCobranca();
    BuildRecebimentos();
    BuildMenu();
    BuildSelecao();
    BuildPerfil();
    // All four panels start hidden. Posicionar then parks them according to their flags.
    lyCobrancas->hide();
    lyRecebimentos->hide();
    lySelecaoGenerica->hide();
    lyPerfil->hide();
    Posicionar();
}

void TFrmCobranca::BuildCobranca() {
    // The charge form lives in the scroll box's content, as do the other panels. Posicionar
    // resizes that content to the whole frame.
    lyCobrancas = new TLayout(vsScroll->Content());
    lyCobrancas->setObjectName(QStringLiteral("lyCobrancas"));

    txEmpresa = NewText(lyCobrancas, QString(), 14, palette::Text, true);
    txEmpresa->setObjectName(QStringLiteral("txEmpresa"));
    txEmpresa->setHorzAlign(Qt::AlignLeft);
    txEmpresa->setWordWrap(true);
    // Filled by MostrarEmpresa with the account's description but kept hidden. The visible header
    // shows the account inside the company text instead.
    txFinanceiroConta = NewText(lyCobrancas, QString(), 12, palette::TextMuted);
    txFinanceiroConta->setHorzAlign(Qt::AlignLeft);
    txFinanceiroConta->hide();

    lyEmpresaAberta = NewPanel(lyCobrancas, palette::Button, 18);
    lyEmpresaAberta->setObjectName(QStringLiteral("lyEmpresaAberta"));
    lyEmpresaAberta->setToolTip(QStringLiteral("Alterar empresa"));
    lyEmpresaAberta->setKeyboardActivation(true, 18);
    // The company button opens the list with its back button, because a company is already in use
    // by then.
    MakeClickable(lyEmpresaAberta, [this](TControl*) { ListarEmpresa(true); });
    skSelecaoEmpresa = new TSvgImage(lyEmpresaAberta);
    skSelecaoEmpresa->setAttribute(Qt::WA_TransparentForMouseEvents);

    crPerfil = NovoCirculo(lyCobrancas, palette::Brand, QStringLiteral("Meu perfil"));
    crPerfil->setObjectName(QStringLiteral("crPerfil"));
    crPerfil->setAccessibleName(QStringLiteral("Perfil"));  // it shows the user's initial
    crPerfil->setTag(kBrandTag);
    MakeClickable(crPerfil, [this](TControl*) { Perfil(true); });
    // The user's initial, in the panel's dark colour on the brand's circle.
    txIniciais = NewText(crPerfil, QString(), 15, palette::Panel, true);
    txIniciais->setObjectName(QStringLiteral("txIniciais"));
    txIniciais->setAlign(TAlignLayout::Client);
    txIniciais->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* gerarAgora = NewText(lyCobrancas, QStringLiteral("Gerar agora"), 13, palette::TextMuted);
    gerarAgora->setObjectName(QStringLiteral("txGerarAgora"));
    gerarAgora->setHorzAlign(Qt::AlignLeft);
    auto* titulo = NewText(lyCobrancas, QStringLiteral("Cobrança por Pix"), 24, palette::Text, true);
    titulo->setObjectName(QStringLiteral("txCobrancaPix"));
    titulo->setHorzAlign(Qt::AlignLeft);

    rcCobrancaGerar = NewPanel(lyCobrancas, palette::Panel, 16);
    rcCobrancaGerar->setObjectName(QStringLiteral("rcCobrancaGerar"));
    auto* legenda =
        NewText(rcCobrancaGerar, QStringLiteral("Valor a ser cobrado"), 13, palette::TextMuted, true);
    legenda->setObjectName(QStringLiteral("txValorLegenda"));
    legenda->setHorzAlign(Qt::AlignLeft);
    auto* moeda = NewText(rcCobrancaGerar, QStringLiteral("R$"), 20, palette::Brand, true);
    moeda->setObjectName(QStringLiteral("txMoeda"));
    moeda->setTag(kBrandTag);
    moeda->setHorzAlign(Qt::AlignLeft);
    // The amount field takes at most kMaxDigitos digits. rcBtnGerarClick parses its
    // comma-formatted text.
    edtValor = new TEditValor(rcCobrancaGerar);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    edtValor->setMaxDigits(kMaxDigitos);
    edtValor->setAccessibleName(QStringLiteral("Valor a ser cobrado"));
    edtValor->setPlaceholderText(QStringLiteral("0,00"));
    QFont valorFont = DefaultFont(32);
    valorFont.setBold(true);
    edtValor->setFont(valorFont);
    // A provisional style. LoadLayout replaces it with one whose focus underline is the brand
    // colour, picked for contrast.
    edtValor->setStyleSheet(QStringLiteral(
        "QLineEdit { background: transparent; color: #FFFFFF; border: none; border-bottom: 2px solid #343E4A;"
        " padding: 0; } QLineEdit:focus { border-bottom: 2px solid #FED700; }"));
    edtValor->setText(QStringLiteral("0,00"));
    // The filter turns Enter in this field into a charge press (see eventFilter).
    edtValor->installEventFilter(this);

    edtMensagem = TEdit::CreateLabelled(lyCobrancas, QStringLiteral("Mensagem para cobrança"));
    edtMensagem->setObjectName(QStringLiteral("edtMensagem"));
    // The message field gets the same filter, so Enter here also generates the charge.
    edtMensagem->installEventFilter(this);

    rcBtnGerar =
        NovoBotao(lyCobrancas, QStringLiteral("Gerar cobrança"), palette::Brand, palette::Panel, kBrandTag);
    rcBtnGerar->setObjectName(QStringLiteral("rcBtnGerar"));
    MakeClickable(rcBtnGerar, [this](TControl*) { rcBtnGerarClick(); });

    // The footer year comes from the local clock when the screen is built.
    txRodape =
        NewText(lyCobrancas, QStringLiteral("© %1").arg(Clock::localNow().year), 11, palette::TextMuted);
    txRodape->setObjectName(QStringLiteral("txRodape"));

    // Tab order: amount, message, generate, company, profile.
    QWidget::setTabOrder(edtValor, edtMensagem);
    QWidget::setTabOrder(edtMensagem, rcBtnGerar);
    QWidget::setTabOrder(rcBtnGerar, lyEmpresaAberta);
    QWidget::setTabOrder(lyEmpresaAberta, crPerfil);
}

void TFrmCobranca::BuildRecebimentos() {
    // The history panel leaves account and user choice to this screen's shared selection list. On
    // a failure, or when it reopens, the charge tab comes back.
    lyRecebimentos = new TPainelRecebimentos(vsScroll->Content());
    lyRecebimentos->setObjectName(QStringLiteral("lyRecebimentos"));
    lyRecebimentos->OnSelecionarConta = [this] { ListarFinanceiroConta(); };
    lyRecebimentos->OnSelecionarUsuario = [this] { ListarUsuarios(); };
    lyRecebimentos->OnFalha = [this] { AtivarMenu(TMenu::cmCobranca); };
    lyRecebimentos->OnReaberta = [this] { AtivarMenu(TMenu::cmCobranca); };
}

void TFrmCobranca::BuildSelecao() {
    lySelecaoGenerica = new TLayout(vsScroll->Content());
    lySelecaoGenerica->setObjectName(QStringLiteral("lySelecaoGenerica"));
    auto* fundo = NewPanel(lySelecaoGenerica, palette::Background, 0);
    fundo->setStrokeKind(TBrushKind::None);
    fundo->setAlign(TAlignLayout::Client);
    // The back circle. ListarEmpresa and ListarFinanceiroConta hide it when the choice cannot be
    // skipped.
    crSelecaoGenericaVoltar = NovoCirculo(lySelecaoGenerica, palette::Button, QStringLiteral("Voltar"));
    crSelecaoGenericaVoltar->setObjectName(QStringLiteral("crSelecaoGenericaVoltar"));
    MakeClickable(crSelecaoGenericaVoltar, [this](TControl*) { SelecaoGenericaVoltar(); });
    auto* seta = NewText(crSelecaoGenericaVoltar, QStringLiteral("←"), 18, palette::Text, true);
    seta->setAlign(TAlignLayout::Client);
    seta->setAttribute(Qt::WA_TransparentForMouseEvents);
    txSelecaoInfo = NewText(lySelecaoGenerica, QString(), 17, palette::Text, true);
    txSelecaoInfo->setObjectName(QStringLiteral("txSelecaoInfo"));
    txSelecaoInfo->setHorzAlign(Qt::AlignLeft);
    txSelecaoInfo->setWordWrap(true);
    // FrameEnter wraps this scroll box in a list controller on the first entry. The controller
    // handles selection and activation of the cards.
    vsGenerica = new TVertScrollBox(lySelecaoGenerica);
    vsGenerica->setObjectName(QStringLiteral("vsGenerica"));
    rcSelecaoGenericaSelecionar = NovoBotao(lySelecaoGenerica, QStringLiteral("Confirmar seleção"),
                                            palette::Brand, palette::Panel, kBrandTag);
    rcSelecaoGenericaSelecionar->setObjectName(QStringLiteral("rcSelecaoGenericaSelecionar"));
    MakeClickable(rcSelecaoGenericaSelecionar, [this](TControl*) { SelecaoGenericaConfirmar(); });
}

void TFrmCobranca::BuildPerfil() {
    lyPerfil = new TLayout(vsScroll->Content());
    lyPerfil->setObjectName(QStringLiteral("lyPerfil"));
    // An opaque full-size background, so the profile hides whatever lies under it.
    auto* fundo = NewPanel(lyPerfil, palette::Panel, 0);
    fundo->setStrokeKind(TBrushKind::None);
    fundo->setAlign(TAlignLayout::Client);
    auto* ola = NewText(lyPerfil, QStringLiteral("Meu perfil"), 13, palette::TextMuted);
    ola->setObjectName(QStringLiteral("txPerfilLegenda"));
    ola->setHorzAlign(Qt::AlignLeft);
    txUsuarioNome = NewText(lyPerfil, QString(), 20, palette::Text, true);
    txUsuarioNome->setObjectName(QStringLiteral("txUsuarioNome"));
    txUsuarioNome->setHorzAlign(Qt::AlignLeft);
    txUsuarioNome->setWordWrap(true);
    crPerfilFechar = NovoCirculo(lyPerfil, palette::Brand, QStringLiteral("Fechar"));
    crPerfilFechar->setObjectName(QStringLiteral("crPerfilFechar"));
    crPerfilFechar->setTag(kBrandTag);
    MakeClickable(crPerfilFechar, [this](TControl*) { Perfil(false); });
    auto* x = NewText(crPerfilFechar, QStringLiteral("✕"), 16, palette::Panel, true);
    x->setAlign(TAlignLayout::Client);
    x->setAttribute(Qt::WA_TransparentForMouseEvents);
    rcEditarPerfil =
        NovoBotao(lyPerfil, QStringLiteral("Editar meu perfil"), palette::Button, palette::Text, 0);
    rcEditarPerfil->setObjectName(QStringLiteral("rcEditarPerfil"));
    MakeClickable(rcEditarPerfil, [this](TControl*) { rcEditarPerfilClick(); });
    rcEditarPainelAdm =
        NovoBotao(lyPerfil, QStringLiteral("Painel administrativo"), palette::Button, palette::Text, 0);
    rcEditarPainelAdm->setObjectName(QStringLiteral("rcEditarPainelAdm"));
    // The administrative panel has no page of its own on the front end: it opens the profile's.
    MakeClickable(rcEditarPainelAdm, [this](TControl*) { rcEditarPerfilClick(); });
    rcVerExtrato =
        NovoBotao(lyPerfil, QStringLiteral("Ver extrato da conta"), palette::Button, palette::Text, 0);
    rcVerExtrato->setObjectName(QStringLiteral("rcVerExtrato"));
    MakeClickable(rcVerExtrato, [this](TControl*) { rcVerExtratoClick(); });
    // The printer panel. Posicionar gives it the height of its rows, but only as much as fits
    // above the logout button.
    lyImpressora = new TPainelImpressora(lyPerfil);
    rcDeslogar = NovoBotao(lyPerfil, QStringLiteral("Deslogar do aplicativo"), 0xFF2A1618, 0xFFFF6B66, 0);
    rcDeslogar->setObjectName(QStringLiteral("rcDeslogar"));
    rcDeslogar->setStroke(QColor::fromRgba(palette::Danger));
    rcDeslogar->setStrokeKind(TBrushKind::Solid);
    MakeClickable(rcDeslogar, [this](TControl*) { Deslogar(); });
}

void TFrmCobranca::BuildMenu() {
    lyMenu = NewPanel(vsScroll->Content(), palette::Panel, 0);
    lyMenu->setObjectName(QStringLiteral("lyMenu"));
    lyMenu->setStrokeKind(TBrushKind::None);
    // Builds one tab: a layout holding an icon and a caption named "txAba". Posicionar finds the
    // caption again by that name. The icon's address is written through the pointer the caller
    // passes.
    const auto aba = [this](const QString& caption, TSvgImage** icon) {
        auto* tab = new TLayout(lyMenu);
        tab->setKeyboardActivation(true, 10);
        *icon = new TSvgImage(tab);
        (*icon)->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* text = NewText(tab, caption, 11, palette::Text, true);
        text->setObjectName(QStringLiteral("txAba"));
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        return tab;
    };
    lyMenCobranca = aba(QStringLiteral("Cobrança"), &skMoney);
    lyMenCobranca->setObjectName(QStringLiteral("lyMenCobranca"));
    MakeClickable(lyMenCobranca, [this](TControl*) { AtivarMenu(TMenu::cmCobranca); });
    lyMenRecebimentos = aba(QStringLiteral("Movimentações"), &skMovimentacoes);
    lyMenRecebimentos->setObjectName(QStringLiteral("lyMenRecebimentos"));
    MakeClickable(lyMenRecebimentos, [this](TControl*) { AtivarMenu(TMenu::cmRecebimento); });
    // The 3 px underline under the active tab. It stays hidden until AtivarMenu first picks a tab,
    // and it moves by x only.
    liMenuEfeito = NewPanel(lyMenu, palette::Brand, 1.5);
    liMenuEfeito->setObjectName(QStringLiteral("liMenuEfeito"));
    liMenuEfeito->setTag(kBrandTag);
    liMenuEfeito->setProperty(kBrandMarkProperty, true);
    liMenuEfeito->hide();
}

void TFrmCobranca::resizeEvent(QResizeEvent* event) {
    TFrmPai::resizeEvent(event);
    Posicionar();
}

void TFrmCobranca::Posicionar() {
    // Clamped to 1 px, so a frame not yet sized gives no zero or negative base for the layout
    // below.
    const int w = std::max(width(), 1);
    const int h = std::max(height(), 1);
    vsScroll->Content()->resize(w, h);
    // The height above the bottom menu, shared by the charge and history panels.
    const int area = h - kMenuAltura;
    const int cw = w - 2 * kMargem;

    // The bottom menu and its two tabs.
    lyMenu->setGeometry(0, area, w, kMenuAltura);
    for (TLayout* tab : {lyMenCobranca, lyMenRecebimentos}) {
        // Each tab takes half the width and centres its 24 px icon. At w = 400 the tabs start at 0
        // and 200 and the icon's x is 88 within each.
        const int x = tab == lyMenCobranca ? 0 : w / 2;
        tab->setGeometry(x, 3, w / 2, kMenuAltura - 3);
        auto* icon = tab == lyMenCobranca ? skMoney : skMovimentacoes;
        icon->setGeometry(w / 4 - 12, 8, 24, 24);
        if (auto* text = tab->findChild<TText*>(QStringLiteral("txAba"))) {
            text->setGeometry(0, 34, w / 2, 18);
        }
    }
    // Only the width and y are reset. The x belongs to the tab-switch animation, which must not be
    // overwritten mid-slide.
    liMenuEfeito->setGeometry(liMenuEfeito->x(), 0, w / 2, 3);

    // The charge.
    if (tagCobranca_ != 77 || lyCobrancas->isVisible()) {
        lyCobrancas->setGeometry(lyCobrancas->x() > 0 ? lyCobrancas->x() : 0, tagCobranca_ == 0 ? h + 20 : 0,
                                 w, area);
    }
    // Room for the two round buttons: two 40 px slots plus an 8 px gap, 88 px. With cw = 360 the
    // company name gets 360 − 88 − 8 = 264 px.
    const int botoes = 2 * 40 + 8;
    txEmpresa->setGeometry(kMargem, 14, cw - botoes - 8, 40);
    lyEmpresaAberta->setGeometry(w - kMargem - botoes, 16, 36, 36);
    skSelecaoEmpresa->setGeometry(7, 7, 22, 22);
    crPerfil->setGeometry(w - kMargem - 36, 16, 36, 36);
    if (auto* t = lyCobrancas->findChild<TText*>(QStringLiteral("txGerarAgora"))) {
        t->setGeometry(kMargem, 74, cw, 20);
    }
    if (auto* t = lyCobrancas->findChild<TText*>(QStringLiteral("txCobrancaPix"))) {
        t->setGeometry(kMargem, 94, cw, 34);
    }
    rcCobrancaGerar->setGeometry(kMargem, 140, cw, 112);
    if (auto* t = rcCobrancaGerar->findChild<TText*>(QStringLiteral("txValorLegenda"))) {
        t->setGeometry(18, 12, cw - 36, 20);
    }
    if (auto* t = rcCobrancaGerar->findChild<TText*>(QStringLiteral("txMoeda"))) {
        t->setGeometry(18, 56, 40, 40);
    }
    edtValor->setGeometry(58, 46, cw - 76, 54);
    edtMensagem->setBoxGeometry(kMargem, 298, cw, 44);
    rcBtnGerar->setGeometry(kMargem, 362, cw, 52);
    txRodape->setGeometry(0, area - 30, w, 20);

    // The history.
    lyRecebimentos->setGeometry(lyRecebimentos->x(), lyRecebimentos->y(), w, area);

    // The selection panel covers the whole screen.
    lySelecaoGenerica->setGeometry(0, selecaoVisivel_ ? 0 : h + 20, w, h);
    crSelecaoGenericaVoltar->setGeometry(kMargem, 18, 36, 36);
    txSelecaoInfo->setGeometry(kMargem + 48, 14, cw - 48, 44);
    // The list fills the space between the 70 px header and the 84 px band for the confirm button.
    vsGenerica->setGeometry(12, 70, w - 24, h - 70 - 84);
    rcSelecaoGenericaSelecionar->setGeometry(kMargem, h - 72, cw, 52);

    // The profile panel.
    lyPerfil->setGeometry(0, perfilVisivel_ ? 0 : h + 20, w, h);
    if (auto* t = lyPerfil->findChild<TText*>(QStringLiteral("txPerfilLegenda"))) {
        t->setGeometry(kMargem, 24, cw - 48, 20);
    }
    txUsuarioNome->setGeometry(kMargem, 44, cw - 48, 56);
    crPerfilFechar->setGeometry(w - kMargem - 36, 22, 36, 36);
    // The link buttons stack 60 px apart. A hidden one still gets geometry but does not move y, so
    // the visible ones close up. A user without admin rights sees only the first, so y ends at 180
    // and the printers start at 188.
    int y = 120;
    for (TRectangle* button : {rcEditarPerfil, rcEditarPainelAdm, rcVerExtrato}) {
        button->setGeometry(kMargem, y, cw, 48);
        if (!button->isHidden()) {
            y += 60;
        }
    }
    rcDeslogar->setGeometry(kMargem, h - 72, cw, 52);
    // The printers between the links and the logout; a long list scrolls.
    const int impressoraY = y + 8;
    // The printer height is the content height, capped by the space left above the logout button
    // and its 12 px gap, and never negative.
    lyImpressora->setGeometry(
        kMargem, impressoraY, cw,
        std::max(0, std::min(lyImpressora->AlturaConteudo(), h - 72 - 12 - impressoraY)));
}

// ---------------------------------------------------------------------------------------------
// Entering

void TFrmCobranca::setParams(const json::Value& params) {
    TFrmPai::setParams(params);
    // Each time parameters arrive, every panel moves just past the right edge, keeping its y,
    // before the entry logic places the one to show.
    for (TLayout* panel : {lyCobrancas, static_cast<TLayout*>(lyRecebimentos), lySelecaoGenerica, lyPerfil}) {
        panel->move(width(), panel->y());
    }
}

// Recolours the three icons with the data module's primary colour, or the default colour when
// there is no data module.
void TFrmCobranca::LoadLayout() {
    TFrmPai::LoadLayout();
    const std::string cor = Dm ? Dm->CorPrimariaOriginal() : TDm::kDefaultColor;
    LoadSVGImage(skSelecaoEmpresa, "ico-selecao-empresa-white.svg", BrandIconColor(skSelecaoEmpresa, cor));
    LoadSVGImage(skMoney, "ico-money-black.svg", BrandIconColor(skMoney, cor));
    LoadSVGImage(skMovimentacoes, "ico-movimentacoes-black.svg", BrandIconColor(skMovimentacoes, cor));
    const QColor marca = BrandColorToApply();
    edtMensagem->setAccentColor(marca);
    // The underline of the amount is a mark on the amount's panel.
    const QColor sublinhado = BrandColorOn(BackgroundBehind(edtValor), kContrastMark);
    const QColor accent = sublinhado.isValid() ? sublinhado : QColor::fromRgba(palette::Brand);
    edtValor->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; color: #FFFFFF; border: none;"
                       " border-bottom: 2px solid #343E4A; padding: 0; }"
                       " QLineEdit:focus { border-bottom: 2px solid %1; }")
            .arg(accent.name()));
}

void TFrmCobranca::FrameEnter() {
    TFrmPai::FrameEnter();
    // No box inside this frame keeps the focus from an earlier visit.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        focused->clearFocus();
    }
    // The list controller is created once, on the first entry. Activating a card (the same as
    // pressing confirm) confirms it.
    if (primeiraVez_) {
        primeiraVez_ = false;
        listGenerica_ = new TControllerVertScrollBox(vsGenerica, this);
        listGenerica_->OnItemActivated = [this](TFrmCardPai*) { SelecaoGenericaConfirmar(); };
    }
    // An unset menu_ means the first entry. It becomes cmNone, so later entries skip this choice
    // and keep the current tab.
    if (!menu_) {
        menu_ = TMenu::cmNone;
        // The account query is opened when it is closed. A failure is only logged, and the screen
        // then behaves as if no account were chosen.
        store::TQuery& contas = Dm->qrFinanceiroConta();
        if (!contas.active()) {
            try {
                contas.open();
            } catch (...) {
                log::CaughtException("the selected account's query");
            }
        }
        // A company link and an account in the session open the charge tab. Without either, the
        // company list opens with no back button and the charge panel flagged as parked.
        if (Dm->qrUsuarioEmpresa().active() && !Dm->qrUsuarioEmpresa().eof() && contas.active() &&
            !contas.eof()) {
            AtivarMenu(TMenu::cmCobranca);
        } else {
            tagCobranca_ = 0;
            ListarEmpresa(false);
        }
    }
    // Each entry starts a new sale at zero, but only when the amount is on screen.
    if (edtValor->isVisible()) {
        edtValor->setText(QStringLiteral("0,00"));
    }
}

void TFrmCobranca::FrameReturn() {
    // Back from the PIX screen or a dialog: the next sale starts by typing its amount.
    if (selecaoVisivel_) {
        vsGenerica->setFocus(Qt::OtherFocusReason);
    } else if (perfilVisivel_) {
        rcEditarPerfil->setFocus(Qt::OtherFocusReason);
    } else if (MenuAtivo() == TMenu::cmCobranca) {
        FocarValor();
    }
}

void TFrmCobranca::FrameKeyUp(QObject* sender, int& key, QChar& keyChar, Qt::KeyboardModifiers shift) {
    TFrmPai::FrameKeyUp(sender, key, keyChar, shift);
    // Esc on the desktop is the back key: it closes the panel on top.
    if (key != vk::HardwareBack && key != vk::Escape) {
        return;
    }
    // Esc or Back closes the top layer (profile, list or history tab) and is consumed. On the
    // charge tab it is also consumed, so it never leaves this screen. In other states it passes on
    // untouched.
    if (perfilVisivel_ || selecaoVisivel_ || MenuAtivo() == TMenu::cmRecebimento) {
        FecharPainelDeCima();
        key = 0;
    } else if (tagCobranca_ == 1) {
        key = 0;  // the charge panel is the bottom of this screen
    }
}

void TFrmCobranca::FecharPainelDeCima() {
    if (perfilVisivel_) {
        Perfil(false);
    } else if (selecaoVisivel_) {
        // A list without a back button (the first choice of company and account) is a choice:
        // the keys do not leave it either.
        if (!crSelecaoGenericaVoltar->isHidden()) {
            SelecaoGenericaVoltar();
        }
    } else if (MenuAtivo() == TMenu::cmRecebimento) {
        AtivarMenu(TMenu::cmCobranca);
    }
}

// ---------------------------------------------------------------------------------------------
// Tabs and panels

void TFrmCobranca::AtivarMenu(TMenu tab) {
    // cmNone and the tab already active are ignored, so pressing the active tab again neither
    // re-animates nor reopens the history.
    if (tab == TMenu::cmNone || (menu_ && *menu_ == tab)) {
        return;
    }
    // On the first tab the underline jumps into place. Later switches animate it with a Back
    // (overshooting) curve over kPainelMs.
    const bool primeira = !menu_ || *menu_ == TMenu::cmNone;
    liMenuEfeito->show();
    // Both tabs are dimmed to half opacity, then the destination goes back to full.
    lyMenCobranca->setOpacity(0.5);
    lyMenRecebimentos->setOpacity(0.5);
    lyCobrancas->setEnabled(true);
    // Any open profile closes at once, without its slide.
    Perfil(false, false);
    TLayout* destino = tab == TMenu::cmCobranca ? lyMenCobranca : lyMenRecebimentos;
    if (primeira) {
        liMenuEfeito->move(destino->x(), 0);
    } else {
        AnimateFloat(liMenuEfeito, "X", destino->x(), kPainelMs / 1000.0, TAnimationType::In,
                     TInterpolationType::Back);
    }
    destino->setOpacity(1.0);
    // The two panels get opposite flags, so exactly one of them is visible after the switch.
    Cobranca(tab == TMenu::cmCobranca);
    Recebimentos(tab == TMenu::cmRecebimento);
    menu_ = tab;
    // The charge tab puts the keyboard on the amount, once menu_ is already set.
    if (tab == TMenu::cmCobranca) {
        FocarValor();
    }
}

void TFrmCobranca::MostrarEmpresa() {
    store::TQuery& link = Dm->qrUsuarioEmpresa();
    store::TQuery& conta = Dm->qrFinanceiroConta();
    // The company key is kept in the header's TagString. The text is "company name - (account)",
    // for example "Loja Centro - (Conta Pix)", and a blank account description leaves the suffix
    // out.
    txEmpresa->setTagString(QString::fromStdString(Campo(link, "emp_idpk")));
    QString texto = QString::fromStdString(Campo(link, "emp_nome_razaosocial"));
    const std::string descricao = Campo(conta, "fco_descricao");
    if (!IsBlank(descricao)) {
        texto += QStringLiteral(" - (") + QString::fromStdString(descricao) + QStringLiteral(")");
        txFinanceiroConta->setText(QString::fromStdString(descricao));
    }
    txEmpresa->setText(texto);
    // The profile circle shows the trimmed user name's first letter in capitals: "  ana" gives
    // "A". A blank name gives no letter.
    const QString nome = QString::fromStdString(Campo(Dm->qrUsuario(), "usu_nome")).trimmed();
    txIniciais->setText(nome.isEmpty() ? QString() : nome.left(1).toUpper());
}

void TFrmCobranca::Cobranca(bool visible) {
    if (!visible) {
        // Hiding keeps 77 if it was set, so the first real show still slides in. Otherwise the
        // state becomes 0, parked.
        tagCobranca_ = tagCobranca_ == 77 ? 77 : 0;
        lyCobrancas->move(0, height() + 20);
        lyCobrancas->hide();
        lyCobrancas->lower();
        return;
    }
    // Already shown (state 1 and visible): nothing is redone.
    if (tagCobranca_ == 1 && lyCobrancas->isVisible()) {
        return;
    }
    // The header is refreshed on each show, since the company or account may have changed
    // meanwhile.
    MostrarEmpresa();
    const int area = height() - kMenuAltura;
    lyCobrancas->show();
    lyCobrancas->raise();
    // The menu is raised again so the panel never covers it.
    lyMenu->raise();
    if (tagCobranca_ == 77) {
        // The first time it slides in from the right.
        lyCobrancas->setGeometry(width(), 0, width(), area);
        AnimateFloat(lyCobrancas, "X", 0, kPainelMs / 1000.0, TAnimationType::InOut,
                     TInterpolationType::Back);
    } else {
        lyCobrancas->setGeometry(0, 0, width(), area);
    }
    // State 1: the charge panel is in place.
    tagCobranca_ = 1;
}

void TFrmCobranca::Recebimentos(bool visible) {
    if (!visible) {
        lyRecebimentos->move(0, height() + 20);
        lyRecebimentos->hide();
        return;
    }
    // The history reloads only when it was hidden, not when it is shown again while already open.
    const bool abrindo = lyRecebimentos->isHidden();
    lyRecebimentos->setGeometry(0, 0, width(), height() - kMenuAltura);
    lyRecebimentos->show();
    lyRecebimentos->raise();
    lyMenu->raise();
    if (abrindo) {
        lyRecebimentos->Abrir();
    }
}

void TFrmCobranca::FocarValor() {
    // The amount takes the focus only when the charge panel shows and no list or profile covers
    // it.
    if (isVisible() && lyCobrancas->isVisible() && !selecaoVisivel_ && !perfilVisivel_) {
        edtValor->setFocus(Qt::OtherFocusReason);
        // The cursor goes to the end, so new digits append to what is there.
        edtValor->setCursorPosition(edtValor->text().size());
    }
}

// ---------------------------------------------------------------------------------------------
// The amount and the charge

void TFrmCobranca::rcBtnGerarClick() {
    // gerando_ stays set from the start of a charge until terminar in CriarCobranca. Every press
    // in between is ignored.
    if (gerando_ || Dm == nullptr) {
        return;  // one charge per press, however often the button or Enter is pressed
    }
    QString digits = edtValor->text();
    // Thousands dots are removed before parsing in comma format, so "1.234,56" is read as
    // "1234,56".
    digits.remove(QLatin1Char('.'));
    const TValorLido lido = LerValorCobranca(digits.toStdString(), TFormatoNumero::TextoVirgula);
    const Centavos valor = lido.centavos;
    // An invalid amount, zero among them, gets a warning. Closing it puts the keyboard back on the
    // amount.
    if (!lido.valido()) {
        TMsg::New()
            ->setIconType(miWarning)
            ->setMessageText(QString::fromUtf8(kValorZero))
            ->setFocusOnClose(edtValor)  // the next digits go to the amount
            ->Show();
        return;
    }
    // Everything the task needs is read here, on the interface thread.
    const std::string mensagem = edtMensagem->text().toStdString();
    // Session keys are copied into strings here, because the task and its continuation must not
    // read the queries.
    const std::string empresa = Campo(Dm->qrUsuarioEmpresa(), "use_empresa_idpk");
    const std::string filial = Campo(Dm->qrUsuarioEmpresa(), "use_filial_idpk");
    const std::string vinculo = Campo(Dm->qrUsuarioEmpresa(), "use_idpk");
    const std::string conta = Campo(Dm->qrFinanceiroConta(), "fco_idpk");
    const fs::path qrCode = fs::path(DocumentsFolder()) / "QRCode.png";
    // A missing company or account stops the charge. Closing the warning opens the company list
    // first if no company is set, otherwise the account list.
    if (IsBlank(empresa) || IsBlank(conta)) {
        // The platform would file it under an account nobody chose: the choice comes first.
        log::Warning("no financial account chosen in the session: the charge was not sent");
        QPointer<TFrmCobranca> self(this);
        TMsg::New()
            ->setIconType(miWarning)
            ->setMessageText(QString::fromUtf8(kSemConta))
            ->setBtnConfirmationClick([self, semEmpresa = IsBlank(empresa)] {
                if (!self) {
                    return;
                }
                if (semEmpresa) {
                    self->ListarEmpresa(true);
                } else {
                    self->ListarFinanceiroConta();
                }
            })
            ->Show();
        return;
    }

    gerando_ = true;
    // The focus is cleared before the wait opens, so no box keeps it during the request.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        focused->clearFocus();
    }
    // The wait stays open until terminar, or until the continuation finds the screen gone.
    Dm->wait->open(this, QStringLiteral("Gerando cobrança"));

    TCobrancaPix::Pedido pedido;
    pedido.empresaIdpk = empresa;
    pedido.filialIdpk = filial;
    pedido.contaIdpk = conta;
    pedido.descricao = mensagem;
    pedido.valor = valor;
    pedido.pixTipo = "I";
    pedido.gerarLink = true;
    pedido.qrImagem = qrCode;
    // Even without a QR image the charge goes on; OnCriada then omits the image path.
    pedido.qrObrigatorio = false;  // the PIX screen shows the key and a placeholder
    // Shared so the task can add the push fields to the same request the continuation hands to
    // CriarCobranca.
    auto pronto = std::make_shared<TCobrancaPix::Pedido>(std::move(pedido));
    QPointer<TFrmCobranca> self(this);
    // The first lambda is the task. The second runs when it ends and checks the screen still
    // exists before going on.
    TMyThread::Anonymous(
        [pronto, vinculo] {
            // This device's push registration for the company link, when there is one.
            const auto push = Dm->AbrirQuery(nullptr, "");
            push->setSql(
                "select uep_token, uep_aplicativo_idpk from usuario_empresa_push_notification "
                "where (uep_usuario_empresa_idpk = :use_idpk)");
            push->setParam("use_idpk", vinculo);
            push->open();
            // Without a registration row, both push fields stay empty and the request goes without
            // them.
            if (!push->eof()) {
                pronto->pushToken = push->field("uep_token").asString();
                pronto->pushAplicativoIdpk = push->field("uep_aplicativo_idpk").asString();
            }
        },
        [self, pronto] {
            if (self) {
                self->CriarCobranca(*pronto);
            } else if (Dm != nullptr) {
                Dm->wait->close();
            }
        });
}

void TFrmCobranca::CriarCobranca(const TCobrancaPix::Pedido& pedido) {
    // The shared life of a charge: a 401 means one new login and one more try; a creation whose
    // answer is lost (or that names no charge) is looked up and cancelled before this screen takes
    // another press, so a second press never leaves two charges.
    auto* cobranca = new TCobrancaPix(Dm ? Dm->api.get() : nullptr, this);
    // kProcuraMs bounds how long a lost creation is looked up for cancellation.
    cobranca->setLimiteCancelamentoMs(kProcuraMs);
    // The amount in reais, passed as the PIX screen's fmp_valor.
    const double valor = Reais(pedido.valor);
    // Every outcome ends here: the guard is freed, the wait closes and the charge object is
    // paused. It is deleted later because the call comes from inside its own callback.
    const auto terminar = [this, cobranca] {
        gerando_ = false;
        if (Dm != nullptr) {
            Dm->wait->close();
        }
        cobranca->Pausar();  // the PIX screen follows the charge from here
        cobranca->deleteLater();
    };
    cobranca->OnCriada = [this, cobranca, terminar, valor, qrCode = pedido.qrImagem] {
        // The PIX screen's parameters, in the order it has always received them.
        const json::Value registro = cobranca->Registro().value_or(json::Value::Object());
        const auto membro = [&registro](const char* nome) {
            const json::Value* value = registro.find(nome);
            return value != nullptr ? *value : json::Value(std::string());
        };
        json::Value params = json::Value::Object();
        params.add("tipo", "NOVA_COBRANCA");
        params.add("fmp_valor", valor);
        params.add("fmp_idpk", membro("fmp_idpk"));
        params.add("fmp_pix_tipo", membro("fmp_pix_tipo"));
        params.add("fmp_link_qrcode", membro("fmp_link_qrcode"));
        // The image path is passed only when a QR image was actually produced.
        if (!cobranca->QrCode().isNull()) {
            params.add("qrcode_filepath", qrCode.string());
        }
        for (const char* nome : {"fmp_hash", "fmp_link_compartilhamento", "fmp_descricao"}) {
            params.add(nome, membro(nome));
        }
        terminar();
        // The form is cleared before the PIX screen opens, ready for the next sale.
        edtValor->setText(QStringLiteral("0,00"));
        edtMensagem->clear();
        if (TRouteControl* rotas = Rotas()) {
            auto route = TRouteParams::New();
            route->SetObj(params);
            rotas->Open("FINANCEIRO/PIX", route, etNone);
        }
    };
    cobranca->OnPaga = [this, terminar](const TCobrancaPix::TRegistroPago& r) {
        // A creation without answer found paid while it was looked up: the paid view says so.
        terminar();
        if (TRouteControl* rotas = Rotas()) {
            auto route = TRouteParams::New();
            route->SetObj(ParametrosCobrancaRecebida(r));
            rotas->Open("FINANCEIRO/PIX", route, etNone);
        }
    };
    cobranca->OnSemPagamento = [this, terminar](const std::string& mensagem) {
        terminar();
        // No answer at all reads as "not generated"; a charge whose fate is unknown says so.
        MostrarErro(mensagem == msg::kSemConexao ? std::string() : mensagem, kNaoGerada);
    };
    cobranca->Criar(pedido);
}

void TFrmCobranca::MostrarErro(const std::string& mensagem, const char* padrao) {
    // With an expired session nothing is shown here.
    if (Dm != nullptr && Dm->api && Dm->api->Login().SessaoExpirada()) {
        return;  // the login screen says why, once
    }
    // A refusal without words still says something.
    const std::string texto = IsBlank(mensagem) ? std::string(padrao) : mensagem;
    // Closed, the amount (still as typed) has the keyboard again when it is on the screen.
    TMsg::New()
        ->setIconType(miError)
        ->setMessageText(QString::fromStdString(texto))
        ->setFocusOnClose(edtValor)
        ->Show();
}

bool TFrmCobranca::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the amount or the message acts as "Gerar cobrança".
    if ((watched == edtValor || watched == edtMensagem) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (!key->isAutoRepeat()) {
                rcBtnGerarClick();
            }
            return true;
        }
    }
    return TFrmPai::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Selection of company, account and user

void TFrmCobranca::SelecaoGenerica(bool visible) {
    // The focus leaves the frame's widgets before the panel changes, so it never stays on a hidden
    // box.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        focused->clearFocus();
    }
    selecaoVisivel_ = visible;
    if (visible) {
        lySelecaoGenerica->setGeometry(0, 0, width(), height());
        lySelecaoGenerica->show();
        lySelecaoGenerica->raise();
        vsGenerica->setFocus(Qt::OtherFocusReason);
        // At the first login nothing was chosen yet: the list opens without a highlight.
        TFrmCardPai* atual = MenuAtivo() != TMenu::cmNone ? CardDaEscolhaAtual() : nullptr;
        if (atual != nullptr) {
            listGenerica_->Select(atual);
            // The card is centred in the viewport. A card at y = 500, 60 px tall, in a 400 px box
            // scrolls to 500 − 170 = 330.
            vsGenerica->ScrollTo(atual->y() - (vsGenerica->height() - atual->height()) / 2.0);
        }
        log::Debug("selection list shown: " + modoSelecao_);
    } else {
        // Hidden, the list is parked below the frame and sent under its siblings, and the amount
        // gets the focus back when visible.
        lySelecaoGenerica->move(0, height() + 20);
        lySelecaoGenerica->hide();
        lySelecaoGenerica->lower();
        FocarValor();
    }
}

void TFrmCobranca::ListarEmpresa(bool voltar) {
    // The list box stays hidden while the task loads the companies. The continuation shows it.
    modoSelecao_ = kModoEmpresas;
    txSelecaoInfo->setText(QStringLiteral("Selecione a empresa que deseja utilizar"));
    vsGenerica->setAccessibleName(QStringLiteral("Empresas"));
    crSelecaoGenericaVoltar->setVisible(voltar);
    listGenerica_->Clear();
    vsGenerica->hide();
    // Shared so the task can fill the results and the continuation can read them after it.
    auto empresas = std::make_shared<std::vector<TEmpresaItem>>();
    auto erro = std::make_shared<std::string>();
    QPointer<TFrmCobranca> self(this);
    TMyThread::Anonymous(
        [empresas, erro] {
            try {
                *empresas = ListarEmpresas(*Dm);
            } catch (const std::exception& e) {
                *erro = e.what();
            }
        },
        [self, empresas, erro] {
            if (!self) {
                return;
            }
            self->vsGenerica->show();
            // With no company, the only way out is the message, whose confirmation logs out.
            if (empresas->empty()) {
                // Nobody may be left on an empty list without a way out.
                log::Warning("no company to choose: " +
                             (erro->empty() ? std::string("none in the session") : *erro));
                TMsg::New()
                    ->setIconType(miWarning)
                    ->setMessageText(QString::fromUtf8(kSemEmpresa))
                    ->setBtnConfirmationClick([self] {
                        if (self) {
                            self->Deslogar();
                        }
                    })
                    ->Show();
                return;
            }
            // A single company skips the company list and goes straight to the account list.
            if (empresas->size() == 1) {
                self->ListarFinanceiroConta();
                return;
            }
            for (const TEmpresaItem& empresa : *empresas) {
                auto* card = new TFrmCardItemDetail();
                card->ItemTx->setText(QString::fromStdString(empresa.razaoSocial));
                card->DetailTx->setText(QString::fromStdString(empresa.documento));
                // The Tag holds the company link key, read back by SelecaoGenericaConfirmar. The
                // TagString holds the same key as text, matched by CardDaEscolhaAtual.
                card->setTag(static_cast<int>(empresa.useIdpk));
                card->setTagString(QString::number(empresa.useIdpk));
                self->listGenerica_->ItemAdd(card);
            }
            self->SelecaoGenerica(true);
        });
}

void TFrmCobranca::ListarFinanceiroConta() {
    // listandoSelecao_ is shared with ListarUsuarios, so an account list and a user list never
    // load at the same time.
    if (listandoSelecao_) {
        return;  // one list on its way at a time: its answer fills the panel
    }
    listandoSelecao_ = true;
    modoSelecao_ = kModoContas;
    txSelecaoInfo->setText(QStringLiteral("Selecione a conta financeira desejada"));
    vsGenerica->setAccessibleName(QStringLiteral("Contas financeiras"));
    // At the first login there is nothing to go back to: a company and an account come first.
    crSelecaoGenericaVoltar->setVisible(MenuAtivo() != TMenu::cmNone);
    listGenerica_->Clear();
    Dm->wait->open(this, QStringLiteral("Listando contas"));
    // The company is captured, so the answer can be checked against the session's company when it
    // comes back.
    const std::string empresa = Campo(Dm->qrUsuarioEmpresa(), "use_empresa_idpk");
    auto contas = std::make_shared<TListaPlataforma<TContaItem>>();
    QPointer<TFrmCobranca> self(this);
    TMyThread::Anonymous(
        [contas, empresa] { *contas = ListarContas(*Dm, empresa); },
        [self, contas, empresa] {
            // The wait closes even if the screen is gone.
            Dm->wait->close();
            if (!self) {
                return;
            }
            self->listandoSelecao_ = false;
            if (Campo(Dm->qrUsuarioEmpresa(), "use_empresa_idpk") != empresa) {
                return;  // the list of a company left meanwhile never gives the session an account
            }
            // A failed load shows its message, or a default text, in the retry dialog.
            if (!contas->sucesso) {
                self->ContasIndisponiveis(IsBlank(contas->mensagem) ? kContasNaoCarregadas
                                                                    : contas->mensagem);
                return;
            }
            if (contas->itens.empty()) {
                self->ContasIndisponiveis(kSemContas);
                return;
            }
            // A single account is confirmed without showing the list.
            if (contas->itens.size() == 1) {
                self->ConfirmarContaSelecionada(contas->itens.front());
                return;
            }
            for (const TContaItem& conta : contas->itens) {
                auto* card = new TFrmCardItemDetail();
                card->ItemTx->setText(QString::fromStdString(conta.descricao));
                card->DetailTx->setText(QString::fromStdString(conta.TipoTexto()));
                // The Tag holds the numeric account key (strtol gives 0 for text that is not a
                // number). The TagString holds the whole record as compact JSON, parsed back by
                // SelecaoGenericaConfirmar.
                card->setTag(static_cast<int>(std::strtol(conta.fcoIdpk.c_str(), nullptr, 10)));
                json::Value record = json::Value::Object();
                record.add("fco_empresa_idpk", conta.empresaIdpk)
                    .add("fco_filial_idpk", conta.filialIdpk)
                    .add("fco_idpk", conta.fcoIdpk)
                    .add("fco_tipo", conta.tipo)
                    .add("fco_descricao", conta.descricao);
                card->setTagString(QString::fromStdString(json::WriteCompact(record)));
                self->listGenerica_->ItemAdd(card);
            }
            self->SelecaoGenerica(true);
        });
}

void TFrmCobranca::ListarUsuarios() {
    if (listandoSelecao_) {
        return;
    }
    listandoSelecao_ = true;
    modoSelecao_ = kModoUsuarios;
    txSelecaoInfo->setText(QStringLiteral("Selecione o usuário desejado"));
    vsGenerica->setAccessibleName(QStringLiteral("Usuários"));
    // The user list always offers a way back.
    crSelecaoGenericaVoltar->show();
    listGenerica_->Clear();
    Dm->wait->open(this, QStringLiteral("Listando usuários"));
    const std::string empresa = Campo(Dm->qrUsuarioEmpresa(), "use_empresa_idpk");
    auto usuarios = std::make_shared<TListaPlataforma<TUsuarioItem>>();
    QPointer<TFrmCobranca> self(this);
    TMyThread::Anonymous(
        [usuarios, empresa] { *usuarios = screens::ListarUsuarios(*Dm, empresa); },
        [self, usuarios] {
            Dm->wait->close();
            if (!self) {
                return;
            }
            self->listandoSelecao_ = false;
            if (!usuarios->sucesso) {
                self->MostrarErro(usuarios->mensagem, "Não foi possível carregar a lista de usuários.");
                return;
            }
            for (const TUsuarioItem& usuario : usuarios->itens) {
                auto* card = new TFrmCardItemDetail();
                card->ItemTx->setText(QString::fromStdString(usuario.nome));
                card->DetailTx->setText(QString::fromStdString(usuario.email));  // never the bare key
                card->setTag(static_cast<int>(std::strtol(usuario.usuIdpk.c_str(), nullptr, 10)));
                card->setTagString(QString::fromStdString(usuario.usuIdpk));
                self->listGenerica_->ItemAdd(card);
            }
            // Only a list of more than one entry is shown. With one entry or none, the filter is
            // set to all users and the history reloads if its tab is active.
            if (usuarios->itens.size() > 1) {
                self->SelecaoGenerica(true);
                return;
            }
            // Only "Todos os usuários": it is chosen at once.
            self->lyRecebimentos->setUsuarioFiltro(std::string(), QStringLiteral("Todos os usuários"));
            if (self->MenuAtivo() == TMenu::cmRecebimento) {
                self->lyRecebimentos->Abrir();
            }
        });
}

// Finds the card matching what the session holds now for the current mode, or null.
TFrmCardPai* TFrmCobranca::CardDaEscolhaAtual() const {
    QString atual;
    if (modoSelecao_ == kModoEmpresas) {
        atual = QString::fromStdString(Campo(Dm->qrUsuarioEmpresa(), "use_idpk"));
    } else if (modoSelecao_ == kModoContas) {
        atual = QString::fromStdString(Campo(Dm->qrFinanceiroConta(), "fco_idpk"));
    } else if (modoSelecao_ == kModoUsuarios) {
        atual = QString::fromStdString(lyRecebimentos->UsuarioFiltro());  // empty: "Todos os usuários"
    } else {
        return nullptr;
    }
    for (auto* card : vsGenerica->Content()->findChildren<TFrmCardPai*>(Qt::FindDirectChildrenOnly)) {
        // Accounts keep their key in the Tag (the TagString holds the whole record).
        const QString chave = modoSelecao_ == kModoContas ? QString::number(card->Tag()) : card->TagString();
        if (chave == atual && (!atual.isEmpty() || modoSelecao_ == kModoUsuarios)) {
            return card;
        }
    }
    return nullptr;
}

void TFrmCobranca::SelecaoGenericaConfirmar() {
    TFrmCardPai* selecionado = listGenerica_->Selected();
    if (selecionado == nullptr) {
        // Nothing to confirm yet: said, and the keyboard stays on the list.
        TToastMessage::show(QStringLiteral("Escolha um item da lista antes de confirmar."), 3, 40, tpBottom,
                            QColor(Qt::black));
        vsGenerica->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (modoSelecao_ == kModoEmpresas) {
        // A company card's Tag is its company link key.
        const std::int64_t vinculo = selecionado->Tag();
        // The company in use until an account of the new one is chosen (none at the first login).
        const std::string anterior =
            MenuAtivo() != TMenu::cmNone ? Campo(Dm->qrUsuarioEmpresa(), "use_idpk") : std::string();
        GravarSessao([vinculo] { ConfirmarEmpresa(*Dm, vinculo); },
                     [this, anterior] {
                         // Only the first switch records the previous link. Several company
                         // changes without choosing an account still return to the last company
                         // that had one.
                         if (vinculoAnterior_.empty()) {
                             vinculoAnterior_ = anterior;
                         }
                         // Another company's users: the filter of the previous one means nothing here.
                         lyRecebimentos->setUsuarioFiltro(std::string(), QString());
                         ListarFinanceiroConta();
                     });
        return;
    }
    if (modoSelecao_ == kModoContas) {
        // An account card's record is parsed back from its TagString. A card that does not parse
        // is ignored.
        const auto record = json::Parse(selecionado->TagString().toStdString());
        if (!record) {
            return;
        }
        TContaItem conta;
        conta.fcoIdpk = JsonGetString(&*record, "fco_idpk");
        conta.empresaIdpk = JsonGetString(&*record, "fco_empresa_idpk");
        conta.filialIdpk = JsonGetString(&*record, "fco_filial_idpk");
        conta.tipo = JsonGetString(&*record, "fco_tipo");
        conta.descricao = JsonGetString(&*record, "fco_descricao");
        ConfirmarContaSelecionada(conta);
        return;
    }
    if (modoSelecao_ == kModoUsuarios) {
        const std::string usuario = selecionado->TagString().toStdString();
        auto* card = qobject_cast<TFrmCardItemDetail*>(selecionado);
        lyRecebimentos->setUsuarioFiltro(usuario, usuario.empty() || card == nullptr
                                                      ? QStringLiteral("Todos os usuários")
                                                      : card->ItemTx->Text());
        SelecaoGenericaVoltar();
    }
}

void TFrmCobranca::ConfirmarContaSelecionada(const TContaItem& conta) {
    // The account is written to the session in a task. Afterwards the recorded previous link is
    // dropped, the header is refreshed and the list closes.
    GravarSessao([conta] { ConfirmarConta(*Dm, conta); },
                 [this] {
                     vinculoAnterior_.clear();  // the new company has its account
                     MostrarEmpresa();
                     SelecaoGenericaVoltar();
                 });
}

// Runs a session write as a task. A thrown exception is reported with kSessaoNaoGravada and skips
// `depois`; success runs `depois` only while the screen exists.
void TFrmCobranca::GravarSessao(std::function<void()> gravar, std::function<void()> depois) {
    auto erro = std::make_shared<std::string>();
    QPointer<TFrmCobranca> self(this);
    TMyThread::Anonymous(
        [gravar = std::move(gravar), erro] {
            try {
                gravar();
            } catch (const std::exception& e) {
                *erro = e.what();
            }
        },
        [self, erro, depois = std::move(depois)] {
            if (!self) {
                return;  // `depois` belongs to the screen that is gone
            }
            if (!erro->empty()) {
                self->MostrarErro(std::string(), kSessaoNaoGravada);
                return;
            }
            depois();
        });
}

// With an expired session nothing is shown. Otherwise a retry dialog lists the accounts again, or
// its "Voltar" leaves through SairDasContas.
void TFrmCobranca::ContasIndisponiveis(const std::string& mensagem) {
    if (Dm != nullptr && Dm->api && Dm->api->Login().SessaoExpirada()) {
        return;  // the login screen says why, once
    }
    log::Warning("no financial account to choose: " + mensagem);
    QPointer<TFrmCobranca> self(this);
    TMsg::New()
        ->setMessageType(mtDialog)
        ->setIconType(miError)
        ->setMessageText(QString::fromStdString(mensagem) + QStringLiteral("\r\n\r\n") +
                         QString::fromUtf8(kTentarNovamente))
        ->setBtnConfirmationText(QStringLiteral("Tentar novamente"))
        ->setBtnNegationText(QStringLiteral("Voltar"))
        ->setBtnConfirmationClick([self] {
            if (self) {
                self->ListarFinanceiroConta();
            }
        })
        ->setBtnNegationClick([self] {
            if (self) {
                self->SairDasContas();
            }
        })
        ->Show();
}

// Leaving the account list without an account depends on what came before: it restores the
// recorded previous company, goes back to the company list at the first login, or otherwise just
// closes the list.
void TFrmCobranca::SairDasContas() {
    if (!vinculoAnterior_.empty()) {
        // The recorded link is parsed as a number; text that is not a number gives 0.
        const std::int64_t anterior = std::strtoll(vinculoAnterior_.c_str(), nullptr, 10);
        vinculoAnterior_.clear();
        // With the recorded link and the mode both cleared, the SelecaoGenericaVoltar run after
        // the write closes the list instead of coming back here.
        modoSelecao_.clear();
        GravarSessao([anterior] { ConfirmarEmpresa(*Dm, anterior); }, [this] { SelecaoGenericaVoltar(); });
        return;
    }
    if (MenuAtivo() == TMenu::cmNone) {
        // A company and an account are both needed before any tab opens, so the company list comes
        // back without a back button.
        ListarEmpresa(false);  // the first login: a company and an account come first
        return;
    }
    if (selecaoVisivel_) {
        SelecaoGenericaVoltar();
    }
}

void TFrmCobranca::SelecaoGenericaVoltar() {
    // Leaving the account list while a company change is pending puts the previous company back
    // first.
    if (modoSelecao_ == kModoContas && !vinculoAnterior_.empty()) {
        SairDasContas();  // left without an account: the previous company and account come back
        return;
    }
    SelecaoGenerica(false);
    // Once the first choice is done, the charge tab opens, unless the charge panel is already
    // shown. On the charge tab only the header refreshes.
    if (MenuAtivo() == TMenu::cmNone && tagCobranca_ != 1) {
        AtivarMenu(TMenu::cmCobranca);
    } else if (MenuAtivo() == TMenu::cmCobranca) {
        MostrarEmpresa();
    } else if (MenuAtivo() == TMenu::cmRecebimento) {
        // The account or the user may have changed: the history starts over.
        MostrarEmpresa();
        lyRecebimentos->Abrir();
    }
}

// The history panel owns the user filter; this only reads it.
std::string TFrmCobranca::UsuarioFiltro() const {
    return lyRecebimentos->UsuarioFiltro();
}

// ---------------------------------------------------------------------------------------------
// Profile

void TFrmCobranca::Perfil(bool visible, bool comEfeito) {
    // Closing does nothing when the profile is not open. Closing re-enables the charge form, which
    // opening disabled.
    if (!visible) {
        if (!perfilVisivel_) {
            return;
        }
        perfilVisivel_ = false;
        lyCobrancas->setEnabled(true);
        if (comEfeito) {
            QPropertyAnimation* down = AnimateFloat(lyPerfil, "Y", height() + 20, 0.2, TAnimationType::Out,
                                                    TInterpolationType::Linear);
            // The panel is hidden at the end of the slide only if it was not reopened meanwhile.
            connect(down, &QAbstractAnimation::finished, lyPerfil, [this] {
                if (!perfilVisivel_) {
                    lyPerfil->hide();
                }
            });
        } else {
            // Without the slide, any running slide is stopped first, so it cannot move the panel
            // back after the jump.
            StopPropertyAnimation(lyPerfil, "Y");
            lyPerfil->move(0, height() + 20);
            lyPerfil->hide();
        }
        FocarValor();
        return;
    }
    // Opening again while open, or without a data module, does nothing.
    if (perfilVisivel_ || Dm == nullptr) {
        return;
    }
    perfilVisivel_ = true;
    lyCobrancas->setEnabled(false);
    // The admin panel and statement buttons show only with administrative rights. Posicionar
    // stacks the visible ones.
    const bool administrador = TemPermissaoAdministrativa(*Dm);
    rcEditarPainelAdm->setVisible(administrador);
    rcVerExtrato->setVisible(administrador);
    txUsuarioNome->setText(QString::fromStdString(Campo(Dm->qrUsuario(), "usu_nome")));
    // The printers are reloaded on each opening. The tab order is chained through their rows, from
    // the statement button to the logout.
    lyImpressora->Carregar();
    QWidget* antes = rcVerExtrato;
    for (TRectangle* linha : lyImpressora->Linhas()) {
        QWidget::setTabOrder(antes, linha);
        antes = linha;
    }
    QWidget::setTabOrder(antes, rcDeslogar);
    // The layout runs again because button visibility and the printer rows just changed. The panel
    // then starts below the frame and slides up to 0.
    Posicionar();
    lyPerfil->setGeometry(0, height() + 20, width(), height());
    lyPerfil->show();
    lyPerfil->raise();
    AnimateFloat(lyPerfil, "Y", 0, 0.2, TAnimationType::In, TInterpolationType::Linear);
    rcEditarPerfil->setFocus(Qt::OtherFocusReason);
}

void TFrmCobranca::rcEditarPerfilClick() {
    // The profile page opens through the browser route with the link built from the session.
    if (TRouteControl* rotas = Rotas(); rotas && Dm) {
        rotas->Open("APPLICATION/BROWSER", TRouteParams::New()->AddPair("url", LinkPerfil(*Dm)),
                    etBottomToTop);
    }
}

void TFrmCobranca::rcVerExtratoClick() {
    // The account statement opens the same way, with its own link.
    if (TRouteControl* rotas = Rotas(); rotas && Dm) {
        rotas->Open("APPLICATION/BROWSER", TRouteParams::New()->AddPair("url", LinkExtrato(*Dm)),
                    etBottomToTop);
    }
}

void TFrmCobranca::Deslogar() {
    // saindo_ is never cleared here: after logout this screen is cleared from the routes, and the
    // next login builds it again.
    if (saindo_ || Dm == nullptr) {
        return;
    }
    saindo_ = true;
    Dm->wait->open(this, QStringLiteral("Encerrando..."));
    auto email = std::make_shared<std::string>();
    // The task ends the session and returns the user's e-mail, which the login screen receives as
    // "usuario".
    TMyThread::Anonymous(
        [email] { *email = EncerrarSessao(*Dm); },
        [email] {
            Dm->wait->close();
            TRouteControl* rotas = Rotas();
            if (rotas == nullptr) {
                return;
            }
            // The login route opens first, then this screen's route is cleared.
            rotas->Open("LOGIN/ABERTURA",
                        TRouteParams::New()->AddPair("tipo", "LOGAR")->AddPair("usuario", *email), etNone);
            // The next login builds this screen again from its own session.
            rotas->Clear("FINANCEIRO/COBRANCA");
        });
}

}  // namespace quenbal::screens
