#include "screens/frm_cobranca.h"

#include <QResizeEvent>
#include <memory>

#include "app/data_module.h"
#include "screens/sessao.h"
#include "shell/colors.h"
#include "shell/form_pai.h"
#include "shell/route_controller.h"
#include "shell/services.h"
#include "shell/thread.h"

namespace quenbal::screens {

using namespace quenbal::shell;

TFrmCobranca::TFrmCobranca(QWidget* owner) : TFrmPai(owner) {
    setObjectName(QStringLiteral("FrmCobranca"));
    QWidget* content = vsScroll->Content();
    txOla = NewText(content, QString(), 22, palette::Text, true);
    txOla->setObjectName(QStringLiteral("txOla"));
    txOla->setWordWrap(true);
    txEmpresa = NewText(content, QString(), 15, palette::TextMuted);
    txEmpresa->setObjectName(QStringLiteral("txEmpresa"));
    txEmpresa->setWordWrap(true);
    txAviso = NewText(content,
                      QStringLiteral("A geração de cobranças chega a esta tela na próxima versão. "
                                     "Até lá, use o ponto de venda."),
                      14, palette::TextMuted);
    txAviso->setWordWrap(true);
    rcBtnSair = NewPanel(content, palette::Brand, 12);
    rcBtnSair->setObjectName(QStringLiteral("rcBtnSair"));
    rcBtnSair->setTag(kBrandTag);
    TText* sair = NewText(rcBtnSair, QStringLiteral("Sair"), 16, palette::Panel, true);
    sair->setAlign(TAlignLayout::Client);
    sair->setAttribute(Qt::WA_TransparentForMouseEvents);
    rcBtnSair->setKeyboardActivation(true, 12);
    MakeClickable(rcBtnSair, [this](TControl*) { Sair(); });
    Posicionar();
}

void TFrmCobranca::resizeEvent(QResizeEvent* event) {
    TFrmPai::resizeEvent(event);
    Posicionar();
}

void TFrmCobranca::Posicionar() {
    const int w = std::max(width(), 1);
    const int h = std::max(height(), 1);
    vsScroll->Content()->resize(w, h);
    txOla->setGeometry(24, h / 2 - 110, w - 48, 60);
    txEmpresa->setGeometry(24, h / 2 - 50, w - 48, 44);
    txAviso->setGeometry(24, h / 2 + 10, w - 48, 60);
    rcBtnSair->setGeometry(24, h - 92, w - 48, 48);
}

void TFrmCobranca::FrameEnter() {
    TFrmPai::FrameEnter();
    saindo_ = false;
    QString nome;
    QString empresa;
    if (Dm != nullptr) {
        store::TQuery& usuario = Dm->qrUsuario();
        if (usuario.active() && !usuario.eof()) {
            nome = QString::fromStdString(usuario.field("usu_nome").asString());
        }
        store::TQuery& link = Dm->qrUsuarioEmpresa();
        if (link.active() && !link.eof()) {
            empresa = QString::fromStdString(link.field("emp_nome_fantasia").asString());
        }
    }
    txOla->setText(nome.isEmpty() ? QStringLiteral("Olá!") : QStringLiteral("Olá, %1!").arg(nome));
    txEmpresa->setText(empresa);
    rcBtnSair->setFocus(Qt::OtherFocusReason);
}

void TFrmCobranca::Sair() {
    if (saindo_ || Dm == nullptr) {
        return;
    }
    saindo_ = true;
    Dm->wait->open(this, QStringLiteral("Saindo..."));
    auto email = std::make_shared<std::string>();
    TMyThread::Anonymous(
        [email] { *email = EncerrarSessao(*Dm); },
        [email] {
            Dm->wait->close();
            if (TFormPai* window = MainWindow(); window && window->route) {
                window->route->Open("LOGIN/ABERTURA",
                                    TRouteParams::New()->AddPair("tipo", "LOGAR")->AddPair("usuario", *email),
                                    etNone);
            }
        });
}

}  // namespace quenbal::screens
