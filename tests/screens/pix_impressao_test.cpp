// The printed QR sheet and payment receipt on the paper sizes printers report (A4, 80 and 58 mm
// rolls, a landscape A5), rendered onto real images and read back (the QR by zbarimg), and the PDF
// receipt of a charge paid on the sandbox platform fetched into a real file.
#include "screens/pix_impressao.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/cobranca_pix.h"
#include "client/pix_params.h"
#include "common/json.h"
#include "common/json_helpers.h"
#include "common/text.h"
#include "screens/sessao.h"
#include "store/connection.h"
#include "store/query.h"
#include "tests/screens/screens_fixture.h"

namespace quenbal::screens::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kComprovantePath = "/api/v1/FinanceiroMovimento/PixPagamentoGerarPDF";
constexpr int kPixelsPorPonto = 2;
// The smallest QR side (points) a phone still reads from paper: one inch.
constexpr qreal kMenorQrCodePontos = 72;
// White canvas (points) around the page: ink found there was drawn off the page.
constexpr int kBorda = 24;

struct Papel {
    const char* nome;
    QSize pontos;
};
const Papel kPapeis[] = {
    {"a4", {595, 842}},
    {"bobina80", {227, 567}},
    {"bobina58", {164, 425}},
    {"a5_deitado", {595, 420}},
};

struct Cobranca {
    int idpk = 0;
    std::string hash;
    std::string linkQrCode;
};

// A page drawn by `pintar` onto a white canvas at 2 pixels per point, the page `kBorda` points in
// from the canvas's edges.
struct Render {
    QImage canvas;
    QRect paginaPx;  // the page on the canvas
    QImage Pagina() const { return canvas.copy(paginaPx); }
};

Render Renderizar(QSize pontos, const std::function<void(QPainter&, const QRect&)>& pintar) {
    Render render;
    render.canvas = QImage((pontos + QSize(2 * kBorda, 2 * kBorda)) * kPixelsPorPonto,
                           QImage::Format_ARGB32_Premultiplied);
    render.canvas.fill(Qt::white);
    render.paginaPx = QRect(QPoint(kBorda, kBorda) * kPixelsPorPonto, pontos * kPixelsPorPonto);
    QPainter painter(&render.canvas);
    painter.setRenderHint(QPainter::Antialiasing);  // as the printers draw
    painter.scale(kPixelsPorPonto, kPixelsPorPonto);
    pintar(painter, QRect(QPoint(kBorda, kBorda), pontos));
    return render;
}

bool Tinta(QRgb pixel) {
    return qGray(pixel) < 245;
}

// Pixels with ink outside the page.
int TintaForaDaPagina(const Render& render) {
    int count = 0;
    for (int y = 0; y < render.canvas.height(); ++y) {
        for (int x = 0; x < render.canvas.width(); ++x) {
            if (!render.paginaPx.contains(x, y) && Tinta(render.canvas.pixel(x, y))) {
                ++count;
            }
        }
    }
    return count;
}

int TintaEm(const QImage& image, const QRect& area) {
    int count = 0;
    const QRect dentro = area.intersected(image.rect());
    for (int y = dentro.top(); y <= dentro.bottom(); ++y) {
        for (int x = dentro.left(); x <= dentro.right(); ++x) {
            count += Tinta(image.pixel(x, y)) ? 1 : 0;
        }
    }
    return count;
}

// A rectangle of the design in the canvas's pixels (the layout was made for the page where it lies
// on the canvas).
QRect EmPixels(const TLayoutImpressao& layout, const QRectF& design) {
    const QRectF pontos(layout.origem + design.topLeft() * layout.escala, design.size() * layout.escala);
    return QRectF(pontos.topLeft() * kPixelsPorPonto, pontos.size() * kPixelsPorPonto).toAlignedRect();
}

