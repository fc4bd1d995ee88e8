/*
 * Runs the login screen. Build creates the top band, the logo, and a sliding panel with the e-mail
 * and password boxes, the remember check box, the login button and two links; Posicionar places
 * all of them at fixed offsets on every resize. On the first entry, Intro moves the logo and
 * slides the name in, then tries an automatic login from the remembered user. Logar talks to the
 * platform and writes the session on a worker task, then returns to the interface thread to show
 * an error or open the charge screen. The logando_ flag keeps to one login at a time and also
 * keeps a session-expiry callback from taking the operator away mid-login.
 */
#include "screens/frm_login.h"

#include <QApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/cobranca_pix.h"
#include "app/data_module.h"
#include "app/mensagens.h"
#include "common/endpoints.h"
#include "common/json_helpers.h"
#include "common/log.h"
#include "common/security.h"
#include "common/text.h"
#include "push/push_notification.h"
#include "screens/frontend_link.h"
#include "screens/sessao.h"
#include "screens/svg_controller.h"
#include "shell/animation.h"
#include "shell/check_box.h"
#include "shell/colors.h"
#include "shell/contrast.h"
#include "shell/edit.h"
#include "shell/form_pai.h"
#include "shell/message_dialog.h"
#include "shell/route_controller.h"
#include "shell/services.h"
#include "shell/thread.h"

