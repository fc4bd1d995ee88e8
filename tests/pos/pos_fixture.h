// The point-of-sale window in-process: a data module over a platform on loopback (the sandbox,
// or a stub for answers the sandbox never gives), a recording printer, and temporary program,
// data and exchange folders.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "app/data_module.h"
#include "common/json.h"
#include "pos/form_cobranca_pdv.h"
#include "shell/printer_service.h"
#include "tests/support/qt_wait.h"
#include "tests/support/temp_dir.h"

namespace quenbal::pos::test {

inline constexpr const char* kAna = "ana@padariaboavista.com.br";
inline constexpr const char* kSenha = "Quenbal@123";

using ::quenbal::test::Animating;
using ::quenbal::test::TimerMark;
using ::quenbal::test::WaitFor;

// Text of a file, or empty.
std::string FileText(const std::filesystem::path& path);

class PosTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the data module against `platformUrl` (written into Configuration.json).
    void StartDataModule(const std::string& platformUrl);
    // A new data module over the Configuration.json in the program folder as it is.
    void CreateDataModule();
    // A configuration for Ana's company 1 and account 101; callbackFilePath in exchange().
    json::Value Configuration(const std::string& amount = "1234.5", bool visible = true) const;
    // Writes the configuration to a file and opens the window on it (as the till does).
    TFormCobrancaPDV& Open(const json::Value& config);
    // Waits until the window shows an open charge (or the run ended).
    bool WaitForCharge();
    bool WaitForEnd(int timeoutMs = 15000);
    // The return file's JSON, or null.
    json::Value Outcome() const;
    // Its "mensagem".
    std::string Mensagem() const;

    std::filesystem::path exchange() const { return dir_ / "troca"; }

    ::quenbal::test::TempDir dir_;
    ::quenbal::test::ScopedEnv program_{"QUENBAL_PROGRAM_DIR", dir_.path().string()};
    ::quenbal::test::ScopedEnv data_{"XDG_DATA_HOME", (dir_ / "data").string()};
    RecordingPrinterService* printer_ = nullptr;  // owned by the data module
    std::unique_ptr<TDm> dm_;
    std::unique_ptr<TFormCobrancaPDV> window_;
};

}  // namespace quenbal::pos::test
