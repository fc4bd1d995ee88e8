/*
 * Builds the SQLite files and the in-memory configuration-database server that the store tests run
 * against. SessionTables holds the schema, CreateSessionTables turns it into create statements,
 * and MakeVersionDatabase and MakeSessionDatabase write them into a file through RunSql. Column
 * and ReadBytes read results back, and Description packs named statement lists into one compact
 * JSON object. FakeFirebase answers get from maps guarded by one mutex: it records each endpoint,
 * runs an optional hook, and then throws for failing endpoints or serves the published body.
 */
#include "tests/store/store_fixtures.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <fstream>
#include <iterator>

#include "client/communication.h"
#include "common/json.h"

namespace quenbal::store::test {

// The list is a function-local static, built once on the first call; every call returns a
// reference to that same vector.
const std::vector<TableDef>& SessionTables() {
    static const std::vector<TableDef> tables = {
        {"usuario",
         {{"usu_idpk", "integer"},
          {"usu_imagem_perfil", "varchar(200)"},
          {"usu_nome", "varchar(60)"},
          {"usu_email", "varchar(80)"},
          {"usu_senha", "varchar(50)"},
          {"login_automatico", "varchar(1)"},
          {"caminho_imagem_local", "varchar(200)"}}},
        {"usuario_empresa",
         {{"use_idpk", "integer"},
          {"use_usuario_idpk", "integer"},
          {"use_empresa_idpk", "integer"},
          {"use_filial_idpk", "integer"},
          {"use_status", "varchar(1)"},
          {"use_acessocompleto", "integer"},
          {"use_usuario_tipo_idpk", "integer"},
          {"padrao", "varchar(1)"}}},
        {"empresa",
         {{"emp_idpk", "integer"},
          {"emp_sistema_idpk", "integer"},
          {"emp_nome_razaosocial", "varchar(100)"},
          {"emp_nome_fantasia", "varchar(100)"},
          {"emp_cnpj_cpf", "varchar(14)"},
          {"emp_logotipo_foto", "varchar(255)"}}},
        {"usuario_tipo_permissao",
         {{"upp_idpk", "integer"},
          {"upp_funcionalidade_chave", "varchar(50)"},
          {"upp_usuario_tipo_idpk", "integer"},
          {"upp_empresa_idpk", "integer"},
          {"upp_filial_idpk", "integer"},
          {"upp_permissao", "integer"},
          {"upp_grupo", "varchar(50)"},
          {"upp_descricao", "varchar(150)"}}},
        {"financeiro_conta",
         {{"fco_idpk", "integer"},
          {"fco_empresa_idpk", "integer"},
          {"fco_filial_idpk", "integer"},
          {"fco_tipo", "varchar(1)"},
          {"fco_descricao", "varchar(60)"},
          {"conta_selecionada", "varchar(1)"}}},
        {"usuario_empresa_push_notification",
         {{"uep_idpk", "integer"},
          {"uep_empresa_idpk", "integer"},
          {"uep_usuario_empresa_idpk", "integer"},
          {"uep_aplicativo_idpk", "integer"},
          {"uep_token", "varchar(500)"}}},
        {"filial", {}},
        {"tbl_versao", {{"tve_database_version", "integer"}, {"tve_data", "varchar(19)"}}},
    };
    return tables;
}

std::vector<std::string> CreateSessionTables() {
    std::vector<std::string> statements;
    for (const auto& table : SessionTables()) {
        // MakeSessionDatabase first creates tbl_versao through MakeVersionDatabase and then runs
        // these statements, so creating tbl_versao again here would fail with "table already
        // exists".
        if (table.name == "tbl_versao") {
            continue;
        }
        std::string sql = "create table " + table.name + " (";
        // "filial" lists no columns, and a create statement needs at least one, so it gets a lone
        // fil_idpk key.
        if (table.columns.empty()) {
            sql += "fil_idpk integer primary key";
        }
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            // The first column gets " primary key" and later ones get a leading ", ". For example,
            // empresa yields "create table empresa (emp_idpk integer primary key, emp_sistema_idpk
            // integer, ...)".
            sql += (i ? ", " : "") + table.columns[i].name + " " + table.columns[i].type +
                   (i ? "" : " primary key");
        }
        statements.push_back(sql + ")");
    }
    return statements;
}

