// The signed-in state kept in the local database: the user, the selected company link (with its
// company), the permissions of the user's role there and the selected financial account, each in
// one query that the screens read by field name. Also the query routine and the update probe.
//
// The data module owns one store. Every thread may use it: the queries hand out copies under
// their own lock, the connection is serialised, and the first use of the connection waits for a
// schema upgrade that was announced or has begun (TConnection's upgrade latch).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/device.h"
#include "common/json.h"
#include "store/connection.h"
#include "store/database_structure.h"
#include "store/query.h"

namespace talvenor {
class TFirebase;
}

namespace quenbal::store {

class TSessionStore {
  public:
    // `firebase` is not owned and may be null (nothing is fetched then).
    explicit TSessionStore(talvenor::TFirebase* firebase, std::int32_t versionNumber = AppVersionNumber());
    ~TSessionStore();
    TSessionStore(const TSessionStore&) = delete;
    TSessionStore& operator=(const TSessionStore&) = delete;

    TConnection conexao;
    TDatabaseStructure dbStructure;
    // A closed query means that part of the session does not exist; the session is complete when
    // qrUsuario and qrUsuarioEmpresa are open on a row.
    TQuery qrUsuario;
    TQuery qrUsuarioEmpresa;  // usuario_empresa joined with empresa; its row is the selected link
    TQuery qrUsuarioTipoPermissao;
    TQuery qrFinanceiroConta;

    // The query routine (see store::AbrirQuery) on `connection`, or on conexao when none is given.
    std::unique_ptr<TQuery> AbrirQuery(TConnection* connection, std::string_view statement);

    // Loads the session of the user with that identifier, or of the user marked for automatic
    // login when it is empty. Reports nothing; callers look at the queries. Database failures throw.
    void SetUsuario(const std::string& usuarioIdpk);
    // Logout: empties the session tables. Push registrations and the schema version stay; the
    // queries other than qrUsuario keep their last rows until the next SetUsuario.
    void DatabaseClear();
    // Opens and upgrades the local database (failures swallowed), then probes the update records
    // published after this version, one number at a time, at most 100 numbers ahead. Answers the
    // last record reachable without a gap, or nothing. Only a failure after the first probe throws.
    std::optional<json::Value> TemAtualizacao();

  private:
    talvenor::TFirebase* firebase_;
};

}  // namespace quenbal::store
