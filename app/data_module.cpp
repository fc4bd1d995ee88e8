/*
 * Builds the one data module in a fixed order: the printers, then the local configuration read
 * with the default printer's title, then the platform addresses with the configuration's
 * overrides, then the clients built on those addresses, and last the white-label settings, which
 * are loaded only when the configuration could be read. Its problems go to the log and gather in
 * one text for the first window. The session methods only hand over to the session store. The
 * white-label readers fall back to the product's own name, colour and site address when there are
 * no settings or a field is empty.
 */
#include "app/data_module.h"

#include "common/device.h"
#include "common/endpoints.h"
#include "common/folders.h"
#include "common/generics.h"
#include "common/log.h"
#include "common/text.h"
#include "common/update_signature.h"

namespace quenbal {

TDm* Dm = nullptr;

TDm::TDm(std::unique_ptr<IPrinterService> printers) {
    // The printers come first: the first-start configuration records the default printer's title.
    printer = printers ? std::move(printers) : CreatePrinterService();
    const LocalConfiguration config =
        LoadLocalConfiguration(ConfigurationFolder(), printer->defaultPrinterTitle().toStdString());
    if (!config.problem.empty()) {
        configurationProblem_ = config.problem;
        log::Warning(config.problem);
    }
    configurationUnreadable_ = config.unreadable;
    // Addresses must be known before the clients below are built on them.
    std::string refused;
    // Overrides that WithOverrides refuses are collected in `refused` and joined to any earlier
    // problem on a new line: a problem "A" and a refusal "B" become "A\nB".
    SetCurrentEndpoints(
        WithOverrides(DefaultEndpoints(), config.document ? &*config.document : nullptr, &refused));
    if (!refused.empty()) {
        log::Error(refused);
        configurationProblem_ += (configurationProblem_.empty() ? "" : "\n") + refused;
    }

    wait = shell::TWait::New(0.6);
    firebase = std::make_unique<talvenor::TFirebase>(CurrentEndpoints().configDb);
    session = std::make_unique<store::TSessionStore>(firebase.get());
    session->conexao.SetDatabase(session->dbStructure.DatabasePath());
    pushNotificationToken.clear();

    // With no printer named in the configuration, the service keeps its default printer.
    if (!config.impressora.empty()) {
        printer->choosePrinter(QString::fromStdString(config.impressora));
    }
    // ambiente_ must be set here, before the first IsSandbox() call below, because the update keys
    // and the API's environment are both chosen from it.
    ambiente_ = config.ambiente.empty() ? "P" : config.ambiente;
    // The sandbox's update key is trusted only against the sandbox: a production install never
    // takes an update the sandbox signed.
    SetTrustedUpdateKeys(BuildUpdateKeys(IsSandbox()));
    api = std::make_unique<talvenor::api::TTalvenorApi>(IsSandbox()
                                                            ? talvenor::api::TTalvenorAmbiente::amSandbox
                                                            : talvenor::api::TTalvenorAmbiente::amProducao);
    // With Configuration.json unreadable the environment is unknown: no platform is asked anything.
    if (!configurationUnreadable_) {
        // When this is skipped, sistema stays null and every white-label reader below falls back
        // to its default.
        sistema = LoadSistema(*api, ProgramFolder(), ambiente_, GetProgramID());
    }
}

// The settings go first because they were loaded through *api. The session goes before firebase
// because it was built on firebase.get().
TDm::~TDm() {
    FreeAndClear(sistema);
    FreeAndClear(session);
    FreeAndClear(firebase);
    FreeAndClear(api);
}

// These four only forward to the session store, which the constructor always creates.
std::unique_ptr<store::TQuery> TDm::AbrirQuery(store::TConnection* connection, std::string_view statement) {
    return session->AbrirQuery(connection, statement);
}

void TDm::SetUsuario(const std::string& usuarioIdpk) {
    session->SetUsuario(usuarioIdpk);
}

void TDm::DatabaseClear() {
    session->DatabaseClear();
}

std::optional<json::Value> TDm::TemAtualizacao() {
    return session->TemAtualizacao();
}

// The settings' own address wins when it is present and not empty; otherwise the site endpoint is
// normalized.
std::string TDm::GetBaseUrl() const {
    if (sistema && !sistema->baseUrl().empty()) {
        return sistema->baseUrl();
    }
    return NormalizeBaseUrl(CurrentEndpoints().site);
}

std::string TDm::SistemaNome() const {
    // A name that IsBlank rejects counts as missing, so the product name is shown instead.
    return sistema && !IsBlank(sistema->sistemaNome()) ? sistema->sistemaNome() : kProductName;
}

std::string TDm::CorPrimaria() const {
    // The default colour is passed through ConvertColor for the toolkit, while CorPrimariaOriginal
    // returns kDefaultColor unchanged.
    return sistema && !sistema->corPrimaria().empty() ? sistema->corPrimaria() : ConvertColor(kDefaultColor);
}

std::string TDm::CorPrimariaOriginal() const {
    return sistema && !sistema->corPrimariaOriginal().empty() ? sistema->corPrimariaOriginal()
                                                              : kDefaultColor;
}

}  // namespace quenbal
