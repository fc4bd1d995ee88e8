/*
 * Lays out and paints the PIX screen's QR sheet and payment receipt, and fetches the platform's
 * PDF receipt to a file. Each page is first built as a TLayoutImpressao in design units:
 * EmpilharFolha stacks the sheet's texts, and ItensComprovante places the receipt's texts at fixed
 * positions. Ajustar picks the largest font at which each text fits its box, and Escalar picks the
 * scale and origin that map the design onto the printer's page. Desenhar then applies that
 * transform, draws every line and draws the QR image or its placeholder. ObterComprovantePdf is
 * separate from painting: it resolves a link or a Base64 file, writes it to the destination and
 * keeps it only if it starts as a PDF.
 */
#include "screens/pix_impressao.h"

#include <QFontMetricsF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <memory>
#include <numeric>
#include <optional>
#include <system_error>

#include "app/data_module.h"
#include "client/communication.h"
#include "client/pix_params.h"
#include "common/base64.h"
#include "common/formatting.h"
#include "common/json_helpers.h"
#include "common/private_file.h"
#include "common/text.h"
#include "shell/colors.h"
#include "store/query.h"

namespace quenbal::screens {

namespace {

namespace fs = std::filesystem;
using namespace talvenor::api;

// Fonte never returns a font below this size, whatever size Ajustar or the placeholder asks for.
constexpr int kMenorFonte = 6;
// Below this a wrapped text would rather break inside a word than shrink further.
constexpr int kMenorLegivel = 11;
// Room left on each side of the design so no glyph touches the page's edge.
constexpr qreal kRecuo = 4;
// A box height that stands for "no limit", so on the QR sheet only the width constrains a text.
constexpr qreal kSemLimite = 1e6;

QFont Fonte(int tamanho, bool negrito) {
    QFont fonte = shell::DefaultFont(std::max(kMenorFonte, tamanho));
    fonte.setBold(negrito);
    return fonte;
}

// Where `texto` lands when drawn in `area` with `flags`.
QRectF Medida(const QFont& fonte, const QRectF& area, int flags, const QString& texto) {
    return QFontMetricsF(fonte).boundingRect(area, flags, texto);
}

// The 0.01 tolerance keeps a text whose measured width equals the box width from being rejected by
// floating-point rounding.
bool Cabe(const QRectF& usado, const QSizeF& caixa) {
    return usado.width() <= caixa.width() + 0.01 && usado.height() <= caixa.height() + 0.01;
}

// One fitted text: the text (elided only in the last resort), its font, the drawText flags it was
// measured with, and the size it takes.
struct Ajuste {
    QString texto;
    QFont fonte;
    int flags = 0;
    QSizeF usado;
};

// The largest font (from `tamanho` down) at which `texto` fits `caixa`: on one line while the font
// is not below `menorSemQuebra`, then wrapped between words while the font stays legible, then
// anywhere (a long transaction code has no spaces). A text that does not fit even then is
// shortened with an ellipsis at the smallest font: it is never drawn past its box.
Ajuste Ajustar(const QString& texto, int tamanho, bool negrito, QSizeF caixa, int alinhamento,
               int menorSemQuebra) {
    // Measuring in a box at the origin makes the result independent of where the text is finally
    // placed.
    const QRectF area(QPointF(0, 0), caixa);
    const auto tentar = [&](int size, int flags) -> std::optional<Ajuste> {
        const QFont fonte = Fonte(size, negrito);
        const QRectF usado = Medida(fonte, area, flags, texto);
        if (!Cabe(usado, caixa)) {
            return std::nullopt;
        }
        return Ajuste{texto, fonte, flags, usado.size()};
    };
    // Example: a receipt value of size 20 gets menorSemQuebra 14, so it tries one line at 20 down
    // to 14, then word wrap from 20 down to 11, then wrap anywhere from 20 down to 6.
    const int umaLinha = alinhamento | Qt::AlignTop | Qt::TextSingleLine;
    for (int size = tamanho; size >= std::max(menorSemQuebra, kMenorFonte); --size) {
        if (auto ok = tentar(size, umaLinha)) {
            return *ok;
        }
    }
    // Each pass restarts at the full size, so a wrapped text keeps the largest font that fits; a
    // text smaller than kMenorLegivel skips this pass entirely.
    for (int size = tamanho; size >= kMenorLegivel; --size) {
        if (auto ok = tentar(size, alinhamento | Qt::AlignTop | Qt::TextWordWrap)) {
            return *ok;
        }
    }
    for (int size = tamanho; size >= kMenorFonte; --size) {
        if (auto ok = tentar(size, alinhamento | Qt::AlignTop | Qt::TextWrapAnywhere)) {
            return *ok;
        }
    }
    // The last resort keeps one line at the smallest font and cuts the text to the box's width
    // with a trailing ellipsis.
    const QFont fonte = Fonte(kMenorFonte, negrito);
    const QString curto = QFontMetricsF(fonte).elidedText(texto, Qt::ElideRight, caixa.width());
    return Ajuste{curto, fonte, umaLinha, Medida(fonte, area, umaLinha, curto).size()};
}

// As many hyphens as fit `largura` on one line.
Ajuste Hifens(int tamanho, bool negrito, qreal largura) {
    const QFont fonte = Fonte(tamanho, negrito);
    const QFontMetricsF metricas(fonte);
    // The 0.1 floor keeps the division below finite for a font that reports no advance for a
    // hyphen.
    const qreal hifen = std::max<qreal>(0.1, metricas.horizontalAdvance(QLatin1Char('-')));
    // The count is first estimated from one hyphen's advance, then lowered until the whole run
    // measures within the width, since the run's width need not be exactly that many advances.
    auto quantos = static_cast<int>(std::floor(largura / hifen));
    while (quantos > 0 && metricas.horizontalAdvance(QString(quantos, QLatin1Char('-'))) > largura) {
        --quantos;
    }
    // std::max keeps the count at or above zero for a width narrower than one hyphen.
    const QString texto(std::max(quantos, 0), QLatin1Char('-'));
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine;
    return Ajuste{texto, fonte, flags, Medida(fonte, QRectF(0, 0, largura, kSemLimite), flags, texto).size()};
}

// Design units to points: the page's width, unless its height holds less than `altura`.
TLayoutImpressao Escalar(const QRect& page, qreal altura) {
    // Example: a 842 by 595 page with a height of 480 gives min(842/418, 595/480) = 1.2396, so the
    // height decides; the page is then 679.2 units wide, sobra is 130.6, and the design's x 0
    // lands 161.9 points from the page's left edge.
    TLayoutImpressao layout;
    // Both sides are at least 1, so an empty page rect never divides by zero.
    const qreal largura = std::max(1, page.width());
    const qreal alto = std::max(1, page.height());
    layout.escala = std::min(largura / kLarguraImpressao, alto / altura);
    layout.pagina = QRectF(0, 0, largura / layout.escala, alto / layout.escala);
    // A page fitted by its height gets the design centred across it.
    const qreal sobra = (layout.pagina.width() - kLarguraImpressao) / 2;
    layout.origem = QPointF(page.left() + sobra * layout.escala, page.top());
    layout.pagina.translate(-sobra, 0);
    return layout;
}

// The pixels of a module of a QR picture drawn as a grid (every module a square of whole pixels):
// the greatest common divisor of the runs of one colour along its rows; 1 for a picture that is not
// such a grid.
int PixelsPorModulo(const QImage& imagem) {
    // Pixels are classed as dark or light by the 128 threshold on the grayscale copy.
    const QImage cinza = imagem.convertToFormat(QImage::Format_Grayscale8);
    int passo = 0;
    // The scan stops as soon as the step is 1, since no gcd can go lower.
    for (int y = 0; y < cinza.height() && passo != 1; ++y) {
        const uchar* linha = cinza.constScanLine(y);
        int corrida = 1;
        // x runs one past the last pixel so each row's final run is counted; gcd(0, n) is n, so
        // the first run starts the step. Example: runs 8, 16 and 8 give 8.
        for (int x = 1; x <= cinza.width(); ++x) {
            if (x < cinza.width() && (linha[x] < 128) == (linha[x - 1] < 128)) {
                ++corrida;
                continue;
            }
            passo = std::gcd(passo, corrida);
            corrida = 1;
        }
    }
    // An empty image leaves the step at 0, which is answered as 1.
    return std::max(passo, 1);
}

// The picture that stands in for a QR code that could not be read: a dashed frame with the three
// corner marks of a QR code, in grey, and "QR Code indisponível" in the middle. Nothing a phone
// could take for a code.
void DesenharQrCodeIndisponivel(QPainter& painter, const QRectF& area) {
    // The placeholder is a square on the area's shorter side, centred; nothing is drawn for an
    // empty area.
    const qreal lado = std::min(area.width(), area.height());
    if (lado <= 0) {
        return;
    }
    const QRectF quadro(area.center().x() - lado / 2, area.center().y() - lado / 2, lado, lado);
    const QColor cinza(0x9A, 0xA4, 0xB2);
    // The dash width grows with the square but never falls below 0.5 units.
    const qreal traco = std::max<qreal>(0.5, lado / 80);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(cinza, traco, Qt::DashLine));
    // Half a stroke is inset on each side so the frame's line stays inside the square.
    const qreal meio = traco / 2;
    painter.drawRoundedRect(quadro.adjusted(meio, meio, -meio, -meio), lado * 0.04, lado * 0.04);
    const qreal canto = lado * 0.2;
    const qreal recuo = lado * 0.1;
    // The top-left, top-right and bottom-left corners get an outlined square a fifth of the side
    // wide, inset a tenth of the side, with a filled centre of 40% of the mark.
    const QPointF cantos[] = {quadro.topLeft() + QPointF(recuo, recuo),
                              quadro.topRight() + QPointF(-recuo - canto, recuo),
                              quadro.bottomLeft() + QPointF(recuo, -recuo - canto)};
    for (const QPointF& origem : cantos) {
        painter.setPen(QPen(cinza, lado * 0.03));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(origem, QSizeF(canto, canto)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(cinza);
        painter.drawRect(
            QRectF(origem + QPointF(canto * 0.3, canto * 0.3), QSizeF(canto * 0.4, canto * 0.4)));
    }
    // The caption's size is 7.5% of the side, clamped to the smallest font.
    QFont fonte = Fonte(std::max(kMenorFonte, static_cast<int>(lado * 0.075)), true);
    painter.setFont(fonte);
    painter.setPen(cinza);
    // The caption's box lies between the upper and the lower corner marks.
    const QRectF texto(quadro.left() + recuo, quadro.top() + recuo + canto, lado - 2 * recuo,
                       lado - 2 * (recuo + canto));
    painter.drawText(texto, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("QR Code indisponível"));
    painter.restore();
}

// Translating and then scaling makes every line's area and the QR square, all in design units,
// land in page points; the painter's state is restored at the end.
void Desenhar(QPainter& painter, const TLayoutImpressao& layout, const QImage& qrCode) {
    painter.save();
    painter.translate(layout.origem);
    painter.scale(layout.escala, layout.escala);
    painter.setOpacity(1.0);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    for (const TLinhaImpressa& linha : layout.linhas) {
        painter.setFont(linha.fonte);
        painter.drawText(linha.area, linha.flags, linha.texto);
    }
    // The receipt's layout has an empty QR square, so it gets neither the placeholder nor an
    // image.
    if (qrCode.isNull() && !layout.qrCode.isEmpty()) {
        DesenharQrCodeIndisponivel(painter, layout.qrCode);
    } else if (!qrCode.isNull() && !layout.qrCode.isEmpty()) {
        // Without smoothing or antialiasing, the modules keep sharp edges.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setRenderHint(QPainter::Antialiasing, false);
        const QTransform mundo = painter.worldTransform();
        // Pixel alignment is only worked out for a transform without rotation or shear; any other
        // transform draws the image straight into the scaled square.
        if (mundo.type() <= QTransform::TxScale) {
            // On whole device pixels, and as many of them for every module, so no module comes out
            // wider than its neighbours.
            const qreal dpr = painter.device() != nullptr ? painter.device()->devicePixelRatio() : 1.0;
            const QRectF dispositivo = mundo.mapRect(layout.qrCode);
            // lado is the QR square's shorter side in whole device pixels.
            const int lado =
                static_cast<int>(std::floor(std::min(dispositivo.width(), dispositivo.height()) * dpr));
            int desenhado = lado;
            // Example: a 290-pixel square image with 10 pixels per module has 29 modules; with
            // lado 500 the drawn side is 500 / 29 * 29 = 493, and 3 pixels are left before it on
            // each axis.
            if (qrCode.width() == qrCode.height()) {
                const int modulos = qrCode.width() / PixelsPorModulo(qrCode);
                if (modulos > 0 && lado >= modulos) {
                    desenhado = lado / modulos * modulos;
                }
            }
            // Rounding the edge up puts the image on a whole device pixel, and the offset centres
            // the shrunk square in the space it was given.
            const qreal esquerda = std::ceil(dispositivo.left() * dpr) + (lado - desenhado) / 2;
            const qreal topo = std::ceil(dispositivo.top() * dpr) + (lado - desenhado) / 2;
            // With the world transform reset, the rectangle is given in the device's logical
            // units, so each edge in device pixels is divided by dpr.
            painter.setWorldTransform(QTransform());
            painter.drawImage(QRectF(esquerda / dpr, topo / dpr, desenhado / dpr, desenhado / dpr), qrCode);
        } else {
            painter.drawImage(layout.qrCode, qrCode);
        }
    }
    painter.restore();
}

// ---- The QR sheet ----

constexpr qreal kMargemTitulo = 5;
constexpr qreal kMargemInstrucao = 15;
constexpr qreal kEspaco = 4;

// lateral is the side margin, acima and abaixo the space above and below, and quebra marks a text
// that wraps at its full size instead of shrinking on one line.
struct ItemFolha {
    QString texto;  // empty: a rule of hyphens
    int tamanho;
    bool negrito;
    qreal lateral;
    qreal acima;
    qreal abaixo;
    bool quebra;
};

// The texts from the top of the design, and the height they take.
qreal EmpilharFolha(const QString& valorMostrado, std::vector<TLinhaImpressa>* linhas) {
    const ItemFolha itens[] = {
        {QStringLiteral("COBRANÇA VIA PIX GERADA"), 26, true, kMargemTitulo, kMargemTitulo, kMargemTitulo,
         false},
        {QString(), 20, true, kRecuo, 0, kEspaco, false},
        {QStringLiteral("Escaneie o QRCode abaixo para efetuar o pagamento"), 24, false, kMargemInstrucao, 0,
         kEspaco, true},
        {QString(), 20, true, kRecuo, 0, kEspaco, false},
        {QStringLiteral("VALOR"), 24, false, kRecuo, 0, 0, false},
        {QStringLiteral("R$ ") + valorMostrado.trimmed(), 24, true, kRecuo, 0, kEspaco, false},
    };
    // y accumulates in design units from the top; each item's box starts where the previous one
    // ended plus its own spacing.
    qreal y = 0;
    for (const ItemFolha& item : itens) {
        // Example: the title's width is 418 - 2 * 5 = 408, and the instruction's is 418 - 2 * 15 =
        // 388.
        const qreal largura = kLarguraImpressao - 2 * item.lateral;
        const Ajuste ajuste = item.texto.isEmpty() ? Hifens(item.tamanho, item.negrito, largura)
                                                   : Ajustar(item.texto, item.tamanho, item.negrito,
                                                             QSizeF(largura, kSemLimite), Qt::AlignHCenter,
                                                             item.quebra ? item.tamanho + 1 : kMenorFonte);
        y += item.acima;
        // The line's box is as tall as the measured text; campo stays empty on the sheet.
        linhas->push_back({ajuste.texto,
                           ajuste.fonte,
                           QRectF(item.lateral, y, largura, ajuste.usado.height()),
                           ajuste.flags,
                           {}});
        y += ajuste.usado.height() + item.abaixo;
    }
    // The height of all stacked texts, which is where the QR square may start.
    return y;
}

// ---- The receipt ----

constexpr qreal kEspacoValor = 6;

// Each text has a fixed box: x and y are its top-left corner, largura its width and ate the y
// where the next text below starts.
struct ItemComprovante {
    QString texto;
    std::string campo;  // empty: a heading or label
    qreal x;
    qreal y;
    qreal largura;
    qreal ate;  // where the next text below starts
    int tamanho;
    bool negrito;
    bool centrado;
};

// A member's string value with surrounding blanks trimmed.
std::string Membro(const json::Value& recebido, std::string_view nome) {
    return std::string(Trim(JsonGetString(&recebido, nome)));
}

QString OuTraco(const std::string& texto) {
    return IsBlank(texto) ? QStringLiteral("-") : QString::fromStdString(std::string(Trim(texto)));
}

// A number or a string is accepted; a point-decimal reading is tried first, then the Brazilian
// format, and an unreadable or non-finite value shows "-".
QString ValorRecebido(const json::Value& recebido) {
    const json::Value* valor = recebido.find("fmp_cobranca_valor_recebido");
    if (valor == nullptr || !(valor->isNumber() || valor->isString()) || IsBlank(valor->text())) {
        return QStringLiteral("-");
    }
    std::optional<double> numero = ParseDecimalPoint(Trim(valor->text()));
    if (!numero) {
        numero = ParseDecimalBr(valor->text());
    }
    if (!numero || !std::isfinite(*numero)) {
        return QStringLiteral("-");
    }
    return QStringLiteral("R$ ") + QString::fromStdString(FormatMoney(*numero));
}

std::vector<ItemComprovante> ItensComprovante(const json::Value& recebido) {
    // The left column is 217 - 4 - 10 = 203 wide and the right one 418 - 4 - 217 = 197; the agency
    // is 140 - 14 = 126 wide and the account 418 - 4 - 140 = 274.
    constexpr qreal kInteira = kLarguraImpressao - 2 * kRecuo;
    constexpr qreal kDireita = 217;
    constexpr qreal kConta = 140;
    constexpr qreal kEntreColunas = 10;
    constexpr qreal kEsquerda = kDireita - kRecuo - kEntreColunas;
    constexpr qreal kAgencia = kConta - kRecuo - kEntreColunas;
    const auto valor = [&](std::string_view campo) { return OuTraco(Membro(recebido, campo)); };
    const QString documento = OuTraco(FormatCpfCnpj(Membro(recebido, "fmp_pagador_documento")));
    // Each entry reads {texto, campo, x, y, largura, ate, tamanho, negrito, centrado}; a value
    // with a campo always sits directly under its label.
    return {
        {QStringLiteral("COMPROVANTE DE PAGAMENTO"), {}, kRecuo, 2, kInteira, 34, 22, true, true},
        {QStringLiteral("Data de pagamento"), {}, kRecuo, 34, kEsquerda, 62, 20, false, false},
        {QStringLiteral("Valor recebido"),
         {},
         kDireita,
         34,
         kLarguraImpressao - kRecuo - kDireita,
         62,
         20,
         false,
         false},
        {valor("fmp_pagamento_data"), "fmp_pagamento_data", kRecuo, 62, kEsquerda, 103, 20, true, false},
        {ValorRecebido(recebido), "fmp_cobranca_valor_recebido", kDireita, 62,
         kLarguraImpressao - kRecuo - kDireita, 103, 20, true, false},
        {QStringLiteral("DADOS BANCÁRIOS"), {}, kRecuo, 103, kInteira, 136, 22, true, true},
        {QStringLiteral("Pagador"), {}, kRecuo, 136, kInteira, 164, 20, false, false},
        {valor("fmp_pagador_nome"), "fmp_pagador_nome", kRecuo, 164, kInteira, 200, 20, true, false},
        {QStringLiteral("Documento"), {}, kRecuo, 200, kInteira, 228, 20, false, false},
        {documento, "fmp_pagador_documento", kRecuo, 228, kInteira, 264, 20, true, false},
        {QStringLiteral("Banco"), {}, kRecuo, 264, kInteira, 292, 20, false, false},
        {valor("fmp_pagador_banco"), "fmp_pagador_banco", kRecuo, 292, kInteira, 330, 20, true, false},
        {QStringLiteral("Agência"), {}, kRecuo, 330, kAgencia, 358, 20, false, false},
        {QStringLiteral("Conta"),
         {},
         kConta,
         330,
         kLarguraImpressao - kRecuo - kConta,
         358,
         20,
         false,
         false},
        {valor("fmp_pagador_agencia"), "fmp_pagador_agencia", kRecuo, 358, kAgencia, 399, 20, true, false},
        {valor("fmp_pagador_conta"), "fmp_pagador_conta", kConta, 358, kLarguraImpressao - kRecuo - kConta,
         399, 20, true, false},
        // 32 high as the other headings, so a font with tall accents keeps the heading at 22.
        {QStringLiteral("ID DA TRANSAÇÃO"), {}, kRecuo, 399, kInteira, 431, 22, true, true},
        {valor("fmp_pagamento_transacao_id"), "fmp_pagamento_transacao_id", kRecuo, 431, kInteira,
         kAlturaComprovante, 20, true, false},
    };
}

// ---- The PDF receipt ----

constexpr const char* kSemComprovante = "Não foi possível obter o comprovante de pagamento.";
// Each of these texts is returned as is to the operator by ObterComprovantePdf.
constexpr const char* kSemConexaoComprovante =
    "Não foi possível obter o comprovante de pagamento: a plataforma de pagamentos não respondeu. "
    "Verifique a sua conexão com a internet e tente novamente.";
constexpr const char* kSemSessao =
    "Não foi possível obter o comprovante de pagamento: a sessão na plataforma de pagamentos terminou. "
    "Entre novamente e tente outra vez.";
constexpr const char* kSemCobranca =
    "Não foi possível obter o comprovante de pagamento: a cobrança não foi informada.";
constexpr const char* kBase64Invalido = "O comprovante recebido da plataforma não pôde ser lido.";
constexpr const char* kNaoBaixado = "Não foi possível baixar o comprovante de pagamento.";
constexpr const char* kNaoPdf = "O comprovante recebido não é um PDF válido.";
constexpr const char* kNaoEnviado = "A plataforma de pagamentos não enviou o comprovante de pagamento.";

std::string NaoGravado(const fs::path& destino) {
    return "Não foi possível gravar o comprovante de pagamento em " + destino.string() + ".";
}

// The session's value of a column of the chosen company link; empty without one.
std::string DaSessao(TDm& dm, std::string_view coluna) {
    // Without a session there is no company link to read, so the answer is empty.
    if (!dm.session) {
        return {};
    }
    // A failure to read the column counts as no value.
    try {
        return std::string(Trim(dm.qrUsuarioEmpresa().field(coluna).asString()));
    } catch (const std::exception&) {
        return {};
    }
}

// A file shorter than four bytes fails the read and counts as not a PDF.
bool ComecaComPdf(const fs::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    char inicio[4] = {};
    return entrada.read(inicio, sizeof inicio) && std::string_view(inicio, sizeof inicio) == "%PDF";
}

// The error_code overload makes an unreadable path answer false instead of throwing.
bool Existe(const fs::path& arquivo) {
    std::error_code ec;
    return fs::exists(arquivo, ec);
}

void Apagar(const fs::path& arquivo) {
    std::error_code ec;
    fs::remove(arquivo, ec);
}

// Only an HTTP 2xx answer counts.
// The receipt holds the payer's data: it is downloaded into a private folder and takes its name
// owner-only, once the server said 2xx.
bool Baixar(const std::string& url, const fs::path& destino) {
    // The download goes to the partial path that ReplacePrivateFile hands over, and the callback's
    // answer tells it whether the transfer succeeded.
    return ReplacePrivateFile(destino, [&url](const fs::path& parcial) {
        const std::shared_ptr<TApi> api = TApi::New(TApiVariant::Resource, "", 20000, 20000);
        api->SetSecureProtocols(SSL3 | TLS12);
        const IResponsePtr answer = api->DownloadFile(url, parcial);
        const THttpResponse* http = answer ? answer->GetResponse() : nullptr;
        // A missing answer or response, or any status outside 200 to 299, is a failed download.
        return http != nullptr && http->StatusCode >= 200 && http->StatusCode < 300;
    });
}

}  // namespace

// The height given to Escalar is the texts, a QR of its natural size round(418 * 2 / 3) = 279, and
// the bottom margin, so the whole design fits the page's height.
TLayoutImpressao LayoutFolhaQrCode(const QRect& page, const QString& valorMostrado) {
    std::vector<TLinhaImpressa> linhas;
    const qreal textos = EmpilharFolha(valorMostrado, &linhas);
    const qreal qrNatural = std::round(kLarguraImpressao * 2 / 3);
    TLayoutImpressao layout = Escalar(page, textos + qrNatural + kMargemTitulo);
    layout.linhas = std::move(linhas);
    // The QR goes square into the height left under the amount, centred both ways.
    const qreal topo = textos;
    // The QR takes the smaller of its natural side and the height left above the bottom margin
    // (never below 0), and any extra height is shared equally above and below it.
    const qreal fundo = layout.pagina.bottom() - kMargemTitulo;
    const qreal lado = std::max<qreal>(0, std::min(qrNatural, fundo - topo));
    layout.qrCode = QRectF((kLarguraImpressao - lado) / 2, topo + (fundo - topo - lado) / 2, lado, lado);
    return layout;
}

TLayoutImpressao LayoutComprovante(const QRect& page, const json::Value& recebido) {
    // The receipt is scaled so its fixed design height of 480 fits the page.
    TLayoutImpressao layout = Escalar(page, kAlturaComprovante);
    for (const ItemComprovante& item : ItensComprovante(recebido)) {
        // A value keeps clear of the label below it, however many lines it takes.
        const qreal abaixo = item.campo.empty() ? 0 : kEspacoValor;
        const QSizeF caixa(item.largura, item.ate - item.y - abaixo);
        // A value shrinks to about two thirds of its size on one line before it wraps.
        const int menorSemQuebra = item.campo.empty() ? kMenorFonte : item.tamanho * 2 / 3 + 1;
        const Ajuste ajuste = Ajustar(item.texto, item.tamanho, item.negrito, caixa,
                                      item.centrado ? Qt::AlignHCenter : Qt::AlignLeft, menorSemQuebra);
        layout.linhas.push_back(
            {ajuste.texto, ajuste.fonte, QRectF(QPointF(item.x, item.y), caixa), ajuste.flags, item.campo});
    }
    return layout;
}

void PaintFolhaQrCode(QPainter& painter, const QRect& page, const QString& valorMostrado,
                      const QImage& qrCode) {
    Desenhar(painter, LayoutFolhaQrCode(page, valorMostrado), qrCode);
}

void PaintComprovante(QPainter& painter, const QRect& page, const json::Value& recebido) {
    // The null image draws no placeholder here, because the receipt's QR square is empty.
    Desenhar(painter, LayoutComprovante(page, recebido), QImage());
}

std::string ObterComprovantePdf(TDm& dm, const json::Value& recebido, const fs::path& destino) {
    {
        std::error_code ec;
        // fs::remove reports no error for a missing file, so only a file that cannot be removed
        // stops here; clearing it first means the later checks see only what this call wrote.
        fs::remove(destino, ec);
        if (ec) {
            return NaoGravado(destino);
        }
    }
    // The payer's link comes first; only without one is the platform asked for the receipt.
    std::string link = Membro(recebido, "fmp_pagador_link_url");
    try {
        if (link.empty()) {
            const std::string idpk = Membro(recebido, "fmp_idpk");
            if (idpk.empty()) {
                return kSemCobranca;
            }
            // Without an API there is no platform to ask, which the operator sees as a connection
            // failure.
            if (!dm.api) {
                return kSemConexaoComprovante;
            }
            std::string empresa = Membro(recebido, "fmp_empresa_idpk");
            if (empresa.empty()) {
                empresa = DaSessao(dm, "use_empresa_idpk");
            }
            std::string filial = Membro(recebido, "fmp_filial_idpk");
            if (filial.empty()) {
                filial = DaSessao(dm, "use_filial_idpk");
            }
            // A branch of "0" is sent empty.
            if (filial == "0") {
                filial.clear();
            }
            const auto answer = dm.api->FinanceiroMovimento().Pix().GetComprovantePagamentoPDF(
                TPixComprovantePagamentoPDF::New()->setIdpk(idpk)->setEmpresaIdpk(empresa)->setFilialIdpk(
                    filial));
            // No answer with a blank login token means the session has ended; otherwise the
            // platform did not respond.
            if (!answer) {
                return IsBlank(dm.api->Login().Token()) ? kSemSessao : kSemConexaoComprovante;
            }
            const auto& obj = answer->Obj();
            // A status other than "sucesso" shows the platform's own message, or the generic one
            // when it sent none.
            if (obj.Status != "sucesso") {
                return IsBlank(obj.Mensagem) ? kSemComprovante : obj.Mensagem;
            }
            // A Base64 file is written to the destination; an empty one leaves the link, read
            // below, as the source.
            if (!IsBlank(obj.File_base64) && !Base64ToFile(obj.File_base64, destino)) {
                Apagar(destino);
                return kBase64Invalido;
            }
            link = std::string(Trim(obj.Link_url));
        }
        // The link is only downloaded when nothing was written yet, so a decoded Base64 file is
        // never overwritten.
        if (!Existe(destino) && !link.empty() && !Baixar(link, destino)) {
            Apagar(destino);  // an error page or a broken transfer
            return kNaoBaixado;
        }
    } catch (const std::exception&) {
        Apagar(destino);
        return NaoGravado(destino);
    }
    // Neither a file nor a link came back, so there is nothing to keep.
    if (!Existe(destino)) {
        return kNaoEnviado;
    }
    // A file that is not a PDF (such as a page of text) is removed.
    if (!ComecaComPdf(destino)) {
        Apagar(destino);
        return kNaoPdf;
    }
    // An empty text means the PDF is at the destination.
    return {};
}

}  // namespace quenbal::screens