// Every text fits its rectangle at its font, every rectangle lies on the page, and no two overlap.
void EsperarLinhasNaPagina(const TLayoutImpressao& layout) {
    for (std::size_t i = 0; i < layout.linhas.size(); ++i) {
        const TLinhaImpressa& linha = layout.linhas[i];
        SCOPED_TRACE(linha.texto.toStdString());
        const QRectF usado = QFontMetricsF(linha.fonte).boundingRect(linha.area, linha.flags, linha.texto);
        EXPECT_GE(usado.left(), linha.area.left() - 0.01);
        EXPECT_LE(usado.right(), linha.area.right() + 0.01);
        EXPECT_GE(usado.top(), linha.area.top() - 0.01);
        EXPECT_LE(usado.bottom(), linha.area.bottom() + 0.01);
        EXPECT_TRUE(layout.pagina.contains(linha.area)) << "area off the page";
        for (std::size_t j = i + 1; j < layout.linhas.size(); ++j) {
            EXPECT_FALSE(linha.area.intersects(layout.linhas[j].area))
                << "overlaps " << layout.linhas[j].texto.toStdString();
        }
    }
}

fs::path PastaDeImagens() {
    const QString folder = QString::fromUtf8(QUENBAL_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    return fs::path(folder.toStdString());
}

std::string Executar(const QString& programa, const QStringList& argumentos, int* codigo) {
    QProcess processo;
    processo.start(programa, argumentos);
    if (!processo.waitForFinished(60000)) {
        processo.kill();
        processo.waitForFinished();
        *codigo = -1;
        return {};
    }
    *codigo = processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -1;
    return processo.readAllStandardOutput().toStdString();
}

json::Value Json(const std::string& text) {
    auto parsed = json::Parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed ? *parsed : json::Value::Object();
}

// The value line of the receipt for `campo`.
const TLinhaImpressa* Valor(const TLayoutImpressao& layout, const std::string& campo) {
    for (const TLinhaImpressa& linha : layout.linhas) {
        if (linha.campo == campo) {
            return &linha;
        }
    }
    return nullptr;
}

const char* const kCampos[] = {"fmp_pagamento_data",    "fmp_cobranca_valor_recebido", "fmp_pagador_nome",
                               "fmp_pagador_documento", "fmp_pagador_banco",           "fmp_pagador_agencia",
                               "fmp_pagador_conta",     "fmp_pagamento_transacao_id"};

class PixImpressaoTest : public ScreensTest {
  protected:
    // Logs Ana (Padaria Boa Vista, company 1, account 101) in and writes the session.
    void Entrar() {
        const auto answer =
            Dm->api->Login().Logar(talvenor::api::TLogarParams::New()->setEmail(kAna)->setSenha(kSenha));
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->Obj().Status, "sucesso") << answer->GetResponseData();
        SalvarLogin(*Dm, answer->Obj(), kSenha, false);
        ASSERT_TRUE(Dm->qrUsuarioEmpresa().active() && !Dm->qrUsuarioEmpresa().eof());
    }

    // A charge of `valor` created on the platform as the charge screen creates it.
    Cobranca Criar(double valor) {
        using namespace talvenor::api;
        const auto registro = TFinanceiroMovimentoPix::New()
                                  ->setFinanceiroContaIdpk2("101")
                                  ->setDescricao("Pão e café")
                                  ->setValor(valor);
        const auto params = TFinanceiroMovimentoPixInstantaneoPost::New()->setEmpresaIdpk("1");
        params->addFinanceiroMovimentoPix(registro);
        const auto answer = Dm->api->FinanceiroMovimento().Pix().Post(params);
        Cobranca out;
        EXPECT_TRUE(answer && answer->Obj().Status == "sucesso" && !answer->Obj().Registros.empty())
            << (answer ? answer->GetResponseData() : "no answer");
        if (answer && !answer->Obj().Registros.empty()) {
            const auto& r = answer->Obj().Registros.front();
            out = {static_cast<int>(r.Fmp_idpk), r.Fmp_hash, r.Fmp_link_qrcode};
        }
        return out;
    }

    // Pays `idpk` with `pagador` overriding the simulated payer; answers the paid view's parameters
    // (the charge's identifiers and its payment members).
    json::Value Pagar(int idpk, const std::string& pagador) {
        const json::Value payer = Json(pagador);
        std::string error;
        EXPECT_TRUE(server().pay(idpk, &payer, &error)) << error;
        return Recebido(idpk);
    }

    json::Value Recebido(int idpk) {
        json::Value recebido = json::Value::Object();
        const auto charge = server().charge(idpk);
        EXPECT_TRUE(charge);
        if (!charge) {
            return recebido;
        }
        for (const char* name : {"fmp_idpk", "fmp_empresa_idpk", "fmp_filial_idpk"}) {
            recebido.add(name, JsonGetString(&*charge, name));
        }
        if (const json::Value* pagamento = charge->find("pagamento"); pagamento && pagamento->isObject()) {
            for (const json::Member& member : pagamento->members()) {
                recebido.add(member.name, member.value);
            }
        }
        return recebido;
    }

    fs::path Destino() const { return dir_ / "home" / "Documentos" / "comprovante_pix.pdf"; }
};