namespace quenbal::screens {

using namespace quenbal::shell;

namespace {

// Side of the square logo. It is also the name's left offset (kLogo + 8) and sets the panel's
// raised top (kLogo + 20 = 102).
constexpr int kLogo = 82;
constexpr int kFaixa = 82;
constexpr int kMargem = 24;
// Height of each input box; the eye is centred in it at (44 - 24) / 2 = 10 below the label band.
constexpr int kCaixa = 44;
constexpr const char* kOlhoVer = "ico-see-password-black.svg";
constexpr const char* kOlhoEsconder = "ico-not-see-password-black.svg";
constexpr const char* kEfetuandoLogin = "Efetuando login...";
constexpr const char* kNaoInformado = "Desculpe, usuário ou senha não informado.";
constexpr const char* kNaoEncontrado = "Desculpe, usuário ou senha não encontrados.";
constexpr const char* kSessaoNaoGravada =
    "Desculpe, não foi possível gravar o seu login neste computador. Tente novamente.";

// Null when there is no main window, so every caller checks the result before opening a route.
TRouteControl* Rotas() {
    TFormPai* window = MainWindow();
    return window != nullptr ? window->route : nullptr;
}

// A rounded button with a centred caption that follows its size.
TRectangle* NovoBotao(QWidget* parent, const QString& caption, QRgb fill, QRgb textColor, int tag,
                      TText** captionOut) {
    // The caption fills the button and ignores the mouse, so a click anywhere on the button
    // reaches the button itself.
    TRectangle* button = NewPanel(parent, fill, 12);
    button->setTag(tag);
    TText* text = NewText(button, caption, 16, textColor, true);
    text->setAlign(TAlignLayout::Client);
    text->setHitTest(false);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    button->setKeyboardActivation(true, 12);
    if (captionOut != nullptr) {
        *captionOut = text;
    }
    return button;
}

}  // namespace

// Build runs first so every element exists before any session-expiry callback can reach
// SessaoExpirada.
TFrmLogin::TFrmLogin(QWidget* owner) : TFrmPai(owner) {
    setObjectName(QStringLiteral("FrmLogin"));
    Build();
    if (Dm != nullptr && Dm->api) {
        // Whichever screen's request found the session over, the way back is this screen.
        QPointer<TFrmLogin> self(this);
        // The callback may arrive on any thread. It is queued onto the interface thread, and the
        // QPointer drops it if this screen is already gone.
        Dm->api->Login().SetOnSessaoExpirada([self](const std::string& email) {
            QueueOnUiThread([self, email] {
                if (self) {
                    self->SessaoExpirada(email);
                }
            });
        });
    }
}

// Unregisters the callback, so later expiries no longer queue work for this screen.
TFrmLogin::~TFrmLogin() {
    if (Dm != nullptr && Dm->api) {
        Dm->api->Login().SetOnSessaoExpirada(nullptr);
    }
}

// Opens the login route with tipo LOGAR, the expired user's e-mail and the expiry message, which
// setParams then shows. It does nothing with no routes, while a login runs, or when the active
// frame is already this route.
void TFrmLogin::SessaoExpirada(const std::string& email) {
    TRouteControl* rotas = Rotas();
    if (rotas == nullptr || logando_) {
        return;  // a login under way decides by itself
    }
    const auto ativa = rotas->ActiveFrame();
    if (ativa && ativa->getRoute() == "LOGIN/ABERTURA") {
        return;  // already here (a task of the last session found it over)
    }
    rotas->Open("LOGIN/ABERTURA",
                TRouteParams::New()
                    ->AddPair("tipo", "LOGAR")
                    ->AddPair("usuario", email)
                    ->AddPair("mensagem", msg::kSessaoExpirada),
                etNone);
    // The next login builds the charge screen again from its own session.
    rotas->Clear("FINANCEIRO/COBRANCA");
}

// Only creates and wires the elements; all their geometry comes from Posicionar, which runs at the
// end and on every resize.
void TFrmLogin::Build() {
    QWidget* content = vsScroll->Content();

    lyFundoSuperior = NewPanel(content, palette::Background, 0);
    lyFundoSuperior->setObjectName(QStringLiteral("lyFundoSuperior"));
    lyFundoSuperior->setStrokeKind(TBrushKind::None);
    txNome = NewText(lyFundoSuperior, QString(), 20, palette::Brand, true);
    txNome->setObjectName(QStringLiteral("txNome"));
    txNome->setTag(kBrandTag);
    txNome->setHorzAlign(Qt::AlignLeft);

    rcLogo = new TSvgImage(content);
    rcLogo->setObjectName(QStringLiteral("rcLogo"));

    rcLayoutLogin = NewPanel(content, palette::Panel, 42);
    rcLayoutLogin->setObjectName(QStringLiteral("rcLayoutLogin"));
    rcLayoutLogin->setStrokeKind(TBrushKind::None);

    lnLogin = NewPanel(rcLayoutLogin, palette::Brand, 2);
    lnLogin->setTag(kBrandTag);
    lnLogin->setProperty(kBrandMarkProperty, true);
    lnLogin->setStrokeKind(TBrushKind::None);
    txTitulo = NewText(rcLayoutLogin, QStringLiteral("Para acessar o sistema de pagamentos via Pix"), 13,
                       palette::TextMuted);
    txTitulo->setHorzAlign(Qt::AlignLeft);
    txTitulo->setWordWrap(true);
    txSubtitulo = NewText(rcLayoutLogin, QStringLiteral("Efetue o seu login"), 22, palette::Text, true);
    txSubtitulo->setHorzAlign(Qt::AlignLeft);

    edtUsuario = TEdit::CreateLabelled(rcLayoutLogin, QStringLiteral("E-mail"));
    edtUsuario->setObjectName(QStringLiteral("edtUsuario"));
    edtUsuario->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    edtSenha = TEdit::CreateLabelled(rcLayoutLogin, QStringLiteral("Senha"));
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setEchoMode(QLineEdit::Password);
    edtSenha->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // Room for the eye at the right end of the box.
    edtSenha->setTextMargins(0, 0, 34, 0);
    // A child of the password box, so its position in Posicionar is relative to that box and falls
    // inside its 34-pixel right text margin.
    rcExibirSenha = new TSvgImage(edtSenha);
    rcExibirSenha->setObjectName(QStringLiteral("rcExibirSenha"));
    rcExibirSenha->setToolTip(QStringLiteral("Mostrar a senha"));
    rcExibirSenha->setKeyboardActivation(true, 6);
    rcExibirSenha->setOnClick([this](TControl*) { rcExibirSenhaClick(); });
    for (TEdit* box : {edtUsuario, edtSenha}) {
        // Every edit in either box re-evaluates whether the login button may be pressed.
        connect(box, &QLineEdit::textChanged, this, [this] { AtualizarBotao(); });
        box->installEventFilter(this);
    }

    cbLembrarLogin = new TCheckBox(QStringLiteral("Lembrar meu login"), rcLayoutLogin);
    cbLembrarLogin->setObjectName(QStringLiteral("cbLembrarLogin"));
    cbLembrarLogin->installEventFilter(this);  // Enter on it logs in, as on the boxes above it

    rcBtnLogar = NovoBotao(rcLayoutLogin, QStringLiteral("Efetuar login"), palette::Brand, palette::Panel,
                           kBrandTag, &txBtnLogar);
    rcBtnLogar->setObjectName(QStringLiteral("rcBtnLogar"));
    MakeClickable(rcBtnLogar, [this](TControl*) { rcBtnLogarClick(); });

    txRedefinirSenha = NewText(rcLayoutLogin, QStringLiteral("Esqueceu sua senha?"), 14, palette::Text, true);
    txRedefinirSenha->setObjectName(QStringLiteral("txRedefinirSenha"));
    txRedefinirSenha->setKeyboardActivation(true, 6);
    MakeClickable(txRedefinirSenha, [this](TControl*) { txRedefinirSenhaClick(); });

    rcBtnNovaConta = NovoBotao(rcLayoutLogin, QStringLiteral("Criar minha conta"), palette::White,
                               palette::Panel, 0, nullptr);
    rcBtnNovaConta->setObjectName(QStringLiteral("rcBtnNovaConta"));
    MakeClickable(rcBtnNovaConta, [this](TControl*) { rcBtnNovaContaClick(); });

    // Tab follows the panel from top to bottom.
    QWidget::setTabOrder(edtUsuario, edtSenha);
    QWidget::setTabOrder(edtSenha, rcExibirSenha);
    QWidget::setTabOrder(rcExibirSenha, cbLembrarLogin);
    QWidget::setTabOrder(cbLembrarLogin, rcBtnLogar);
    QWidget::setTabOrder(rcBtnLogar, txRedefinirSenha);
    QWidget::setTabOrder(txRedefinirSenha, rcBtnNovaConta);

    // Both boxes start empty, so this leaves the button disabled and dimmed.
    AtualizarBotao();
    // Stays hidden until TelaLogin first shows it and slides it up.
    rcLayoutLogin->hide();
    Posicionar();
}

void TFrmLogin::resizeEvent(QResizeEvent* event) {
    TFrmPai::resizeEvent(event);
    Posicionar();
}

void TFrmLogin::Posicionar() {
    // Clamped to 1 so the layout never works with zero sizes before the screen is shown.
    const int w = std::max(width(), 1);
    const int h = std::max(height(), 1);
    vsScroll->Content()->resize(w, h);
    lyFundoSuperior->setGeometry(0, 0, w, kFaixa);
    // Keeps the name's current x, which the intro animates, and sizes it to the rest of the band;
    // for example w = 400 gives 400 - 82 - 16 = 302.
    txNome->setGeometry(txNome->x(), 0, std::max(0, w - kLogo - 16), kFaixa);
    // After the intro has moved the logo to the corner, resizes no longer put it back in the
    // centre.
    if (!introFeita_) {
        rcLogo->setGeometry((w - kLogo) / 2, (h - kLogo) / 2, kLogo, kLogo);
    }

    // The panel fills the width and the height below the logo; its contents from the top.
    const int top = kLogo + 20;
    // A hidden panel is parked at y = h, just below the view.
    const int y = painelVisivel_ ? top : h;
    // While an animation is held, only the size is set so the animated Y is not overwritten; h =
    // 700 gives a height of 700 - 102 + 42 = 640.
    if (!animacaoPainel_) {
        rcLayoutLogin->setGeometry(0, y, w, std::max(h - top, 0) + 42);
    } else {
        rcLayoutLogin->resize(w, std::max(h - top, 0) + 42);
    }
    // Content width inside both margins; the rows below sit at fixed y offsets within the panel.
    const int cw = w - 2 * kMargem;
    lnLogin->setGeometry(kMargem, 26, 4, 46);
    txTitulo->setGeometry(kMargem + 14, 24, cw - 14, 20);
    txSubtitulo->setGeometry(kMargem + 14, 44, cw - 14, 30);
    edtUsuario->setBoxGeometry(kMargem, 112, cw, kCaixa);
    edtSenha->setBoxGeometry(kMargem, 184, cw, kCaixa);
    // The eye sits 34 pixels from the box's right end, matching the text margin, and 10 pixels
    // below the label band.
    rcExibirSenha->setGeometry(cw - 34, TEdit::kLabelBand + (kCaixa - 24) / 2, 24, 24);
    cbLembrarLogin->setGeometry(kMargem, 240, cw, 26);
    rcBtnLogar->setGeometry(kMargem, 280, cw, 48);
    txRedefinirSenha->setGeometry(kMargem, 338, cw, 28);
    rcBtnNovaConta->setGeometry(kMargem, 376, cw, 44);
}

// ---------------------------------------------------------------------------------------------
// Entering

void TFrmLogin::setParams(const json::Value& params) {
    // Only tipo LOGAR is acted on. It fills the e-mail, always clears the password and raises the
    // panel if it is down.
    TFrmPai::setParams(params);
    if (JsonGetString(&params, "tipo") != "LOGAR") {
        return;
    }
    edtUsuario->setText(QString::fromStdString(JsonGetString(&params, "usuario")));
    edtSenha->clear();
    const std::string mensagem = JsonGetString(&params, "mensagem");
    if (mensagem.empty()) {
        cbLembrarLogin->setChecked(false);  // a logout: the next person is not remembered by default
    }
    // Guarded, because TelaLogin(true) on a panel that is already up would slide it down.
    if (!painelVisivel_) {
        TelaLogin(true);
    }
    if (!mensagem.empty()) {
        // Once this screen's own opening has finished: a dialog opened inside it would end up behind.
        QTimer::singleShot(0, this, [mensagem] {
            TMsg::New()->setIconType(miWarning)->setMessageText(QString::fromStdString(mensagem))->Show();
        });
    }
}

void TFrmLogin::LoadLayout() {
    TFrmPai::LoadLayout();
    const std::string cor = Dm ? Dm->CorPrimariaOriginal() : TDm::kDefaultColor;
    LoadSVGImage(rcLogo, Dm && Dm->sistema ? Dm->sistema->logoSVG() : std::string(),
                 BrandIconColor(rcLogo, cor));
    // The eye's icon follows the current show/hide state, so coming back keeps the right image.
    LoadSVGImage(rcExibirSenha, senhaVisivel_ ? kOlhoEsconder : kOlhoVer, BrandIconColor(rcExibirSenha, cor));
    // Assigned, not appended: coming back to the screen shows the suffix once.
    std::string nome = Dm ? Dm->SistemaNome() : TDm::kProductName;
    if (Dm && Dm->IsSandbox()) {
        nome += " - SANDBOX";
    }
    txNome->setText(QString::fromStdString(nome));
    // May be invalid; then the check box and boxes get an invalid colour, and the button caption
    // falls back to the panel colour.
    const QColor marca = BrandColorToApply();
    if (auto* check = qobject_cast<TCheckBox*>(cbLembrarLogin)) {
        check->setCheckColor(marca);
    }
    edtUsuario->setAccentColor(marca);
    edtSenha->setAccentColor(marca);
    // The brand's button text colour goes with its button colour, where it reads on it.
    const QColor textoBotao = marca.isValid() ? BrandCaptionColor() : QColor();
    // With a brand colour, CaptionOn picks the caption colour for the brand background, offering
    // the brand caption colour or else the panel colour; without one, the panel colour is used.
    txBtnLogar->setFontColor(
        marca.isValid()
            ? CaptionOn(marca, textoBotao.isValid() ? textoBotao : QColor::fromRgba(palette::Panel))
            : QColor::fromRgba(palette::Panel));
}

// The intro runs once per screen. Later entries only scroll to the top and focus a box when the
// panel is already up.
void TFrmLogin::FrameEnter() {
    TFrmPai::FrameEnter();
    vsScroll->ScrollTo(0);
    if (introFeita_) {
        if (painelVisivel_) {
            FocarPrimeiroCampo();
        }
        return;
    }
    introFeita_ = true;
    Intro();
}

// The logo eases to x 0 with an overshoot and to y 3. When the Y move ends, the name starts just
// left of the view and slides to kLogo + 8, and only when that ends does the automatic login
// begin.
void TFrmLogin::Intro() {
    const int w = width();
    const int h = height();
    // The logo goes from the centre to the top left; then the name slides in beside it.
    rcLogo->setGeometry((w - kLogo) / 2, (h - kLogo) / 2, kLogo, kLogo);
    // Moved off the view before anything animates, so the name does not show at its old place
    // during the logo's move.
    txNome->move(-500, 0);
    rcLayoutLogin->setGeometry(0, h, w, rcLayoutLogin->height());
    AnimateFloat(rcLogo, "X", 0, kIntroMs / 1000.0, TAnimationType::Out, TInterpolationType::Back);
    QPropertyAnimation* top =
        AnimateFloat(rcLogo, "Y", 3, kIntroMs / 1000.0, TAnimationType::Out, TInterpolationType::Linear);
    connect(top, &QAbstractAnimation::finished, this, [this] {
        txNome->move(-txNome->width(), 0);
        QPropertyAnimation* nome = AnimateFloat(txNome, "X", kLogo + 8, kNomeMs / 1000.0);
        connect(nome, &QAbstractAnimation::finished, this, [this] { LoginAutomatico(); });
    });
}

// ---------------------------------------------------------------------------------------------
// The panel

bool TFrmLogin::PainelVisivel() const {
    return painelVisivel_;
}

// The panel goes up only when asked to show while it is down. Every other call, including true
// while already up, slides it down to the screen's height.
void TFrmLogin::TelaLogin(bool visible) {
    rcLayoutLogin->show();
    rcLayoutLogin->raise();
    rcLayoutLogin->move(0, rcLayoutLogin->y());
    // Focus inside this screen is cleared, so no box keeps the keyboard while the panel moves.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        focused->clearFocus();
    }
    const bool subir = visible && !painelVisivel_;
    painelVisivel_ = subir;
    // Tag 1 marks the panel as up, 0 as down.
    rcLayoutLogin->setTag(subir ? 1 : 0);
    const int alvo = subir ? kLogo + 20 : height();
    animacaoPainel_ = AnimateFloat(rcLayoutLogin, "Y", alvo, kPainelMs / 1000.0, TAnimationType::InOut,
                                   TInterpolationType::Back);
    if (subir) {
        // The e-mail box takes the keyboard as soon as the panel is up.
        connect(animacaoPainel_, &QAbstractAnimation::finished, this, [this] {
            if (painelVisivel_ && isVisible()) {
                FocarPrimeiroCampo();
            }
        });
    }
}

