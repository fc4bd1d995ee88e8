// The base of every window: a client-filling layout that holds the screens, a route controller
// created on the first activation with the route table, the update check, the Brazilian format
// settings, and the window's key and virtual-keyboard events for the route controller's relay.
#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "shell/elements.h"
#include "shell/frame_pai.h"
#include "shell/keys.h"

namespace quenbal::shell {

class TRouteControl;

// One line of the route table.
struct TRouteTableEntry {
    const char* route;
    const char* frameClass;
    bool mainForm;
};

// The routes every window registers, in order.
inline constexpr TRouteTableEntry kRouteTable[] = {
    {"LOGIN/ABERTURA", "TFrmLogin", false},        {"ABERTURA/ATUALIZACAO", "TFrmAtualizacao", false},
    {"FINANCEIRO/COBRANCA", "TFrmCobranca", true}, {"FINANCEIRO/PIX", "TFrmPix", false},
    {"APPLICATION/MESSAGE", "TFrmMessage", false}, {"APPLICATION/BROWSER", "TFrmBrowser", false},
};

class TFormPai : public QWidget {
    Q_OBJECT
  public:
    explicit TFormPai(QWidget* parent = nullptr);
    ~TFormPai() override;

    TLayout* lyCompleto = nullptr;   // fills the client area; the screens live in it
    TRouteControl* route = nullptr;  // from the first activation until the window closes

    // True while the update screen is up: no other screen comes over it meanwhile.
    bool AtualizandoSistema() const { return FAtualizandoSistema; }
    // Clearing it runs, in order and after the current event, what waited for the update screen.
    void SetAtualizandoSistema(bool value);
    // Runs `passo` now, or once the update screen is left when it is up.
    void AposAtualizacao(std::function<void()> passo);

    // ---- What the update screen asks of its window (the point-of-sale window answers its own) ----
    // The update check found `registro`; `impedimento` says why this program cannot install it
    // (empty when it can: its folder takes the new file and the record is verified). True opens
    // the update screen; a window that must not be held up by it deals with the record itself.
    virtual bool AtualizacaoEncontrada(const json::Value& registro, const std::string& impedimento);
    // The update screen has come up over the window's content.
    virtual void AtualizacaoAberta() {}
    // Whether an update may replace the program now. A window in the middle of something it must
    // not abandon answers false, keeps `instalarDepois` and runs it once it may; its argument says
    // whether the program is started again after that install.
    virtual bool LiberarInstalacao(std::function<void(bool reiniciar)> instalarDepois);
    // Around an install: the window holds back whatever must not start meanwhile. `encerrando`:
    // the new version is installed and started, and this run is about to end.
    virtual void InstalacaoIniciada() {}
    virtual void InstalacaoTerminada(bool /*encerrando*/) {}
    // Asked once the new version is in place, and again once it has confirmed that it started:
    // whether this run still wants to be carried on by it. A run that has given its answer, or is
    // ending, is never continued by a new process.
    virtual bool ContinuarNaNovaVersao() const { return true; }
    // The arguments of the program started after an update: none for the main window, the till's
    // configuration for the point-of-sale window.
    virtual QStringList ArgumentosReinicio() const;
    // The new version is installed and started: this run ends.
    virtual void EncerrarAposAtualizacao();
    // "FECHAR O APLICATIVO" of a mandatory update: the program ends without updating.
    virtual void FecharSemAtualizar();
    // "CONTINUAR SEM ATUALIZAR": the update screen goes away and the window carries on.
    virtual void ContinuarSemAtualizar();

    int Tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // The window's own handlers; the route controller's relay keeps and runs them first.
    TKeyEvent OnKeyUp;
    TVirtualKeyboardEvent OnVirtualKeyboardShown;
    TVirtualKeyboardEvent OnVirtualKeyboardHidden;

    // First activation: controller, route table, status-bar colour, update check.
    virtual void FormActivate();
    virtual void FormShow() {}
    // Destroys the controller and takes the focus away from every control.
    virtual void FormClose();
    // Whether the window may close now: each screen of the route's history, the one in front
    // first, may hold the closing (a charge still open asks first); a held closing that the
    // screen lets go later closes the window then.
    bool ScreensAllowClose();
    // The desktop session is ending: every screen of the route's history settles what it can.
    void SessionEnding();
    // Runs the update-check hook on the calling thread (the first activation runs it on a
    // background task).
    void VerificarAtualizacao();
    // Hands the colour to the platform's status bar; nothing happens on the desktop.
    void setStatusBarColor(const QColor& color);

    // Registers the routes of the table whose frame class is known, in table order.
    static void RegisterRouteTable(TRouteControl* controller);

    // Raises the window's key-up event (as a key released in this window does).
    void DoKeyUp(QObject* sender, int& key, QChar& keyChar, Qt::KeyboardModifiers shift);
    // Raises the virtual-keyboard events.
    void DoVirtualKeyboard(bool visible, const QRect& bounds);

  protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void DestroyRoute();

    bool FAtualizandoSistema = false;
    bool closeLetGo_ = false;  // a screen that held the closing has let it go
    std::vector<std::function<void()>> aposAtualizacao_;
    int tag_ = 0;
};

}  // namespace quenbal::shell
