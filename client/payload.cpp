/*
 * Builds the URL tails and request bodies that the payload classes hand to the services. Each
 * value becomes a "name=value" fragment, encoded once, and fragments are joined with "&".
 * PayloadGetParams lays out a read request's path and query in a fixed order. The registros
 * helpers keep the body's "registros" array that create and update requests append to.
 * TPayloadPut's setters store a value and return the shared owner so calls chain, which requires
 * the object to be held by a std::shared_ptr, as New does.
 */
#include "client/payload.h"

#include <cstdio>

#include "client/functions.h"
#include "common/text.h"

namespace talvenor::api {

using quenbal::json::Value;

std::string JoinParam(const std::string& text, const std::string& fragment) {
    if (quenbal::IsBlank(fragment)) {
        return text;
    }
    if (quenbal::IsBlank(text)) {
        return fragment;
    }
    return text + "&" + fragment;
}

std::string AppendQuery(const std::string& tail, const std::string& query) {
    if (quenbal::IsBlank(query)) {
        return tail;
    }
    // AppendQuery("/5?empresa_idpk=7", "x=1") gives "/5?empresa_idpk=7&x=1", while
    // AppendQuery("/5", "x=1") gives "/5?x=1".
    return tail + (tail.find('?') == std::string::npos ? "?" : "&") + query;
}

std::string QueryFragment(std::string_view name, const std::string& value) {
    // An empty value yields an empty fragment, which JoinParam then drops, so unset fields leave
    // no bare "name=" in the query.
    return value.empty() ? std::string() : std::string(name) + EncodeQueryValue(value);
}

namespace {

// DD-MM-YYYY HH:MM:SS
std::string DashedDateTime(const quenbal::DateTime& dt) {
    char buffer[40];
    // Every field is zero-padded, day first, so day 5 and month 3 begin the text "05-03-".
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d %02d:%02d:%02d", dt.day, dt.month, dt.year, dt.hour,
                  dt.minute, dt.second);
    return buffer;
}

}  // namespace

std::string CompanyQuery(const std::string& empresaIdpk, const std::string& filialIdpk) {
    return JoinParam(QueryFragment("empresa_idpk=", empresaIdpk), QueryFragment("filial_idpk=", filialIdpk));
}

std::string PayloadGetParams(const std::string& idpk, const std::string& empresaIdpk,
                             const std::string& filialIdpk, const std::string& fields,
                             const std::string& where, const std::string& orderBy,
                             const std::string& registroInicial, const std::string& qtdeRegistros,
                             bool totalRegistros, const quenbal::DateTime& ultimaAlteracao) {
    // The fragment order is fixed and is the order the query is sent in. With idpk "12" and only
    // the header's defaults, the result is "/12?registro_inicial=0&qtde_registros=10".
    std::string query;
    query = JoinParam(query, QueryFragment("empresa_idpk=", empresaIdpk));
    query = JoinParam(query, QueryFragment("filial_idpk=", filialIdpk));
    query = JoinParam(query, QueryFragment("fields=", fields));
    query = JoinParam(query, QueryFragment("where=", where));
    query = JoinParam(query, QueryFragment("orderby=", orderBy));
    query = JoinParam(query, QueryFragment("registro_inicial=", registroInicial));
    query = JoinParam(query, QueryFragment("qtde_registros=", qtdeRegistros));
    if (totalRegistros) {
        query = JoinParam(query, "total_registros=S");
    }
    if (!ultimaAlteracao.isNull()) {
        query = JoinParam(query, QueryFragment("ultima_alteracao=", DashedDateTime(ultimaAlteracao)));
    }
    // Without an idpk, the tail starts directly with "?" or is empty.
    std::string result = idpk.empty() ? std::string() : "/" + idpk;
    return query.empty() ? result : result + "?" + query;
}

Value EmptyRegistrosPayload() {
    Value payload = Value::Object();
    payload.add("registros", Value::Array());
    return payload;
}

void AppendRegistro(Value& payload, Value record) {
    Value* registros = payload.find("registros");
    // A missing or non-array "registros" is replaced by an empty array, discarding its old value.
    // It is removed first so the key is not added twice.
    if (!registros || !registros->isArray()) {
        payload.remove("registros");
        payload.add("registros", Value::Array());
        registros = payload.find("registros");
    }
    registros->push(std::move(record));
}

std::shared_ptr<IPayloadPut> TPayloadPut::setIdpk(const std::string& value) {
    FIdpk = value;
    return shared_from_this();
}

std::shared_ptr<IPayloadPut> TPayloadPut::setEmpresaIdpk(const std::string& value) {
    FEmpresaIdpk = value;
    return shared_from_this();
}

std::shared_ptr<IPayloadPut> TPayloadPut::setFilialIdpk(const std::string& value) {
    FFilialIdpk = value;
    return shared_from_this();
}

std::shared_ptr<IPayloadPut> TPayloadPut::addRegistro(Value record) {
    AppendRegistro(FPayload, std::move(record));
    return shared_from_this();
}

std::string TPayloadPut::toParams() const {
    const std::string query = CompanyQuery(FEmpresaIdpk, FFilialIdpk);
    // Unlike a delete request, "?" appears only when a fragment exists, so idpk "9" alone gives
    // "/9".
    return (FIdpk.empty() ? std::string() : "/" + FIdpk) + (query.empty() ? std::string() : "?" + query);
}

}  // namespace talvenor::api
