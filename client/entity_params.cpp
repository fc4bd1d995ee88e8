/*
 * Builds the URL tails and JSON bodies for the entity requests declared in entity_params.h. Each
 * setter stores its value in a field and returns the same object through shared_from_this, so
 * calls can be chained. toParams turns fields into a path segment or a query string, and extends
 * the generic read or delete tail where the class derives from one. toJson turns fields into a
 * JSON object and adds optional keys only when they are non-empty. Two requests reshape their data
 * at this point: TEmpresaPost merges its users into the payload, and TEmpresaArquivo encodes the
 * file bytes in base64.
 */
#include "client/entity_params.h"

#include "common/base64.h"

namespace talvenor::api {

using quenbal::json::Value;

std::string TDocumentoGet::toParams() const {
    // Starts from the base read query and lets AppendQuery attach the "documento=" fragment, so
    // the document check keeps every generic read parameter.
    return AppendQuery(TPayloadGetOf::toParams(), QueryFragment("documento=", FDocumento));
}

std::shared_ptr<IAplicativoGet> TAplicativoGet::setIdpk(const std::string& value) {
    FIdpk = value;
    return shared_from_this();
}

std::shared_ptr<IAplicativoGet> TAplicativoGet::setPackage(const std::string& value) {
    FPackage = value;
    return shared_from_this();
}

std::string TAplicativoGet::toParams() const {
    // Each part is added only when its field is set. With idpk "12" and no package the result is
    // "/12". With only a package it is "?" followed by the fragment. With both it is "/12?"
    // followed by the fragment. With neither it is the empty string.
    return (FIdpk.empty() ? std::string() : "/" + FIdpk) +
           (FPackage.empty() ? std::string() : "?" + QueryFragment("package=", FPackage));
}

std::shared_ptr<ISistemaGet> TSistemaGet::setIdpk(const std::string& value) {
    FIdpk = value;
    return shared_from_this();
}

std::shared_ptr<ISistemaGet> TSistemaGet::setUrl(const std::string& value) {
    FUrl = value;
    return shared_from_this();
}

std::optional<Value> TSistemaGet::toJson() const {
    // If neither field is set, the result is an empty object rather than nullopt.
    Value out = Value::Object();
    if (!FIdpk.empty()) {
        out.add("sistema_idpk", FIdpk);
    }
    if (!FUrl.empty()) {
        out.add("url", FUrl);
    }
    return out;
}

std::string TUsuarioGet::toParams() const {
    return AppendQuery(TPayloadGetOf::toParams(), QueryFragment("tipo=", FTipo));
}

std::shared_ptr<IUsuarioRecuperarSenha> TUsuarioRecuperarSenha::setEmail(const std::string& value) {
    FEmail = value;
    return shared_from_this();
}

std::optional<Value> TUsuarioRecuperarSenha::toJson() const {
    Value out = Value::Object();
    out.add("email", FEmail);
    return out;
}

std::optional<Value> TEmpresaPost::toJson() const {
    // getPayload yields a copy, so the records held by the base are not changed by what follows.
    Value out = getPayload();
    Value usuarios = Value::Array();
    // Copies each user instead of moving it, so FUsuarios stays whole and toJson can be called
    // more than once with the same result.
    for (const Value& user : FUsuarios) {
        usuarios.push(user);
    }
    // Dropping the key first means a "usuarios" entry already present in the payload is discarded,
    // and only the array built from FUsuarios is sent.
    out.remove("usuarios");
    out.add("usuarios", std::move(usuarios));
    return out;
}

std::shared_ptr<IEmpresaPut> TEmpresaPut::setEmpresaIdpk(const std::string& value) {
    FEmpresaIdpk = value;
    return shared_from_this();
}

std::shared_ptr<IEmpresaPut> TEmpresaPut::setFilialIdpk(const std::string& value) {
    FFilialIdpk = value;
    return shared_from_this();
}

std::shared_ptr<IEmpresaPut> TEmpresaPut::addRegistro(Value record) {
    // Appends to this class's own FPayload, which is what toJson returns, and not to any base
    // payload.
    AppendRegistro(FPayload, std::move(record));
    return shared_from_this();
}

std::shared_ptr<IEmpresaArquivo> TEmpresaArquivo::setEmpresaIdpk(const std::string& value) {
    FEmpresaIdpk = value;
    return shared_from_this();
}

std::shared_ptr<IEmpresaArquivo> TEmpresaArquivo::setFilialIdpk(const std::string& value) {
    FFilialIdpk = value;
    return shared_from_this();
}

std::shared_ptr<IEmpresaArquivo> TEmpresaArquivo::setArquivo(const std::string& fileName,
                                                             const std::string& bytes) {
    FFileName = fileName;
    FBytes = bytes;
    return shared_from_this();
}

std::shared_ptr<IEmpresaArquivo> TEmpresaArquivo::setSenha(const std::string& value) {
    FSenha = value;
    return shared_from_this();
}

std::string TEmpresaArquivo::toParams() const {
    // When CompanyQuery yields nothing, no "?" is emitted, so the tail is empty instead of a bare
    // question mark.
    const std::string query = CompanyQuery(FEmpresaIdpk, FFilialIdpk);
    return query.empty() ? std::string() : "?" + query;
}

std::optional<Value> TEmpresaArquivo::toJson() const {
    Value out = Value::Object();
    out.add("file_name", FFileName);
    // The bytes are encoded only at serialization time. FBytes is a std::string, so it can hold
    // any byte value, zero included.
    out.add("file_base64", quenbal::EncodeBase64Bytes(FBytes));
    // The password key is left out whenever it is empty, as it is for a logo.
    if (!FSenha.empty()) {
        out.add("senha", FSenha);
    }
    return out;
}

Value TUsuarioEmpresaPushNotification::ToJson() const {
    Value out = Value::Object();
    out.add("uep_idpk", FIdpk);
    out.add("uep_empresa_idpk", FEmpresaIdpk);
    out.add("uep_filial_idpk", FFilialIdpk);
    out.add("uep_usuario_empresa_idpk", FUsuarioEmpresaIdpk);
    // The application idpk takes precedence. The package is sent only when the idpk is empty, and
    // when both are empty neither key appears.
    if (!FAplicativoIdpk.empty()) {
        out.add("uep_aplicativo_idpk", FAplicativoIdpk);
    } else if (!FAplicativoPackage.empty()) {
        out.add("aplicativo_package", FAplicativoPackage);
    }
    out.add("uep_token", FToken);
    return out;
}

std::string TPushNotificationTokenDelete::toParams() const {
    // Starts from the generic delete tail, then JoinParam adds the token fragment and after it the
    // application fragment, in that order.
    std::string result = TPayloadDeleteOf::toParams();
    result = JoinParam(result, QueryFragment("token=", FToken));
    return JoinParam(result, QueryFragment("aplicativo_idpk=", FAplicativoIdpk));
}

}  // namespace talvenor::api
