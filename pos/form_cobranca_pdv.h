// The point-of-sale charge window: a till starts the program with its configuration, and this
// window logs in, creates one instant PIX charge, shows its QR code and copy-and-paste key (or stays
// minimised), polls until it is paid, obeys the till's cancel, print and copy commands and writes
// the outcome into the return file the till reads. It is the program's only window then.
//
// Every run ends by itself with exactly one return file. The charge's life (creation, checks,
// cancellation, new logins when the platform refuses the token) is a TCobrancaPix; this window
// shows it, takes the till's commands and turns its end into the return file. A window that is
// closed, or a process that is told to stop, before a charge exists ends with
// {"status": "erro", "mensagem": "Cobrança cancelada."}; once a charge is being registered or is
// open, a stop request or the till's cancel stands until the platform confirms the cancellation,
// the charge is found paid, or the cancellation's time runs out.
#pragma once

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/cobranca_pix.h"
#include "common/json.h"
#include "common/money.h"
#include "shell/form_pai.h"

class QComboBox;
class QLineEdit;
class QVariantAnimation;

namespace quenbal::pos {

class TFormCobrancaPDV : public shell::TFormPai {
    Q_OBJECT
  public:
    static constexpr int kIntervaloComandoMs = 500;
    static constexpr int kToastSegundos = 2;
    static constexpr int kToastAltura = 40;
    static constexpr QRgb kToastCor = 0xFFFF0000;
    // A print job sent is said briefly in a dark balloon; one not sent stays long enough to read.
    static constexpr QRgb kToastImpressaoCor = 0xFF1F2630;
    static constexpr int kToastFalhaImpressaoSegundos = 6;
    static constexpr int kToastFalhaImpressaoAltura = 60;  // room for its two or three lines
    // Exit code of a run whose configuration was refused (its return file is written).
    static constexpr int kSaidaRecusada = 2;

    // The till's configuration as read once at start (from a file, Base64, standard input or an
    // updated run's hand-over file).
    struct TConfiguracaoLida {
        std::string texto;
    };
    explicit TFormCobrancaPDV(TConfiguracaoLida configuracao, QWidget* parent = nullptr);
    // `argument` is the till's command-line argument: a configuration file path or Base64 text.
    explicit TFormCobrancaPDV(const QString& argument, QWidget* parent = nullptr);
    ~TFormCobrancaPDV() override;

    // Shows the window as the configuration asks: maximised, or minimised for formVisible false.
    void Exibir();

    // ---- The window's operations ----
    // Reads the configuration, then loads it and creates the charge (first show only).
    void FormShow() override;
    void FormActivate() override;
    // Parses `value` into FObj, clears old files and logs in on a background task; `onLoaded` runs
    // on the interface thread once the charge may be created. Failures end the run.
    void LoadConfigurationObject(const std::string& value, std::function<void()> onLoaded);
    void CobrancaCriar();
    // Cancels the charge and ends the run (the cancel button, F4, the till's "1", a stop request):
    // before a charge exists the run ends at once; while it is registered, once it exists.
    void PixCancelar();
    void tmParamsPixTimer();
    void rcBtnCancelarClick() { PixCancelar(); }
    void rcBtnImprimirClick();
    void rcHashClick();
    void txEditarClick();
    void cbImpressorasChange(int index);
    void crMenuClick();
    void PosicionarQrCode();
    // Writes the outcome as the return file; only the first outcome of a run is written.
    void GravarRetorno(const json::Value& outcome);
    // Fills an empty list with the printers' titles and selects `name` (the active one when empty).
    static void CarregarImpressoras(QComboBox* list, const QString& name);

    // A request to stop from outside (SIGTERM, the session ending): ends the run as soon as that is
    // safe, cancelling an open charge first.
    void SolicitarEncerramento();

    // ---- The update screen over this window ----
    // An update replaces the program only while no charge exists (the updated program, started
    // with the same argument, then makes it) or once the till has its answer (installed for the
    // next sale, not started). In between it waits, with the charge on the screen. The update
    // screen comes up only for an install that can start now; anything else is a line on standard
    // error (and a toast when the window is shown), and the sale goes on as if nothing was found.
    bool AtualizacaoEncontrada(const json::Value& registro, const std::string& impedimento) override;
    bool ContinuarNaNovaVersao() const override;
    bool LiberarInstalacao(std::function<void(bool reiniciar)> instalarDepois) override;
    void InstalacaoIniciada() override;
    void InstalacaoTerminada(bool encerrando) override;
    // The configuration goes to the updated program through an owner-only hand-over file that it
    // reads and deletes: neither the till's Base64 nor its password ever shows on a command line.
    QStringList ArgumentosReinicio() const override;
    // The updated program carries the till's sale from here: this run ends without an answer.
    void EncerrarAposAtualizacao() override;
    // A mandatory update refused: the charge is cancelled, then the run ends.
    void FecharSemAtualizar() override;
    void ContinuarSemAtualizar() override;
    void AtualizacaoAberta() override;
    // This run handed the sale over to the updated program it started.
    bool Substituido() const { return substituido_; }
    // An update waits for the till's answer.
    bool InstalacaoAdiada() const { return static_cast<bool>(instalarDepois_); }

