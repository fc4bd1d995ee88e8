// One instant PIX charge from its creation to its end: created on the platform (with a new login
// when the token in hand is refused), its copy-and-paste text checked and drawn here as the QR (the
// platform's picture downloaded for the files, or instead when there is no text), checked until it
// is paid, cancelled on request. The windows only show it and decide what its end means to them.
//
// The promise it keeps: it never reports a cancellation the platform did not confirm (or a charge
// that was never created), it always reports a charge the platform reads as "Liquidado" as paid,
// and a charge it created is not left waiting on the platform when it ends without payment, as far
// as the platform can be reached. A cancellation, once asked for, stands: it is retried, reading the
// charge in between, until it is confirmed, overtaken by the payment, or its time runs out.
//
// Lives on the interface thread; the platform is reached from background tasks, one at a time.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "client/api.h"
#include "client/responses.h"
#include "common/json.h"
#include "common/money.h"
#include "shell/thread.h"

namespace quenbal {

// A login's answer as the run reads it.
enum class TLoginResultado {
    Aceito,        // status "sucesso"
    Recusado,      // the platform refused the user and password
    SemResposta,   // no answer at all
    Indisponivel,  // an HTTP error or an answer that is not the platform's JSON
};
TLoginResultado ClassificarLogin(const std::shared_ptr<talvenor::api::IResponseLogar>& answer);
// The message for a login that was not accepted (empty for Aceito).
std::string MensagemLogin(TLoginResultado resultado);

// Downloads an image into `path`: it counts only when the server said 2xx and the bytes are a
// picture; `path` is replaced whole or not at all.
bool BaixarImagem(const std::string& url, const std::filesystem::path& path, QImage* image);
// Writes `imagem` as a PNG into `path`, replaced whole or not at all.
bool GravarImagem(const QImage& imagem, const std::filesystem::path& path);

class TCobrancaPix : public QObject {
    Q_OBJECT
  public:
    enum class Estado {
        Nova,         // nothing asked yet
        Registrando,  // the creation (and, without a text to draw, the QR download) is running
        Aguardando,   // open on the platform, checked until paid
        Cancelando,   // a cancellation stands
        Encerrada,    // paid, cancelled or failed: nothing more happens
    };

    // What to charge.
    struct Pedido {
        std::string empresaIdpk;
        std::string contaIdpk;
        std::string descricao;
        Centavos valor = 0;              // exact: shown, sent and matched as this one value
        std::filesystem::path qrImagem;  // where the QR picture is written (the platform's, or the drawing)
        std::string filialIdpk;          // sent with the creation, reads and cancellations when not empty
        // The operator's charge screen: the charge's type, a sharing link, this device's push
        // registration, and a charge that stays when its picture cannot be had (the screen shows the
        // key and a placeholder). The till asks none of these and cancels a charge without picture.
        std::string pixTipo;
        bool gerarLink = false;
        std::string pushToken;
        std::string pushAplicativoIdpk;
        bool qrObrigatorio = true;
    };

    static constexpr int kIntervaloPagamentoMs = 1000;
    static constexpr int kIntervaloSemConexaoMs = 4000;
    static constexpr int kLimiteCancelamentoMs = 30000;
    // The pause after a refused or unanswered login grows from the check interval up to this.
    static constexpr int kPausaLoginMaximaMs = 15000;

    using TRegistroPago = talvenor::response::financeiroMovimentoPixInstantaneo::get::TRegistros;

    // `api` may be null (no platform: every call goes unanswered); it outlives this object.
    explicit TCobrancaPix(talvenor::api::TTalvenorApi* api, QObject* parent = nullptr);
    ~TCobrancaPix() override;

    // The user and password of the session, for a new login when the platform refuses the token.
    void setCredenciais(const std::string& email, const std::string& senha);
    void setIntervaloPagamentoMs(int value) { intervaloPagamentoMs_ = value; }
    // How long a cancellation (or the search for a charge whose creation got no answer) is tried.
    void setLimiteCancelamentoMs(int value) { limiteCancelamentoMs_ = value; }
    // How long checks go on while the platform refuses every new login: past it the run ends with the
    // could-not-confirm message naming the charge (the till). Negative: they never stop (the
    // operator's screen, where the session's end takes the operator back to the login).
    void setLimiteSemLoginMs(int value) { limiteSemLoginMs_ = value; }
    // While this answers true no payment check starts (the program is replacing itself).
    void setPausa(std::function<bool()> value) { pausa_ = std::move(value); }
    // A cancellation that stands (the till: retried until settled or its time runs out), or one
    // attempt whose refusal is reported through OnCancelamentoRecusado and leaves the charge open and
    // checked again (the operator's screen).
    void setCancelamentoPersistente(bool value) { cancelamentoPersistente_ = value; }

