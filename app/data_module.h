// The data module: the one object every part of the program reaches for shared services. It
// owns the local database and the session queries, the platform client, the configuration-database
// client, the white-label settings, the printers and the shared wait overlay for the whole run.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/sistema.h"
#include "client/api.h"
#include "client/firebase.h"
#include "common/json.h"
#include "common/startup.h"
#include "shell/printer_service.h"
#include "shell/wait.h"
#include "store/session_store.h"

namespace quenbal {

class TDm {
  public:
    // Builds everything in order (the data module's creation); blocks on the platform when the
    // white-label settings are not cached yet. `printers` replaces the system's printers (tests).
    explicit TDm(std::unique_ptr<IPrinterService> printers = nullptr);
    // Releases the settings, the schema engine and the session, the configuration-database client
    // and the platform client, in that order.
    ~TDm();
    TDm(const TDm&) = delete;
    TDm& operator=(const TDm&) = delete;

    // Members, in the order they are created.
    std::shared_ptr<shell::IWait> wait;
    std::unique_ptr<talvenor::TFirebase> firebase;
    std::unique_ptr<store::TSessionStore> session;  // conexao, dbStructure and the four queries
    std::string pushNotificationToken;
    std::unique_ptr<IPrinterService> printer;
    std::unique_ptr<talvenor::api::TTalvenorApi> api;
    std::unique_ptr<TSistema> sistema;  // none when the settings could not be had

    // The session, as the screens reach it.
    store::TConnection& conexao() { return session->conexao; }
    store::TQuery& qrUsuario() { return session->qrUsuario; }
    store::TQuery& qrUsuarioEmpresa() { return session->qrUsuarioEmpresa; }
    store::TQuery& qrUsuarioTipoPermissao() { return session->qrUsuarioTipoPermissao; }
    store::TQuery& qrFinanceiroConta() { return session->qrFinanceiroConta; }
    std::unique_ptr<store::TQuery> AbrirQuery(store::TConnection* connection, std::string_view statement);
    void SetUsuario(const std::string& usuarioIdpk);
    void DatabaseClear();
    std::optional<json::Value> TemAtualizacao();

    // The environment text of Configuration.json ("P" unless it says otherwise).
    const std::string& Ambiente() const { return ambiente_; }
    bool IsSandbox() const { return IsSandboxEnvironment(ambiente_); }
    // A problem with Configuration.json to tell the operator once a window exists; empty if none.
    const std::string& ConfigurationProblem() const { return configurationProblem_; }
    // Configuration.json exists but cannot be read: which environment it meant is unknown, so the
    // run stops with ConfigurationProblem() instead of reaching any platform.
    bool ConfigurationUnreadable() const { return configurationUnreadable_; }

    // The white-label readers, with the product's own defaults when there are no settings.
    std::string GetBaseUrl() const;
    std::string SistemaNome() const;
    std::string CorPrimaria() const;          // as the toolkit reads it
    std::string CorPrimariaOriginal() const;  // as published

    static constexpr const char* kProductName = "Quenbal";
    static constexpr const char* kDefaultColor = "#FED700";

  private:
    std::string ambiente_ = "P";
    std::string configurationProblem_;
    bool configurationUnreadable_ = false;
};

// The one data module of the process (created by main before any window).
extern TDm* Dm;

}  // namespace quenbal
