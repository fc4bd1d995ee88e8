// What the shell needs from the layers above it, handed in at start-up, and the process-wide
// record of the program's windows. The shell never includes app/, client/ or store/: the start-up
// code fills these hooks instead.
#pragma once

#include <QPointer>
#include <functional>
#include <optional>
#include <string>

namespace quenbal::shell {

class TFormPai;

// The brand colours of the white-label settings.
struct TBrandColors {
    std::string corPrimaria;          // as the colour conversion reads it ($FF1A2B3C, GOLD)
    std::string corPrimariaOriginal;  // as the platform sent it (#1A2B3C, GOLD)
    std::string corTextoBotao;        // captions on brand-filled buttons, converted like corPrimaria
};

struct ShellServices {
    // The update check of a window's first activation. Runs on a background task; the window may
    // be gone by the time the check wants to show something, so it receives a guarded pointer and
    // touches the window only on the interface thread.
    std::function<void(QPointer<TFormPai> window)> checkForUpdate;

    // The brand colours, or nothing when the run has no white-label settings. Read on the
    // interface thread.
    std::function<std::optional<TBrandColors>()> brandColors;

    // The platform's status-bar colouring; nothing on the desktop. Receives $AARRGGBB text.
    std::function<void(const std::string& color)> statusBarColor;
};

// The one set of hooks of the process. Fill it before the first window is created.
ShellServices& Services();

// The main window and the point-of-sale window; each is set by whoever creates it (TFormPrincipal
// sets itself). A window that is destroyed reads as none.
void SetMainWindow(TFormPai* window);
TFormPai* MainWindow();
void SetPointOfSaleWindow(TFormPai* window);
TFormPai* PointOfSaleWindow();

}  // namespace quenbal::shell