    // Creates the charge; only from Nova.
    void Criar(const Pedido& pedido);
    // Follows a charge that exists already (made elsewhere, or reopened): checked until paid; only
    // from Nova. `registro` holds at least fmp_idpk.
    void Acompanhar(const Pedido& pedido, json::Value registro);
    // Stops the checks, and drops what a check already under way brings back; Retomar starts them
    // again (a screen that was left and came back).
    void Pausar();
    void Retomar();
    // Asks for the cancellation. While registering it is carried out as soon as the charge exists;
    // with an open charge it starts at once and stands until the end. Nothing once ended.
    void Cancelar();

    Estado estado() const { return estado_; }
    // The open charge: fmp_idpk (number), fmp_empresa_idpk (text), fmp_pix_tipo, fmp_link_qrcode,
    // fmp_hash, fmp_link_compartilhamento, fmp_descricao, fmp_chave. Nothing before and after.
    const std::optional<json::Value>& Registro() const { return registro_; }
    const QImage& QrCode() const { return qrCode_; }
    // The last platform call got an answer.
    bool TemInternet() const { return temInternet_; }
    bool Verificando() const { return verificando_; }
    bool CancelamentoPedido() const { return cancelamentoPedido_; }
    int TarefasEmAndamento() const { return tarefas_.EmAndamento(); }

    // Hand-overs, on the interface thread.
    std::function<void()> OnCriada;                                   // Registrando -> Aguardando
    std::function<void(const TRegistroPago& registro)> OnPaga;        // ended: paid
    std::function<void(const std::string& mensagem)> OnSemPagamento;  // ended: cancelled or failed
    std::function<void(const QString& texto)> OnAviso;                // worth a toast; it goes on
    // The platform stopped answering (false) or answered again (true): the value of TemInternet()
    // each time it changes.
    std::function<void(bool respondeu)> OnConexao;
    std::function<void(bool cancelando)> OnCancelando;  // a cancellation runs / ended
    std::function<void()> OnOcioso;                     // the last background task has handed back
    // A single cancellation attempt the platform did not confirm: its message (or a fixed text);
    // the charge stays open and is checked again.
    std::function<void(const std::string& mensagem)> OnCancelamentoRecusado;

    // The outcome of a cancellation that runs to its end.
    struct Cancelamento {
        enum class Fim { Cancelada, Paga, NaoConfirmada } fim = Fim::NaoConfirmada;
        std::optional<TRegistroPago> pago;
        std::string mensagem;  // the platform's last refusal, if any
    };

  private:
    struct Credenciais {
        std::string email;
        std::string senha;
    };
    struct Contexto;  // what a background task needs, copied for it

    void Verificar();
    // The open charge's picture file (Pedido::qrImagem) in the background, for a QR drawn here.
    void GravarArquivoQrCode();
    // `leituraVazia`: started by a read without the charge, which proves nothing by itself: it
    // stands (bounded) whoever asked, and an unconfirmed end means the state is unknown.
    void IniciarCancelamento(const std::string& mensagemAoCancelar, bool leituraVazia = false);
    int PausaAposLogin() const;
    void Terminar();
    void Pagar(const TRegistroPago& registro);
    void SemPagamento(const std::string& mensagem);
    void Avisar(const QString& texto);
    void MarcarConexao(bool respondeu);
    std::shared_ptr<Contexto> NovoContexto() const;

    talvenor::api::TTalvenorApi* api_;
    Credenciais credenciais_;
    int intervaloPagamentoMs_ = kIntervaloPagamentoMs;
    int limiteCancelamentoMs_ = kLimiteCancelamentoMs;
    int limiteSemLoginMs_ = kLimiteCancelamentoMs;
    std::function<bool()> pausa_;
    bool cancelamentoPersistente_ = true;
    bool pausado_ = false;
    int geracao_ = 0;  // a check started under an older generation is dropped when it hands back

    Estado estado_ = Estado::Nova;
    Pedido pedido_;
    std::optional<json::Value> registro_;
    QImage qrCode_;
    bool temInternet_ = true;
    bool verificando_ = false;
    bool cancelamentoPedido_ = false;
    // New logins of the checks that did not succeed in a row, and since when the platform refuses them.
    int falhasLogin_ = 0;
    QElapsedTimer loginRecusadoDesde_;
    // The platform's last refusal of a check, told once.
    std::string recusaAvisada_;
    shell::TTarefas tarefas_{this, "charge task"};
    QTimer* tmVerificacao_ = nullptr;
};

}  // namespace quenbal
