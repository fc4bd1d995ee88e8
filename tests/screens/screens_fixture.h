// The operator screens in-process: the sandbox platform on loopback (one per test suite, reset
// before every test), a data module on it with a recording printer, the main window shown
// offscreen with the screens registered, the addresses handed to the system browser, and the
// program, data and cache folders in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/data_module.h"
#include "common/log.h"
#include "sandbox/sandbox_server.h"
#include "shell/form_principal.h"
#include "shell/printer_service.h"
#include "shell/route_controller.h"
#include "tests/support/qt_wait.h"
#include "tests/support/temp_dir.h"

namespace quenbal::shell {
class TFrmMessage;
}

namespace quenbal::screens {
class TFrmLogin;
class TFrmCobranca;
class TFrmCardItemDetail;
}  // namespace quenbal::screens

namespace quenbal::screens::test {

using ::quenbal::test::RunQueuedSteps;
using ::quenbal::test::TimerMark;
using ::quenbal::test::WaitFor;

inline constexpr const char* kAna = "ana@padariaboavista.com.br";
inline constexpr const char* kCarlos = "carlos@mercadomendes.com.br";
// Companies 5 (25 financial accounts) and 6 (12 users, 1 account).
inline constexpr const char* kMarcos = "marcos@grupoandrade.com.br";
inline constexpr const char* kSenha = "Quenbal@123";

// Everything written on standard error while it lives.
class CapturedLog {
  public:
    CapturedLog() {
        log::SetSinkForTesting([this](log::Level, const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        });
    }
    ~CapturedLog() { log::SetSinkForTesting(nullptr); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // A line holds `text`.
    bool Contains(const std::string& text) const {
        std::lock_guard lock(mutex_);
        for (const std::string& line : lines_) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

class ScreensTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static sandbox::SandboxServer& server() { return *server_; }
    // Requests after the last clear whose method is `method` and whose path starts with `prefix`.
    static std::vector<sandbox::RecordedRequest> Requests(const std::string& method,
                                                          const std::string& prefix);

    // A new data module on the test's folders (a restart of the program keeps the folders), with
    // the local database made as the program's first activation makes it.
    void StartDataModule();
    // Writes the white-label record the data module reads at start (instead of the sandbox's).
    void WriteLayout(const std::string& corPrimaria);
    // Shows a new main window offscreen; waits until its first screen is in front.
    shell::TFormPrincipal& ShowMainWindow();
    // The route in front, or empty.
    std::string Front() const;
    // Waits until `route` is in front and no transition runs.
    bool WaitForRoute(const std::string& route, int timeoutMs = ::quenbal::test::kWaitMs);
    // Saves a picture of the main window under the screenshot folder; answers its path.
    std::filesystem::path Screenshot(const std::string& name) const;
    // Ends the window and the data module (background tasks are let finish first).
    void StopProgram();

    // The frame of `route` when it is in front, as a `T`.
    template <class T>
    T* Frame(const std::string& route) const {
        if (!window_ || window_->route == nullptr) {
            return nullptr;
        }
        const auto active = window_->route->ActiveFrame();
        return active && active->getRoute() == route ? qobject_cast<T*>(active->getReference()) : nullptr;
    }
    // The message dialog in front, or null.
    shell::TFrmMessage* Message() const;
    // The question dialog in front with its buttons' actions handed over (a button pressed
    // before then only closes it), or null after a while.
    shell::TFrmMessage* Question() const;
    // The shared wait overlay is up.
    static bool Overlay();
    // A key pressed and released where the user's keys go: the focused control, else the window.
    void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;
    // The login screen with its panel up and still (the main window shown when it is not yet).
    TFrmLogin& LoginPanel();
    // Logs in through the login screen and waits for the charge screen.
    TFrmCobranca& LogIn(const std::string& email);
    // Ana's charge screen on the charge tab, ready for typing.
    TFrmCobranca& Ana();
    // The charge screen is still, on its charge tab, with the amount box focused.
    static bool Settled(TFrmCobranca& tela);
    // The cards of the charge screen's selection list, top to bottom.
    static std::vector<TFrmCardItemDetail*> Cards(TFrmCobranca& tela);
    // Chooses the card whose first line starts with `startsWith` (a failure when none does).
    static void Choose(TFrmCobranca& tela, const std::string& startsWith);
    // The JSON text a credential link carries (Base64 between the quotes of encode='...' on the
    // front end's login page); empty, with a failure, for anything else.
    static std::string LinkJson(const std::string& link);

    std::filesystem::path programDir() const { return dir_.path(); }

    ::quenbal::test::TempDir dir_;
    ::quenbal::test::ScopedEnv program_{"QUENBAL_PROGRAM_DIR", dir_.path().string()};
    ::quenbal::test::ScopedEnv data_{"XDG_DATA_HOME", (dir_ / "data").string()};
    ::quenbal::test::ScopedEnv cache_{"XDG_CACHE_HOME", (dir_ / "cache").string()};
    // The Documents folder (the QR image, the PDF receipt) under the test's own home.
    ::quenbal::test::ScopedEnv home_{"HOME", (dir_ / "home").string()};
    ::quenbal::test::ScopedEnv config_{"XDG_CONFIG_HOME", (dir_ / "config").string()};
    std::vector<QUrl> opened_;                    // what the system browser or viewer would have opened
    bool refuseOpening_ = false;                  // as a computer without a browser or PDF viewer
    RecordingPrinterService* printer_ = nullptr;  // owned by the data module
    std::unique_ptr<TDm> dm_;
    std::unique_ptr<shell::TFormPrincipal> window_;

  private:
    static inline sandbox::SandboxServer* server_ = nullptr;
};

}  // namespace quenbal::screens::test
