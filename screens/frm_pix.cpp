/*
 * Shows a PIX charge's QR code and amount while a TCobrancaPix object checks the platform for
 * payment, then switches to a paid view with the payer, the message and the receipt options.
 * setParams dispatches on "tipo": a new charge goes to Seguir, which resets the screen, loads the
 * QR picture and creates and wires a fresh follower; a received charge goes to ParametrosPagos,
 * which pauses the checks and fills the paid view. Every follower callback first compares its
 * follower with cobranca_, so news from a replaced charge is dropped. FrameEnter and OnExit resume
 * and pause the checks, excluindo_ and fecharAposExcluir_ carry a cancellation in flight and what
 * to run once it succeeds, and Posicionar places every control at fixed coordinates on each resize
 * and after content changes.
 */
#include "screens/frm_pix.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTimer>
#include <memory>
#include <utility>

#include "app/cobranca_pix.h"
#include "app/data_module.h"
#include "app/mensagens.h"
#include "common/br_code.h"
#include "common/formatting.h"
#include "common/json_helpers.h"
#include "common/log.h"
#include "common/money.h"
#include "common/open.h"
#include "common/security.h"
#include "common/text.h"
#include "screens/impressao_pagina.h"
#include "screens/pix_impressao.h"
#include "shell/animation.h"
#include "shell/colors.h"
#include "shell/document_opening.h"
#include "shell/form_pai.h"
#include "shell/gui_helpers.h"
#include "shell/message_dialog.h"
#include "shell/qr_code.h"
#include "shell/route_controller.h"
#include "shell/services.h"
#include "shell/thread.h"
#include "shell/toast_message.h"

