/*
 * Runs one Pix charge for a till: the configuration is parsed and checked, the login runs as a
 * background task, TCobrancaPix registers the charge, and the window shows its QR code, copy/paste
 * key and amount, while a timer can read the till's commands from the exchange folder.
 * GravarRetorno writes the return file at most once; Encerrar marks the run as ending, and
 * FinalizarSeLivre closes the window and emits finalizado once no task is running, so it is
 * retried when tasks go idle. An update found mid-sale waits in instalarDepois_ until the outcome
 * is written. PosicionarQrCode lays everything out in a wide or a narrow mode.
 */
#include "pos/form_cobranca_pdv.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "app/atualizador.h"
#include "app/data_module.h"
#include "app/instalador.h"
#include "client/pix_params.h"
#include "client/responses.h"
#include "common/folders.h"
#include "common/formatting.h"
#include "common/json_helpers.h"
#include "common/log.h"
#include "common/money.h"
#include "common/startup.h"
#include "common/text.h"
#include "pos/pdv_print.h"
#include "pos/pdv_protocol.h"
#include "shell/animation.h"
#include "shell/colors.h"
#include "shell/frame_pai.h"
#include "shell/gui_helpers.h"
#include "shell/print_report.h"
#include "shell/services.h"
#include "shell/thread.h"
#include "shell/toast_message.h"