// When the e-mail is already filled, for example from the LOGAR parameters, the password box gets
// the focus instead.
void TFrmLogin::FocarPrimeiroCampo() {
    (edtUsuario->text().isEmpty() ? edtUsuario : edtSenha)->setFocus(Qt::OtherFocusReason);
}

// Both boxes must hold non-blank text; otherwise the button is disabled and shown at 45% opacity.
void TFrmLogin::AtualizarBotao() {
    const bool pronto =
        !IsBlank(edtUsuario->text().toStdString()) && !IsBlank(edtSenha->text().toStdString());
    rcBtnLogar->setEnabled(pronto);
    rcBtnLogar->setOpacity(pronto ? 1.0 : 0.45);
}

// Flips between plain and hidden echo and keeps the tag, tooltip and icon in step with the new
// state.
void TFrmLogin::rcExibirSenhaClick() {
    senhaVisivel_ = !senhaVisivel_;
    edtSenha->setEchoMode(senhaVisivel_ ? QLineEdit::Normal : QLineEdit::Password);
    rcExibirSenha->setTag(senhaVisivel_ ? 1 : 0);
    rcExibirSenha->setToolTip(senhaVisivel_ ? QStringLiteral("Esconder a senha")
                                            : QStringLiteral("Mostrar a senha"));
    LoadSVGImage(rcExibirSenha, senhaVisivel_ ? kOlhoEsconder : kOlhoVer,
                 BrandIconColor(rcExibirSenha, Dm ? Dm->CorPrimariaOriginal() : TDm::kDefaultColor));
}

