/*
 * Builds each point-of-sale test's world and drives the charge window through it. SetUp only makes
 * sure a Qt application exists. StartDataModule writes the sandbox's Configuration.json, and
 * CreateDataModule builds the data module over it and publishes it through the global Dm. Open
 * writes the till's configuration to pdv.json and shows a window on it, and the Wait helpers and
 * Outcome read back what that window did. TearDown undoes this in reverse: the window first, then
 * Dm and its module, then the endpoints.
 */
#include "tests/pos/pos_fixture.h"

#include <fstream>
#include <sstream>

#include "common/endpoints.h"
#include "common/json_helpers.h"
#include "pos/pdv_protocol.h"
#include "tests/support/qt_app.h"
#include "tests/support/sandbox_configuration.h"

namespace quenbal::pos::test {

namespace fs = std::filesystem;

// A file that cannot be opened yields no characters, so the result is then an empty string.
std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void PosTest::SetUp() {
    quenbal::test::EnsureApplication();
}

void PosTest::TearDown() {
    if (window_) {
        // Background tasks hand back to the window; let them finish before it goes.
        WaitFor([this] { return window_->TarefasEmAndamento() == 0; }, 30000);
        window_.reset();
    }
    // The global pointer is cleared before the module it names is destroyed, so it never points at
    // a freed module.
    Dm = nullptr;
    dm_.reset();
    SetCurrentEndpoints(DefaultEndpoints());
}

void PosTest::StartDataModule(const std::string& platformUrl) {
    ::quenbal::test::WriteSandboxConfiguration(dir_.path(), platformUrl, "Térmica");
    CreateDataModule();
}

void PosTest::CreateDataModule() {
    Dm = nullptr;
    dm_.reset();
    auto printers = std::make_unique<RecordingPrinterService>(
        QList<PrinterInfo>{{"Térmica", "termica", "escpos", "usb"}, {"Laser", "laser", "pcl", "net"}});
    // The raw pointer is taken before ownership moves into the data module; the first printer's
    // name matches the one StartDataModule writes into the configuration.
    printer_ = printers.get();
    dm_ = std::make_unique<TDm>(std::move(printers));
    Dm = dm_.get();
}

json::Value PosTest::Configuration(const std::string& amount, bool visible) const {
    json::Value login = json::Value::Object();
    login.add("email", kAna).add("password", kSenha);
    json::Value charge = json::Value::Object();
    // RawNumber puts the amount's text into the JSON unchanged, so the default "1234.5" arrives as
    // the number 1234.5; tests that need a string replace this member.
    charge.add("amountValue", json::Value::RawNumber(amount)).add("description", "Pão de queijo e café");
    json::Value config = json::Value::Object();
    config.add("callbackFilePath", (exchange() / "retorno.json").string())
        .add("login", login)
        .add("empresa_idpk", "1")
        .add("financeiro_conta_idpk", "101")
        .add("charge", charge)
        .add("formVisible", visible);
    return config;
}

TFormCobrancaPDV& PosTest::Open(const json::Value& config) {
    const fs::path file = dir_ / "pdv.json";
    WriteTextFile(file, json::WriteCompact(config));
    // Assigning here destroys any window from an earlier Open, which lets a test open several runs
    // in a loop.
    window_ = std::make_unique<TFormCobrancaPDV>(QString::fromStdString(file.string()));
    window_->Exibir();
    return *window_;
}

// The wait also stops on an ended run, so a refused configuration does not use up the whole
// timeout; the second check then tells the two apart.
bool PosTest::WaitForCharge() {
    return WaitFor([this] { return window_->FPixInstantaneo().has_value() || window_->Encerrado(); }) &&
           window_->FPixInstantaneo().has_value();
}

bool PosTest::WaitForEnd(int timeoutMs) {
    return WaitFor([this] { return window_->Encerrado(); }, timeoutMs);
}

json::Value PosTest::Outcome() const {
    // A missing or unparsable return file gives a default json::Value instead of failing.
    return json::Parse(FileText(window_->ReturnFile())).value_or(json::Value());
}

}  // namespace quenbal::pos::test

namespace quenbal::pos::test {

std::string PosTest::Mensagem() const {
    const json::Value outcome = Outcome();
    return JsonGetString(&outcome, "mensagem");
}

}  // namespace quenbal::pos::test
