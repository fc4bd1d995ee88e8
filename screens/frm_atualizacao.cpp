#include "screens/frm_atualizacao.h"

#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>

#include "app/atualizador.h"
#include "app/instalador.h"
#include "app/startup.h"
#include "common/json_helpers.h"
#include "shell/colors.h"
#include "shell/form_pai.h"
#include "shell/keys.h"
#include "shell/route_controller.h"
#include "shell/toast_message.h"

namespace quenbal::screens {

using namespace quenbal::shell;

namespace {

constexpr int kLargura = 400;
constexpr int kLarguraMinima = 280;
constexpr int kBorda = 16;
constexpr int kAltura = 330;
constexpr int kMargem = 28;
constexpr int kBotao = 50;
constexpr QRgb kVermelhoAviso = 0xFFFF0000;

// A rounded button with a centred caption, reachable with Tab; Enter or Space presses it.
TRectangle* NovoBotao(QWidget* parent, const QString& caption, QRgb fill, QRgb textColor,
                      TText** captionOut) {
    TRectangle* button = NewPanel(parent, fill, 14);
    TText* text = NewText(button, caption, 15, textColor, true);
    text->setAlign(TAlignLayout::Client);
    text->setHitTest(false);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    button->setKeyboardActivation(true, 14);
    *captionOut = text;
    return button;
}

}  // namespace

TFrmAtualizacao::TFrmAtualizacao(QWidget* owner) : TFrmPai(owner) {
    setObjectName(QStringLiteral("FrmAtualizacao"));

    rcAttFundo = NewPanel(rcFundo, palette::Panel, 42);
    rcAttFundo->setObjectName(QStringLiteral("rcAttFundo"));
    rcAttFundo->setStrokeKind(TBrushKind::None);
    rcAttFundo->setBounds(0, 0, kLargura, kAltura);
    rcAttFundo->setAlign(TAlignLayout::Center);
    rcAttFundo->raise();

    txAttTitulo = NewText(rcAttFundo, QString::fromUtf8(kTitulo), 22, palette::Text, true);
    txAttTitulo->setObjectName(QStringLiteral("txAttTitulo"));
    txAttTexto = NewText(rcAttFundo, QString::fromUtf8(kProsseguir), 15, palette::TextMuted);
    txAttTexto->setObjectName(QStringLiteral("txAttTexto"));
    txAttTexto->setWordWrap(true);

    rcAttAtualizar =
        NovoBotao(rcAttFundo, QString::fromUtf8(kAtualizar), palette::Brand, palette::Panel, &lbAttAtualizar);
    rcAttAtualizar->setObjectName(QStringLiteral("rcAttAtualizar"));
    rcAttAtualizar->setTag(kBrandTag);
    MakeClickable(rcAttAtualizar, [this](TControl*) { rcAttAtualizarClick(); });

    btnAttSair =
        NovoBotao(rcAttFundo, QString::fromUtf8(kContinuar), palette::Button, palette::Text, &lbAttSair);
    btnAttSair->setObjectName(QStringLiteral("btnAttSair"));
    lbAttSair->setObjectName(QStringLiteral("lbAttSair"));
    MakeClickable(btnAttSair, [this](TControl*) { btnAttSairClick(); });
    setTabOrder(rcAttAtualizar, btnAttSair);
    OnExit = [this] { emFrente_ = false; };

    Posicionar();
}

TFormPai* TFrmAtualizacao::Janela() const {
    return qobject_cast<TFormPai*>(window());
}

void TFrmAtualizacao::setParams(const json::Value& params) {
    TFrmPai::setParams(params);
    const json::Value* automatico = params.find("atualizarAutomaticamente");
    const json::Value* registro = params.find("object");
    if (registro == nullptr || !registro->isObject()) {
        return;  // a return to this screen (after a message) keeps what it shows
    }
    registro_ = *registro;
    // Only reached when the record came some other way than the update check, which never opens
    // the screen early: the screen goes once it has come up.
    if (!AtualizacaoDisponivel(*registro_)) {
        podeInstalar_ = false;
        instalarAoEntrar_ = false;
        btnAttSair->setTag(0);
        QPointer<TFrmAtualizacao> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->Janela() != nullptr) {
                self->Janela()->ContinuarSemAtualizar();
            }
        });
        return;
    }
    rcAttAtualizar->setTagString(QString::fromStdString(JsonGetString(&*registro_, "url")));
    // Only the exact "S" makes the update mandatory.
    const bool obrigatoria = JsonGetString(&*registro_, "obrigatoria") == "S";
    btnAttSair->setTag(obrigatoria ? 1 : 0);
    lbAttSair->setText(QString::fromUtf8(obrigatoria ? kFechar : kContinuar));

    const bool pastaGravavel = TAtualizador::NovoInstalador().PastaGravavel();
    const bool conferivel = TInstalador::Instalavel(*registro_);
    podeInstalar_ = pastaGravavel && conferivel;
    txAttTexto->setText(QString::fromUtf8(!pastaGravavel ? kPeloSistema
                                          : !conferivel  ? kNaoConferivel
                                                         : kProsseguir));
    rcAttAtualizar->setVisible(podeInstalar_);
    instalarAoEntrar_ = podeInstalar_ && automatico != nullptr && automatico->boolean();
    Posicionar();
    if (emFrente_) {
        InstalarSePedido();  // the record came again while the screen is up
    }
}