void TFrmLogin::txRedefinirSenhaClick() {
    if (TRouteControl* rotas = Rotas(); rotas && Dm) {
        rotas->Open("APPLICATION/BROWSER",
                    TRouteParams::New()->AddPair("url", LinkEsqueciSenha(Dm->GetBaseUrl())), etBottomToTop);
    }
}

// The registration link is matched case-insensitively, so any capitalisation of the name sends the
// operator to the site from the endpoints.
void TFrmLogin::rcBtnNovaContaClick() {
    if (TRouteControl* rotas = Rotas(); rotas && Dm) {
        const std::string cadastro = LinkCriarConta(Dm->GetBaseUrl());
        // The product's own front end sends new merchants to the product's site instead.
        const std::string url =
            ToLowerAscii(cadastro).find("quenbal") != std::string::npos ? CurrentEndpoints().site : cadastro;
        rotas->Open("APPLICATION/BROWSER", TRouteParams::New()->AddPair("url", url), etBottomToTop);
    }
}

// Enter is always consumed in these widgets, even when the button is disabled and nothing happens;
// every other key goes on to the base filter.
bool TFrmLogin::eventFilter(QObject* watched, QEvent* event) {
    // Enter in either box acts as the login button when it may.
    if ((watched == edtUsuario || watched == edtSenha) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter in the e-mail box with an empty password moves to the password instead of
            // trying a login.
            if (watched == edtUsuario && edtSenha->text().isEmpty()) {
                edtSenha->setFocus(Qt::TabFocusReason);
            } else if (rcBtnLogar->isEnabled()) {
                rcBtnLogarClick();
            }
            return true;
        }
    }
    // Enter on the check box is the login too (Space toggles it).
    if (watched == cbLembrarLogin && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (rcBtnLogar->isEnabled()) {
                rcBtnLogarClick();
            }
            return true;
        }
    }
    return TFrmPai::eventFilter(watched, event);
}

