/*
 * Serves two kinds of platform calls over in-memory JSON collections: push-token registration tied
 * to a user's company membership, and the plain registries described by the kEntityRoutes table.
 * FindEntityRoute picks a route by HTTP method and resource, and Platform::entity then runs that
 * route's operation on the collection it names, using the route's identifier and company keys.
 * Both parts change collections in place through collection() and findBy(), and number new records
 * as the largest stored identifier plus one. Answers are JSON envelopes with "status" "sucesso",
 * or an Erro carrying a Portuguese message.
 */
#include "sandbox/registries.h"

#include <algorithm>

#include "common/clock.h"
#include "common/date_time.h"
#include "common/formatting.h"
#include "common/json_helpers.h"
#include "common/text.h"
#include "sandbox/answers.h"
#include "sandbox/platform.h"

namespace quenbal::sandbox {

using json::Member;
using json::Value;

// ---------------------------------------------------------------------------------------------
// Push-notification tokens

Answer Platform::pushAdd(const ApiCall& call, int usuario) {
    // requireEmpresa either fills empresa with the company the call names and the user may use, or
    // returns the refusal, which is answered as is.
    int empresa = 0;
    if (auto refused = requireEmpresa(call, usuario, empresa)) {
        return *refused;
    }
    auto records = BodyRecords(call.body);
    if (!records) {
        return Erro(400, "Requisição inválida: informe o token em \"registros\".");
    }
    // Only the first record counts; further entries in "registros" are ignored.
    const Value& record = records->front();
    const std::string token(Trim(TextOfKey(record, "uep_token")));
    if (token.empty()) {
        return Erro(400, "Informe o token do dispositivo (uep_token).");
    }
    int aplicativo = 0;
    // An identifier that parses must name a stored application. It does not fall back to the
    // package and ends in the error below. Only an absent or unparsable identifier tries the
    // package name instead.
    if (auto id = ParseId(TextOfKey(record, "uep_aplicativo_idpk"))) {
        if (findBy("aplicativos", "apl_idpk", *id)) {
            aplicativo = *id;
        }
    } else {
        // An empty package matches nothing; when several applications share the package, the last
        // one in the collection wins.
        const std::string package = TextOfKey(record, "aplicativo_package");
        for (const Value& app : collection("aplicativos").items()) {
            if (!package.empty() && TextOfKey(app, "apl_package") == package) {
                aplicativo = IntOf(app, "apl_idpk");
            }
        }
    }
    if (aplicativo == 0) {
        return Erro(400, "Aplicativo não encontrado.");
    }
    // The membership must be the caller's own link to this company.
    int link = 0;
    // The optional membership identifier narrows the search; without it, the last membership of
    // this user in this company is taken.
    const auto named = ParseId(TextOfKey(record, "uep_usuario_empresa_idpk"));
    for (const Value& candidate : collection("usuario_empresa").items()) {
        if (IntOf(candidate, "use_usuario_idpk") == usuario &&
            IntOf(candidate, "use_empresa_idpk") == empresa &&
            (!named || IntOf(candidate, "use_idpk") == *named)) {
            link = IntOf(candidate, "use_idpk");
        }
    }
    if (link == 0) {
        return Erro(400, "Vínculo do usuário com a empresa não encontrado.");
    }
    // The branch comes from the query, not from the record, and is stored as text, "0" when
    // absent.
    std::string filial(Trim(Param(call, "filial_idpk")));
    Value& tokens = collection("push_tokens");
    // A fresh identifier is the largest stored one plus one: with registrations 3 and 7 stored,
    // idpk becomes 8.
    int idpk = 0;
    for (Value& existing : tokens.items()) {
        idpk = std::max(idpk, IntOf(existing, "uep_idpk"));
    }
    ++idpk;
    // The same device registering again for the same membership replaces its old registration.
    std::erase_if(tokens.items(), [&](const Value& existing) {
        if (TextOfKey(existing, "uep_token") == token &&
            IntOf(existing, "uep_usuario_empresa_idpk") == link) {
            // A re-registration keeps the identifier of the registration it replaces: re-sending
            // the token stored under 3 answers 3, not 8. The new record is then appended at the
            // end of the collection.
            idpk = IntOf(existing, "uep_idpk");
            return true;
        }
        return false;
    });
    Value stored = Value::Object();
    stored.add("uep_idpk", idpk);
    stored.add("uep_token", token);
    stored.add("uep_filial_idpk", filial.empty() ? std::string("0") : filial);
    stored.add("uep_empresa_idpk", empresa);
    stored.add("uep_aplicativo_idpk", aplicativo);
    // The timestamp is the server's local time at each registration or re-registration.
    stored.add("uep_ultima_alteracao", FormatDateTimeFullBr(Clock::localNow()));
    stored.add("uep_usuario_empresa_idpk", link);
    stored.add("uep_usuario_idpk", usuario);
    tokens.push(std::move(stored));

    // The identifier is answered twice: at top level, and in a one-element "registros" together
    // with the resolved application.
    Value answer = Value::Object();
    answer.add("status", "sucesso");
    answer.add("uep_idpk", idpk);
    Value registros = Value::Array();
    registros.push(Value::Object().add("uep_idpk", idpk).add("uep_aplicativo_idpk", aplicativo));
    answer.add("registros", std::move(registros));
    return JsonAnswer(200, answer);
}

Answer Platform::pushRemove(const ApiCall& call, int usuario) {
    // Every registration with this token and this user is removed, narrowed by empresa_idpk and
    // aplicativo_idpk only when the query gives them. No membership check is made, because the
    // user filter already limits removal to the caller's own registrations.
    const std::string token(Trim(Param(call, "token")));
    if (token.empty()) {
        return Erro(400, "Informe o token do dispositivo (token).");
    }
    const auto empresa = ParseId(Param(call, "empresa_idpk"));
    const auto aplicativo = ParseId(Param(call, "aplicativo_idpk"));
    Value registros = Value::Array();
    int last = 0;
    // One pass both removes and collects: each removed registration adds its identifier to
    // registros.
    std::erase_if(collection("push_tokens").items(), [&](const Value& existing) {
        if (TextOfKey(existing, "uep_token") != token || IntOf(existing, "uep_usuario_idpk") != usuario ||
            (empresa && IntOf(existing, "uep_empresa_idpk") != *empresa) ||
            (aplicativo && IntOf(existing, "uep_aplicativo_idpk") != *aplicativo)) {
            return false;
        }
        last = IntOf(existing, "uep_idpk");
        registros.push(Value::Object().add("uep_idpk", last));
        return true;
    });
    Value answer = Value::Object();
    answer.add("status", "sucesso");
    // uep_idpk is the last removed identifier, or 0 when nothing matched; the answer is a success
    // either way.
    answer.add("uep_idpk", last);
    answer.add("registros", std::move(registros));
    return JsonAnswer(200, answer);
}

Answer Platform::pushList(const ApiCall& call, int usuario) {
    // A company filter is refused unless the user is linked to it; the token filter applies only
    // when it is non-empty.
    const auto empresa = ParseId(Param(call, "empresa_idpk"));
    if (empresa && !linked(usuario, *empresa)) {
        return Erro(400, "Usuário sem acesso à empresa informada.");
    }
    const std::string token(Trim(Param(call, "token")));
    std::vector<Value> records;
    for (const Value& existing : collection("push_tokens").items()) {
        if (IntOf(existing, "uep_usuario_idpk") != usuario ||
            (empresa && IntOf(existing, "uep_empresa_idpk") != *empresa) ||
            (!token.empty() && TextOfKey(existing, "uep_token") != token)) {
            continue;
        }
        Value record = Value::Object();
        record.add("uep_idpk", IntOf(existing, "uep_idpk"));
        record.add("uep_token", TextOfKey(existing, "uep_token"));
        // When the stored application no longer exists, "aplicativo" is answered as an empty
        // object rather than left out.
        Value app = Value::Object();
        if (const Value* found = findBy("aplicativos", "apl_idpk", IntOf(existing, "uep_aplicativo_idpk"))) {
            app.add("apl_data", TextOfKey(*found, "apl_data"));
            app.add("apl_idpk", IntOf(*found, "apl_idpk"));
            app.add("apl_nome", TextOfKey(*found, "apl_nome"));
            app.add("apl_tipo", TextOfKey(*found, "apl_tipo"));
            app.add("apl_package", TextOfKey(*found, "apl_package"));
        }
        record.add("aplicativo", std::move(app));
        record.add("uep_filial_idpk", TextOfKey(existing, "uep_filial_idpk"));
        record.add("uep_empresa_idpk", IntOf(existing, "uep_empresa_idpk"));
        record.add("uep_aplicativo_idpk", IntOf(existing, "uep_aplicativo_idpk"));
        record.add("uep_ultima_alteracao", TextOfKey(existing, "uep_ultima_alteracao"));
        record.add("uep_usuario_empresa_idpk", IntOf(existing, "uep_usuario_empresa_idpk"));
        records.push_back(std::move(record));
    }
    // The whole filtered list goes to PagedList together with the call.
    return PagedList(std::move(records), call);
}

// ---------------------------------------------------------------------------------------------
// The generic registries

namespace {

using Op = EntityOp;

// Each row binds one HTTP method and resource to an operation on one collection. FindEntityRoute
// takes the first row that matches. Rows with a null company key or a false token flag (company
// creation, user types, password renewal) make their records visible to any caller in entity. Only
// the boleto create and remove rows answer identifiers as numbers, and only company and boleto
// creation put a status inside each answered record.
const EntityRoute kEntityRoutes[] = {
    // method, resource, operation, collection, identifier, company key, token, id as number, status in
    // record, echo
    {"GET", "Empresa/Empresa", Op::List, "empresas", "emp_idpk", "emp_idpk", true, false, false, {}},
    {"POST", "Empresa/Empresa", Op::Create, "empresas", "emp_idpk", nullptr, false, false, true, {}},
    {"PUT", "Empresa/Empresa", Op::Update, "empresas", "emp_idpk", "emp_idpk", true, false, false, {}},
    {"DELETE", "Empresa/Empresa", Op::Remove, "empresas", "emp_idpk", "emp_idpk", true, false, false, {}},
    {"PUT",
     "Empresa/Logotipo",
     Op::Update,
     "empresas",
     "emp_idpk",
     "emp_idpk",
     true,
     false,
     false,
     {"emp_logotipo_foto"}},
    {"PUT",
     "Empresa/Certificado",
     Op::Update,
     "empresas",
     "emp_idpk",
     "emp_idpk",
     true,
     false,
     false,
     {"emp_certificado", "emp_certificado_validade"}},
    {"GET", "Cliente/Cliente", Op::List, "clientes", "cli_idpk", "cli_empresa_idpk", true, false, false, {}},
    {"GET",
     "Cliente/DocumentoExiste",
     Op::Exists,
     "clientes",
     "cli_idpk",
     "cli_empresa_idpk",
     true,
     false,
     false,
     {}},
    {"POST",
     "Cliente/Cliente",
     Op::Create,
     "clientes",
     "cli_idpk",
     "cli_empresa_idpk",
     true,
     false,
     false,
     {}},
    {"PUT",
     "Cliente/Cliente",
     Op::Update,
     "clientes",
     "cli_idpk",
     "cli_empresa_idpk",
     true,
     false,
     false,
     {}},
    {"DELETE",
     "Cliente/Cliente",
     Op::Remove,
     "clientes",
     "cli_idpk",
     "cli_empresa_idpk",
     true,
     false,
     false,
     {}},
    {"GET",
     "Fornecedor/Fornecedor",
     Op::List,
     "fornecedores",
     "for_idpk",
     "for_empresa_idpk",
     true,
     false,
     false,
     {}},
    {"GET",
     "Fornecedor/DocumentoExiste",
     Op::Exists,
     "fornecedores",
     "for_idpk",
     "for_empresa_idpk",
     true,
     false,
     false,
     {}},
    {"POST",
     "Fornecedor/Fornecedor",
     Op::Create,
     "fornecedores",
     "for_idpk",
     "for_empresa_idpk",
     true,
     false,
     false,
     {}},
    {"PUT",
     "Fornecedor/Fornecedor",
     Op::Update,
     "fornecedores",
     "for_idpk",
     "for_empresa_idpk",
     true,
     false,
     false,
     {}},
    {"DELETE",
     "Fornecedor/Fornecedor",
     Op::Remove,
     "fornecedores",
     "for_idpk",
     "for_empresa_idpk",
     true,
     false,
     false,
     {}},
    {"GET",
     "Transportador/Transportador",
     Op::List,
     "transportadores",
     "tra_idpk",
     "tra_empresa_idpk",
     true,
     false,
     false,
     {}},
    {"GET",
     "Transportador/DocumentoExiste",
     Op::Exists,
     "transportadores",
     "tra_idpk",
     "tra_empresa_idpk",
     true,
     false,
     false,
     {}},
    {"POST",
     "Transportador/Transportador",
     Op::Create,
     "transportadores",
     "tra_idpk",
     "tra_empresa_idpk",
     true,
     false,
     false,
     {}},
    {"PUT",
     "Transportador/Transportador",
     Op::Update,
     "transportadores",
     "tra_idpk",
     "tra_empresa_idpk",
     true,
     false,
     false,
     {}},
    {"DELETE",
     "Transportador/Transportador",
     Op::Remove,
     "transportadores",
     "tra_idpk",
     "tra_empresa_idpk",
     true,
     false,
     false,
     {}},
    {"GET", "Produto/Produto", Op::List, "produtos", "pro_idpk", "pro_empresa_idpk", true, false, false, {}},
    {"POST",
     "Produto/Produto",
     Op::Create,
     "produtos",
     "pro_idpk",
     "pro_empresa_idpk",
     true,
     false,
     false,
     {}},
    {"PUT",
     "Produto/Produto",
     Op::Update,
     "produtos",
     "pro_idpk",
     "pro_empresa_idpk",
     true,
     false,
     false,
     {}},
    {"DELETE",
     "Produto/Produto",
     Op::Remove,
     "produtos",
     "pro_idpk",
     "pro_empresa_idpk",
     true,
     false,
     false,
     {}},
    {"POST", "Usuario/RenovarSenha", Op::Message, "usuarios", "usu_idpk", nullptr, false, false, false, {}},
    {"GET", "Usuario/Tipo", Op::List, "usuario_tipos", "tut_idpk", nullptr, false, false, false, {}},
    {"GET",
     "Estoque/Movimento",
     Op::List,
     "estoque_movimentos",
     "esm_idpk",
     "esm_empresa_idpk",
     true,
     false,
     false,
     {}},
    {"GET",
     "Estoque/MovimentoManual",
     Op::List,
     "estoque_movimentos_manuais",
     "emm_idpk",
     "emm_empresa_idpk",
     true,
     false,
     false,
     {}},
    {"POST",
     "Estoque/MovimentoManual",
     Op::Create,
     "estoque_movimentos_manuais",
     "emm_idpk",
     "emm_empresa_idpk",
     true,
     false,
     false,
     {}},
    {"GET",
     "FormaPagamento/FormaPagamento",
     Op::List,
     "formas_pagamento",
     "fop_idpk",
     "fop_empresa_idpk",
     true,
     false,
     false,
     {}},
    {"GET",
     "FinanceiroMovimento/Boleto",
     Op::List,
     "boletos",
     "fmb_idpk",
     "fmb_empresa_idpk",
     true,
     false,
     false,
     {}},
    {"POST",
     "FinanceiroMovimento/Boleto",
     Op::Create,
     "boletos",
     "fmb_idpk",
     "fmb_empresa_idpk",
     true,
     true,
     true,
     {}},
    {"DELETE",
     "FinanceiroMovimento/Boleto",
     Op::Remove,
     "boletos",
     "fmb_idpk",
     "fmb_empresa_idpk",
     true,
     true,
     false,
     {}},
    {"GET",
     "FinanceiroConta/FinanceiroConta",
     Op::List,
     "financeiro_contas",
     "fco_idpk",
     "fco_empresa_idpk",
     true,
     false,
     false,
     {}},
};

}  // namespace

// A linear scan comparing both strings exactly, case included; nullptr when no row matches. The
// pointer refers to the static table, so it stays valid for the program's life.
const EntityRoute* FindEntityRoute(std::string_view method, std::string_view resource) {
    for (const auto& route : kEntityRoutes) {
        if (method == route.method && resource == route.resource) {
            return &route;
        }
    }
    return nullptr;
}

// Runs one table route against its collection in place. allowed is computed once per call from the
// user's links. List, Exists, Update and Remove all filter records through visible. For update and
// removal, records of other companies look exactly like missing ones.
Answer Platform::entity(const EntityRoute& route, const ApiCall& call, int usuario, const std::string& id) {
    Value& items = collection(route.collection);
    const std::vector<int> allowed = empresasOf(usuario);
    // A record is visible when the route has no company key, or needs no token, or the record's
    // company key holds one of the user's companies.
    auto visible = [&](const Value& record) {
        return !route.empresaKey || !route.token ||
               std::find(allowed.begin(), allowed.end(), IntOf(record, route.empresaKey)) != allowed.end();
    };
    // The record an update or removal names: by path, by its identifier member, or (for a
    // company) by empresa_idpk.
    auto target = [&]() -> Value* {
        // Sources are tried in order and the first non-empty one wins: the path id, then the query
        // member named like the identifier, then "idpk". For example, DELETE Cliente/Cliente with
        // no path id and ?cli_idpk=5 targets client 5.
        std::string idText = id;
        for (const char* name : {route.idKey, "idpk"}) {
            if (idText.empty()) {
                idText = Param(call, name);
            }
        }
        // Only the company route also accepts empresa_idpk.
        if (idText.empty() && std::string_view(route.idKey) == "emp_idpk") {
            idText = Param(call, "empresa_idpk");
        }
        // An identifier that does not parse finds nothing, just as an absent one does.
        auto idpk = ParseId(idText);
        if (!idpk) {
            return nullptr;
        }
        // The first visible record with that identifier is returned as a pointer into the
        // collection; Remove relies on this to compute its index.
        for (Value& record : items.items()) {
            if (IntOf(record, route.idKey) == *idpk && visible(record)) {
                return &record;
            }
        }
        return nullptr;
    };
    // Create, Update and Remove answer the identifier as a JSON number only when the route says
    // so, and as text otherwise: 12 becomes "12".
    auto idValue = [&](int idpk) { return route.idNumber ? Value(idpk) : Value(std::to_string(idpk)); };

    switch (route.op) {
        case Op::List: {
            std::optional<int> empresa;
            // The company filter applies only on company-tied token routes, and only when the
            // query names a company; requireEmpresa must then accept it. Without it, List answers
            // every visible record across all of the user's companies.
            if (route.empresaKey && route.token && !Trim(Param(call, "empresa_idpk")).empty()) {
                int checked = 0;
                if (auto refused = requireEmpresa(call, usuario, checked)) {
                    return *refused;
                }
                empresa = checked;
            }
            // An id in the path narrows the list to that record; a path id that does not parse is
            // refused rather than listing everything.
            const auto idpk = ParseId(id);
            if (!id.empty() && !idpk) {
                return Erro(400, "Identificador inválido.");
            }
            std::vector<Value> records;
            for (const Value& record : items.items()) {
                if (!visible(record) || (empresa && IntOf(record, route.empresaKey) != *empresa) ||
                    (idpk && IntOf(record, route.idKey) != *idpk)) {
                    continue;
                }
                records.push_back(record);
            }
            return PagedList(std::move(records), call);
        }
        case Op::Exists: {
            std::string documento;
            // The document may come under any of four query names; the first that still has digits
            // after stripping wins. So "123.456.789-01" under documento is searched as
            // 12345678901.
            for (const char* name : {"documento", "cnpj_cpf", "cpf_cnpj", "pes_cnpj_cpf"}) {
                if (documento.empty()) {
                    documento = OnlyNumbers(Param(call, name));
                }
            }
            if (documento.empty()) {
                return Erro(400, "Informe o documento (CPF ou CNPJ).");
            }
            Value registros = Value::Array();
            for (const Value& record : items.items()) {
                // Only records carrying a "pessoa" member are compared, digits against digits, so
                // stored punctuation does not matter. Each match answers its pessoa alone, and no
                // match is still a success with an empty list.
                const Value* pessoa = record.find("pessoa");
                if (visible(record) && pessoa &&
                    OnlyNumbers(TextOfKey(*pessoa, "pes_cnpj_cpf")) == documento) {
                    registros.push(Value::Object().add("pessoa", *pessoa));
                }
            }
            Value answer = Value::Object();
            answer.add("status", "sucesso");
            answer.add("registros", std::move(registros));
            return JsonAnswer(200, answer);
        }
        case Op::Create: {
            auto records = BodyRecords(call.body);
            if (!records) {
                return Erro(400, "Requisição inválida: informe os registros em \"registros\".");
            }
            std::optional<int> empresa;
            // Company-tied token routes stamp the checked company onto every new record; company
            // creation has no company key and stamps none.
            if (route.empresaKey && route.token) {
                int checked = 0;
                if (auto refused = requireEmpresa(call, usuario, checked)) {
                    return *refused;
                }
                empresa = checked;
            }
            // Numbering continues from the largest stored identifier: with 4 and 9 stored, two new
            // records get 10 and 11, in body order.
            int next = 0;
            for (const Value& record : items.items()) {
                next = std::max(next, IntOf(record, route.idKey));
            }
            Value registros = Value::Array();
            for (Value record : *records) {
                const int idpk = ++next;
                // Any identifier the client sent is discarded, and the assigned one becomes the
                // record's first member.
                record.remove(route.idKey);
                record.members().insert(record.members().begin(), json::Member{route.idKey, Value(idpk)});
                if (empresa) {
                    // Removing before adding leaves exactly one company member, the checked one,
                    // whatever the client sent.
                    record.remove(route.empresaKey);
                    record.add(route.empresaKey, *empresa);
                }
                items.push(std::move(record));
                Value out = Value::Object();
                // Per-record answers carry the identifier, and carry a status only on routes
                // marked statusInRecord.
                if (route.statusInRecord) {
                    out.add("status", "sucesso");
                }
                out.add(route.idKey, idValue(idpk));
                registros.push(std::move(out));
            }
            Value answer = Value::Object();
            answer.add("status", "sucesso");
            answer.add("registros", std::move(registros));
            return JsonAnswer(200, answer);
        }
        case Op::Update: {
            auto body = ParseBodyObject(call.body);
            if (!body) {
                return BadBody();
            }
            Value* record = target();
            if (!record) {
                return Erro(400, "Registro não encontrado.");
            }
            const Value* changes = &*body;
            // The changes are the body itself or, when it has a "registros" array, that array's
            // first element. An empty array means no changes, but the answer is still a success.
            if (const Value* registros = body->find("registros"); registros && registros->isArray()) {
                changes = registros->size() > 0 ? &registros->items().front() : nullptr;
            }
            if (changes && changes->isObject()) {
                for (const Member& member : changes->members()) {
                    // The identifier and company members are skipped, so an update cannot move a
                    // record to another id or company. Every other member replaces the stored one
                    // and moves to the end of the member list; new members are added.
                    if (member.name == route.idKey || (route.empresaKey && member.name == route.empresaKey)) {
                        continue;  // identity is not changed by an update
                    }
                    record->remove(member.name);
                    record->add(member.name, member.value);
                }
            }
            const int idpk = IntOf(*record, route.idKey);
            Value answer = Value::Object();
            answer.add(route.idKey, idValue(idpk));
            // echo names up to two stored members, copied into the answer as text; unused slots
            // are null and skipped.
            for (const char* key : route.echo) {
                if (key) {
                    answer.add(key, TextOfKey(*record, key));
                }
            }
            answer.add("status", "sucesso");
            return JsonAnswer(200, answer);
        }
        case Op::Remove: {
            Value* record = target();
            if (!record) {
                return Erro(400, "Registro não encontrado.");
            }
            // The identifier is read before erasing, while record still points into the
            // collection.
            const int idpk = IntOf(*record, route.idKey);
            // The pointer from target becomes an index into the same vector. The erase then
            // invalidates it and every other pointer into items.
            items.items().erase(items.items().begin() + (record - items.items().data()));
            Value answer = Value::Object();
            answer.add(route.idKey, idValue(idpk));
            answer.add("status", "sucesso");
            return JsonAnswer(200, answer);
        }
        case Op::Message: {
            auto body = ParseBodyObject(call.body);
            if (!body) {
                return BadBody();
            }
            // email is tried first, then usu_email, both trimmed. The users collection is not
            // consulted on either path.
            std::string email(Trim(JsonGetString(&*body, "email")));
            if (email.empty()) {
                email = std::string(Trim(JsonGetString(&*body, "usu_email")));
            }
            if (email.empty()) {
                return Erro(400, "Informe o e-mail da conta.");
            }
            // The same answer whether or not the address is known, so it cannot be probed.
            Value answer = Value::Object();
            answer.add("mensagem",
                       "Se o e-mail estiver cadastrado, enviaremos as instruções para criar uma nova senha.");
            answer.add("status", "sucesso");
            return JsonAnswer(200, answer);
        }
    }
    // Reached only by an op value outside the six handled cases.
    return NotFound();
}

}  // namespace quenbal::sandbox