    // ---- State, for the run loop and tests ----
    const std::optional<json::Value>& FObj() const { return FObj_; }
    const std::optional<json::Value>& FPixInstantaneo() const { return cobranca_->Registro(); }
    bool ValidandoPgtoCobranca() const { return cobranca_->Verificando(); }
    bool temInternet() const {
        return cobranca_->estado() == TCobrancaPix::Estado::Nova ? temInternet_ : cobranca_->TemInternet();
    }
    TCobrancaPix& Cobranca() const { return *cobranca_; }
    // The run has ended (its return file is written) and no background task is left.
    bool Encerrado() const { return encerrando_ && TarefasEmAndamento() == 0; }
    // An outcome was given (whether or not the file could be written) / the file is on disk.
    bool RetornoGravado() const { return retornoGravado_; }
    bool RetornoEscrito() const { return retornoEscrito_; }
    // The configuration was refused (not JSON, no user or password, an amount that cannot be
    // charged exactly): the return file says why, and the process exits with kSaidaRecusada.
    bool ConfiguracaoRecusada() const { return configuracaoRecusada_; }
    // The amount of the sale, in cents, once the configuration is loaded.
    Centavos Valor() const { return valor_; }
    std::filesystem::path ReturnFile() const { return returnFile_; }
    std::string ExchangeFolder() const { return exchangeFolder_; }
    int TarefasEmAndamento() const {
        return tarefas_.EmAndamento() + cobranca_->TarefasEmAndamento() + (instalando_ ? 1 : 0);
    }

    // Controls, by their design names.
    shell::TRectangle* rcCobrancaGerar = nullptr;
    shell::TText* txTitulo = nullptr;
    shell::TLine* lnQrCode = nullptr;
    shell::TLayout* lyQrCode = nullptr;
    shell::TRectangle* rcQrCodeFundo = nullptr;
    shell::TRectangle* rcQRCode = nullptr;
    shell::TText* txSemImagem = nullptr;
    shell::TLayout* lyWait = nullptr;
    shell::TRectangle* rcWaitFundo = nullptr;
    shell::TLayout* liRegistrarPai = nullptr;
    shell::TLine* liRegistrarTop = nullptr;
    shell::TLine* liRegistrar = nullptr;
    shell::TText* txRegistrando = nullptr;
    shell::TText* txRegistrandoValor = nullptr;
    shell::TRectangle* rcHashFundo = nullptr;
    shell::TText* txHashCaption = nullptr;
    QLineEdit* edtHash = nullptr;
    shell::TRectangle* rcHash = nullptr;
    shell::TRectangle* rcMenu = nullptr;
    shell::TText* txMarca = nullptr;
    shell::TRectangle* rcStatus = nullptr;
    shell::TArc* arcTrilha = nullptr;
    shell::TArc* arcWait = nullptr;
    shell::TText* txAguardando = nullptr;
    shell::TRectangle* rcValor = nullptr;
    QLineEdit* edtCobrancaValor = nullptr;
    shell::TRectangle* rcDescricao = nullptr;
    shell::TText* txDescription = nullptr;
    shell::TRectangle* rcInstrucoes = nullptr;
    shell::TText* txInstrucoes = nullptr;
    shell::TRectangle* rcBtnCancelar = nullptr;
    shell::TRectangle* rcBtnImprimir = nullptr;
    shell::TLayout* lyImpressora = nullptr;
    shell::TText* txImpressora = nullptr;
    shell::TText* txEditar = nullptr;
    shell::TRectangle* rcPrint = nullptr;
    QComboBox* cbImpressoras = nullptr;
    shell::TCircle* crMenu = nullptr;
    shell::TControl* crMenuIco = nullptr;
    QTimer* tmParamsPix = nullptr;

  signals:
    // The run has ended: the return file is written and no background task is left.
    void finalizado();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate();
    void BuildMainPanel();
    void BuildSidePanel();
    void BuildMenuButton();

    // "End with the failure M": the return file, the open charge released, the program ended.
    void Falhar(const std::string& mensagem);
    // The same for a configuration the till got wrong: the run then exits with kSaidaRecusada.
    void Recusar(const std::string& mensagem);
    // Ends the program once no background task is left; the return file is written first (a
    // cancellation outcome when nothing else was).
    void Encerrar();
    void FinalizarSeLivre();
    // A toast, unless the till asked for the window to stay out of sight.
    void AvisarSeVisivel(const QString& texto);

    // The charge exists: the QR code, the key and the side panel.
    void MostrarCobranca();
    // The configuration's folders can take the run's files; otherwise why not (empty when they can).
    std::string PastasSemGravacao() const;
    void MostrarRegistrando(bool visible);
    void AnimarLinhas();
    void faWaitFinish();
    void MostrarToast(const QString& text);
    void ExibirImpressora();
    bool Largo() const;

    std::string configuracao_;               // the till's configuration text
    mutable std::filesystem::path entrega_;  // a hand-over file not yet taken by an updated run
    std::optional<json::Value> FObj_;
    TCobrancaPix* cobranca_ = nullptr;
    bool temInternet_ = true;  // the login got an answer
    Centavos valor_ = 0;
    bool configuracaoRecusada_ = false;

    std::string exchangeFolder_;
    std::filesystem::path returnFile_;
    bool shown_ = false;
    bool carregando_ = false;  // the login is running
    bool encerrarAposCarga_ = false;
    bool encerrando_ = false;
    bool retornoGravado_ = false;
    bool retornoEscrito_ = false;
    bool finalizado_ = false;
    shell::TTarefas tarefas_{this, "point-of-sale task"};
    std::function<void(bool)> instalarDepois_;  // an update waiting for the till's answer
    bool instalando_ = false;
    bool criarAposInstalacao_ = false;  // the login ended during an install that may fail
    bool substituido_ = false;
    bool menuAberto_ = false;          // crMenu's mark
    bool editandoImpressora_ = false;  // txEditar's mark
    bool arcoInvertido_ = false;       // arcWait's mark

    QVariantAnimation* faWait = nullptr;
    QVariantAnimation* faLine = nullptr;
    QVariantAnimation* faLineTop = nullptr;
};

}  // namespace quenbal::pos