namespace quenbal::screens {

using namespace quenbal::shell;
namespace fs = std::filesystem;

namespace {

// Margin on both sides: the content width used throughout Posicionar is the width minus 40, so a
// 400 px wide screen lays out at 360.
constexpr int kMargem = 20;
// The "tipo" values setParams dispatches on; the received one is also what
// ParametrosCobrancaRecebida writes, so a pushed payment and the follower's own news take the same
// path.
constexpr const char* kNovaCobranca = "NOVA_COBRANCA";
constexpr const char* kCobrancaRecebida = "COBRANCA_RECEBIDA";
// Asked by PerguntarFechar: the confirmation button keeps the charge on the platform, the negation
// button cancels it.
constexpr const char* kPerguntaFechar =
    "Atenção, a cobrança exibida ainda não foi recebida.\r\n\r\nO que deseja fazer com esta cobrança?";
constexpr const char* kLinkCopiado = "Link de compartilhamento copiado para a memória com sucesso!";
// Shown in the same place as "Aguardando o pagamento..." while the platform does not answer;
// MostrarConexao shows exactly one of the two.
constexpr const char* kSemConexao = "Sem conexão com a plataforma. Tentando novamente…";

// A drawn picture: the PIX mark (a diamond and "pix") or the paid mark (a green circle and a tick).
class TDesenho : public TControl {
  public:
    enum class Tipo { Pix, Pago };
    // Transparent to the mouse so clicks fall through to whatever lies under the picture.
    TDesenho(Tipo tipo, QWidget* parent) : TControl(parent), tipo_(tipo) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void Paint(QPainter& painter) override {
        // Inset by 2 px so the 3 px outline of the PIX diamond is not clipped at the widget's
        // edge.
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        if (tipo_ == Tipo::Pago) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(palette::Success));
            // The circle uses the shorter side, so it stays round in a rectangle of any shape, and
            // the tick's points are fractions of that side; with side 80 the tick starts 22.4 px
            // right and 41.6 px down from the circle's corner.
            const qreal side = std::min(r.width(), r.height());
            const QRectF circle(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
            painter.drawEllipse(circle);
            QPainterPath tick;
            tick.moveTo(circle.left() + side * 0.28, circle.top() + side * 0.52);
            tick.lineTo(circle.left() + side * 0.44, circle.top() + side * 0.68);
            tick.lineTo(circle.left() + side * 0.74, circle.top() + side * 0.36);
            painter.setPen(QPen(Qt::white, side * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(tick);
            return;
        }
        const QColor teal(0x32, 0xBC, 0xAD);
        // The diamond fills a square of side s equal to the height, with the word drawn s + 6 px
        // to its right at 80% of s; for the 90x32 logo the inset rect is 86x28, so s is 28, the
        // font 22 px and the text box 52 px wide.
        const qreal s = r.height();
        QPainterPath diamond;
        diamond.moveTo(r.left() + s / 2, r.top());
        diamond.lineTo(r.left() + s, r.top() + s / 2);
        diamond.lineTo(r.left() + s / 2, r.bottom());
        diamond.lineTo(r.left(), r.top() + s / 2);
        diamond.closeSubpath();
        painter.setPen(QPen(teal, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(diamond);
        QFont font = DefaultFont(static_cast<int>(s * 0.8));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(teal);
        painter.drawText(QRectF(r.left() + s + 6, r.top(), r.width() - s - 6, r.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("pix"));
    }

  private:
    Tipo tipo_;
};

// A rounded panel whose bold caption fills it and ignores the mouse, so clicks and the keyboard
// act on the panel itself; the tag is stored on the panel unchanged.
TRectangle* NovoBotao(QWidget* parent, const QString& caption, QRgb fill, QRgb textColor, int tag) {
    TRectangle* button = NewPanel(parent, fill, 12);
    button->setTag(tag);
    TText* text = NewText(button, caption, 15, textColor, true);
    text->setAlign(TAlignLayout::Client);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    button->setKeyboardActivation(true, 12);
    return button;
}

// A round button without outline, its glyph centred and transparent to the mouse; the hint becomes
// the tooltip.
TCircle* NovoCirculo(QWidget* parent, QRgb fill, const QString& glyph, QRgb glyphColor, const QString& hint) {
    auto* circle = new TCircle(parent);
    circle->setFill(QColor::fromRgba(fill));
    circle->setStrokeKind(TBrushKind::None);
    circle->setToolTip(hint);
    circle->setKeyboardActivation(true, 20);
    auto* text = NewText(circle, glyph, 17, glyphColor, true);
    text->setAlign(TAlignLayout::Client);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    return circle;
}

// Null when there is no main window; Voltar then does nothing.
TRouteControl* Rotas() {
    TFormPai* window = MainWindow();
    return window != nullptr ? window->route : nullptr;
}

// A field of the current row of the user-company query, or an empty string when that query is
// closed or has no row; it reads Dm unchecked, so callers test Dm first.
std::string Sessao(const char* name) {
    store::TQuery& query = Dm->qrUsuarioEmpresa();
    return query.active() && !query.eof() ? query.field(name).asString() : std::string();
}

}  // namespace

// Builds the received-charge parameters from the platform's paid record, with the keys
// ParametrosPagos, Posicionar and the receipt code read.
json::Value ParametrosCobrancaRecebida(
    const talvenor::response::financeiroMovimentoPixInstantaneo::get::TRegistros& r) {
    json::Value pago = json::Value::Object();
    pago.add("tipo", kCobrancaRecebida);
    // Stored as text because every reader takes it back with JsonGetString.
    pago.add("fmp_idpk", std::to_string(r.Fmp_idpk));
    pago.add("fmp_status", r.Fmp_status);
    pago.add("fmp_pagador_nome", r.Pagamento.Fmp_pagador_nome);
    pago.add("fmp_pagador_banco", r.Pagamento.Fmp_pagador_banco);
    pago.add("fmp_pagador_conta", r.Pagamento.Fmp_pagador_conta);
    pago.add("fmp_pagamento_data", r.Pagamento.Fmp_pagamento_data);
    pago.add("fmp_pagador_agencia", r.Pagamento.Fmp_pagador_agencia);
    pago.add("fmp_pagador_documento", r.Pagamento.Fmp_pagador_documento);
    pago.add("fmp_pagador_conta_tipo", r.Pagamento.Fmp_pagador_conta_tipo);
    pago.add("fmp_pagamento_transacao_id", r.Pagamento.Fmp_pagamento_transacao_id);
    pago.add("fmp_cobranca_valor_recebido", r.Pagamento.Fmp_cobranca_valor_recebido);
    pago.add("fmp_pagador_link_url", r.Pagamento.Fmp_pagador_link_url);
    pago.add("fmp_descricao", r.Fmp_descricao);
    return pago;
}

TFrmPix::TFrmPix(QWidget* owner) : TFrmPai(owner) {
    setObjectName(QStringLiteral("FrmPix"));
    // OnExit also runs when a dialog covers this screen, so the confirmation dialogs below pause
    // the checks while they are up.
    OnExit = [this] {
        // Left (another screen, or a dialog over this one): the checks stop until it comes back.
        noAr_ = false;
        if (cobranca_) {
            cobranca_->Pausar();
        }
    };
    Build();
}

TFrmPix::~TFrmPix() = default;

// ---------------------------------------------------------------------------------------------
// Building

void TFrmPix::Build() {
    // The QR view and the paid view are siblings that each cover the whole content; the paid view
    // starts hidden, and one layout pass gives every control its first geometry.
    BuildQr();
    BuildPago();
    lyPgtoAprovado->hide();
    Posicionar();
}

void TFrmPix::BuildQr() {
    lyPix = new TLayout(vsScroll->Content());
    lyPix->setObjectName(QStringLiteral("lyPix"));
    txMostre = NewText(lyPix, QStringLiteral("Mostre o QR code abaixo"), 20, palette::Text, true);
    txMostre->setObjectName(QStringLiteral("txMostre"));
    auto* logo = new TDesenho(TDesenho::Tipo::Pix, lyPix);
    logo->setObjectName(QStringLiteral("imgPix"));
    // A white rounded frame holding the QR image with an 8 px inset; txSemQrCode fills the frame
    // with its text while no image is shown.
    rcQrFundo = NewPanel(lyPix, palette::White, 18);
    rcQRCode = NewPanel(rcQrFundo, palette::White, 0);
    rcQRCode->setObjectName(QStringLiteral("rcQRCode"));
    txSemQrCode = NewText(rcQrFundo, QStringLiteral("Carregando QR Code..."), 14, 0xFF5A6573);
    txSemQrCode->setWordWrap(true);
    txSemQrCode->setAlign(TAlignLayout::Client);
    txAguardando = NewText(lyPix, QStringLiteral("Aguardando o pagamento..."), 12, palette::TextMuted);
    txAguardando->setObjectName(QStringLiteral("txAguardando"));
    txSemConexao = NewText(lyPix, QString::fromUtf8(kSemConexao), 12, palette::Warning, true);
    txSemConexao->setObjectName(QStringLiteral("txSemConexao"));
    // Hidden at first: a charge starts as if the platform answered.
    txSemConexao->hide();

    // The amount box: a caption, the "R$" mark and the amount; Posicionar finds the caption and
    // the mark by object name, so those names must stay as set here.
    rcValor = NewPanel(lyPix, palette::Panel, 14);
    auto* legenda = NewText(rcValor, QStringLiteral("Valor da cobrança"), 12, palette::TextMuted, true);
    legenda->setObjectName(QStringLiteral("txValorLegenda"));
    legenda->setHorzAlign(Qt::AlignLeft);
    auto* moeda = NewText(rcValor, QStringLiteral("R$"), 18, palette::Brand, true);
    moeda->setObjectName(QStringLiteral("txMoeda"));
    moeda->setTag(kBrandTag);
    moeda->setHorzAlign(Qt::AlignLeft);
    edtCobrancaValor = NewText(rcValor, QStringLiteral("0,00"), 26, palette::Text, true);
    edtCobrancaValor->setObjectName(QStringLiteral("edtCobrancaValor"));
    edtCobrancaValor->setHorzAlign(Qt::AlignRight);

    // "F2" in the caption matches the key FrameKeyUp maps to this button.
    rcBtnImprimir =
        NovoBotao(lyPix, QStringLiteral("Imprimir QRCode (F2)"), palette::Brand, palette::Panel, kBrandTag);
    rcBtnImprimir->setObjectName(QStringLiteral("rcBtnImprimir"));
    rcBtnImprimir->setToolTip(QStringLiteral("Imprimir o QRCode do PIX"));
    MakeClickable(rcBtnImprimir, [this](TControl*) { rcBtnImprimirClick(); });
    // Copies the charge's sharing link to the clipboard.
    Circle1 = NovoCirculo(lyPix, palette::Button, QStringLiteral("⤴"), palette::Text,
                          QStringLiteral("Copiar o link de compartilhamento"));
    Circle1->setObjectName(QStringLiteral("Circle1"));
    Circle1->setAccessibleName(QStringLiteral("Compartilhar link"));
    MakeClickable(Circle1, [this](TControl*) { Circle1Click(); });
    // Leaves the screen, asking first when the charge is still open.
    btnFechar =
        NovoCirculo(lyPix, palette::Button, QStringLiteral("✕"), palette::Text, QStringLiteral("Fechar"));
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    MakeClickable(btnFechar, [this](TControl*) { btnFecharClick(); });
}

void TFrmPix::BuildPago() {
    lyPgtoAprovado = new TLayout(vsScroll->Content());
    lyPgtoAprovado->setObjectName(QStringLiteral("lyPgtoAprovado"));
    auto* sucesso = new TDesenho(TDesenho::Tipo::Pago, lyPgtoAprovado);
    sucesso->setObjectName(QStringLiteral("imgSucesso"));
    txPagamentoRecebido =
        NewText(lyPgtoAprovado, QStringLiteral("Pagamento recebido"), 24, palette::Text, true);
    // Filled by ParametrosPagos with the received amount.
    txValorRecebido = NewText(lyPgtoAprovado, QString(), 34, palette::Brand, true);
    txValorRecebido->setObjectName(QStringLiteral("txValorRecebido"));
    txValorRecebido->setTag(kBrandTag);
    txPagador = NewText(lyPgtoAprovado, QString(), 15, palette::Text);
    txPagador->setObjectName(QStringLiteral("txPagador"));
    txPagador->setWordWrap(true);
    // Hidden by ParametrosPagos when the charge has no message.
    rcDescricao = NewPanel(lyPgtoAprovado, palette::Panel, 14);
    rcDescricao->setObjectName(QStringLiteral("rcDescricao"));
    auto* mensagem = NewText(rcDescricao, QStringLiteral("Mensagem"), 12, palette::TextMuted, true);
    mensagem->setObjectName(QStringLiteral("txMensagemLegenda"));
    mensagem->setHorzAlign(Qt::AlignLeft);
    txComprovanteDescricao = NewText(rcDescricao, QString(), 14, palette::Text);
    txComprovanteDescricao->setObjectName(QStringLiteral("txComprovanteDescricao"));
    txComprovanteDescricao->setHorzAlign(Qt::AlignLeft);
    txComprovanteDescricao->setWordWrap(true);
    rcBtnAvancar =
        NovoBotao(lyPgtoAprovado, QStringLiteral("Continuar"), palette::Brand, palette::Panel, kBrandTag);
    rcBtnAvancar->setObjectName(QStringLiteral("rcBtnAvancar"));
    MakeClickable(rcBtnAvancar, [this](TControl*) { rcBtnAvancarClick(); });
    // Slides up the receipt sheet (rcImpressao) with its print, PDF and continue buttons.
    rcComprovante = NovoBotao(lyPgtoAprovado, QStringLiteral("Ver comprovante de pagamento"), palette::Button,
                              palette::Text, 0);
    rcComprovante->setObjectName(QStringLiteral("rcComprovante"));
    MakeClickable(rcComprovante, [this](TControl*) { rcComprovanteClick(); });
    // Like "Continuar": the paid view's close circle only leaves the screen.
    Circle3 = NovoCirculo(lyPgtoAprovado, palette::Button, QStringLiteral("✕"), palette::Text,
                          QStringLiteral("Fechar"));
    Circle3->setObjectName(QStringLiteral("Circle3"));
    MakeClickable(Circle3, [this](TControl*) { rcBtnAvancarClick(); });

    // The receipt sheet: a bottom panel kept below the visible area until rcComprovanteClick
    // slides it up, and hidden until then.
    rcImpressao = NewPanel(lyPgtoAprovado, palette::Panel, 24);
    rcImpressao->setObjectName(QStringLiteral("rcImpressao"));
    rcImpressao->setStroke(QColor::fromRgba(palette::ButtonBorder));
    rcImpressao->setStrokeKind(TBrushKind::Solid);
    auto* titulo = NewText(rcImpressao, QStringLiteral("Comprovante de pagamento"), 16, palette::Text, true);
    titulo->setObjectName(QStringLiteral("txImpressaoTitulo"));
    btnImprimirComprovante = NovoBotao(rcImpressao, QStringLiteral("Imprimir comprovante"), palette::Brand,
                                       palette::Panel, kBrandTag);
    btnImprimirComprovante->setObjectName(QStringLiteral("btnImprimirComprovante"));
    MakeClickable(btnImprimirComprovante, [this](TControl*) { btnImprimirComprovanteClick(); });
    btnVisualizarPDF =
        NovoBotao(rcImpressao, QStringLiteral("Visualizar PDF"), palette::Button, palette::Text, 0);
    btnVisualizarPDF->setObjectName(QStringLiteral("btnVisualizarPDF"));
    MakeClickable(btnVisualizarPDF, [this](TControl*) { btnVisualizarPDFClick(); });
    rcImpressaoContinuar =
        NovoBotao(rcImpressao, QStringLiteral("Continuar"), palette::Button, palette::Text, 0);
    rcImpressaoContinuar->setObjectName(QStringLiteral("rcImpressaoContinuar"));
    MakeClickable(rcImpressaoContinuar, [this](TControl*) { rcBtnAvancarClick(); });
    rcImpressao->hide();
}

void TFrmPix::resizeEvent(QResizeEvent* event) {
    TFrmPai::resizeEvent(event);
    // Every control is placed by hand, so each size change lays everything out again.
    Posicionar();
}

void TFrmPix::Posicionar() {
    // At least 1, so the sums below stay meaningful before the widget has a size.
    const int w = std::max(width(), 1);
    const int h = std::max(height(), 1);
    const int cw = w - 2 * kMargem;
    // The scroll content takes the frame's exact size, so nothing scrolls.
    vsScroll->Content()->resize(w, h);

    lyPix->setGeometry(0, 0, w, h);
    // Two 40 px circles at the top right, 10 px apart: close ends at the margin, share sits 50 px
    // to its left.
    btnFechar->setGeometry(w - kMargem - 40, 14, 40, 40);
    Circle1->setGeometry(w - kMargem - 90, 14, 40, 40);
    if (auto* logo = lyPix->findChild<TControl*>(QStringLiteral("imgPix"))) {
        logo->setGeometry(kMargem, 18, 90, 32);
    }
    txMostre->setGeometry(kMargem, 60, cw, 30);
    // A 236 px QR frame centred horizontally 96 px from the top, the image inside it 220 px
    // square; on a 400 px wide screen the frame starts at x 82.
    const int quadro = 236;
    rcQrFundo->setGeometry((w - quadro) / 2, 96, quadro, quadro);
    rcQRCode->setGeometry(8, 8, quadro - 16, quadro - 16);
    txAguardando->setGeometry(kMargem, 96 + quadro + 4, cw, 18);
    // Reset to 12 before fitting, so a wider window lets the text grow back instead of staying at
    // an earlier smaller size.
    txSemConexao->setFontSize(12);
    txSemConexao->setFontSize(FittingPixelSize(txSemConexao->TextFont(), txSemConexao->Text(), cw, 12, 9));
    txSemConexao->setGeometry(kMargem, 96 + quadro + 4, cw, 18);
    // Just under the status line: 96 + 236 + 28 puts the amount box at y 360.
    rcValor->setGeometry(kMargem, 96 + quadro + 28, cw, 68);
    if (auto* t = rcValor->findChild<TText*>(QStringLiteral("txValorLegenda"))) {
        t->setGeometry(16, 8, cw - 32, 18);
    }
    if (auto* t = rcValor->findChild<TText*>(QStringLiteral("txMoeda"))) {
        t->setGeometry(16, 30, 40, 30);
    }
    // The amount is fitted between 26 and 12 px into the width left after the 56 px taken by the
    // "R$" mark.
    edtCobrancaValor->setFontSize(
        FittingPixelSize(edtCobrancaValor->TextFont(), edtCobrancaValor->Text(), cw - 80, 26, 12));
    edtCobrancaValor->setGeometry(56, 26, cw - 72, 36);
    // Pinned 68 px above the bottom, whatever the height.
    rcBtnImprimir->setGeometry(kMargem, h - 68, cw, 50);

    lyPgtoAprovado->setGeometry(0, 0, w, h);
    Circle3->setGeometry(w - kMargem - 40, 14, 40, 40);
    if (auto* sucesso = lyPgtoAprovado->findChild<TControl*>(QStringLiteral("imgSucesso"))) {
        sucesso->setGeometry((w - 84) / 2, 52, 84, 84);
    }
    txPagamentoRecebido->setGeometry(kMargem, 146, cw, 34);
    txValorRecebido->setFontSize(
        FittingPixelSize(txValorRecebido->TextFont(), txValorRecebido->Text(), cw, 34, 14));
    txValorRecebido->setGeometry(kMargem, 184, cw, 44);
    // The payer's sentence takes up to three lines (a long name ends in "…"), the message box what is
    // left above the buttons (a long message ends in "…" too): nothing is cut at a box's edge.
    const int flags = Qt::TextWordWrap;
    // The height of the given number of lines in the text's font, measured on a sample of "Ág"
    // lines so accents and descenders count; flags 0 means no wrapping, and the 100000 is only an
    // unbounded height.
    const auto linhas = [](const TText* texto, int largura, int quantas) {
        const QString amostra = QStringList(quantas, QStringLiteral("Ág")).join(u'\n');
        return QFontMetrics(texto->TextFont())
            .boundingRect(QRect(0, 0, largura, 100000), 0, amostra)
            .height();
    };
    const int pagadorMax = linhas(txPagador, cw, 3);
    // Rebuilt from the stored name on each layout, not from the shown text, so a name shortened at
    // a narrow width comes back whole when the window widens.
    if (FPixRecebido) {
        txPagador->setText(ElideToBox(
            txPagador->TextFont(), flags | txPagador->HorzAlign(),
            QString::fromStdString(JsonGetString(&*FPixRecebido, "fmp_pagador_nome")), QSize(cw, pagadorMax),
            QStringLiteral("Você recebeu um pagamento de "), QStringLiteral(".")));
    }
    // At least 44 px and never more than three lines, however long the sentence.
    const int pagadorH = std::max(44, std::min(pagadorMax, txPagador->TextHeight(cw)));
    txPagador->setGeometry(kMargem, 232, cw, pagadorH);
    const int descricaoY = 232 + pagadorH + 8;
    // Up to five lines of message, never into the buttons below.
    const int descricaoMax =
        std::min(linhas(txComprovanteDescricao, cw - 32, 5) + 38, h - 128 - 8 - descricaoY);
    // When paid, the trimmed message from the record is used, so earlier elision never shortens it
    // for good; otherwise whatever the box already shows.
    const QString descricao =
        FPixRecebido
            ? QString::fromStdString(std::string(Trim(JsonGetString(&*FPixRecebido, "fmp_descricao"))))
            : txComprovanteDescricao->Text();
    // The text gets the box's height less 34 px (the 28 px under the caption and 6 px below), at
    // least 1 px.
    txComprovanteDescricao->setText(ElideToBox(txComprovanteDescricao->TextFont(),
                                               flags | txComprovanteDescricao->HorzAlign(), descricao,
                                               QSize(cw - 32, std::max(1, descricaoMax - 34))));
    // The box shrinks to the text's real height plus 38, never past the cap.
    const int descricaoH = std::min(descricaoMax, txComprovanteDescricao->TextHeight(cw - 32) + 38);
    rcDescricao->setGeometry(kMargem, descricaoY, cw, descricaoH);
    if (auto* t = rcDescricao->findChild<TText*>(QStringLiteral("txMensagemLegenda"))) {
        t->setGeometry(16, 8, cw - 32, 18);
    }
    txComprovanteDescricao->setGeometry(16, 28, cw - 32, descricaoH - 34);
    rcComprovante->setGeometry(kMargem, h - 128, cw, 48);
    rcBtnAvancar->setGeometry(kMargem, h - 70, cw, 50);
    const int painelH = 250;
    // While the sheet is open its top sits 250 px above the bottom, otherwise 5 px below the
    // window; it is 30 px taller than the 250 shown, the rest lying below the window's edge.
    rcImpressao->setGeometry(0, painelComprovante_ ? h - painelH : h + 5, w, painelH + 30);
    if (auto* t = rcImpressao->findChild<TText*>(QStringLiteral("txImpressaoTitulo"))) {
        t->setGeometry(kMargem, 18, cw, 26);
    }
    btnImprimirComprovante->setGeometry(kMargem, 60, cw, 48);
    btnVisualizarPDF->setGeometry(kMargem, 118, cw, 48);
    rcImpressaoContinuar->setGeometry(kMargem, 176, cw, 48);
}

// ---------------------------------------------------------------------------------------------
// Entering and leaving

bool TFrmPix::Ativo() const {
    // True from FrameEnter until OnExit; the follower's notices are only shown then.
    return noAr_;
}

void TFrmPix::LoadLayout() {
    TFrmPai::LoadLayout();
}

void TFrmPix::setParams(const json::Value& params) {
    TFrmPai::setParams(params);
    // Any other "tipo" only reaches the base class.
    const std::string tipo = JsonGetString(&params, "tipo");
    if (tipo == kNovaCobranca) {
        Seguir(params);
    } else if (tipo == kCobrancaRecebida) {
        ParametrosPagos(params);
    }
}

void TFrmPix::FrameEnter() {
    TFrmPai::FrameEnter();
    noAr_ = true;
    // Back from a dialog or another screen: a charge still waiting is checked again.
    if (cobranca_ && !FPixRecebido) {
        cobranca_->Retomar();
    }
    // Focus goes to the main button of whichever view is shown.
    if (lyPix->isVisible()) {
        rcBtnImprimir->setFocus(Qt::OtherFocusReason);
    } else if (lyPgtoAprovado->isVisible()) {
        rcBtnAvancar->setFocus(Qt::OtherFocusReason);
    }
}

void TFrmPix::Voltar() {
    if (TRouteControl* rotas = Rotas()) {
        rotas->Back();
    }
}

// Focus inside this frame is cleared first, so a control about to be hidden does not keep the
// keyboard; the shown view is raised above the other.
void TFrmPix::CobrancaPix(bool visible) {
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        focused->clearFocus();
    }
    lyPix->setVisible(visible);
    if (visible) {
        lyPix->raise();
    }
}

void TFrmPix::PagamentoAprovado(bool visible) {
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        focused->clearFocus();
    }
    // Hiding the paid view moves no focus; showing it puts focus on "Continuar".
    lyPgtoAprovado->setVisible(visible);
    if (visible) {
        lyPgtoAprovado->raise();
        rcBtnAvancar->setFocus(Qt::OtherFocusReason);
    }
}

void TFrmPix::MostrarQrCode(const QImage& image) {
    // Kept for the QR sheet printing; a null image leaves a plain fill and tells the operator to
    // use the link instead.
    qrImage_ = image;
    if (image.isNull()) {
        rcQRCode->setFillKind(TBrushKind::Solid);
        txSemQrCode->setText(QStringLiteral("QR Code indisponível.\nUse o link de compartilhamento."));
        txSemQrCode->show();
    } else {
        rcQRCode->setFillBitmap(image);
        txSemQrCode->hide();
    }
}

void TFrmPix::CarregarQrCode(const json::Value& params, Centavos valor) {
    // Each call takes a new number; the task's result is shown only if no later call came and the
    // screen still exists, so a slow download for an earlier charge never covers the current one.
    const int geracao = ++geracaoQr_;
    // The copy-and-paste text drawn here, at once, when it is a payload for this amount; otherwise
    // the file the charge screen saved, or a download on a task (never here).
    if (!FHash.empty() && TBrCode(FHash).Verificar(valor).empty()) {
        if (const QImage desenho = DesenharQrCode(FHash); !desenho.isNull()) {
            MostrarQrCode(desenho);
            return;
        }
    }
    const std::string arquivo = JsonGetString(&params, "qrcode_filepath");
    const std::string link = JsonGetString(&params, "fmp_link_qrcode");
    auto imagem = std::make_shared<QImage>();
    QPointer<TFrmPix> self(this);
    // The first function runs on the task and touches only its copies and the shared image; the
    // second checks the screen and the generation before showing anything.
    TMyThread::Anonymous(
        [arquivo, link, imagem] {
            std::error_code ec;
            // The error_code overload: a missing or unreadable path only skips the file instead of
            // throwing.
            if (!arquivo.empty() && fs::is_regular_file(arquivo, ec)) {
                QImageReader reader(QString::fromStdString(arquivo));
                reader.read(imagem.get());
            }
            // The download runs only when the file gave no image, saving it as QRCode.png in the
            // documents folder.
            if (imagem->isNull() && !link.empty()) {
                BaixarImagem(link, fs::path(DocumentsFolder()) / "QRCode.png", imagem.get());
            }
        },
        [self, imagem, geracao] {
            if (self && geracao == self->geracaoQr_) {
                self->MostrarQrCode(*imagem);
            }
        });
}

void TFrmPix::MostrarConexao(bool respondeu) {
    // The customer may have paid meanwhile: the operator sees that nothing can be confirmed now.
    txSemConexao->setVisible(!respondeu);
    txAguardando->setVisible(respondeu);
}

void TFrmPix::Seguir(const json::Value& params) {
    // A new charge: whatever the screen followed before is dropped.
    if (cobranca_) {
        cobranca_->Pausar();
        cobranca_->deleteLater();
    }
    // Forgets any paid record and closes the receipt sheet, so CobrancaAberta holds again for the
    // new charge.
    FPixRecebido.reset();
    painelComprovante_ = false;
    FPixIdpk = JsonGetString(&params, "fmp_idpk");
    FHash = JsonGetString(&params, "fmp_hash");
    FLinkCompartilhamento = JsonGetString(&params, "fmp_link_compartilhamento");
    // Read as text and turned into centavos; a missing or unreadable amount becomes 0, shown
    // formatted.
    const json::Value* fmpValor = params.at("fmp_valor");
    const Centavos valor = fmpValor ? CentavosDeTexto(fmpValor->text()).value_or(0) : 0;
    edtCobrancaValor->setText(QString::fromStdString(FormatCentavos(valor)));
    rcQRCode->setFillKind(TBrushKind::Solid);
    txSemQrCode->setText(QStringLiteral("Carregando QR Code..."));
    txSemQrCode->show();
    // Cleared so printing before the picture arrives prints no stale QR code.
    qrImage_ = QImage();
    MostrarConexao(true);
    PagamentoAprovado(false);
    CobrancaPix(true);
    Posicionar();

    CarregarQrCode(params, valor);

    // The checks start at once, whatever the picture does.
    auto* cobranca = new TCobrancaPix(Dm ? Dm->api.get() : nullptr, this);
    cobranca_ = cobranca;
    cobranca->setIntervaloPagamentoMs(kIntervaloMs);
    cobranca->setCancelamentoPersistente(false);
    // The operator's screen never gives up on a charge whose state is unknown; a session the
    // platform ends takes the operator back to the login.
    cobranca->setLimiteSemLoginMs(-1);
    if (Dm != nullptr) {
        store::TQuery& usuario = Dm->qrUsuario();
        // Credentials are given only when the user query has a row; otherwise the follower gets
        // none.
        if (usuario.active() && !usuario.eof()) {
            // A new login when the platform stops taking the token, with the session's own password.
            cobranca->setCredenciais(usuario.field("usu_email").asString(),
                                     UnscrambleText(usuario.field("usu_senha").asString()));
        }
    }
    TCobrancaPix::Pedido pedido;
    // Empty company and branch when there is no data module.
    pedido.empresaIdpk = Dm ? Sessao("use_empresa_idpk") : std::string();
    pedido.filialIdpk = Dm ? Sessao("use_filial_idpk") : std::string();
    pedido.valor = valor;
    json::Value registro = json::Value::Object();
    // Sent as a raw number; an empty key becomes 0.
    registro.add("fmp_idpk", json::Value::RawNumber(FPixIdpk.empty() ? "0" : FPixIdpk));
    registro.add("fmp_empresa_idpk", pedido.empresaIdpk);
    registro.add("fmp_hash", FHash);
    // Closes the wait dialog a cancellation may have opened and drops the cancellation state, so a
    // payment arriving during a cancel shows the paid view and the pending close never runs;
    // ParametrosPagos then pauses the checks.
    cobranca->OnPaga = [this, cobranca](const TCobrancaPix::TRegistroPago& r) {
        if (cobranca != cobranca_) {
            return;  // another charge's news
        }
        // The paid view from the platform's own record.
        const json::Value pago = ParametrosCobrancaRecebida(r);
        if (Dm != nullptr) {
            Dm->wait->close();
        }
        excluindo_ = false;
        fecharAposExcluir_ = nullptr;  // paid meanwhile: the operator sees it before anything closes
        ParametrosPagos(pago);
        emit pagamentoRecebido(QString::fromStdString(r.Pagamento.Fmp_pagador_nome),
                               r.Pagamento.Fmp_cobranca_valor_recebido);
    };
    // excluindo_ tells apart a cancellation this screen asked for from a charge gone elsewhere;
    // only the latter warns the operator.
    cobranca->OnSemPagamento = [this, cobranca](const std::string& mensagem) {
        if (cobranca != cobranca_) {
            return;
        }
        if (Dm != nullptr) {
            Dm->wait->close();
        }
        const bool excluida = excluindo_;
        excluindo_ = false;
        if (!excluida) {
            // The platform no longer holds it (cancelled elsewhere): say so before leaving.
            TMsg::New()->setIconType(miWarning)->setMessageText(QString::fromStdString(mensagem))->Show();
        } else {
            log::Info("charge " + FPixIdpk + " cancelled");
        }
        // Cleared so CobrancaAberta is false and a later close asks nothing.
        FPixIdpk.clear();
        // Taken out before Voltar, so the pending close runs at most once and only after this
        // screen is left, and only for its own cancellation.
        const std::function<void()> fechar = std::exchange(fecharAposExcluir_, nullptr);
        Voltar();
        if (excluida && fechar) {
            fechar();
        }
    };
    // The charge stays open and shown; a pending window close is dropped, so the window stays.
    cobranca->OnCancelamentoRecusado = [this, cobranca](const std::string& mensagem) {
        if (cobranca != cobranca_) {
            return;
        }
        if (Dm != nullptr) {
            Dm->wait->close();
        }
        excluindo_ = false;
        // Not cancelled: the window stays with the charge it still shows.
        fecharAposExcluir_ = nullptr;
        log::Warning("charge " + FPixIdpk + " is left waiting for payment: " + mensagem);
        TMsg::New()->setIconType(miError)->setMessageText(QString::fromStdString(mensagem))->Show();
    };
    // Toggles the status line between waiting and no connection.
    cobranca->OnConexao = [this, cobranca](bool respondeu) {
        if (cobranca == cobranca_) {
            MostrarConexao(respondeu);
        }
    };
    cobranca->OnAviso = [this, cobranca](const QString& texto) {
        if (cobranca == cobranca_ && Ativo()) {
            // One notice at a time, not a dialog every check.
            TToastMessage::show(texto, 3, 40, tpTop, QColor(0xD6, 0x45, 0x41));
        }
    };
    // Checks start at once, but a screen not yet entered pauses them until FrameEnter resumes
    // them.
    cobranca->Acompanhar(pedido, std::move(registro));
    if (!noAr_) {
        cobranca->Pausar();  // it starts with the screen's entry
    }
}

// Used both for a pushed payment and for the follower's own news; FPixRecebido then feeds
// Posicionar, both receipt buttons and CobrancaAberta.
void TFrmPix::ParametrosPagos(const json::Value& params) {
    if (cobranca_) {
        cobranca_->Pausar();
    }
    // The paid charge's own key: a push for another charge never mixes with the QR view's.
    FPixIdpk = JsonGetString(&params, "fmp_idpk");
    FPixRecebido = params;
    const std::string descricao(Trim(JsonGetString(&params, "fmp_descricao")));
    txComprovanteDescricao->setText(QString::fromStdString(descricao));
    rcDescricao->setVisible(!descricao.empty());
    // The received amount is read as a number and formatted behind "R$ ".
    txValorRecebido->setText(QStringLiteral("R$ ") + QString::fromStdString(FormatMoney(JsonGetFloat(
                                                         &params, "fmp_cobranca_valor_recebido"))));
    txPagador->setText(QStringLiteral("Você recebeu um pagamento de ") +
                       QString::fromStdString(JsonGetString(&params, "fmp_pagador_nome")) +
                       QStringLiteral("."));
    // A new paid view always starts with the receipt sheet closed.
    painelComprovante_ = false;
    rcImpressao->hide();
    CobrancaPix(false);
    PagamentoAprovado(true);
    Posicionar();
}

void TFrmPix::FrameKeyUp(QObject* sender, int& key, QChar& keyChar, Qt::KeyboardModifiers shift) {
    // The base class acts first; a key it sets to 0 is treated as used.
    TFrmPai::FrameKeyUp(sender, key, keyChar, shift);
    if (key == 0) {
        return;
    }
    if (lyPix->isVisible()) {
        if (key == vk::Escape || key == vk::F1 + 3 || key == vk::HardwareBack) {  // Esc, F4, back
            key = 0;
            btnFecharClick();
        } else if (key == vk::F1 + 1) {  // F2
            key = 0;
            rcBtnImprimirClick();
        }
        return;
    }
    // In the paid view every key is swallowed once it gets here.
    if (lyPgtoAprovado->isVisible()) {
        // Esc (the back key) continues, as "Continuar" does; Enter acts on the focused button.
        if (key == vk::Escape || key == vk::HardwareBack) {
            rcBtnAvancarClick();
        }
        key = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// The QR view

void TFrmPix::btnFecharClick() {
    // With no charge key or no follower there is nothing to keep or cancel, so the screen is left
    // at once.
    if (FPixIdpk.empty() || !cobranca_) {
        Voltar();
        return;
    }
    QPointer<TFrmPix> self(this);
    // Keeping pauses the checks and leaves; cancelling runs Excluir with nothing to do afterwards;
    // Escape is not made to answer nothing here.
    PerguntarFechar(
        [self] {
            // Kept open on the platform: the screen is left and its checks end with it.
            if (self) {
                if (self->cobranca_) {
                    self->cobranca_->Pausar();
                }
                self->Voltar();
            }
        },
        nullptr, false);
}

// The negation button stores depoisDeExcluir as the pending close before Excluir; OnSemPagamento
// runs it, OnPaga and OnCancelamentoRecusado drop it; escapeFica goes to setEscapeAnswersNothing.
void TFrmPix::PerguntarFechar(std::function<void()> manter, std::function<void()> depoisDeExcluir,
                              bool escapeFica) {
    QPointer<TFrmPix> self(this);
    TMsg::New()
        ->setMessageType(mtDialog)
        ->setIconType(miConfirmation)
        ->setMessageText(QString::fromUtf8(kPerguntaFechar))
        ->setBtnConfirmationText(QStringLiteral("Manter"))
        ->setBtnNegationText(QStringLiteral("Excluir"))
        ->setEscapeAnswersNothing(escapeFica)
        ->setBtnConfirmationClick(std::move(manter))
        ->setBtnNegationClick([self, depoisDeExcluir = std::move(depoisDeExcluir)] {
            if (self) {
                self->fecharAposExcluir_ = depoisDeExcluir;
                self->Excluir();
            }
        })
        ->Show();
}

bool TFrmPix::CobrancaAberta() const {
    // Open means a follower, a known charge key and no payment received yet.
    return cobranca_ && !FPixIdpk.empty() && !FPixRecebido;
}

// True lets the window close now; false defers it, with closeNow run later by the operator's
// answer or by a confirmed cancellation.
bool TFrmPix::CloseRequested(std::function<void()> closeNow) {
    if (!CobrancaAberta()) {
        return true;
    }
    if (excluindo_) {
        // A second close request while cancelling only replaces what runs after it.
        fecharAposExcluir_ = std::move(closeNow);  // the cancellation on its way decides
        return false;
    }
    QPointer<TFrmPix> self(this);
    // Keeping logs, pauses the checks and closes at once; cancelling closes only once the platform
    // confirms; Escape answers nothing here.
    PerguntarFechar(
        [self, closeNow] {
            if (self) {
                log::Warning("charge " + self->FPixIdpk + " is kept waiting for payment on the platform");
                if (self->cobranca_) {
                    self->cobranca_->Pausar();
                }
            }
            closeNow();
        },
        closeNow, true);
    return false;
}

// No dialog while the desktop session ends: the open charge's cancellation is asked with nothing
// to run after it.
void TFrmPix::SessionEnding() {
    if (!CobrancaAberta()) {
        return;
    }
    log::Warning("the desktop session is ending with charge " + FPixIdpk +
                 " waiting for payment: its cancellation is asked of the platform");
    fecharAposExcluir_ = nullptr;
    Excluir();
}

void TFrmPix::Excluir() {
    // Without a follower or while a cancellation is on its way, another request does nothing.
    if (!cobranca_ || excluindo_) {
        return;
    }
    excluindo_ = true;
    if (Dm != nullptr) {
        Dm->wait->open(this, QStringLiteral("Excluindo cobrança"));
    }
    // Resumed before cancelling, since OnExit may have paused it while a confirmation dialog
    // covered the screen.
    cobranca_->Retomar();
    cobranca_->Cancelar();
}

void TFrmPix::Circle1Click() {
    // Without a clipboard the link is shown in a dialog so it can still be read.
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(QString::fromStdString(FLinkCompartilhamento));
        TToastMessage::show(QString::fromUtf8(kLinkCopiado), 4, 50, tpBottom, QColor(Qt::black));
        return;
    }
    TMsg::New()
        ->setIconType(miWarning)
        ->setMessageText(QStringLiteral("Link de compartilhamento da cobrança PIX:\r\n\r\n") +
                         QString::fromStdString(FLinkCompartilhamento))
        ->Show();
}

void TFrmPix::rcBtnImprimirClick() {
    TPaginaImpressa pagina;
    pagina.titulo = QString::fromUtf8(kTituloFolhaQrCode);
    // The amount text and the image are copied at click time; an exception while painting the
    // sheet is logged and not passed on.
    pagina.desenho = [valor = edtCobrancaValor->Text(), imagem = qrImage_](QPainter& painter,
                                                                           const QRect& page) {
        try {
            PaintFolhaQrCode(painter, page, valor, imagem);
        } catch (...) {
            log::CaughtException("QR sheet printing");
        }
    };
    // The PDF's name carries the charge key.
    pagina.nomePdf = ChargePdfName("QRCode-PIX", FPixIdpk);
    pagina.foco = rcBtnImprimir;
    ImprimirPagina(this, pagina);
}

// ---------------------------------------------------------------------------------------------
// The paid view

void TFrmPix::rcBtnAvancarClick() {
    // The only way out of the paid view: its close circle, the sheet's "Continuar" and Esc all
    // come here.
    Voltar();
}

void TFrmPix::rcComprovanteClick() {
    if (!FPixRecebido) {
        return;
    }
    // Marked open so later layouts keep the sheet up; it starts 5 px below the window and slides
    // its Y to h - 250 in 0.3 s.
    painelComprovante_ = true;
    rcImpressao->show();
    rcImpressao->raise();
    rcImpressao->setGeometry(0, height() + 5, width(), rcImpressao->height());
    AnimateFloat(rcImpressao, "Y", height() - 250, 0.3, TAnimationType::InOut, TInterpolationType::Back);
    btnImprimirComprovante->setFocus(Qt::OtherFocusReason);
}

void TFrmPix::btnImprimirComprovanteClick() {
    if (!FPixRecebido) {
        return;
    }
    TPaginaImpressa pagina;
    pagina.titulo = QString::fromUtf8(kTituloComprovante);
    // Paints from a copy of the record taken at click time; painting errors are logged, not passed
    // on.
    pagina.desenho = [recebido = *FPixRecebido](QPainter& painter, const QRect& page) {
        try {
            PaintComprovante(painter, page, recebido);
        } catch (...) {
            log::CaughtException("receipt printing");
        }
    };
    pagina.nomePdf = ChargePdfName("Comprovante-PIX", JsonGetString(&*FPixRecebido, "fmp_idpk"));
    pagina.foco = btnImprimirComprovante;
    ImprimirPagina(this, pagina);
}

void TFrmPix::btnVisualizarPDFClick() {
    if (Dm == nullptr || !FPixRecebido) {
        return;
    }
    // Closed by the completion below whatever the result.
    Dm->wait->open(this, QStringLiteral("Carregando comprovante"));
    // Copied so the task works on the record as it was at the click, even if another charge
    // arrives meanwhile.
    const json::Value recebido = *FPixRecebido;
    // Each charge's receipt under its own name: an earlier one stays as it was.
    const fs::path destino =
        fs::path(DocumentsFolder()) / ReceiptPdfName(JsonGetString(&recebido, "fmp_idpk"));
    auto erro = std::make_shared<std::string>();
    QPointer<TFrmPix> self(this);
    TMyThread::Anonymous(
        [recebido, destino, erro] { *erro = ObterComprovantePdf(*Dm, recebido, destino); },
        [self, destino, erro] {
            if (Dm != nullptr) {
                Dm->wait->close();
            }
            if (!erro->empty()) {
                TMsg::New()->setIconType(miError)->setMessageText(QString::fromStdString(*erro))->Show();
                return;
            }
            OpenFileOrExplain(destino, QStringLiteral("o comprovante"));
        });
}

}  // namespace quenbal::screens