namespace quenbal::pos {

using namespace quenbal::shell;
namespace fs = std::filesystem;

namespace {

// Look of the window.
constexpr QRgb kPainel = palette::Panel;
constexpr QRgb kLateral = 0xFF12171D;
constexpr QRgb kCartao = 0xFF262E38;
constexpr QRgb kCampo = 0xFF0D1117;
constexpr QRgb kBorda = 0xFF343E4A;
// Side-panel width limits used by PosicionarQrCode: wide mode clamps a quarter of the width into
// 300..380 (1280 pixels give 320), narrow mode takes min(340, max(240, W - 40)).
constexpr int kLarguraLateral = 380;
constexpr int kLarguraLateralEstreita = 340;
// Width of the brand line centred under the title.
constexpr int kLinhaQrCode = 140;

// The round menu button's icon: three bars that turn with the panel.
class TMenuIcon : public TControl {
  public:
    // Clicks pass through the icon to the circle that holds it, whose click handler toggles the
    // panel.
    explicit TMenuIcon(QWidget* parent) : TControl(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    qreal Rotation() const { return rotation_; }
    // Driven by the rotation animation in crMenuClick; each step repaints.
    void setRotation(qreal degrees) {
        rotation_ = degrees;
        update();
    }
    QColor color = QColor::fromRgba(palette::Panel);

  protected:
    void Paint(QPainter& painter) override {
        // The origin moves to the centre so rotate() turns the bars about the middle; on the
        // 52-pixel button half is 16.64, so the bars sit at about -10.3, 0 and +10.3.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(rotation_);
        QPen pen(color, 3);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const qreal half = std::min(width(), height()) * 0.32;
        for (const qreal y : {-half * 0.62, 0.0, half * 0.62}) {
            painter.drawLine(QPointF(-half, y), QPointF(half, y));
        }
    }

  private:
    qreal rotation_ = 0;
};

// A rounded button with a centred caption; the caption follows the button's size.
TRectangle* NewButton(QWidget* parent, const QString& caption, QRgb fill, QRgb textColor, int tag,
                      const QString& hint, TText** captionOut = nullptr) {
    // The caption ignores the mouse so clicks and hover reach the rectangle; hovering dims the
    // whole button to 75%, and captionOut hands the caption back to a caller that wants it.
    TRectangle* button = NewPanel(parent, fill, 12);
    button->setTag(tag);
    button->setToolTip(hint);
    TText* text = NewText(button, caption, 16, textColor, true);
    text->setAlign(TAlignLayout::Client);
    text->setHitTest(false);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    button->OnMouseEnter = [](TControl* sender) { sender->setOpacity(0.75); };
    button->OnMouseLeave = [](TControl* sender) { sender->setOpacity(1.0); };
    if (captionOut != nullptr) {
        *captionOut = text;
    }
    return button;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation of the window

TFormCobrancaPDV::TFormCobrancaPDV(const QString& argument, QWidget* parent)
    : TFormCobrancaPDV(TConfiguracaoLida{ConfigurationTextFromArgument(argument.toStdString())}, parent) {}

// Wires every TCobrancaPix callback before FormCreate: a payment writes the paid outcome and ends,
// a failure goes through Falhar, and both OnOcioso and the task runner's OnDepois retry
// FinalizarSeLivre, so a close that waited for work can complete.
TFormCobrancaPDV::TFormCobrancaPDV(TConfiguracaoLida configuracao, QWidget* parent)
    : TFormPai(parent), configuracao_(std::move(configuracao.texto)) {
    setObjectName(QStringLiteral("FormCobrancaPDV"));
    // With no data module the charge gets a null API.
    cobranca_ = new TCobrancaPix(Dm ? Dm->api.get() : nullptr, this);
    cobranca_->OnCriada = [this] { MostrarCobranca(); };
    cobranca_->OnPaga = [this](const TCobrancaPix::TRegistroPago& registro) {
        GravarRetorno(PaidReturn(registro));
        Encerrar();
    };
    cobranca_->OnSemPagamento = [this](const std::string& mensagem) { Falhar(mensagem); };
    cobranca_->OnAviso = [this](const QString& texto) { MostrarToast(texto); };
    cobranca_->OnOcioso = [this] { FinalizarSeLivre(); };
    tarefas_.OnDepois = [this] { FinalizarSeLivre(); };
    // The shared wait screen covers the window while a cancellation runs; nothing happens when the
    // data module or its wait screen is absent.
    cobranca_->OnCancelando = [this](bool cancelando) {
        if (Dm == nullptr || !Dm->wait) {
            return;
        }
        if (cancelando) {
            Dm->wait->open(lyCompleto, QString::fromUtf8(msg::kCancelandoCobranca));
        } else {
            Dm->wait->close();
        }
    };
    SetPointOfSaleWindow(this);
    // A return path is known before the configuration is read, from the program folder alone, so a
    // refused configuration still has somewhere to answer; LoadConfigurationObject recomputes it
    // with the exchange folder.
    returnFile_ = ReturnFilePath("", ProgramFolder(), Dm ? Dm->SistemaNome() : "");
    FormCreate();
}

TFormCobrancaPDV::~TFormCobrancaPDV() {
    if (tmParamsPix) {
        tmParamsPix->stop();
    }
    FObj_.reset();
}

void TFormCobrancaPDV::FormCreate() {
    // Assumed online until the login finds that the platform does not answer.
    temInternet_ = true;
    const QString nome = QString::fromStdString(Dm ? Dm->SistemaNome() : TDm::kProductName);
    setWindowTitle(nome + QStringLiteral(" - Cobrança Pix"));
    resize(1280, 800);

    // Built in this order so, as later Qt siblings stack above earlier ones, the menu button lies
    // over the side panel and the main panel.
    BuildMainPanel();
    BuildSidePanel();
    BuildMenuButton();

    // Created stopped: FormShow starts it only when the configuration asks for an invisible
    // window, and each tick re-arms it.
    tmParamsPix = new QTimer(this);
    tmParamsPix->setInterval(kIntervaloComandoMs);
    connect(tmParamsPix, &QTimer::timeout, this, [this] { tmParamsPixTimer(); });

    // Tag-80 elements take the brand colour; the marks start at "0".
    TFrmPai::ApplyBrandColor(this, TFrmPai::BrandColorToApply(), TFrmPai::BrandCaptionColor());
    editandoImpressora_ = false;
    arcoInvertido_ = false;
    menuAberto_ = false;

    // Loading: nothing shows until the charge is being registered.
    rcCobrancaGerar->hide();
    rcMenu->hide();
    crMenu->hide();
}

void TFormCobrancaPDV::BuildMainPanel() {
    rcCobrancaGerar = NewPanel(lyCompleto, kPainel, 24);
    rcCobrancaGerar->setObjectName(QStringLiteral("rcCobrancaGerar"));

    txTitulo = NewText(rcCobrancaGerar, QStringLiteral("Mostre o QRcode abaixo"), 30, palette::Text, true);
    txTitulo->setObjectName(QStringLiteral("txTitulo"));

    lnQrCode = new TLine(rcCobrancaGerar);
    lnQrCode->setObjectName(QStringLiteral("lnQrCode"));
    lnQrCode->setTag(kBrandTag);
    lnQrCode->setStroke(QColor::fromRgba(palette::Brand));
    lnQrCode->setStrokeThickness(4);

    // White rounded frame around the QR; rcQRCode sits inset inside it and holds the image, and
    // txSemImagem replaces it when the charge brings no image.
    rcQrCodeFundo = NewPanel(rcCobrancaGerar, palette::White, 24);
    rcQrCodeFundo->setObjectName(QStringLiteral("rcQrCodeFundo"));
    rcQRCode = NewPanel(rcQrCodeFundo, palette::White, 0);
    rcQRCode->setObjectName(QStringLiteral("rcQRCode"));
    txSemImagem = NewText(rcQrCodeFundo, QStringLiteral("QR Code indisponível.\nUse a chave copiar/colar."),
                          18, 0xFF5A6573);
    txSemImagem->setWordWrap(true);
    txSemImagem->setAlign(TAlignLayout::Client);
    txSemImagem->hide();

    // The key bar.
    rcHashFundo = NewPanel(rcCobrancaGerar, kCampo, 16);
    rcHashFundo->setObjectName(QStringLiteral("rcHashFundo"));
    txHashCaption = NewText(rcHashFundo, QStringLiteral("Chave copiar/colar"), 13, palette::TextMuted, true);
    txHashCaption->setHorzAlign(Qt::AlignLeft);
    // Read-only so the key cannot be edited; the event filter turns a mouse release on it into
    // select-and-copy.
    edtHash = new QLineEdit(rcHashFundo);
    edtHash->setObjectName(QStringLiteral("edtHash"));
    edtHash->setReadOnly(true);
    edtHash->setToolTip(QStringLiteral("Copiar para a área de transferência"));
    edtHash->setFont(DefaultFont(15));
    // The selection shows in the brand's colour, like every tag-80 element.
    QColor marca = TFrmPai::BrandColorToApply();
    if (!marca.isValid()) {
        marca = QColor::fromRgba(palette::Brand);
    }
    edtHash->setStyleSheet(
        QStringLiteral("QLineEdit { background: #1B222B; color: #F1F5FE; border: 1px solid #343E4A;"
                       " border-radius: 10px; padding: 0 12px; selection-background-color: %1;"
                       " selection-color: #1F2630; }")
            .arg(marca.name()));
    edtHash->installEventFilter(this);
    TText* copiar = nullptr;
    rcHash = NewButton(rcHashFundo, QStringLiteral("Copiar"), palette::Brand, palette::Panel, kBrandTag,
                       QStringLiteral("Copiar para a área de transferência"), &copiar);
    rcHash->setObjectName(QStringLiteral("rcHash"));
    rcHash->setOnClick([this](TControl*) { rcHashClick(); });

    // The registering notice covers the whole panel.
    lyWait = new TLayout(rcCobrancaGerar);
    lyWait->setObjectName(QStringLiteral("lyWait"));
    rcWaitFundo = NewPanel(lyWait, kPainel, 24);
    rcWaitFundo->setAlign(TAlignLayout::Contents);
    liRegistrarPai = new TLayout(lyWait);
    liRegistrarPai->setObjectName(QStringLiteral("liRegistrarPai"));
    liRegistrarTop = new TLine(liRegistrarPai);
    liRegistrarTop->setTag(kBrandTag);
    liRegistrarTop->setStroke(QColor::fromRgba(palette::Brand));
    liRegistrarTop->setStrokeThickness(4);
    liRegistrar = new TLine(liRegistrarPai);
    liRegistrar->setTag(kBrandTag);
    liRegistrar->setStroke(QColor::fromRgba(palette::Brand));
    liRegistrar->setStrokeThickness(4);
    txRegistrando = NewText(liRegistrarPai, QStringLiteral("AGUARDE, REGISTRANDO PIX NO BANCO CENTRAL"), 26,
                            palette::Text, true);
    txRegistrando->setWordWrap(true);
    txRegistrandoValor = NewText(lyWait, QString(), 18, palette::TextMuted);
    txRegistrandoValor->setObjectName(QStringLiteral("txRegistrandoValor"));
    lyWait->hide();

    // Each line's width follows the animation: 0 to 1 and back to 0 over two seconds, forever,
    // times the box width read on every step, so a resize is followed. In a 760-wide box the value
    // 0.25 gives 190 pixels, at x 0 from the left or x 570 from the right.
    auto animacaoLinha = [this](TLine* line, bool fromRight) {
        auto* animation = new QVariantAnimation(this);
        animation->setDuration(2000);
        animation->setStartValue(0.0);
        animation->setKeyValueAt(0.5, 1.0);
        animation->setEndValue(0.0);
        animation->setEasingCurve(QEasingCurve::Linear);
        animation->setLoopCount(-1);
        connect(animation, &QVariantAnimation::valueChanged, this,
                [this, line, fromRight](const QVariant& v) {
                    const int full = liRegistrarPai->width();
                    const int w = static_cast<int>(std::lround(v.toDouble() * full));
                    line->setGeometry(fromRight ? full - w : 0, line->y(), w, line->height());
                });
        return animation;
    };
    // The top line grows from the left, the bottom one from the right.
    faLineTop = animacaoLinha(liRegistrarTop, false);
    faLine = animacaoLinha(liRegistrar, true);
}

void TFormCobrancaPDV::BuildSidePanel() {
    rcMenu = NewPanel(lyCompleto, kLateral, 0);
    rcMenu->setObjectName(QStringLiteral("rcMenu"));

    txMarca = NewText(rcMenu, QString::fromStdString(Dm ? Dm->SistemaNome() : TDm::kProductName), 26,
                      palette::Brand, true);
    txMarca->setTag(kBrandTag);
    txMarca->setHorzAlign(Qt::AlignLeft);
    txMarca->setObjectName(QStringLiteral("txMarca"));

    rcStatus = NewPanel(rcMenu, kCartao, 16);
    // A full circle as the track, with the brand arc drawn over it; faWait moves the arc's end
    // angle.
    arcTrilha = new TArc(rcStatus);
    arcTrilha->setStroke(QColor::fromRgba(kBorda));
    arcTrilha->setStrokeThickness(4);
    arcTrilha->setStartAngle(0);
    arcTrilha->setEndAngle(360);
    arcWait = new TArc(rcStatus);
    arcWait->setObjectName(QStringLiteral("arcWait"));
    arcWait->setTag(kBrandTag);
    arcWait->setStroke(QColor::fromRgba(palette::Brand));
    arcWait->setStrokeThickness(4);
    arcWait->setStartAngle(-90);
    arcWait->setEndAngle(0);
    txAguardando =
        NewText(rcStatus, QStringLiteral("Aguardando aprovação do pagamento"), 17, palette::Text, true);
    txAguardando->setHorzAlign(Qt::AlignLeft);
    txAguardando->setWordWrap(true);

    rcValor = NewPanel(rcMenu, kCartao, 16);
    auto* valorCaption = NewText(rcValor, QStringLiteral("Valor da cobrança"), 14, palette::TextMuted, true);
    valorCaption->setObjectName(QStringLiteral("txValorCaption"));
    valorCaption->setHorzAlign(Qt::AlignLeft);
    auto* moeda = NewText(rcValor, QStringLiteral("R$"), 22, palette::Brand, true);
    moeda->setObjectName(QStringLiteral("txMoeda"));
    moeda->setTag(kBrandTag);
    moeda->setHorzAlign(Qt::AlignLeft);
    edtCobrancaValor = new QLineEdit(rcValor);
    edtCobrancaValor->setObjectName(QStringLiteral("edtCobrancaValor"));
    edtCobrancaValor->setAccessibleName(QStringLiteral("Valor da cobrança"));
    edtCobrancaValor->setReadOnly(true);
    edtCobrancaValor->setFocusPolicy(Qt::NoFocus);
    QFont valorFont = DefaultFont(40);
    valorFont.setBold(true);
    edtCobrancaValor->setFont(valorFont);
    edtCobrancaValor->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; color: #FFFFFF; border: none; padding: 0; }"));
    edtCobrancaValor->setText(QStringLiteral("0,00"));

    rcDescricao = NewPanel(rcMenu, kCartao, 16);
    rcDescricao->setObjectName(QStringLiteral("rcDescricao"));
    auto* descCaption = NewText(rcDescricao, QStringLiteral("Descrição"), 14, palette::TextMuted, true);
    descCaption->setObjectName(QStringLiteral("txDescricaoCaption"));
    descCaption->setHorzAlign(Qt::AlignLeft);
    txDescription = NewText(rcDescricao, QString(), 16, palette::Text);
    txDescription->setObjectName(QStringLiteral("txDescription"));
    txDescription->setHorzAlign(Qt::AlignLeft);
    txDescription->setVertAlign(Qt::AlignTop);
    txDescription->setWordWrap(true);

    rcInstrucoes = NewPanel(rcMenu, kLateral, 16);
    rcInstrucoes->setObjectName(QStringLiteral("rcInstrucoes"));
    rcInstrucoes->setStroke(QColor::fromRgba(kBorda));
    rcInstrucoes->setStrokeKind(TBrushKind::Solid);
    auto* instrucoesCaption =
        NewText(rcInstrucoes, QStringLiteral("Como pagar"), 14, palette::TextMuted, true);
    instrucoesCaption->setObjectName(QStringLiteral("txInstrucoesCaption"));
    instrucoesCaption->setHorzAlign(Qt::AlignLeft);
    txInstrucoes = NewText(
        rcInstrucoes,
        QStringLiteral("1. Abra o aplicativo do seu banco\n2. Escolha pagar com Pix e leia o QR Code\n"
                       "3. Ou cole a chave copiar/colar"),
        15, palette::Text);
    txInstrucoes->setHorzAlign(Qt::AlignLeft);
    txInstrucoes->setVertAlign(Qt::AlignTop);
    txInstrucoes->setWordWrap(true);

    // Tag 0 rather than the brand tag, so the brand colour pass leaves its danger colours alone.
    rcBtnCancelar = NewButton(rcMenu, QStringLiteral("Cancelar cobrança (F4)"), 0xFF2A1618, 0xFFFF6B66, 0,
                              QStringLiteral("Cancelar pix gerado"));
    rcBtnCancelar->setObjectName(QStringLiteral("rcBtnCancelar"));
    rcBtnCancelar->setStroke(QColor::fromRgba(palette::Danger));
    rcBtnCancelar->setStrokeKind(TBrushKind::Solid);
    rcBtnCancelar->setStrokeThickness(1.5);
    rcBtnCancelar->setOnClick([this](TControl*) { rcBtnCancelarClick(); });

    // The print button, its printer line and the pop-up with the printer list live together, so
    // the pop-up can slip under the button without anything else covering it.
    lyImpressora = new TLayout(rcMenu);
    lyImpressora->setObjectName(QStringLiteral("lyImpressora"));
    txImpressora = NewText(lyImpressora, QString(), 13, palette::TextMuted);
    txImpressora->setHorzAlign(Qt::AlignLeft);
    txEditar = NewText(lyImpressora, QStringLiteral("Editar"), 14, palette::Brand, true);
    txEditar->setObjectName(QStringLiteral("txEditar"));
    txEditar->setTag(kBrandTag);
    txEditar->setHorzAlign(Qt::AlignRight);
    txEditar->setToolTip(QStringLiteral("Selecionar impressora"));
    txEditar->setOnClick([this](TControl*) { txEditarClick(); });
    rcBtnImprimir = NewButton(lyImpressora, QStringLiteral("Imprimir QRCode (F2)"), palette::Brand,
                              palette::Panel, kBrandTag, QStringLiteral("Imprimir o QRCode do PIX"));
    rcBtnImprimir->setObjectName(QStringLiteral("rcBtnImprimir"));
    rcBtnImprimir->setOnClick([this](TControl*) { rcBtnImprimirClick(); });
    rcPrint = NewPanel(lyImpressora, kCartao, 12);
    rcPrint->setObjectName(QStringLiteral("rcPrint"));
    rcPrint->setStroke(QColor::fromRgba(kBorda));
    rcPrint->setStrokeKind(TBrushKind::Solid);
    cbImpressoras = new QComboBox(rcPrint);
    cbImpressoras->setObjectName(QStringLiteral("cbImpressoras"));
    cbImpressoras->setAccessibleName(QStringLiteral("Impressora"));  // not the printer chosen
    cbImpressoras->setFont(DefaultFont(14));
    cbImpressoras->setStyleSheet(QStringLiteral(
        "QComboBox { background: #1B222B; color: #F1F5FE; border: 1px solid #343E4A; border-radius: 8px;"
        " padding: 4px 10px; } QComboBox QAbstractItemView { background: #1B222B; color: #F1F5FE;"
        " selection-background-color: #343E4A; }"));
    // CarregarImpressoras blocks this signal while it fills the list.
    connect(cbImpressoras, &QComboBox::currentIndexChanged, this,
            [this](int index) { cbImpressorasChange(index); });
    rcPrint->hide();

    // A 600 ms sweep of the arc's end angle; each finish calls faWaitFinish, which starts the next
    // sweep in the other direction.
    faWait = new QVariantAnimation(this);
    faWait->setDuration(600);
    connect(faWait, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { arcWait->setEndAngle(v.toDouble()); });
    connect(faWait, &QVariantAnimation::finished, this, [this] { faWaitFinish(); });
}

void TFormCobrancaPDV::BuildMenuButton() {
    // Only the narrow layout shows this circle; it toggles the side panel through crMenuClick.
    crMenu = new TCircle(lyCompleto);
    crMenu->setObjectName(QStringLiteral("crMenu"));
    crMenu->setTag(kBrandTag);
    crMenu->setFill(QColor::fromRgba(palette::Brand));
    crMenu->setStroke(QColor::fromRgba(palette::Brand));
    crMenu->setToolTip(QStringLiteral("Mostrar ou esconder o painel da cobrança"));
    crMenu->setOnClick([this](TControl*) { crMenuClick(); });
    crMenu->OnMouseEnter = [](TControl* sender) { sender->setOpacity(0.75); };
    crMenu->OnMouseLeave = [](TControl* sender) { sender->setOpacity(1.0); };
    crMenuIco = new TMenuIcon(crMenu);
    crMenuIco->setObjectName(QStringLiteral("crMenuIco"));
    crMenuIco->setAlign(TAlignLayout::Client);
}

// ---------------------------------------------------------------------------------------------
// Start

void TFormCobrancaPDV::Exibir() {
    // Only a configuration that parses and asks for an invisible window starts minimized; anything
    // else, text that does not parse included, is shown maximized.
    const std::optional<json::Value> config = json::Parse(configuracao_);
    if (config && !FormVisible(*config)) {
        showMinimized();
    } else {
        showMaximized();
    }
}

void TFormCobrancaPDV::FormShow() {
    // Runs once: later calls return without loading again.
    if (shown_) {
        return;
    }
    shown_ = true;
    PosicionarQrCode();
    LoadConfigurationObject(configuracao_, [this] { CobrancaCriar(); });
    // The load may already have refused and ended, hence the check on encerrando_; the parse
    // itself is synchronous, so FObj_ is set here even while the login is still running.
    if (FObj_ && !encerrando_ && !FormVisible(*FObj_)) {
        if (!isMinimized()) {
            showMinimized();
        }
        tmParamsPix->start();
    }
}

void TFormCobrancaPDV::FormActivate() {
    TFormPai::FormActivate();
    PosicionarQrCode();
}

// Checks run in a fixed order, each able to end the run with a refusal: parse, stale files,
// writable folders, the program's own configuration, credentials, amount; only then does the login
// start. onLoaded runs only after an accepted login.
void TFormCobrancaPDV::LoadConfigurationObject(const std::string& value, std::function<void()> onLoaded) {
    FObj_ = json::Parse(value);
    if (!FObj_) {
        Recusar(msg::kParametroInvalido);
        return;
    }
    // The exchange folder must be known before any file in it is removed or checked.
    exchangeFolder_ = pos::ExchangeFolder(*FObj_);
    returnFile_ = ReturnFilePath(exchangeFolder_, ProgramFolder(), Dm ? Dm->SistemaNome() : "");
    // The till must never read the outcome of an earlier run, nor have this sale obey a command
    // left from one.
    RemoveFileQuietly(ExchangeFile(exchangeFolder_, kQrImageFileName));
    RemoveFileQuietly(ExchangeFile(exchangeFolder_, kCommandFileName));
    RemoveFileQuietly(returnFile_);
    // A charge is created only when its outcome can reach the till.
    if (const std::string problema = PastasSemGravacao(); !problema.empty()) {
        Falhar(problema);
        return;
    }

    // The program's own configuration cannot be read: which platform to use is unknown.
    if (Dm != nullptr && Dm->ConfigurationUnreadable()) {
        Recusar(Dm->ConfigurationProblem());
        return;
    }

    const std::string email = LoginEmail(*FObj_);
    const std::string senha = LoginPassword(*FObj_);
    if (IsBlank(email) || IsBlank(senha)) {
        Recusar(msg::kSemUsuarioSenha);
        return;
    }
    // The amount is read once, in cents; one the window could not show exactly is never sent.
    const TValorLido valor = AmountValue(*FObj_);
    if (!valor.valido()) {
        Recusar(AmountRefusal(valor));
        return;
    }
    valor_ = valor.centavos;
    cobranca_->setCredenciais(email, senha);

    // Starts as no answer, which is what stays when there is no data module or API; shared so the
    // background step can fill it and the after step read it.
    auto resultado = std::make_shared<TLoginResultado>(TLoginResultado::SemResposta);
    carregando_ = true;
    tarefas_.Iniciar(
        [resultado, email, senha] {
            if (Dm == nullptr || !Dm->api) {
                return;
            }
            *resultado = ClassificarLogin(
                Dm->api->Login().Logar(talvenor::api::TLogarParams::New()->setEmail(email)->setSenha(senha)));
        },
        [this, resultado, onLoaded = std::move(onLoaded)] {
            // A run that began ending during the login stops here without touching the window.
            carregando_ = false;
            if (encerrando_) {
                return;
            }
            // Only a missing answer means offline; a refused login still reached the platform.
            temInternet_ = *resultado != TLoginResultado::SemResposta;
            if (*resultado != TLoginResultado::Aceito) {
                Falhar(MensagemLogin(*resultado));
                return;
            }
            if (encerrarAposCarga_) {
                Encerrar();
                return;
            }
            // The amount shown comes from the cents already validated; the description card shows
            // only for non-blank text, and the key bar stays hidden until a charge has a key.
            edtCobrancaValor->setText(QString::fromStdString(FormatCentavos(valor_)));
            const std::string descricao = JsonGetString(&*FObj_, "charge.description");
            txDescription->setText(QString::fromStdString(descricao));
            rcDescricao->setVisible(!IsBlank(descricao));
            rcHashFundo->hide();
            PosicionarQrCode();
            if (onLoaded) {
                onLoaded();
            }
        });
}

// Answers the first problem that would stop the outcome from being written, or an empty string. A
// return path that is a folder is caught first. An empty parent means the working folder: it is
// tested as "." and reported by its full path.
std::string TFormCobrancaPDV::PastasSemGravacao() const {
    std::error_code ec;
    if (fs::is_directory(returnFile_, ec)) {
        return msg::kPastaSemGravacao + returnFile_.string() + " (é uma pasta)";
    }
    // The QR image goes to the exchange folder (the working folder when there is none), the return
    // file there or to the program's folder.
    const fs::path qrFolder = ExchangeFile(exchangeFolder_, kQrImageFileName).parent_path();
    // The QR image's folder and the return file's folder are tested, in that order.
    for (const fs::path& folder : {qrFolder, returnFile_.parent_path()}) {
        if (!FolderIsWritable(folder.empty() ? fs::path(".") : folder)) {
            return msg::kPastaSemGravacao + (folder.empty() ? fs::current_path(ec) : folder).string();
        }
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// The charge

void TFormCobrancaPDV::CobrancaCriar() {
    if (!FObj_ || encerrando_) {
        return;
    }
    if (instalando_) {
        criarAposInstalacao_ = true;  // the updated program makes the charge, unless the install fails
        return;
    }
    if (AtualizandoSistema()) {
        // An update screen left waiting for a choice must not cover a charge: the sale comes first.
        ContinuarSemAtualizar();
    }
    // The side panel waits for MostrarCobranca; the main panel shows with the registering notice
    // over it.
    rcMenu->hide();
    rcQRCode->hide();
    rcCobrancaGerar->show();
    // Reuses the text the load put in the amount field.
    txRegistrandoValor->setText(QStringLiteral("Cobrança de R$ ") + edtCobrancaValor->text());
    MostrarRegistrando(true);

    // The amount goes in cents; the QR image path lies in the exchange folder so the till can read
    // the image.
    TCobrancaPix::Pedido pedido;
    pedido.empresaIdpk = JsonGetString(&*FObj_, "empresa_idpk");
    pedido.contaIdpk = JsonGetString(&*FObj_, "financeiro_conta_idpk");
    pedido.descricao = JsonGetString(&*FObj_, "charge.description");
    pedido.valor = valor_;
    pedido.qrImagem = ExchangeFile(exchangeFolder_, kQrImageFileName);
    // Answered through OnCriada (MostrarCobranca), OnSemPagamento or the other callbacks wired in
    // the constructor.
    cobranca_->Criar(pedido);
}

// Answers OnCriada: the notice goes, the QR image or the no-image text shows, then the key, whose
// bar hides when it is empty, and the side panel; the arc starts its first sweep.
void TFormCobrancaPDV::MostrarCobranca() {
    MostrarRegistrando(false);
    const QImage& qrImage = cobranca_->QrCode();
    if (qrImage.isNull()) {
        rcQRCode->setFillKind(TBrushKind::Solid);
        txSemImagem->show();
    } else {
        rcQRCode->setFillBitmap(qrImage);
        txSemImagem->hide();
        log::Debug("till window: QR code shown");  // the moment the benchmarks measure
    }
    const QString hash = QString::fromStdString(JsonGetString(&*cobranca_->Registro(), "fmp_hash"));
    edtHash->setText(hash);
    edtHash->setCursorPosition(0);
    rcHashFundo->setVisible(!hash.isEmpty());
    rcQRCode->show();
    rcMenu->show();
    ExibirImpressora();
    arcoInvertido_ = false;
    faWait->setStartValue(0.0);
    faWait->setEndValue(360.0);
    faWait->start();
    // An update screen already open keeps both panels hidden; ContinuarSemAtualizar restores them.
    if (AtualizandoSistema()) {
        rcMenu->hide();
        rcCobrancaGerar->hide();
    }
    // Last, because the key bar's and the side panel's visibility change the QR's size.
    PosicionarQrCode();
}

void TFormCobrancaPDV::PixCancelar() {
    if (encerrando_) {
        return;
    }
    // Before the charge exists only this run needs ending, which writes the cancelled outcome;
    // encerrarAposCarga_ is recorded while a login is still running.
    if (cobranca_->estado() == TCobrancaPix::Estado::Nova) {
        // No charge was ever created: nothing to undo on the platform.
        if (carregando_) {
            encerrarAposCarga_ = true;
        }
        Encerrar();
        return;
    }
    // Once a charge exists it is undone on the platform first; the outcome arrives through the
    // charge's callbacks.
    cobranca_->Cancelar();
}

// ---------------------------------------------------------------------------------------------
// The till's commands, printing, copying, the printer choice

void TFormCobrancaPDV::tmParamsPixTimer() {
    // Stopped while a command runs, so a print or a modal step cannot let another tick start, and
    // restarted only while the run is not ending.
    tmParamsPix->stop();
    try {
        // Codes: 1 cancels, 2 prints, 3 copies the key; any other code is ignored.
        if (const std::optional<std::string> code =
                TakeCommand(ExchangeFile(exchangeFolder_, kCommandFileName))) {
            if (*code == "1") {
                PixCancelar();
            } else if (*code == "2") {
                rcBtnImprimirClick();
            } else if (*code == "3") {
                rcHashClick();
            }
        }
    } catch (...) {
        // An exception from reading or running a command is logged and the polling goes on.
        log::CaughtException("till command");
    }
    if (!encerrando_) {
        tmParamsPix->start();
    }
}

void TFormCobrancaPDV::rcBtnImprimirClick() {
    if (!FObj_ || Dm == nullptr || !Dm->printer) {
        return;
    }
    // The amount and image are copied now, since painting happens inside print.
    const QString valor = edtCobrancaValor->text();
    const QImage imagem = cobranca_->QrCode();
    const QString titulo = QString::fromUtf8(kPrintJobTitle);
    const PrintOutcome resultado = Dm->printer->print(titulo, [&](QPainter& painter, const QRect& page) {
        try {
            PaintQrCodeSlip(painter, page, valor, imagem);
        } catch (...) {
            // The job is ended and sent with whatever was drawn.
        }
    });
    // Said in the window, never in the return file: the sale goes on whether or not it printed.
    // A toast, not a dialog, so the QR code stays in front of the customer.
    if (LogPrintOutcome(titulo, resultado)) {
        // A true answer from LogPrintOutcome gets the usual toast; false gets the failure toast's
        // own duration, height and colour.
        TToastMessage::show(PrintOutcomeText(resultado), kToastSegundos, kToastAltura, tpTop,
                            QColor::fromRgba(kToastImpressaoCor));
    } else {
        TToastMessage::show(PrintOutcomeText(resultado), kToastFalhaImpressaoSegundos,
                            kToastFalhaImpressaoAltura, tpTop, QColor::fromRgba(kToastCor));
    }
}

void TFormCobrancaPDV::rcHashClick() {
    // Focus first so the selection is visible; the whole key is copied, and nothing is copied when
    // there is no clipboard.
    if (!edtHash->hasFocus()) {
        edtHash->setFocus();
    }
    edtHash->selectAll();
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(edtHash->text());
    }
}

void TFormCobrancaPDV::CarregarImpressoras(QComboBox* list, const QString& name) {
    if (list == nullptr || Dm == nullptr || !Dm->printer) {
        return;
    }
    const QList<PrinterInfo> printers = Dm->printer->printers();
    // Fills only once: a list that already has items, or no printers at all, leaves it as it is.
    if (printers.isEmpty() || list->count() > 0) {
        return;
    }
    // Signals are blocked so filling and selecting do not run cbImpressorasChange.
    const QSignalBlocker blocker(list);
    for (const PrinterInfo& printer : printers) {
        list->addItem(printer.title);
    }
    // An empty name falls back to the active printer; a title not in the list gives index -1, no
    // selection and an unchanged active printer.
    const QString wanted = name.isEmpty() ? Dm->printer->activePrinter().title : name;
    const int index = list->findText(wanted, Qt::MatchExactly);
    list->setCurrentIndex(index);
    if (index >= 0) {
        Dm->printer->setActiveIndex(index);
    }
}

// txEditar toggles: the first click opens the printer pop-up and turns its caption into Salvar,
// the second saves the choice and closes the pop-up.
void TFormCobrancaPDV::txEditarClick() {
    if (!editandoImpressora_) {
        // Under the print button, right edges aligned, overlapping it by 6.
        const int width = std::min(lyImpressora->width(), 320);
        // With a 324-wide button at x 0 and a 320-wide pop-up, the pop-up's x is 323 + 1 - 320 = 4
        // and its top sits 6 above the button's bottom edge.
        rcPrint->setGeometry(rcBtnImprimir->geometry().right() + 1 - width,
                             rcBtnImprimir->geometry().bottom() + 1 - 6, width, 56);
        cbImpressoras->setGeometry(10, 14, width - 20, 36);
        rcPrint->show();
        CarregarImpressoras(cbImpressoras,
                            Dm && Dm->printer ? Dm->printer->activePrinter().title : QString());
        // Lowered below its siblings so the print button draws over the 6-pixel overlap.
        rcPrint->lower();
        txEditar->setToolTip(QStringLiteral("Clique aqui para salvar a impressora selecionada como padrão."));
        txEditar->setText(QStringLiteral("Salvar"));
        editandoImpressora_ = true;
        return;
    }
    // Saves only when something is selected; a failed save keeps this run's choice.
    if (cbImpressoras->currentIndex() >= 0) {
        try {
            SavePrinterChoice(ConfigurationFolder(), cbImpressoras->currentText().toStdString());
        } catch (const std::exception& e) {
            // The old file stays as it was; the choice holds for this run.
            log::Warning(std::string("printer choice not saved: ") + e.what());
            MostrarToast(QStringLiteral("Não foi possível salvar a impressora escolhida."));
        }
    }
    rcPrint->hide();
    txEditar->setToolTip(QStringLiteral("Selecionar impressora"));
    txEditar->setText(QStringLiteral("Editar"));
    editandoImpressora_ = false;
    ExibirImpressora();
}

void TFormCobrancaPDV::cbImpressorasChange(int index) {
    if (Dm == nullptr || !Dm->printer) {
        return;
    }
    // Ignores -1 from an emptied list and any index past the printer list.
    if (index >= 0 && index < Dm->printer->printers().size()) {
        Dm->printer->setActiveIndex(index);
        ExibirImpressora();
    }
}

void TFormCobrancaPDV::ExibirImpressora() {
    QString title = Dm && Dm->printer ? Dm->printer->activePrinter().title : QString();
    if (title.isEmpty()) {
        // Shown as "nenhuma" when no printer is active.
        title = QStringLiteral("nenhuma");
    }
    txImpressora->setText(QStringLiteral("Impressora: ") + title);
}

// ---------------------------------------------------------------------------------------------
// Layout and animations

bool TFormCobrancaPDV::Largo() const {
    // Wide needs both sides: 1280x800 is wide, 1024x480 is narrow.
    return lyCompleto->height() >= 500 && lyCompleto->width() >= 700;
}

void TFormCobrancaPDV::PosicionarQrCode() {
    const int W = lyCompleto->width();
    const int H = lyCompleto->height();
    // Before the window has a size there is nothing to place.
    if (W <= 0 || H <= 0) {
        return;
    }
    const bool largo = Largo();

    // Side panel.
    const int mw = largo ? std::clamp(W / 4, 300, kLarguraLateral)
                         : std::min(kLarguraLateralEstreita, std::max(240, W - 40));
    // Wide docks the side panel at the right edge; narrow parks it just off the left edge at x =
    // -mw, from where crMenuClick slides it in.
    if (largo) {
        rcMenu->setGeometry(W - mw, 0, mw, H);
        crMenu->hide();
    } else {
        rcMenu->setGeometry(-mw, 0, mw, H);
        // The menu button stays hidden while the side panel is.
        crMenu->setVisible(!rcMenu->isHidden());
        crMenu->setGeometry(16, 16, 52, 52);
        crMenu->raise();
    }
    // Every layout pass closes a slid-in panel: the X animation is stopped and the icon returns to
    // 0 degrees.
    menuAberto_ = false;
    StopPropertyAnimation(rcMenu, "X");
    static_cast<TMenuIcon*>(crMenuIco)->setRotation(0);

    const int pad = 28;
    // Content width inside the panel's padding: 320 - 56 = 264.
    const int cw = mw - 2 * pad;
    int y = largo ? 36 : 24;
    // Narrow mode starts the brand text at 84, clear of the 52-pixel menu button at x 16.
    txMarca->setGeometry(largo ? pad : 84, y, largo ? cw : cw - 56, 36);
    y += 36 + (largo ? 28 : 16);
    // Tall enough for the three lines of "Aguardando aprovação do pagamento" in a narrow panel.
    const int statusH = std::max(largo ? 96 : 72, txAguardando->TextHeight(cw - 92) + 20);
    rcStatus->setGeometry(pad, y, cw, statusH);
    // The 40-pixel arc is centred vertically; the track shares its geometry.
    arcWait->setGeometry(20, (statusH - 40) / 2, 40, 40);
    arcTrilha->setGeometry(arcWait->geometry());
    txAguardando->setGeometry(76, 8, cw - 92, statusH - 16);
    y += statusH + (largo ? 16 : 12);
    const int valorH = largo ? 120 : 88;
    rcValor->setGeometry(pad, y, cw, valorH);
    if (auto* caption = rcValor->findChild<TText*>(QStringLiteral("txValorCaption"))) {
        caption->setGeometry(20, 12, cw - 40, 22);
    }
    if (auto* moeda = rcValor->findChild<TText*>(QStringLiteral("txMoeda"))) {
        moeda->setGeometry(20, valorH - 64, 40, 50);
    }
    edtCobrancaValor->setGeometry(60, valorH - 68, cw - 76, 58);
    // A large amount gets a smaller font rather than scrolling its first digits out of sight.
    QFont valorFont = edtCobrancaValor->font();
    valorFont.setPixelSize(FittingPixelSize(valorFont, edtCobrancaValor->text(), cw - 76 - 8, 40, 14));
    edtCobrancaValor->setFont(valorFont);
    // Cursor at 0 keeps the first digits in view.
    edtCobrancaValor->setCursorPosition(0);
    y += valorH + (largo ? 16 : 12);

    // Bottom group, from the bottom up: room for the pop-up, print button, printer line, cancel.
    const int buttonH = largo ? 56 : 48;
    const int popupRoom = 50;
    const int groupH = 24 + 8 + buttonH + popupRoom;
    const int groupY = H - pad + 8 - groupH;
    lyImpressora->setGeometry(pad, groupY, cw, groupH);
    txImpressora->setGeometry(0, 0, cw - 80, 24);
    txEditar->setGeometry(cw - 80, 0, 80, 24);
    rcBtnImprimir->setGeometry(0, 32, cw, buttonH);
    // An open pop-up moves with the button, to the same place txEditarClick gives it.
    if (rcPrint->isVisible()) {
        const int width = std::min(cw, 320);
        rcPrint->setGeometry(cw - width, 32 + buttonH - 6, width, 56);
    }
    const int cancelY = groupY - 12 - buttonH;
    rcBtnCancelar->setGeometry(pad, cancelY, cw, buttonH);

    // The description takes what is left between the amount and the buttons.
    const int room = cancelY - 16 - y;
    const int textH = txDescription->TextHeight(cw - 40);
    const int descH = std::min(room, 12 + 22 + 6 + textH + 16);
    const bool comDescricao = !IsBlank(txDescription->Text().toStdString());
    if (comDescricao && descH >= 64) {
        rcDescricao->setGeometry(pad, y, cw, descH);
        if (auto* caption = rcDescricao->findChild<TText*>(QStringLiteral("txDescricaoCaption"))) {
            caption->setGeometry(20, 12, cw - 40, 22);
        }
        txDescription->setGeometry(20, 40, cw - 40, descH - 52);
        rcDescricao->setVisible(true);
        y += descH + (largo ? 16 : 12);
    } else {
        rcDescricao->setVisible(false);
    }
    // How to pay, where there is room for it.
    const int instrucoesH = 12 + 22 + 6 + txInstrucoes->TextHeight(cw - 40) + 14;
    // The instructions are all or nothing: shown only when the whole card fits below what is
    // already placed.
    if (cancelY - 16 - y >= instrucoesH) {
        rcInstrucoes->setGeometry(pad, y, cw, instrucoesH);
        if (auto* caption = rcInstrucoes->findChild<TText*>(QStringLiteral("txInstrucoesCaption"))) {
            caption->setGeometry(20, 12, cw - 40, 22);
        }
        txInstrucoes->setGeometry(20, 40, cw - 40, instrucoesH - 52);
        rcInstrucoes->show();
    } else {
        rcInstrucoes->hide();
    }

    // Main panel.
    const int margin = largo ? 90 : 25;
    const int top = largo ? 40 : 84;
    const int bottom = largo ? 40 : 20;
    // A hidden side panel leaves its room to the main panel, as a hidden docked control does.
    const int areaW = largo && !rcMenu->isHidden() ? W - mw : W;
    // With W 1280, mw 320 and margin 90, pw is 1280 - 320 - 180 = 780; with H 800, ph is 720.
    const int pw = std::max(0, areaW - 2 * margin);
    const int ph = std::max(0, H - top - bottom);
    rcCobrancaGerar->setGeometry(margin, top, pw, ph);
    txTitulo->setFontSize(FittingPixelSize(txTitulo->TextFont(), txTitulo->Text(), std::max(0, pw - 40),
                                           std::clamp(pw / 15, 18, 32), 12));
    txTitulo->setGeometry(20, largo ? 24 : 16, std::max(0, pw - 40), largo ? 48 : 36);
    // bottom() + 1 is the title's lower edge: 24 + 48 = 72, so the line sits at 82 and ends at 86.
    const int lnY = txTitulo->geometry().bottom() + 1 + 10;
    lnQrCode->setGeometry((pw - kLinhaQrCode) / 2, lnY, kLinhaQrCode, 4);
    const int lnBottom = lnY + 4;

    const int hashH = largo ? 92 : 84;
    const int hashMargin = pw >= 600 ? 32 : 16;
    // A hidden key bar is still placed but gives its room to the QR.
    const int hashReserve = rcHashFundo->isHidden() ? 0 : hashH + hashMargin;
    rcHashFundo->setGeometry(hashMargin, ph - hashMargin - hashH, std::max(0, pw - 2 * hashMargin), hashH);
    const int hw = rcHashFundo->width();
    // The copy button takes 30% of the bar, kept within 80..150: a 716-wide bar gives 214, clamped
    // to 150.
    const int copiarW = std::clamp(hw * 3 / 10, 80, 150);
    rcHash->setGeometry(hw - copiarW - 16, 16, copiarW, hashH - 32);
    txHashCaption->setGeometry(18, 10, std::max(0, hw - copiarW - 50), 20);
    edtHash->setGeometry(16, 34, std::max(0, hw - copiarW - 48), hashH - 46);

    // The QR frame: a square as large as the panel allows under the line.
    const int side = std::max(0, std::min(pw - 50, ph - lnBottom - 50 - hashReserve));
    const int freeTop = lnBottom;
    const int freeH = ph - lnBottom - hashReserve;
    rcQrCodeFundo->setGeometry((pw - side) / 2, freeTop + std::max(0, (freeH - side) / 2), side, side);
    const int inset = std::max(8, side / 18);
    rcQRCode->setGeometry(inset, inset, std::max(0, side - 2 * inset), std::max(0, side - 2 * inset));

    // The registering notice.
    const int waitTop = largo ? 10 : 60;
    lyWait->setGeometry(0, waitTop, pw, std::max(0, ph - waitTop));
    const int boxW = std::max(0, std::min(pw - 60, 760));
    const int boxH = 150;
    liRegistrarPai->setGeometry((pw - boxW) / 2, std::max(0, (lyWait->height() - boxH) / 2), boxW, boxH);
    // Only y and height are set on the lines; x and width belong to their animations.
    liRegistrarTop->setGeometry(liRegistrarTop->x(), 0, liRegistrarTop->width(), 4);
    liRegistrar->setGeometry(liRegistrar->x(), boxH - 4, liRegistrar->width(), 4);
    txRegistrando->setFontSize(largo ? 26 : 20);
    txRegistrando->setGeometry(0, 16, boxW, boxH - 32);
    txRegistrandoValor->setGeometry(0, liRegistrarPai->geometry().bottom() + 20, pw, 28);
    // Running animations restart so they follow the new box width.
    if (lyWait->isVisible()) {
        AnimarLinhas();
    }
}

void TFormCobrancaPDV::MostrarRegistrando(bool visible) {
    if (visible) {
        lyWait->show();
        // Raised over the QR and the key bar, and laid out before the lines start so they read the
        // box's new width.
        lyWait->raise();
        PosicionarQrCode();
        AnimarLinhas();
    } else {
        faLine->stop();
        faLineTop->stop();
        lyWait->hide();
    }
}

void TFormCobrancaPDV::AnimarLinhas() {
    // Both lines run up to the box's current width; restarting keeps them in step after a resize.
    faLine->stop();
    faLineTop->stop();
    faLine->start();
    faLineTop->start();
}

void TFormCobrancaPDV::faWaitFinish() {
    // The sweeps go on only while a registered charge exists and the run is not ending.
    if (!cobranca_->Registro() || encerrando_) {
        return;
    }
    // Sweeps alternate: end angle 0 to 360, then -360 to 0, and so on.
    arcoInvertido_ = !arcoInvertido_;
    faWait->setStartValue(arcoInvertido_ ? -360.0 : 0.0);
    faWait->setEndValue(arcoInvertido_ ? 0.0 : 360.0);
    faWait->start();
}

void TFormCobrancaPDV::crMenuClick() {
    // Wide mode keeps the panel docked; the button is hidden there.
    if (Largo()) {
        return;
    }
    auto* icon = static_cast<TMenuIcon*>(crMenuIco);
    // A new animation per click, owned by the icon and deleted when it stops; it starts from the
    // current angle, so a click in mid-turn turns back smoothly.
    auto* rotation = new QVariantAnimation(icon);
    rotation->setStartValue(icon->Rotation());
    rotation->setDuration(200);
    connect(rotation, &QVariantAnimation::valueChanged, icon,
            [icon](const QVariant& v) { icon->setRotation(v.toDouble()); });
    if (!menuAberto_) {
        // Opening raises the panel and then the button, so the button stays on top, and stretches
        // the panel to the current height before sliding X from -width to 0.
        rcMenu->raise();
        crMenu->raise();
        rcMenu->setGeometry(rcMenu->x(), 0, rcMenu->width(), lyCompleto->height());
        AnimateFloat(rcMenu, "X", 0, 0.3, TAnimationType::Out, TInterpolationType::Back);
        rotation->setEndValue(90.0);
        menuAberto_ = true;
    } else {
        // Closing slides it back to -width, where PosicionarQrCode parks it.
        AnimateFloat(rcMenu, "X", -rcMenu->width(), 0.3, TAnimationType::In, TInterpolationType::Back);
        rotation->setEndValue(0.0);
        menuAberto_ = false;
    }
    rotation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TFormCobrancaPDV::MostrarToast(const QString& text) {
    TToastMessage::show(text, kToastSegundos, kToastAltura, tpTop, QColor::fromRgba(kToastCor));
}

// ---------------------------------------------------------------------------------------------
// Ending

void TFormCobrancaPDV::GravarRetorno(const json::Value& outcome) {
    if (retornoGravado_) {
        return;  // one outcome per run: the first one stands
    }
    // Marked before writing, so a failed write is not retried with another outcome; a failure is
    // logged with the message or status the till would have read.
    retornoGravado_ = true;
    std::string error;
    retornoEscrito_ = WriteReturnFile(returnFile_, outcome, &error);
    if (!retornoEscrito_) {
        // What the till would have read, so whoever looks at standard error knows how it ended.
        const std::string mensagem = JsonGetString(&outcome, "mensagem");
        log::Error("the till's return file was not written: " + error + "; the outcome was " +
                   (mensagem.empty() ? JsonGetString(&outcome, "status") : "\"" + mensagem + "\""));
    }
    // The sale is over: an update that waited for it is installed now, before the run ends.
    if (instalarDepois_) {
        // Taken out and cleared before it runs, with false as its reiniciar flag.
        const std::function<void(bool)> instalar = std::move(instalarDepois_);
        instalarDepois_ = nullptr;
        instalar(false);
    }
}

void TFormCobrancaPDV::Recusar(const std::string& mensagem) {
    // Marks the refusal as the configuration's, then ends as any failure does.
    configuracaoRecusada_ = true;
    Falhar(mensagem);
}

void TFormCobrancaPDV::Falhar(const std::string& mensagem) {
    // The error outcome is written first, so Encerrar does not write the cancelled one.
    GravarRetorno(ErrorReturn(mensagem));
    Encerrar();
}

void TFormCobrancaPDV::Encerrar() {
    // The first call stops the command timer and the arc and writes the cancelled outcome when
    // none was written; every call retries finishing.
    if (!encerrando_) {
        encerrando_ = true;
        tmParamsPix->stop();
        faWait->stop();
        if (!retornoGravado_) {
            GravarRetorno(ErrorReturn(msg::kCobrancaCancelada));
        }
    }
    FinalizarSeLivre();
}

void TFormCobrancaPDV::FinalizarSeLivre() {
    // Waits while the run is not ending or tasks remain; OnDepois and OnOcioso call it again.
    if (!encerrando_ || TarefasEmAndamento() > 0) {
        return;
    }
    faLine->stop();
    faLineTop->stop();
    if (isVisible()) {
        // close() comes back through closeEvent, which accepts because encerrando_ is set.
        close();
    }
    // finalizado is emitted once, however often this runs.
    if (!finalizado_) {
        finalizado_ = true;
        emit finalizado();
    }
}

void TFormCobrancaPDV::SolicitarEncerramento() {
    PixCancelar();
}

// ---------------------------------------------------------------------------------------------
// The update screen

bool TFormCobrancaPDV::AtualizacaoEncontrada(const json::Value& registro, const std::string& impedimento) {
    if (!impedimento.empty()) {
        // Nothing this run can do about it: the sale goes on, and whoever looks at standard error
        // or at the window learns why the program stays as it is.
        log::Warning("an update is published but this program cannot install it: " + impedimento);
        AvisarSeVisivel(QString::fromUtf8(msg::kAtualizacaoNaoInstalavel));
        return false;
    }
    if (retornoGravado_ || encerrando_) {
        // For the till's next sale, while this run is still here to finish it.
        if (!finalizado_) {
            TAtualizador::Iniciar(this, registro, false);
        }
        return false;
    }
    if (cobranca_->estado() == TCobrancaPix::Estado::Nova) {
        return true;
    }
    // The charge exists (or is being made): it is answered first, the install follows.
    instalarDepois_ = [this, registro](bool reiniciar) { TAtualizador::Iniciar(this, registro, reiniciar); };
    log::Info("an update is published; it is installed once this sale is answered");
    AvisarSeVisivel(QString::fromUtf8(msg::kAtualizacaoAposCobranca));
    return false;
}

bool TFormCobrancaPDV::ContinuarNaNovaVersao() const {
    // A new version may take the sale over only before an outcome was written and while the run is
    // not ending.
    return !retornoGravado_ && !encerrando_;
}

void TFormCobrancaPDV::AvisarSeVisivel(const QString& texto) {
    // Silent only when the parsed configuration asks for an invisible window; before it is parsed,
    // toasts show.
    if (FObj_ && !FormVisible(*FObj_)) {
        return;
    }
    MostrarToast(texto);
}

// Same rule as AtualizacaoEncontrada for an install already chosen: after the outcome it runs now
// with false; with no charge the caller goes ahead; otherwise it waits in instalarDepois_ and the
// update screen is left.
bool TFormCobrancaPDV::LiberarInstalacao(std::function<void(bool)> instalarDepois) {
    if (retornoGravado_) {
        instalarDepois(false);  // the till has its answer: installed for the next sale
        return false;
    }
    if (cobranca_->estado() == TCobrancaPix::Estado::Nova) {
        return true;
    }
    instalarDepois_ = std::move(instalarDepois);
    ContinuarSemAtualizar();
    MostrarToast(QString::fromUtf8(msg::kAtualizacaoAposCobranca));
    return false;
}

void TFormCobrancaPDV::InstalacaoIniciada() {
    // While set, CobrancaCriar only records that it must run when the install ends.
    instalando_ = true;
}

// encerrando is true when this run is about to be replaced; otherwise the sale continues here: the
// hand-over file is removed, the update screen left, and a charge held back by the install is
// created.
void TFormCobrancaPDV::InstalacaoTerminada(bool encerrando) {
    instalando_ = false;
    if (!encerrando) {
        // No updated run took the sale over: its hand-over file holds the password, remove it.
        RemoveFileQuietly(entrega_);
        entrega_.clear();
    }
    if (!encerrando && AtualizandoSistema()) {
        ContinuarSemAtualizar();  // the sale goes on in this run, with its window uncovered
    }
    if (!encerrando && criarAposInstalacao_) {
        criarAposInstalacao_ = false;
        CobrancaCriar();
    }
    // A close requested during the install can finish now.
    FinalizarSeLivre();
}

QStringList TFormCobrancaPDV::ArgumentosReinicio() const {
    // Any earlier hand-over file is removed first; if writing fails entrega_ stays empty and an
    // empty path is passed on.
    RemoveFileQuietly(entrega_);
    entrega_.clear();
    try {
        entrega_ = WriteHandoverFile(ProgramFolder(), configuracao_);
    } catch (const std::exception& e) {
        // The updated program then answers the till that its configuration could not be read.
        log::Error(std::string("the till's configuration cannot be handed over: ") + e.what());
    }
    return {QString::fromLatin1(kHandoverOption), QString::fromStdString(entrega_.string())};
}

void TFormCobrancaPDV::EncerrarAposAtualizacao() {
    // retornoGravado_ is set without writing, so neither Encerrar nor GravarRetorno writes an
    // outcome for this run.
    substituido_ = true;
    retornoGravado_ = true;  // the answer is the updated program's to give
    encerrando_ = true;
    tmParamsPix->stop();
    faWait->stop();
    FinalizarSeLivre();
}

void TFormCobrancaPDV::FecharSemAtualizar() {
    PixCancelar();
}

void TFormCobrancaPDV::ContinuarSemAtualizar() {
    TFormPai::ContinuarSemAtualizar();  // the update screen is this window's only route
    // The main panel shows once a charge has been asked for, the side panel once it is registered.
    rcCobrancaGerar->setVisible(cobranca_->estado() != TCobrancaPix::Estado::Nova);
    rcMenu->setVisible(cobranca_->Registro().has_value());
    PosicionarQrCode();
}

void TFormCobrancaPDV::AtualizacaoAberta() {
    // The update screen takes the window; the panels come back through ContinuarSemAtualizar.
    rcMenu->hide();
    crMenu->hide();
}

void TFormCobrancaPDV::closeEvent(QCloseEvent* event) {
    // Only a run already ending may close; any other close is ignored and turned into the
    // cancellation path.
    if (encerrando_) {
        event->accept();
        FormClose();
        return;
    }
    event->ignore();
    if (rcQRCode->isHidden() || cobranca_->estado() == TCobrancaPix::Estado::Cancelando) {
        return;  // the charge is being registered, or its cancellation is running
    }
    if (cobranca_->Registro()) {
        // The question defaults to No; encerrando_ is checked again because the charge can end,
        // paid or failed, while the modal dialog runs its own event loop.
        const auto answer =
            QMessageBox::warning(this, windowTitle(), QString::fromUtf8(msg::kConfirmarFechamento),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::Yes && !encerrando_) {
            PixCancelar();
        }
        return;
    }
    Encerrar();  // ends once a check still running has handed back
}

bool TFormCobrancaPDV::eventFilter(QObject* watched, QEvent* event) {
    // A mouse release on the key copies it; the event still goes on to the base filter.
    if (watched == edtHash && event->type() == QEvent::MouseButtonRelease) {
        rcHashClick();
    }
    return TFormPai::eventFilter(watched, event);
}

void TFormCobrancaPDV::resizeEvent(QResizeEvent* event) {
    TFormPai::resizeEvent(event);
    PosicionarQrCode();
}

void TFormCobrancaPDV::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            // Over the update screen Esc is that screen's (it leaves an update that is not mandatory).
            if (!AtualizandoSistema()) {
                // close() goes through closeEvent, which asks before cancelling a registered
                // charge.
                close();
            }
            return;
        case Qt::Key_F4:
            // F4 cancels without the confirmation that a close asks for.
            PixCancelar();
            return;
        case Qt::Key_F2:
            rcBtnImprimirClick();
            return;
        default:
            TFormPai::keyPressEvent(event);
    }
}

}  // namespace quenbal::pos