// No handling of its own; the key goes straight to the base frame.
void TFrmLogin::FrameKeyUp(QObject* sender, int& key, QChar& keyChar, Qt::KeyboardModifiers shift) {
    TFrmPai::FrameKeyUp(sender, key, keyChar, shift);
}

// ---------------------------------------------------------------------------------------------
// Logging in

void TFrmLogin::LoginAutomatico() {
    // Without a data module or a wait dialog, there is no remembered login to try and the panel is
    // shown at once.
    if (Dm == nullptr || !Dm->wait) {
        TelaLogin(true);
        return;
    }
    Dm->wait->setBackgroundOpacity(0.8);
    Dm->wait->open(this, QString::fromUtf8(kEfetuandoLogin));
    struct Lembrado {
        std::string email;
        std::string senha;
    };
    // Shared between the worker and the interface callback; it stays empty when nothing is
    // remembered or reading failed.
    auto lembrado = std::make_shared<std::optional<Lembrado>>();
    QPointer<TFrmLogin> self(this);
    TMyThread::Anonymous(
        [lembrado] {
            SleepMs(100);
            if (Dm == nullptr) {
                return;
            }
            try {
                // Any exception here is logged and leaves nothing remembered, so the callback
                // shows the panel.
                Dm->SetUsuario("");
            } catch (...) {
                log::CaughtException("remembered login");
                return;
            }
            store::TQuery& usuario = Dm->qrUsuario();
            // Credentials are taken only when the query is open and has a current row.
            if (usuario.active() && !usuario.eof()) {
                // The stored password is scrambled; the platform wants the real one.
                *lembrado = Lembrado{usuario.field("usu_email").asString(),
                                     UnscrambleText(usuario.field("usu_senha").asString())};
            }
        },
        [self, lembrado] {
            if (!self) {
                return;
            }
            // A missing or blank e-mail or password closes the wait dialog and falls back to the
            // manual panel.
            if (!*lembrado || IsBlank((*lembrado)->email) || IsBlank((*lembrado)->senha)) {
                Dm->wait->close();
                self->TelaLogin(true);
                return;
            }
            self->edtUsuario->setText(QString::fromStdString((*lembrado)->email));
            self->edtSenha->setText(QString::fromStdString((*lembrado)->senha));
            self->cbLembrarLogin->setChecked(true);
            // Logs in with remember on and marked automatic, so a failure clears the filled-in
            // password.
            self->Logar((*lembrado)->email, (*lembrado)->senha, true, true);
        });
}