// ---------------------------------------------------------------------------------------------
// The QR sheet

// The sheet of a real charge on every paper: its QR reads back as the charge's payload, nothing is
// drawn off the page, the texts fit their places and the QR square is big enough for a phone.
TEST_F(PixImpressaoTest, QrSheetReadsBackOnEveryPaperAndStaysOnThePage) {
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) {
        GTEST_SKIP() << "zbarimg is not installed: the printed QR cannot be read back";
    }
    ASSERT_NO_FATAL_FAILURE(Entrar());
    const Cobranca cobranca = Criar(1234.5);
    ASSERT_FALSE(cobranca.hash.empty());
    QImage qrCode;
    ASSERT_TRUE(BaixarImagem(cobranca.linkQrCode, dir_ / "qrcode.png", &qrCode));
    const QString valor = QStringLiteral("1.234,50");

    for (const Papel& papel : kPapeis) {
        SCOPED_TRACE(papel.nome);
        const QPoint paginaPontos(kBorda, kBorda);
        const TLayoutImpressao layout = LayoutFolhaQrCode(QRect(paginaPontos, papel.pontos), valor);
        const Render render = Renderizar(papel.pontos, [&](QPainter& painter, const QRect& page) {
            PaintFolhaQrCode(painter, page, valor, qrCode);
        });
        const fs::path png = PastaDeImagens() / ("impressao-folha-" + std::string(papel.nome) + ".png");
        ASSERT_TRUE(render.Pagina().save(QString::fromStdString(png.string())));

        EXPECT_EQ(TintaForaDaPagina(render), 0);
        int codigo = 0;
        const std::string lido = Executar(QStringLiteral("zbarimg"),
                                          {"--raw", "-q", QString::fromStdString(png.string())}, &codigo);
        EXPECT_EQ(codigo, 0);
        EXPECT_EQ(QString::fromStdString(lido).trimmed().toStdString(), cobranca.hash);

        // The texts, top to bottom, each on the page and whole.
        std::vector<std::string> textos;
        for (const TLinhaImpressa& linha : layout.linhas) {
            textos.push_back(linha.texto.contains(QLatin1Char('-')) &&
                                     linha.texto.count(QLatin1Char('-')) == linha.texto.size()
                                 ? "---"
                                 : linha.texto.toStdString());
        }
        EXPECT_EQ(textos, (std::vector<std::string>{"COBRANÇA VIA PIX GERADA", "---",
                                                    "Escaneie o QRCode abaixo para efetuar o pagamento",
                                                    "---", "VALOR", "R$ 1.234,50"}));
        EsperarLinhasNaPagina(layout);
        ASSERT_FALSE(layout.linhas.empty());
        // The heading's ink is on the page, in its place.
        EXPECT_GT(TintaEm(render.canvas, EmPixels(layout, layout.linhas.front().area)), 50);

        // The rules: one line of hyphens across the width; one more would not fit.
        for (const TLinhaImpressa& linha : layout.linhas) {
            if (linha.texto.startsWith(QLatin1Char('-'))) {
                const QFontMetricsF metricas(linha.fonte);
                EXPECT_GT(metricas.horizontalAdvance(linha.texto + QLatin1Char('-')), linha.area.width());
                EXPECT_GT(linha.texto.size(), 30);
            }
        }

        // The QR: square, under the texts, centred across the page, at least an inch on paper,
        // about two thirds of the design's width when the page has the room.
        const QRectF qr = layout.qrCode;
        EXPECT_DOUBLE_EQ(qr.width(), qr.height());
        EXPECT_GE(qr.top(), layout.linhas.back().area.bottom());
        EXPECT_TRUE(layout.pagina.contains(qr));
        EXPECT_NEAR(layout.origem.x() + qr.center().x() * layout.escala - paginaPontos.x(),
                    papel.pontos.width() / 2.0, 1.0);
        EXPECT_GE(qr.width() * layout.escala, kMenorQrCodePontos);
        EXPECT_NEAR(qr.width(), kLarguraImpressao * 2 / 3, 1.0);
        // Drawn sharp: the QR's area holds only black and white.
        const QRect qrPx = EmPixels(layout, qr).adjusted(2, 2, -2, -2);
        int cinza = 0;
        for (int y = qrPx.top(); y <= qrPx.bottom(); ++y) {
            for (int x = qrPx.left(); x <= qrPx.right(); ++x) {
                const int g = qGray(render.canvas.pixel(x, y));
                cinza += g > 20 && g < 235 ? 1 : 0;
            }
        }
        EXPECT_EQ(cinza, 0) << "the QR was smoothed";
        // Every module as wide as the others: the runs of one colour across the middle of the code
        // are whole multiples of the narrowest one.
        std::vector<int> corridas;
        const int meio = qrPx.center().y();
        for (int x = qrPx.left(), inicio = x; x <= qrPx.right() + 1; ++x) {
            if (x > qrPx.right() ||
                Tinta(render.canvas.pixel(x, meio)) != Tinta(render.canvas.pixel(inicio, meio))) {
                corridas.push_back(x - inicio);
                inicio = x;
            }
        }
        ASSERT_GT(corridas.size(), 4u);
        // The first and last runs hold the quiet zone, cut by the inset.
        const std::vector<int> internas(corridas.begin() + 1, corridas.end() - 1);
        const int modulo = *std::min_element(internas.begin(), internas.end());
        for (const int corrida : internas) {
            EXPECT_EQ(corrida % modulo, 0) << "a run of " << corrida << " pixels with modules of " << modulo;
        }
    }
}

