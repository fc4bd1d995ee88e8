// The PIX payment screen (route "FINANCEIRO/PIX"): the QR view of a charge waiting for payment (the
// QR code, the amount, print, share, close with "Manter" or "Excluir"), checked every 1.5 s until
// the platform reads it paid, then the paid view (the amount received, the payer, the message, the
// printed receipt and the platform's PDF). The checks belong to the charge's life (TCobrancaPix):
// they go on behind a dialog, stop when the screen is left, and nothing of a left screen or of
// another charge shows here.
#pragma once

#include <QImage>
#include <QPointer>
#include <filesystem>
#include <optional>
#include <string>

#include "app/cobranca_pix.h"
#include "client/responses.h"
#include "common/json.h"
#include "shell/frame_pai.h"

namespace quenbal::screens {

// The paid view's parameters from the platform's record of a paid charge: "tipo"
// "COBRANCA_RECEBIDA", fmp_idpk (text), fmp_status, the payer's members, the amount received
// (number), the payer's link and the charge's message, in that order.
json::Value ParametrosCobrancaRecebida(
    const talvenor::response::financeiroMovimentoPixInstantaneo::get::TRegistros& r);

// The QR view's parameters ("tipo" "NOVA_COBRANCA") for a charge record just created or read back:
// its QR picture is downloaded first into `qrCode` (the file of the charge shown last, removed
// before, so a picture of another charge is never shown for this one) and named by
// "qrcode_filepath" when it came. Runs on a background task.
template <class TRegistro>
json::Value ParametrosNovaCobranca(const TRegistro& r, json::Value idpk, double valor,
                                   const std::filesystem::path& qrCode) {
    std::error_code ec;
    std::filesystem::remove(qrCode, ec);
    QImage imagem;
    const bool baixou = !r.Fmp_link_qrcode.empty() && BaixarImagem(r.Fmp_link_qrcode, qrCode, &imagem);
    json::Value p = json::Value::Object();
    p.add("tipo", "NOVA_COBRANCA");
    p.add("fmp_valor", valor);
    p.add("fmp_idpk", std::move(idpk));
    p.add("fmp_pix_tipo", r.Fmp_pix_tipo);
    p.add("fmp_link_qrcode", r.Fmp_link_qrcode);
    if (baixou) {
        p.add("qrcode_filepath", qrCode.string());
    }
    p.add("fmp_hash", r.Fmp_hash);
    p.add("fmp_link_compartilhamento", r.Fmp_link_compartilhamento);
    p.add("fmp_descricao", r.Fmp_descricao);
    return p;
}

class TFrmPix : public shell::TFrmPai {
    Q_OBJECT
  public:
    static constexpr int kIntervaloMs = 1500;

    explicit TFrmPix(QWidget* owner = nullptr);
    ~TFrmPix() override;

    // "NOVA_COBRANCA": the QR view of the charge; "COBRANCA_RECEBIDA": the paid view.
    void setParams(const json::Value& params) override;
    void LoadLayout() override;
    void FrameEnter() override;
    void FrameKeyUp(QObject* sender, int& key, QChar& keyChar, Qt::KeyboardModifiers shift) override;
    // The window closed with a charge waiting asks as the screen's own close does: "Manter" keeps
    // it and closes, "Excluir" closes once the platform confirmed the cancellation, Escape stays.
    bool CloseRequested(std::function<void()> closeNow) override;
    // The desktop session ends with a charge waiting: its cancellation is asked, and standard
    // error names the charge and what became of it.
    void SessionEnding() override;
    // A charge of this screen waits for payment (neither paid nor known to be gone).
    bool CobrancaAberta() const;

    void CobrancaPix(bool visible);
    void PagamentoAprovado(bool visible);
    void btnFecharClick();
    void Excluir();
    void Circle1Click();  // share
    void rcBtnImprimirClick();
    void rcBtnAvancarClick();
    void rcComprovanteClick();
    void btnImprimirComprovanteClick();
    void btnVisualizarPDFClick();

    const std::string& PixIdpk() const { return FPixIdpk; }
    const std::string& Hash() const { return FHash; }
    const std::string& LinkCompartilhamento() const { return FLinkCompartilhamento; }
    const std::optional<json::Value>& PixRecebido() const { return FPixRecebido; }
    TCobrancaPix* Cobranca() const { return cobranca_; }
    const QImage& QrCode() const { return qrImage_; }

    // The QR view.
    shell::TLayout* lyPix = nullptr;
    shell::TText* txMostre = nullptr;
    shell::TRectangle* rcQrFundo = nullptr;
    shell::TRectangle* rcQRCode = nullptr;
    shell::TText* txSemQrCode = nullptr;
    shell::TRectangle* rcValor = nullptr;
    shell::TText* edtCobrancaValor = nullptr;
    shell::TRectangle* rcBtnImprimir = nullptr;
    shell::TCircle* Circle1 = nullptr;
    shell::TCircle* btnFechar = nullptr;
    shell::TText* txAguardando = nullptr;
    // In place of "Aguardando o pagamento..." while the checks get no answer from the platform.
    shell::TText* txSemConexao = nullptr;
    // The paid view.
    shell::TLayout* lyPgtoAprovado = nullptr;
    shell::TText* txPagamentoRecebido = nullptr;
    shell::TText* txValorRecebido = nullptr;
    shell::TText* txPagador = nullptr;
    shell::TRectangle* rcDescricao = nullptr;
    shell::TText* txComprovanteDescricao = nullptr;
    shell::TRectangle* rcBtnAvancar = nullptr;
    shell::TRectangle* rcComprovante = nullptr;
    shell::TCircle* Circle3 = nullptr;
    shell::TRectangle* rcImpressao = nullptr;
    shell::TRectangle* btnImprimirComprovante = nullptr;
    shell::TRectangle* btnVisualizarPDF = nullptr;
    shell::TRectangle* rcImpressaoContinuar = nullptr;

  signals:
    // The paid view was shown for a charge this screen was following.
    void pagamentoRecebido(const QString& pagador, double valor);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Build();
    void BuildQr();
    void BuildPago();
    void Posicionar();
    void MostrarQrCode(const QImage& image);
    void MostrarConexao(bool respondeu);
    void Seguir(const json::Value& params);
    // The QR of the charge in `params` for `valor`: drawn here from fmp_hash, else its picture.
    void CarregarQrCode(const json::Value& params, Centavos valor);
    void ParametrosPagos(const json::Value& params);
    void Voltar();
    bool Ativo() const;
    // The question of a charge still waiting: "Manter" runs `manter`, "Excluir" cancels it and
    // runs `depoisDeExcluir` once the platform confirmed; Escape answers "Manter" unless `escapeFica`.
    void PerguntarFechar(std::function<void()> manter, std::function<void()> depoisDeExcluir,
                         bool escapeFica);

    std::string FPixIdpk;
    std::string FHash;
    std::string FLinkCompartilhamento;
    std::optional<json::Value> FPixRecebido;
    QImage qrImage_;
    QPointer<TCobrancaPix> cobranca_;
    bool noAr_ = false;  // between FrameEnter and FrameExit
    bool excluindo_ = false;
    std::function<void()> fecharAposExcluir_;  // the window closes once the cancellation is confirmed
    int geracaoQr_ = 0;                        // a QR download for an earlier charge is dropped
    bool painelComprovante_ = false;
};

}  // namespace quenbal::screens