// A blank box raises the panel if needed and says so; otherwise the check box decides whether the
// login is remembered.
void TFrmLogin::rcBtnLogarClick() {
    if (logando_) {
        return;  // one login at a time, however often Enter is pressed
    }
    const std::string email = edtUsuario->text().toStdString();
    const std::string senha = edtSenha->text().toStdString();
    if (IsBlank(email) || IsBlank(senha)) {
        if (!painelVisivel_) {
            TelaLogin(true);
        }
        TMsg::New()->setIconType(miError)->setMessageText(QString::fromUtf8(kNaoInformado))->Show();
        return;
    }
    Logar(email, senha, cbLembrarLogin->isChecked(), false);
}

void TFrmLogin::Logar(const std::string& email, const std::string& senha, bool lembrar, bool automatico) {
    if (Dm == nullptr || !Dm->api) {
        return;
    }
    // Set before the worker starts; rcBtnLogarClick and SessaoExpirada both return early while it
    // is true.
    logando_ = true;
    Dm->wait->setBackgroundOpacity(0.8);
    Dm->wait->open(this, QString::fromUtf8(kEfetuandoLogin));

    struct Resultado {
        TLoginResultado login = TLoginResultado::SemResposta;
        std::string resposta;  // the platform's text, behind "Ver erro"
        std::string erroSessao;
    };
    auto resultado = std::make_shared<Resultado>();
    QPointer<TFrmLogin> self(this);
    TMyThread::Anonymous(
        [resultado, email, senha, lembrar] {
            // Runs on the worker task. The platform's raw text is kept for the error detail, and
            // the session is written only for an accepted login.
            const auto answer =
                Dm->api->Login().Logar(talvenor::api::TLogarParams::New()->setEmail(email)->setSenha(senha));
            resultado->login = ClassificarLogin(answer);
            if (answer) {
                resultado->resposta = answer->GetResponseData();
            }
            if (resultado->login != TLoginResultado::Aceito) {
                return;
            }
            try {
                SalvarLogin(*Dm, answer->Obj(), senha, lembrar);
            } catch (const std::exception& e) {
                resultado->erroSessao = e.what();
                log::Warning(std::string("the session was not written: ") + e.what());
            }
        },
        [self, resultado, automatico] {
            // Cleared first, before the data module check, so a later attempt is not blocked.
            if (self) {
                self->logando_ = false;
            }
            if (Dm == nullptr) {
                return;
            }
            Dm->wait->close();
            // This device's push registration follows every login attempt; it has no say on the screen.
            TMyThread::Anonymous([] {
                if (Dm != nullptr) {
                    push::PushNotificationRegistrarServidor(*Dm);
                }
            });
            if (!self) {
                return;
            }
            if (resultado->login != TLoginResultado::Aceito) {
                self->MostrarErroLogin(resultado->login, resultado->resposta, automatico);
                return;
            }
            if (!resultado->erroSessao.empty()) {
                self->MostrarErroSessao(resultado->erroSessao);
                return;
            }
            // The boxes are emptied before leaving, so coming back does not show the last
            // credentials.
            self->edtUsuario->clear();
            self->edtSenha->clear();
            if (TRouteControl* rotas = Rotas()) {
                rotas->Open("FINANCEIRO/COBRANCA", TRouteParams::New(), etNone);
            }
        });
}

