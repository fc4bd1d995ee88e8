// The history of charges, on the charge screen's "Movimentações" tab: pages of 20 charges of the
// selected company and account, newest first, loaded as the list is scrolled to its end, filtered
// by user (a cashier, user type 1, always sees only their own), each a card with its status colour;
// a waiting charge's QR code can be reopened, and a card's options and the dashboard open the
// front end's pages.
#pragma once

#include <functional>
#include <string>

#include "shell/elements.h"

namespace quenbal::screens {

class TControllerVertScrollBox;
class TFrmCardItemCobranca;

// A charge card's status from the platform's fmp_status, compared exactly: "Aguardando" gold and
// "Pix Pendente" (the QR button shown), "Liquidado" sea green and "Pix Liquidado", "Devolvido" red
// and "Pix Estornado". Any other status leaves the card's own design status ("Pix Recebido", a
// sea-green dot, the QR button shown).
void MostrarStatus(TFrmCardItemCobranca& card, const std::string& status);

class TPainelRecebimentos : public shell::TLayout {
    Q_OBJECT
  public:
    static constexpr int kPagina = 20;
    // Room between the filter rows and the list.
    static constexpr int kEspacoLista = 10;

    explicit TPainelRecebimentos(QWidget* parent = nullptr);

    // Starts over (index and total 0, list cleared and scrolled to the top, the user row shown or
    // hidden by the session's user type) and requests the first page.
    void Abrir();
    // Requests the next page, unless one is loading or every charge is listed.
    void ListarCobrancas();
    // The user filter chosen on the charge screen's selection panel ("" for all users).
    void setUsuarioFiltro(const std::string& usuIdpk, const QString& nome);
    std::string UsuarioFiltro() const { return usuarioFiltro_; }

    // The account row was clicked: the charge screen lists the accounts.
    std::function<void()> OnSelecionarConta;
    // The user row was clicked: the charge screen lists the users.
    std::function<void()> OnSelecionarUsuario;
    // The failed first page's message was closed: the charge screen switches to the charge tab (a
    // later page's failure leaves the list as it is).
    std::function<void()> OnFalha;
    // A charge was reopened: the charge screen switches to the charge tab first, so coming back from
    // the PIX screen never shows a stale history (showing the history again reads it again).
    std::function<void()> OnReaberta;

    // State, for tests.
    int Index() const { return index_; }
    int Total() const { return total_; }
    bool Carregando() const { return carregando_; }
    bool Reabrindo() const { return reabrindo_; }
    TControllerVertScrollBox* Lista() const { return lista_; }

    // The account row (a panel with "Conta financeira" over the account's name) and the user row
    // (a panel with "Usuário" over the filter) are clickable as a whole, and with the keyboard.
    shell::TRectangle* rcConta = nullptr;
    shell::TText* txFinanceiroConta = nullptr;
    shell::TRectangle* rcDashboard = nullptr;
    shell::TLayout* lyUsuarios = nullptr;
    shell::TRectangle* rcUsuarios = nullptr;
    shell::TText* txUsuarioSelecionado = nullptr;
    shell::TVertScrollBox* vsCobranca = nullptr;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // What a page request sends, read from the session on the interface thread.
    struct TPedido {
        std::string empresa;
        std::string filial;
        std::string conta;
        std::string usuario;
        int index = 0;
        bool total = false;
        bool operator==(const TPedido&) const = default;
    };
    struct TPagina;

    void Build();
    void Posicionar();
    TPedido PedidoAtual() const;
    void MostrarPagina(const TPagina& pagina);
    void AdicionarTexto(const QString& texto, qreal tamanho, QRgb cor, bool negrito,
                        Qt::Alignment alinhamento, int altura);
    void MostrarErro(const std::string& mensagem, const char* padrao, bool avisarFalha);
    void AbrirNoNavegador(const std::string& link);
    void CobrancaAtivada(TFrmCardItemCobranca* card);
    void CobrancaReabrirQrCodeClick(TFrmCardItemCobranca* card);
    void CobrancaOpcoesClick(TFrmCardItemCobranca* card);
    void rcDashboardClick();

    TControllerVertScrollBox* lista_ = nullptr;
    std::string usuarioFiltro_;
    int index_ = 0;
    int total_ = 0;
    bool carregando_ = false;
    bool reabrindo_ = false;
    bool primeiraPagina_ = true;  // the first page of this opening has not been listed yet
    // The request under way, and the opening it was made for: an answer for an earlier opening
    // is dropped.
    TPedido pedido_;
    int geracao_ = 0;
};

}  // namespace quenbal::screens
