// The charge screen (route "FINANCEIRO/COBRANCA", the main form): the operator types an amount and
// a message and gets a PIX charge, then the PIX screen shows it. Four panels slide over each other:
// the charge itself, the history of charges, the selection of company, account or user, and the
// profile with its links and the logout; a bottom menu switches between charge and history.
//
// The screen is set up from the session when it is first entered; a logout makes the route forget
// it, so the next user's login builds it again from that user's session.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/cobranca_pix.h"
#include "screens/selecao.h"
#include "shell/edit_valor.h"
#include "shell/frame_pai.h"

class QLineEdit;

namespace quenbal::shell {
class TEdit;
}

namespace quenbal::screens {

class TControllerVertScrollBox;
class TFrmCardPai;
class TPainelImpressora;
class TPainelRecebimentos;

class TFrmCobranca : public shell::TFrmPai {
    Q_OBJECT
  public:
    // How long a creation whose answer was lost is looked for (and its charge cancelled) while the
    // operator waits at this screen.
    static constexpr int kProcuraMs = 10000;

    enum class TMenu { cmNone, cmCobranca, cmRecebimento };
    static constexpr int kMenuAltura = 60;
    static constexpr int kPainelMs = 300;
    // The largest amount the entry takes: 11 digits, 999.999.999,99, so it always round-trips in
    // cents.
    static constexpr int kMaxDigitos = 11;

    explicit TFrmCobranca(QWidget* owner = nullptr);
    ~TFrmCobranca() override;

    void setParams(const json::Value& params) override;
    void LoadLayout() override;
    void FrameEnter() override;
    void FrameReturn() override;
    void FrameKeyUp(QObject* sender, int& key, QChar& keyChar, Qt::KeyboardModifiers shift) override;

    // ---- The charge ----
    void AtivarMenu(TMenu tab);
    TMenu MenuAtivo() const { return menu_ ? *menu_ : TMenu::cmNone; }
    void Cobranca(bool visible);
    void Recebimentos(bool visible);
    // The amount box's rule: its digits are cents, shown "###,###,##0.00".
    void rcBtnGerarClick();
    bool Gerando() const { return gerando_; }

    // ---- Selection ----
    void ListarEmpresa(bool voltar);
    void ListarFinanceiroConta();
    void ListarUsuarios();
    // Shown, the list opens on the current choice (the company, account or user filter in use),
    // highlighted and in view; at the first login, with nothing chosen yet, on no card.
    void SelecaoGenerica(bool visible);
    // Confirms the highlighted card; with none, says that one is to be chosen first.
    void SelecaoGenericaConfirmar();
    void SelecaoGenericaVoltar();
    std::string ModoSelecao() const { return modoSelecao_; }
    bool ListandoSelecao() const { return listandoSelecao_; }
    TControllerVertScrollBox* listGenerica() const { return listGenerica_; }

    // ---- Profile ----
    // Shows or hides the profile panel, sliding over 0.2 s `comEfeito`, at once otherwise.
    void Perfil(bool visible, bool comEfeito = true);
    void Deslogar();
    void rcEditarPerfilClick();
    void rcVerExtratoClick();

    // The history's user filter: "" for all users.
    std::string UsuarioFiltro() const;

    // Elements, by their design names.
    shell::TLayout* lyCobrancas = nullptr;
    shell::TText* txEmpresa = nullptr;
    shell::TText* txFinanceiroConta = nullptr;
    shell::TRectangle* lyEmpresaAberta = nullptr;
    shell::TSvgImage* skSelecaoEmpresa = nullptr;
    shell::TCircle* crPerfil = nullptr;
    shell::TText* txIniciais = nullptr;
    shell::TRectangle* rcCobrancaGerar = nullptr;
    shell::TEditValor* edtValor = nullptr;
    shell::TEdit* edtMensagem = nullptr;
    shell::TRectangle* rcBtnGerar = nullptr;
    shell::TText* txRodape = nullptr;

    TPainelRecebimentos* lyRecebimentos = nullptr;

    shell::TLayout* lySelecaoGenerica = nullptr;
    shell::TCircle* crSelecaoGenericaVoltar = nullptr;
    shell::TText* txSelecaoInfo = nullptr;
    shell::TVertScrollBox* vsGenerica = nullptr;
    shell::TRectangle* rcSelecaoGenericaSelecionar = nullptr;

    shell::TLayout* lyPerfil = nullptr;
    shell::TText* txUsuarioNome = nullptr;
    shell::TCircle* crPerfilFechar = nullptr;
    shell::TRectangle* rcEditarPerfil = nullptr;
    shell::TRectangle* rcDeslogar = nullptr;
    shell::TRectangle* rcEditarPainelAdm = nullptr;
    shell::TRectangle* rcVerExtrato = nullptr;
    TPainelImpressora* lyImpressora = nullptr;  // the printer choice

    shell::TRectangle* lyMenu = nullptr;
    shell::TLayout* lyMenCobranca = nullptr;
    shell::TLayout* lyMenRecebimentos = nullptr;
    shell::TSvgImage* skMoney = nullptr;
    shell::TSvgImage* skMovimentacoes = nullptr;
    shell::TRectangle* liMenuEfeito = nullptr;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Build();
    void BuildCobranca();
    void BuildRecebimentos();
    void BuildSelecao();
    void BuildPerfil();
    void BuildMenu();
    void Posicionar();
    void MostrarEmpresa();
    void MostrarErro(const std::string& mensagem, const char* padrao);
    // Creates the charge through its shared life cycle; opens the PIX screen once it exists.
    void CriarCobranca(const TCobrancaPix::Pedido& pedido);
    void ConfirmarContaSelecionada(const TContaItem& conta);
    // Writes a session choice on a task; on the interface thread, `depois` when it was written, the
    // message "session not saved" when it was not.
    void GravarSessao(std::function<void()> gravar, std::function<void()> depois);
    void FecharPainelDeCima();
    void FocarValor();
    // The account list failed or holds nothing: says so and offers to ask again or go back.
    void ContasIndisponiveis(const std::string& mensagem);
    // Leaves the account list without a choice: the company in use before a change comes back
    // with its account; at the first login the operator is back at the first choice.
    void SairDasContas();

    std::optional<TMenu> menu_;
    TControllerVertScrollBox* listGenerica_ = nullptr;
    std::string modoSelecao_;
    // The company link in use before a company change whose account is not chosen yet.
    std::string vinculoAnterior_;
    // The card of the list that stands for the choice in use, or null.
    TFrmCardPai* CardDaEscolhaAtual() const;
    bool gerando_ = false;
    bool listandoSelecao_ = false;  // an account or user list is on its way
    bool saindo_ = false;
    bool primeiraVez_ = true;
    bool selecaoVisivel_ = false;
    bool perfilVisivel_ = false;
    int tagCobranca_ = 77;  // 77: never shown; 1 shown; 0 hidden
};

}  // namespace quenbal::screens
