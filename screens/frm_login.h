// The login screen (route "LOGIN/ABERTURA"): the brand's intro, then the login panel with the
// e-mail and password, the eye that shows the password, "Lembrar meu login", and the links to the
// front end's forgotten-password and new-account pages. A remembered user is logged in without
// typing. A login that works writes the session (the user, the company links and their
// permissions) in one transaction and opens the charge screen.
#pragma once

#include <QPointer>
#include <string>

#include "common/json.h"
#include "shell/frame_pai.h"

class QCheckBox;
class QVariantAnimation;

namespace quenbal {
enum class TLoginResultado;
}

namespace quenbal::shell {
class TEdit;
}

namespace quenbal::screens {

class TFrmLogin : public shell::TFrmPai {
    Q_OBJECT
  public:
    static constexpr int kIntroMs = 500;
    static constexpr int kNomeMs = 400;
    static constexpr int kPainelMs = 600;

    explicit TFrmLogin(QWidget* owner = nullptr);
    ~TFrmLogin() override;

    // {"tipo": "LOGAR", "usuario": e-mail}: the e-mail filled in, the password emptied, the panel up;
    // after a logout (no "mensagem") "Lembrar meu login" is unticked, so the next person at a
    // shared till is not remembered by default. With "mensagem" (the session expired) that text is
    // shown over the panel.
    void setParams(const json::Value& params) override;
    // The platform no longer takes the session's credentials (told by the platform client from any
    // task): back here with the e-mail filled and the session-expired message, once.
    void SessaoExpirada(const std::string& email);
    void LoadLayout() override;
    void FrameEnter() override;
    void FrameKeyUp(QObject* sender, int& key, QChar& keyChar, Qt::KeyboardModifiers shift) override;

    // The panel slides up (true) or down out of sight.
    void TelaLogin(bool visible);
    void rcBtnLogarClick();
    void rcExibirSenhaClick();
    void txRedefinirSenhaClick();
    void rcBtnNovaContaClick();
    // Enables the login button exactly when both boxes hold more than blanks.
    void AtualizarBotao();

    // State, for tests.
    bool PainelVisivel() const;
    bool Logando() const { return logando_; }

    shell::TRectangle* lyFundoSuperior = nullptr;
    shell::TText* txNome = nullptr;
    shell::TSvgImage* rcLogo = nullptr;
    shell::TRectangle* rcLayoutLogin = nullptr;
    shell::TRectangle* lnLogin = nullptr;
    shell::TText* txTitulo = nullptr;
    shell::TText* txSubtitulo = nullptr;
    shell::TEdit* edtUsuario = nullptr;
    shell::TEdit* edtSenha = nullptr;
    shell::TSvgImage* rcExibirSenha = nullptr;
    QCheckBox* cbLembrarLogin = nullptr;
    shell::TRectangle* rcBtnLogar = nullptr;
    shell::TText* txBtnLogar = nullptr;
    shell::TText* txRedefinirSenha = nullptr;
    shell::TRectangle* rcBtnNovaConta = nullptr;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Build();
    void Posicionar();
    void Intro();
    // The e-mail box, or the password's when the e-mail is filled in.
    void FocarPrimeiroCampo();
    void LoginAutomatico();
    // Logs in with the given values (read on the interface thread); `automatico` for the remembered
    // user.
    void Logar(const std::string& email, const std::string& senha, bool lembrar, bool automatico);
    void MostrarErroLogin(TLoginResultado login, const std::string& resposta, bool automatico);
    void MostrarErroSessao(const std::string& detalhe);

    bool introFeita_ = false;
    bool painelVisivel_ = false;
    bool logando_ = false;
    bool senhaVisivel_ = false;
    QPointer<QVariantAnimation> animacaoPainel_;
};

}  // namespace quenbal::screens