// Amounts and pages that push the one-line texts: they get a smaller font, never a cut.
TEST_F(PixImpressaoTest, QrSheetShrinksLongAmountsInsteadOfCuttingThem) {
    struct Caso {
        const char* nome;
        QSize pontos;
        QString valor;
    };
    const Caso casos[] = {
        {"large amount on a 58 mm roll", {164, 425}, QStringLiteral("99.999.999.999,99")},
        {"huge amount on A4", {595, 842}, QStringLiteral("9.999.999.999.999.999.999.999,99")},
        {"empty amount", {227, 567}, QString()},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const TLayoutImpressao layout =
            LayoutFolhaQrCode(QRect(QPoint(kBorda, kBorda), caso.pontos), caso.valor);
        EsperarLinhasNaPagina(layout);
        ASSERT_EQ(layout.linhas.size(), 6u);
        EXPECT_EQ(layout.linhas.back().texto, QStringLiteral("R$ ") + caso.valor);
        const Render render = Renderizar(caso.pontos, [&](QPainter& painter, const QRect& page) {
            PaintFolhaQrCode(painter, page, caso.valor, QImage());
        });
        EXPECT_EQ(TintaForaDaPagina(render), 0);
    }
}

// A sheet printed without a readable QR image still prints every text, and the QR's square holds the
// placeholder picture (grey, inside the square), never a blank: nothing a phone could read.
TEST_F(PixImpressaoTest, QrSheetWithoutAnImagePrintsTheTextsAndThePlaceholder) {
    const QString valor = QStringLiteral("12,50");
    for (const Papel& papel : kPapeis) {
        SCOPED_TRACE(papel.nome);
        const TLayoutImpressao layout = LayoutFolhaQrCode(QRect(QPoint(kBorda, kBorda), papel.pontos), valor);
        const Render render = Renderizar(papel.pontos, [&](QPainter& painter, const QRect& page) {
            PaintFolhaQrCode(painter, page, valor, QImage());
        });
        const fs::path png =
            PastaDeImagens() / ("impressao-folha-sem-qrcode-" + std::string(papel.nome) + ".png");
        ASSERT_TRUE(render.Pagina().save(QString::fromStdString(png.string())));
        EXPECT_EQ(TintaForaDaPagina(render), 0);
        ASSERT_EQ(layout.linhas.size(), 6u);
        for (const TLinhaImpressa& linha : layout.linhas) {
            EXPECT_GT(TintaEm(render.canvas, EmPixels(layout, linha.area)), 0) << linha.texto.toStdString();
        }
        // The placeholder fills its square with grey strokes and a caption; no ink spills out of it.
        const QRect qrPx = EmPixels(layout, layout.qrCode);
        const int dentro = TintaEm(render.canvas, qrPx);
        EXPECT_GT(dentro, qrPx.width() * qrPx.height() / 50) << "an empty square";
        const QRect abaixo(qrPx.left(), qrPx.bottom() + 4, qrPx.width(),
                           render.paginaPx.bottom() - qrPx.bottom() - 4);
        EXPECT_EQ(TintaEm(render.canvas, abaixo), 0);
        int escuros = 0;
        for (int y = qrPx.top(); y <= qrPx.bottom(); ++y) {
            for (int x = qrPx.left(); x <= qrPx.right(); ++x) {
                escuros += qGray(render.canvas.pixel(x, y)) < 60 ? 1 : 0;
            }
        }
        EXPECT_EQ(escuros, 0) << "the placeholder is drawn in grey, not as a code";
    }
}