void TFrmAtualizacao::InstalarSePedido() {
    if (!instalarAoEntrar_) {
        return;
    }
    instalarAoEntrar_ = false;
    QPointer<TFrmAtualizacao> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) {
            self->rcAttAtualizarClick();
        }
    });
}

void TFrmAtualizacao::FrameEnter() {
    TFrmPai::FrameEnter();
    TFormPai* janela = Janela();
    if (janela != nullptr) {
        janela->SetAtualizandoSistema(true);
        janela->AtualizacaoAberta();
    }
    Posicionar();
    // The focus leaves whatever box had it (and the virtual keyboard with it) for the default
    // button, so Enter answers the screen: the safe "CONTINUAR SEM ATUALIZAR" of an optional
    // update (a cashier's Enter never starts an install by accident), the install of a mandatory one.
    BotaoPadrao()->setFocus(Qt::OtherFocusReason);
    emFrente_ = true;
    InstalarSePedido();
}

void TFrmAtualizacao::FrameKeyUp(QObject* sender, int& key, QChar& keyChar, Qt::KeyboardModifiers shift) {
    TFrmPai::FrameKeyUp(sender, key, keyChar, shift);
    if (key == vk::Escape || key == vk::HardwareBack) {
        key = 0;
        if (!Obrigatoria()) {
            btnAttSairClick();
        }
        return;
    }
    // A focused button has taken Enter already, on its key press.
    if (key == vk::Return && !rcAttAtualizar->hasFocus() && !btnAttSair->hasFocus()) {
        key = 0;
        BotaoPadrao()->Click();
    }
}

TControl* TFrmAtualizacao::BotaoPadrao() const {
    return podeInstalar_ && Obrigatoria() ? static_cast<TControl*>(rcAttAtualizar) : btnAttSair;
}

bool TFrmAtualizacao::Obrigatoria() const {
    return btnAttSair->Tag() == 1;
}

void TFrmAtualizacao::rcAttAtualizarClick() {
    TFormPai* janela = Janela();
    if (!podeInstalar_ || instalando_ || !registro_ || janela == nullptr) {
        return;
    }
    QPointer<TFormPai> guarda(janela);
    json::Value registro = *registro_;
    // The window may have to finish something first; it then installs later, without this screen.
    const bool agora = janela->LiberarInstalacao([guarda, registro](bool reiniciar) {
        if (guarda) {
            TAtualizador::Iniciar(guarda, registro, reiniciar);
        }
    });
    if (agora) {
        Instalar(true);
    }
}

void TFrmAtualizacao::Instalar(bool reiniciar) {
    instalando_ = true;
    QPointer<TFrmAtualizacao> self(this);
    TAtualizador::Iniciar(Janela(), *registro_, reiniciar, [self](TInstalador::Resultado resultado, bool) {
        if (!self) {
            return;
        }
        self->instalando_ = false;
        if (resultado != TInstalador::Resultado::Instalado) {
            TToastMessage::show(QString::fromUtf8(kFalhou), 3, 40, tpTop, QColor::fromRgba(kVermelhoAviso));
        }
    });
}

void TFrmAtualizacao::btnAttSairClick() {
    TFormPai* janela = Janela();
    if (instalando_ || janela == nullptr) {
        return;
    }
    if (Obrigatoria()) {
        janela->FecharSemAtualizar();
    } else {
        janela->ContinuarSemAtualizar();
    }
}

void TFrmAtualizacao::resizeEvent(QResizeEvent* event) {
    TFrmPai::resizeEvent(event);
    Posicionar();
}

void TFrmAtualizacao::Posicionar() {
    // A narrow window keeps a margin around the panel.
    const int painel = std::clamp(width() - 2 * kBorda, kLarguraMinima, kLargura);
    rcAttFundo->setBounds(rcAttFundo->x(), rcAttFundo->y(), painel, kAltura);
    const int largura = painel - 2 * kMargem;
    txAttTitulo->setBounds(kMargem, 36, largura, 32);
    txAttTexto->setBounds(kMargem, 80, largura, 76);
    const int sair = kAltura - 36 - kBotao;
    rcAttAtualizar->setBounds(kMargem, sair - 14 - kBotao, largura, kBotao);
    btnAttSair->setBounds(kMargem, sair, largura, kBotao);
}

}  // namespace quenbal::screens