// Uses a connection of its own and creates the file if it is missing. All statements share one
// transaction: if one throws, the Transaction is destroyed uncommitted, none of the statements
// stay, and the exception reaches the caller.
void RunSql(const std::filesystem::path& file, const std::vector<std::string>& statements) {
    SQLite::Database db(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    SQLite::Transaction transaction(db);
    for (const auto& statement : statements) {
        db.exec(statement);
    }
    transaction.commit();
}

// With version 3 the row is (3, ''). When withRow is false the table stays empty.
void MakeVersionDatabase(const std::filesystem::path& file, long long version, bool withRow) {
    std::vector<std::string> statements = {
        "create table tbl_versao (tve_database_version integer, tve_data varchar(19))"};
    if (withRow) {
        statements.push_back("insert into tbl_versao values (" + std::to_string(version) + ", '')");
    }
    RunSql(file, statements);
}

// The two calls commit as two separate transactions on the same file, and the version table comes
// first.
void MakeSessionDatabase(const std::filesystem::path& file, long long version) {
    MakeVersionDatabase(file, version);
    RunSql(file, CreateSessionTables());
}

// Opens read-only, so a missing file throws instead of being created. Only column 0 of each row is
// kept, and a select with no rows gives an empty vector.
std::vector<std::string> Column(const std::filesystem::path& file, const std::string& select) {
    SQLite::Database db(file, SQLite::OPEN_READONLY);
    SQLite::Statement statement(db, select);
    std::vector<std::string> values;
    while (statement.executeStep()) {
        values.push_back(statement.getColumn(0).isNull() ? "" : statement.getColumn(0).getString());
    }
    return values;
}

// Binary mode keeps the bytes unchanged, and a file that cannot be opened gives an empty string.
std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// For example, {{"v2", {"a", "b"}}} becomes an object whose member "v2" holds the array ["a",
// "b"].
std::string Description(const std::vector<std::pair<std::string, std::vector<std::string>>>& members) {
    auto description = json::Value::Object();
    for (const auto& [name, statements] : members) {
        auto list = json::Value::Array();
        for (const auto& statement : statements) {
            list.push(statement);
        }
        description.add(name, std::move(list));
    }
    return json::WriteCompact(description);
}

FakeFirebase::FakeFirebase() : talvenor::TFirebase("http://127.0.0.1:9") {}

talvenor::api::IResponsePtr FakeFirebase::get(const std::string& endpoint) {
    // The hook is copied under the lock and called after the lock is released. A hook may then
    // call publish, fail or onGet without blocking on the same non-recursive mutex.
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(endpoint);
        hook = hook_;
    }
    if (hook) {
        hook(endpoint);
    }
    // The lock is taken again after the hook, so anything the hook published or failed already
    // applies to this request.
    std::lock_guard lock(mutex_);
    // The failure check comes before the lookup, so a failing endpoint throws even when a document
    // was published for it.
    if (failAll_ || failing_.count(endpoint)) {
        throw talvenor::api::TransportError("Couldn't connect to server");
    }
    const auto it = documents_.find(endpoint);
    talvenor::api::THttpResponse status;
    // An unpublished endpoint answers 200 with body "null". A published one answers with its
    // stored status, which is "OK" only for 200 and "Error" otherwise.
    status.StatusCode = it == documents_.end() ? 200 : it->second.second;
    status.StatusText = status.StatusCode == 200 ? "OK" : "Error";
    return talvenor::api::TResponse::New(status, it == documents_.end() ? "null" : it->second.first);
}

void FakeFirebase::publish(const std::string& endpoint, std::string body, long status) {
    std::lock_guard lock(mutex_);
    // Publishing the same endpoint again replaces both its body and its status.
    documents_[endpoint] = {std::move(body), status};
}

void FakeFirebase::fail(const std::string& endpoint) {
    std::lock_guard lock(mutex_);
    failing_.insert(endpoint);
}

void FakeFirebase::failAll() {
    std::lock_guard lock(mutex_);
    failAll_ = true;
}

// Returns a copy, so the caller can inspect it while other threads keep requesting.
std::vector<std::string> FakeFirebase::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Replaces any earlier hook; passing an empty function turns the hook off.
void FakeFirebase::onGet(std::function<void(const std::string&)> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

}  // namespace quenbal::store::test