// ---------------------------------------------------------------------------------------------
// The receipt

TEST_F(PixImpressaoTest, ReceiptShowsEachValueFormattedOrADash) {
    struct Caso {
        const char* nome;
        std::string recebido;
        std::map<std::string, std::string> esperado;  // campo -> text; the others show "-"
    };
    const Caso casos[] = {
        {"complete, company payer",
         R"({"fmp_pagamento_data":"05/03/2025 14:30:12","fmp_cobranca_valor_recebido":12.5,
             "fmp_pagador_nome":"Maria Souza","fmp_pagador_documento":"12345678000195",
             "fmp_pagador_banco":"Banco do Brasil S.A.","fmp_pagador_agencia":"1234",
             "fmp_pagador_conta":"56789-0","fmp_pagamento_transacao_id":"E00000000202503051430abcdefghijk"})",
         {{"fmp_pagamento_data", "05/03/2025 14:30:12"},
          {"fmp_cobranca_valor_recebido", "R$ 12,50"},
          {"fmp_pagador_nome", "Maria Souza"},
          {"fmp_pagador_documento", "12.345.678/0001-95"},
          {"fmp_pagador_banco", "Banco do Brasil S.A."},
          {"fmp_pagador_agencia", "1234"},
          {"fmp_pagador_conta", "56789-0"},
          {"fmp_pagamento_transacao_id", "E00000000202503051430abcdefghijk"}}},
        {"person payer, amount as text with thousands",
         R"({"fmp_pagador_documento":"123.456.789-09","fmp_cobranca_valor_recebido":"1234567.891"})",
         {{"fmp_pagador_documento", "123.456.789-09"}, {"fmp_cobranca_valor_recebido", "R$ 1.234.567,89"}}},
        {"nothing sent", R"({})", {}},
        {"blank, null and unreadable values",
         R"({"fmp_pagamento_data":"   ","fmp_cobranca_valor_recebido":"abc","fmp_pagador_nome":null,
             "fmp_pagador_documento":"12345","fmp_pagador_banco":"","fmp_pagador_agencia":{},
             "fmp_pagador_conta":" ","fmp_pagamento_transacao_id":null})",
         {}},
        {"zero received",
         R"({"fmp_cobranca_valor_recebido":0})",
         {{"fmp_cobranca_valor_recebido", "R$ 0,00"}}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const TLayoutImpressao layout = LayoutComprovante(QRect(0, 0, 595, 842), Json(caso.recebido));
        for (const char* campo : kCampos) {
            const TLinhaImpressa* linha = Valor(layout, campo);
            ASSERT_NE(linha, nullptr) << campo;
            const auto it = caso.esperado.find(campo);
            EXPECT_EQ(linha->texto.toStdString(), it == caso.esperado.end() ? "-" : it->second) << campo;
        }
    }
}