// A refusal gets the not-found message; any other result gets MensagemLogin's text. The platform's
// answer is attached as the error detail in both cases.
void TFrmLogin::MostrarErroLogin(TLoginResultado login, const std::string& resposta, bool automatico) {
    if (automatico) {
        // The remembered password must not stay where the eye could show it.
        edtSenha->clear();
    }
    if (!painelVisivel_) {
        TelaLogin(true);
    }
    // A refusal is the user's; a connection problem or a platform error is not.
    const char* texto = login == TLoginResultado::Recusado ? kNaoEncontrado : nullptr;
    const std::string mensagem = texto != nullptr ? std::string(texto) : MensagemLogin(login);
    TMsg::New()
        ->setIconType(miError)
        ->setMessageText(QString::fromStdString(mensagem))
        ->setErrorText(QString::fromStdString(resposta))
        ->Show();
}

// The login was accepted but the session was not written; the panel is shown again with the
// exception text as detail.
void TFrmLogin::MostrarErroSessao(const std::string& detalhe) {
    if (!painelVisivel_) {
        TelaLogin(true);
    }
    TMsg::New()
        ->setIconType(miError)
        ->setMessageText(QString::fromUtf8(kSessaoNaoGravada))
        ->setErrorText(QString::fromStdString(detalhe))
        ->Show();
}

}  // namespace quenbal::screens
