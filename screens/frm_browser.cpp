#include "screens/frm_browser.h"

#include <QFontMetrics>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "common/json_helpers.h"
#include "screens/frontend_link.h"
#include "shell/colors.h"
#include "shell/document_opening.h"
#include "shell/form_pai.h"
#include "shell/gui_helpers.h"
#include "shell/route_controller.h"
#include "shell/services.h"

namespace quenbal::screens {

using namespace quenbal::shell;

namespace {

constexpr const char* kRota = "APPLICATION/BROWSER";

// Geometry of the notice, centred in the frame.
constexpr int kAvisoLargura = 310;
constexpr int kAvisoAltura = 150;
constexpr int kEnderecoAltura = 40;
constexpr int kMargem = 18;
constexpr int kFonteTitulo = 20;
constexpr int kFonteEndereco = 15;
constexpr int kFonteMinima = 13;

// The host of a web address as the operator knows it; never the path, query or fragment (a login
// link carries the password there), nor a user part.
QString HostOf(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::TolerantMode);
    return parsed.host(QUrl::FullyDecoded);
}

}  // namespace

TFrmBrowser::TFrmBrowser(QWidget* owner) : TFrmPai(owner) {
    setObjectName(QStringLiteral("FrmBrowser"));

    rcAviso = NewPanel(rcFundo, palette::Panel, 18);
    rcAviso->setObjectName(QStringLiteral("rcAviso"));
    rcAviso->setBounds(0, 0, kAvisoLargura, kAvisoAltura);
    rcAviso->setAlign(TAlignLayout::Center);
    rcAviso->raise();

    txTitulo = NewText(rcAviso, QString(), kFonteTitulo, palette::Text, true);
    txTitulo->setObjectName(QStringLiteral("txTitulo"));
    txTitulo->setBounds(kMargem, 34, kAvisoLargura - 2 * kMargem, 30);

    lnAviso = new TLine(rcAviso);
    lnAviso->setObjectName(QStringLiteral("lnAviso"));
    lnAviso->setTag(kBrandTag);
    lnAviso->setStroke(QColor::fromRgba(palette::Brand));
    lnAviso->setStrokeThickness(3);
    lnAviso->setBounds((kAvisoLargura - 72) / 2.0, 76, 72, 3);

    txEndereco = NewText(rcAviso, QString(), kFonteEndereco, palette::TextMuted);
    txEndereco->setObjectName(QStringLiteral("txEndereco"));
    txEndereco->setBounds(kMargem, 92, kAvisoLargura - 2 * kMargem, kEnderecoAltura);

    // A precise timer: the screen goes back after the second it promises, not up to 5 % earlier.
    tmVoltar = new QTimer(this);
    tmVoltar->setObjectName(QStringLiteral("tmVoltar"));
    tmVoltar->setSingleShot(true);
    tmVoltar->setTimerType(Qt::PreciseTimer);
    tmVoltar->setInterval(kVoltarMs);
    connect(tmVoltar, &QTimer::timeout, this, [this] { Voltar(); });

    OnExit = [this] { tmVoltar->stop(); };
}

void TFrmBrowser::setParams(const json::Value& params) {
    TFrmPai::setParams(params);
    FUrl = JsonGetString(&params, "url");
}

void TFrmBrowser::FrameEnter() {
    TFrmPai::FrameEnter();
    LayoutNotice();
    tmVoltar->start();
    if (IsWebAddress(FUrl)) {
        // Handed over as the encoded text of a tolerant parse: the login link's quotes and line
        // breaks reach the browser percent-encoded instead of being cut or refused.
        const QUrl url(QString::fromStdString(FUrl), QUrl::TolerantMode);
        if (!OpenDocument(url.toString(QUrl::FullyEncoded).toStdString())) {
            // No browser here: back to the screen below first (a message over this screen would
            // bring it back, and its entry would try again), then what to do instead.
            tmVoltar->stop();
            QPointer<TFrmBrowser> self(this);
            QTimer::singleShot(0, this, [self, url = FUrl] {
                if (self) {
                    self->Voltar();
                }
                SayAddressNotOpened(url);
            });
        }
    }
}

void TFrmBrowser::LayoutNotice() {
    const QString host = IsWebAddress(FUrl) ? HostOf(FUrl) : QString();
    const int largura = static_cast<int>(txTitulo->Width());
    const QString titulo =
        host.isEmpty() ? QStringLiteral("Endereço não suportado") : QStringLiteral("Abrindo no navegador…");
    // Titles stay on one line inside the panel whatever the font's width.
    txTitulo->setFontSize(kFonteTitulo);
    txTitulo->setFontSize(
        FittingPixelSize(txTitulo->TextFont(), titulo, largura, kFonteTitulo, kFonteMinima));
    txTitulo->setText(titulo);
    // The designed size each time: a notice grown for a longer text is not kept for the next.
    txEndereco->setHeight(kEnderecoAltura);
    rcAviso->setHeight(kAvisoAltura);
    if (host.isEmpty()) {
        txEndereco->setFontSize(kFonteEndereco);
        txEndereco->setWordWrap(true);
        txEndereco->setText(QStringLiteral("Só endereços da web podem ser abertos no navegador."));
        GrowToText(txEndereco);  // a wider font takes a third line rather than clip one
        return;
    }
    // A long host shrinks a little, then loses its start: the end names the site.
    txEndereco->setWordWrap(false);
    txEndereco->setFontSize(kFonteEndereco);
    txEndereco->setFontSize(
        FittingPixelSize(txEndereco->TextFont(), host, largura, kFonteEndereco, kFonteMinima));
    txEndereco->setText(QFontMetrics(txEndereco->TextFont()).elidedText(host, Qt::ElideLeft, largura));
}

void TFrmBrowser::Voltar() {
    tmVoltar->stop();
    auto* form = qobject_cast<TFormPai*>(window());
    if (form == nullptr || form->route == nullptr) {
        form = MainWindow();
    }
    TRouteControl* route = form != nullptr ? form->route : nullptr;
    if (route == nullptr) {
        return;
    }
    route->FinishTransition();
    // Another screen came in front meanwhile: it stays.
    const auto active = route->ActiveFrame();
    if (!active || active->getReference() != this) {
        return;
    }
    if (route->History().size() > 1) {
        route->Back();
    } else {
        route->Clear(kRota, nullptr, true);
    }
}

}  // namespace quenbal::screens