// The three headings of the receipt, "ID DA TRANSAÇÃO" among them, are 22 bold and centred; the
// labels are 20 regular.
TEST_F(PixImpressaoTest, ReceiptHeadingsAreTwentyTwoBold) {
    const json::Value recebido = Json(R"({"fmp_pagamento_transacao_id":"E00000000202503051430abcdefghijk"})");
    for (const Papel& papel : kPapeis) {
        SCOPED_TRACE(papel.nome);
        const TLayoutImpressao layout =
            LayoutComprovante(QRect(QPoint(kBorda, kBorda), papel.pontos), recebido);
        std::map<std::string, const TLinhaImpressa*> porTexto;
        for (const TLinhaImpressa& linha : layout.linhas) {
            porTexto[linha.texto.toStdString()] = &linha;
        }
        for (const char* titulo : {"COMPROVANTE DE PAGAMENTO", "DADOS BANCÁRIOS", "ID DA TRANSAÇÃO"}) {
            SCOPED_TRACE(titulo);
            ASSERT_TRUE(porTexto.contains(titulo));
            const TLinhaImpressa& linha = *porTexto.at(titulo);
            EXPECT_EQ(linha.fonte.pixelSize(), 22);
            EXPECT_TRUE(linha.fonte.bold());
            EXPECT_TRUE(linha.flags & Qt::AlignHCenter);
            EXPECT_TRUE(linha.campo.empty());
        }
        for (const char* rotulo : {"Data de pagamento", "Pagador", "Agência"}) {
            ASSERT_TRUE(porTexto.contains(rotulo));
            EXPECT_EQ(porTexto.at(rotulo)->fonte.pixelSize(), 20) << rotulo;
            EXPECT_FALSE(porTexto.at(rotulo)->fonte.bold()) << rotulo;
        }
        // The transaction's value comes under its heading.
        const TLinhaImpressa* id = Valor(layout, "fmp_pagamento_transacao_id");
        ASSERT_NE(id, nullptr);
        EXPECT_GE(id->area.top(), porTexto.at("ID DA TRANSAÇÃO")->area.bottom());
        EsperarLinhasNaPagina(layout);
    }
}

