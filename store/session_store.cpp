#include "store/session_store.h"

#include "client/firebase.h"
#include "common/formatting.h"
#include "common/log.h"
#include "common/text.h"

namespace quenbal::store {

namespace {

// An identifier travels as text; bound as the integer it spells, or as the text itself, which
// then matches no integer key. It never becomes part of the statement.
TValue IdentifierValue(const std::string& text) {
    if (const auto number = ParseInt32(Trim(text))) {
        return std::int64_t{*number};
    }
    return text;
}

// A probe found a record: an answer with a body other than "null". An HTTP error status counts
// as no record, so a server that answers every path with an error page does not keep the probe
// going for ever.
bool HasRecord(const talvenor::api::IResponsePtr& response) {
    if (!response) {
        return false;
    }
    if (const auto* http = response->GetResponse();
        http && (http->StatusCode < 200 || http->StatusCode > 299)) {
        return false;
    }
    return Trim(response->GetResponseData()) != "null";
}

// How far above the installed version the probe looks. A server that answers every path with a
// record would otherwise keep it walking for ever; no real release jumps this far in one go.
constexpr std::int64_t kMaxVersionsAhead = 100;

std::string UpdateRecordPath(std::int64_t number) {
    return "/" + PlatformName() + "/" + std::to_string(number) + ".json";
}

}  // namespace

TSessionStore::TSessionStore(talvenor::TFirebase* firebase, std::int32_t versionNumber)
    : dbStructure(conexao, firebase, versionNumber),
      qrUsuario(conexao),
      qrUsuarioEmpresa(conexao),
      qrUsuarioTipoPermissao(conexao),
      qrFinanceiroConta(conexao),
      firebase_(firebase) {
    qrUsuario.setSql("select * from usuario us");
    qrUsuarioEmpresa.setSql(
        "select * from usuario_empresa UE left outer join empresa e on e.emp_idpk = ue.use_empresa_idpk");
    qrUsuarioTipoPermissao.setSql("select * from usuario_tipo_permissao");
    qrFinanceiroConta.setSql("select * from financeiro_conta");
}

TSessionStore::~TSessionStore() = default;

std::unique_ptr<TQuery> TSessionStore::AbrirQuery(TConnection* connection, std::string_view statement) {
    return store::AbrirQuery(connection ? *connection : conexao, statement);
}

void TSessionStore::SetUsuario(const std::string& usuarioIdpk) {
    if (!usuarioIdpk.empty()) {
        qrUsuario.setSql("select * from usuario where (usu_idpk = :usu_idpk)");
        qrUsuario.setParam("usu_idpk", IdentifierValue(usuarioIdpk));
        qrUsuario.open();
    } else {
        qrUsuario.open("select * from usuario where (login_automatico = 'S')");
    }
    if (qrUsuario.recordCount() == 0) {
        qrUsuario.close();
        qrUsuarioEmpresa.close();
        qrUsuarioTipoPermissao.close();
        return;
    }

    qrUsuarioEmpresa.setSql(
        "select * from usuario_empresa ue left outer join empresa e on e.emp_idpk = ue.use_empresa_idpk "
        "where (use_usuario_idpk = :usu_idpk) and (padrao = 'S')");
    qrUsuarioEmpresa.setParam("usu_idpk", qrUsuario.field("usu_idpk").value());
    qrUsuarioEmpresa.open();
    if (qrUsuarioEmpresa.recordCount() == 0) {
        qrUsuarioEmpresa.close();
        return;
    }
    const TValue empresa = qrUsuarioEmpresa.field("use_empresa_idpk").value();
    const TValue usuarioTipo = qrUsuarioEmpresa.field("use_usuario_tipo_idpk").value();

    qrUsuarioTipoPermissao.setSql(
        "select * from usuario_tipo_permissao "
        "where (upp_empresa_idpk = :empresa) and (upp_usuario_tipo_idpk = :usuario_tipo)");
    qrUsuarioTipoPermissao.setParam("empresa", empresa);
    qrUsuarioTipoPermissao.setParam("usuario_tipo", usuarioTipo);
    qrUsuarioTipoPermissao.open();

    qrFinanceiroConta.setSql(
        "select * from financeiro_conta where (fco_empresa_idpk = :empresa) and (conta_selecionada = 'S')");
    qrFinanceiroConta.setParam("empresa", empresa);
    qrFinanceiroConta.open();
}

void TSessionStore::DatabaseClear() {
    if (qrUsuario.active()) {
        qrUsuario.close();
    }
    for (const char* statement :
         {"delete from financeiro_conta", "delete from usuario_tipo_permissao", "delete from usuario_empresa",
          "delete from usuario", "delete from empresa", "delete from filial"}) {
        ExecuteStatement(conexao, statement);
    }
}

std::optional<json::Value> TSessionStore::TemAtualizacao() {
    try {
        dbStructure.Connect();
    } catch (const std::exception& e) {
        // The update check goes on without the local database; its first query will fail too.
        log::Warning(std::string("local database not upgraded: ") + e.what());
    } catch (...) {
        log::Warning("local database not upgraded");
    }
    if (!firebase_) {
        return std::nullopt;
    }

    const std::int64_t installed = dbStructure.VersionNumber();
    std::int64_t number = installed + 1;
    talvenor::api::IResponsePtr response;
    try {
        response = firebase_->get(UpdateRecordPath(number));
    } catch (const std::exception& e) {
        log::Info(std::string("update check: configuration database not reached: ") + e.what());
        return std::nullopt;
    }

    std::optional<json::Value> candidate;
    while (HasRecord(response)) {
        std::optional<json::Value> record = json::Parse(response->GetResponseData());
        if (!record || !record->isObject()) {
            // Not a record at all (a portal page, say): the newest record before it stands, and
            // there is nothing to walk on to.
            break;
        }
        // The version a record promises is the place it was published at, whatever it says.
        record->remove("versao");
        record->add("versao", std::to_string(number));
        candidate = std::move(record);
        ++number;
        if (number > installed + kMaxVersionsAhead) {
            break;
        }
        response = firebase_->get(UpdateRecordPath(number));
    }
    return candidate;
}

}  // namespace quenbal::store
