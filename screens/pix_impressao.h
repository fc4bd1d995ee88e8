// What the PIX screen prints and saves: the QR sheet (heading, rules, instruction, the amount and
// the QR code) and the payment receipt (date, amount, payer, document, bank, agency, account and
// transaction), laid out at their design width of 418 points and scaled to the printer's page; and
// the platform's PDF receipt fetched into the Documents folder.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "common/json.h"

namespace quenbal {
class TDm;
}

namespace quenbal::screens {

inline constexpr const char* kTituloFolhaQrCode = "Fintech - Pix instantâneo";
inline constexpr const char* kTituloComprovante = "Comprovante de pagamento PIX";

// Both pages are laid out in design units (418 wide) and drawn scaled by `escala`, so the page's
// width is filled; a page too short for the design is fitted by its height instead (and the design
// centred across it), so the QR keeps two thirds of the design's width on any paper. Every text
// lies inside its rectangle at its font (a text that would not fit gets a smaller font, then wraps),
// and every rectangle inside the page.
inline constexpr qreal kLarguraImpressao = 418;
inline constexpr qreal kAlturaComprovante = 480;

struct TLinhaImpressa {
    QString texto;
    QFont fonte;
    QRectF area;        // design units
    int flags = 0;      // Qt alignment and wrapping for QPainter::drawText
    std::string campo;  // on the receipt, the paid view's member a value shows; empty for labels
};
struct TLayoutImpressao {
    qreal escala = 1;  // design units to points
    QPointF origem;    // where the design's (0, 0) lands on the page, in points
    QRectF pagina;     // the page in design units
    std::vector<TLinhaImpressa> linhas;
    QRectF qrCode;  // the QR square in design units (empty on the receipt)
};

TLayoutImpressao LayoutFolhaQrCode(const QRect& page, const QString& valorMostrado);
TLayoutImpressao LayoutComprovante(const QRect& page, const json::Value& recebido);

// The QR sheet: "COBRANÇA VIA PIX GERADA", a rule of hyphens, "Escaneie o QRCode abaixo para
// efetuar o pagamento", a rule, "VALOR", "R$ " + `valorMostrado` (as shown on the screen), and the
// QR code square and centred below; nothing leaves the page. Without a QR image (none could be
// read) the square holds the placeholder picture: a grey dashed frame with the corner marks of a QR
// code and "QR Code indisponível".
void PaintFolhaQrCode(QPainter& painter, const QRect& page, const QString& valorMostrado,
                      const QImage& qrCode);

// The receipt from the paid view's parameters (fmp_pagamento_data as sent, fmp_cobranca_valor_recebido
// formatted "R$ ###,###,##0.00", fmp_pagador_nome, FormatCpfCnpj(fmp_pagador_documento) (empty unless
// 11 or 14 digits), fmp_pagador_banco, fmp_pagador_agencia, fmp_pagador_conta,
// fmp_pagamento_transacao_id); a missing value shows "-".
void PaintComprovante(QPainter& painter, const QRect& page, const json::Value& recebido);

// Fetches the platform's PDF receipt of a paid charge into `destino` (deleted first): the payer's
// link when the paid view has one, else the platform's receipt (its Base64 file, or its link), for
// the charge fmp_idpk of `recebido` in its company and branch (the session's when the parameters
// have none; a branch "0" goes empty). Only a file that starts with "%PDF" is kept. Answers an
// empty text on success, else why (Portuguese, for the operator). Runs on a background task.
std::string ObterComprovantePdf(TDm& dm, const json::Value& recebido, const std::filesystem::path& destino);

}  // namespace quenbal::screens