// The receipt on every paper, with ordinary and with overlong values: each value is drawn whole,
// inside its place, and nothing leaves the page.
TEST_F(PixImpressaoTest, ReceiptFitsEveryPaperEvenWithLongValues) {
    const std::string longo(97, 'x');
    const std::string comuns =
        R"({"fmp_pagamento_data":"05/03/2025 14:30:12","fmp_cobranca_valor_recebido":12.5,
            "fmp_pagador_nome":"Maria Souza","fmp_pagador_documento":"12345678000195",
            "fmp_pagador_banco":"Banco do Brasil S.A.","fmp_pagador_agencia":"1234",
            "fmp_pagador_conta":"56789-0","fmp_pagamento_transacao_id":"E00000000202503051430abcdefghijk"})";
    const std::string longos =
        R"j({"fmp_pagamento_data":"quarta-feira, 05 de março de 2025 às 14:30:12 (horário de Brasília)",
            "fmp_cobranca_valor_recebido":123456789012.34,
            "fmp_pagador_nome":"Maria Aparecida dos Santos de Souza Albuquerque Cavalcanti de Oliveira e Silva",
            "fmp_pagador_documento":"12345678000195",
            "fmp_pagador_banco":"Banco Cooperativo Sicredi S.A. - Cooperativa de Crédito de Livre Admissão",
            "fmp_pagador_agencia":"0001-9 Agência Central","fmp_pagador_conta":"123456789012345-6 Conta Pagamento",
            "fmp_pagamento_transacao_id":"E18236120202503051430s0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ)j" +
        longo + R"("})";
    const std::pair<const char*, std::string> conteudos[] = {{"comuns", comuns}, {"longos", longos}};
    for (const auto& [nome, texto] : conteudos) {
        const json::Value recebido = Json(texto);
        for (const Papel& papel : kPapeis) {
            SCOPED_TRACE(std::string(nome) + " on " + papel.nome);
            const QPoint paginaPontos(kBorda, kBorda);
            const TLayoutImpressao layout = LayoutComprovante(QRect(paginaPontos, papel.pontos), recebido);
            EsperarLinhasNaPagina(layout);
            EXPECT_LE(kAlturaComprovante * layout.escala, papel.pontos.height() + 0.01);
            for (const char* campo : kCampos) {
                const TLinhaImpressa* linha = Valor(layout, campo);
                ASSERT_NE(linha, nullptr);
                EXPECT_FALSE(linha->texto.contains(QChar(0x2026))) << campo << " was shortened";
                EXPECT_LE(linha->fonte.pixelSize(), 20);
            }
            const Render render = Renderizar(papel.pontos, [&](QPainter& painter, const QRect& page) {
                PaintComprovante(painter, page, recebido);
            });
            EXPECT_EQ(TintaForaDaPagina(render), 0);
            // Every text is drawn where the layout puts it.
            for (const TLinhaImpressa& linha : layout.linhas) {
                EXPECT_GT(TintaEm(render.canvas, EmPixels(layout, linha.area)), 0)
                    << linha.texto.toStdString();
            }
            const fs::path png =
                PastaDeImagens() / ("impressao-comprovante-" + std::string(nome) + "-" + papel.nome + ".png");
            EXPECT_TRUE(render.Pagina().save(QString::fromStdString(png.string())));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The PDF receipt

TEST_F(PixImpressaoTest, PdfOfAPaidChargeIsSavedAndReadable) {
    ASSERT_NO_FATAL_FAILURE(Entrar());
    const Cobranca cobranca = Criar(12.5);
    ASSERT_GT(cobranca.idpk, 0);
    const json::Value recebido = Pagar(cobranca.idpk, R"({"fmp_pagador_nome":"Maria Souza"})");
    // An old receipt at the destination is replaced.
    WriteTextFile(Destino(), "an older receipt");
    server().clearRequests();

    EXPECT_EQ(ObterComprovantePdf(*Dm, recebido, Destino()), "");

    ASSERT_TRUE(fs::exists(Destino()));
    EXPECT_TRUE(ReadBinaryFile(Destino()).starts_with("%PDF"));
    const auto pedidos = Requests("GET", kComprovantePath);
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].path, std::string(kComprovantePath) + "/" + std::to_string(cobranca.idpk));
    EXPECT_EQ(pedidos[0].query, "empresa_idpk=1");
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        GTEST_SKIP() << "pdftotext is not installed: the receipt's text cannot be read back";
    }
    int codigo = 0;
    const std::string texto =
        Executar(QStringLiteral("pdftotext"), {QString::fromStdString(Destino().string()), "-"}, &codigo);
    EXPECT_EQ(codigo, 0);
    EXPECT_NE(texto.find("Maria Souza"), std::string::npos) << texto;
}

// Whatever goes wrong, no file is left at the destination (not even an older one) and the operator
// is told why.
TEST_F(PixImpressaoTest, PdfFailuresLeaveNoFileAndSayWhy) {
    struct Caso {
        const char* nome;
        std::optional<sandbox::FaultKind> falha;  // on the receipt path
        bool pagar;
        std::string link;  // the payer's link, "{base}" standing for the sandbox's address
        std::string mensagem;
        bool pedeAPlataforma;
    };
    const Caso casos[] = {
        {"an error page instead of the receipt", sandbox::FaultKind::Malformed, true, "",
         "Não foi possível obter o comprovante de pagamento.", true},
        {"server error", sandbox::FaultKind::ServerError, true, "", "Erro interno do servidor.", true},
        {"charge not paid yet", std::nullopt, false, "",
         "O comprovante só está disponível para cobranças pagas.", true},
        {"payer link answers a web page", std::nullopt, true, "{base}/cobranca/{id}",
         "O comprovante recebido não é um PDF válido.", false},
        {"payer link not found", std::nullopt, true, "{base}/comprovantes/{id}.pdf",
         "Não foi possível baixar o comprovante de pagamento.", false},
    };
    ASSERT_NO_FATAL_FAILURE(Entrar());
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const Cobranca cobranca = Criar(7.25);
        ASSERT_GT(cobranca.idpk, 0);
        json::Value recebido = caso.pagar ? Pagar(cobranca.idpk, "{}") : Recebido(cobranca.idpk);
        const std::string link = ReplaceAll(ReplaceAll(caso.link, "{base}", server().baseUrl()), "{id}",
                                            std::to_string(cobranca.idpk));
        JsonSetString(&recebido, "fmp_pagador_link_url", link);
        if (caso.falha) {
            server().addFault({kComprovantePath, "GET", 1, *caso.falha});
        }
        WriteTextFile(Destino(), "%PDF-1.4 an older receipt");
        server().clearRequests();

        EXPECT_EQ(ObterComprovantePdf(*Dm, recebido, Destino()), caso.mensagem);

        EXPECT_FALSE(fs::exists(Destino()));
        EXPECT_EQ(Requests("GET", kComprovantePath).size(), caso.pedeAPlataforma ? 1u : 0u);
        server().clearFaults();
    }
}

// The company and branch the receipt is asked for: the paid view's, else the session's; a branch
// "0" is no branch at all.
TEST_F(PixImpressaoTest, PdfRequestNamesTheCompanyAndBranch) {
    struct Caso {
        const char* nome;
        std::string empresa;  // fmp_empresa_idpk of the paid view
        std::string filial;   // fmp_filial_idpk of the paid view
        std::optional<int> filialDaSessao;
        std::string query;
    };
    const Caso casos[] = {
        {"branch 0 of the charge", "", "0", std::nullopt, "empresa_idpk=1"},
        {"branch of the charge", "1", "7", 5, "empresa_idpk=1&filial_idpk=7"},
        {"branch of the session", "", "", 5, "empresa_idpk=1&filial_idpk=5"},
        {"branch 0 of the session", "", "", 0, "empresa_idpk=1"},
        {"company of the charge", "3", "", std::nullopt, "empresa_idpk=3"},
    };
    ASSERT_NO_FATAL_FAILURE(Entrar());
    const Cobranca cobranca = Criar(3);
    ASSERT_GT(cobranca.idpk, 0);
    const json::Value pago = Pagar(cobranca.idpk, "{}");
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        store::ExecuteStatement(
            Dm->conexao(), "update usuario_empresa set use_filial_idpk = :filial",
            {{"filial",
              caso.filialDaSessao ? store::TValue(std::int64_t{*caso.filialDaSessao}) : store::TValue()}});
        Dm->qrUsuarioEmpresa().refresh();
        json::Value recebido = pago;
        JsonSetString(&recebido, "fmp_empresa_idpk", caso.empresa);
        JsonSetString(&recebido, "fmp_filial_idpk", caso.filial);
        server().clearRequests();

        ObterComprovantePdf(*Dm, recebido, Destino());

        const auto pedidos = Requests("GET", kComprovantePath);
        ASSERT_EQ(pedidos.size(), 1u);
        EXPECT_EQ(pedidos[0].query, caso.query);
    }
}

}  // namespace
}  // namespace quenbal::screens::test
