#include "push/push_notification.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/data_module.h"
#include "client/entity_params.h"
#include "common/device.h"
#include "common/log.h"
#include "common/text.h"

namespace quenbal::push {

namespace {

using namespace talvenor::api;
using store::TField;
using store::TValue;

constexpr const char* kSucesso = "sucesso";

// One company link of the session's user.
struct Vinculo {
    TField use;      // use_idpk
    TField empresa;  // use_empresa_idpk
    TField filial;   // use_filial_idpk
};

// One registration recorded locally.
struct Registro {
    TField uep;      // uep_idpk
    TField empresa;  // uep_empresa_idpk
    TField filial;   // the link's use_filial_idpk; null when the link is no longer there
    std::string token;
};

// What came back from the platform, for a warning: the HTTP status, the answer's status and its
// message. Should the platform repeat the token in its message, the token is masked.
template <class Answer>
std::string Motivo(TDm& dm, const std::shared_ptr<Answer>& answer, const std::string& token) {
    if (!answer) {
        return IsBlank(dm.api->Login().Token()) ? "not signed in on the platform"
                                                : "no answer from the platform";
    }
    std::string text;
    if (const auto* http = answer->GetResponse()) {
        text = "HTTP " + std::to_string(http->StatusCode);
    }
    const auto& obj = answer->Obj();
    if (!obj.Status.empty()) {
        text += (text.empty() ? "" : ", ") + std::string("status \"") + obj.Status + "\"";
    }
    if (!obj.Mensagem.empty()) {
        text += (text.empty() ? "" : ": ") + obj.Mensagem;
    }
    if (text.empty()) {
        text = "an empty answer";
    }
    return token.empty() ? text : ReplaceAll(text, token, "***");
}

// The registrations recorded locally, each with the branch of its link while the link is known;
// only those of one link when `use` is given.
std::vector<Registro> RegistrosLocais(TDm& dm, const TValue* use) {
    auto query = dm.AbrirQuery(nullptr, "");
    query->setSql(
        std::string("select p.uep_idpk as uep_idpk, p.uep_empresa_idpk as uep_empresa_idpk, "
                    "p.uep_token as uep_token, ue.use_filial_idpk as use_filial_idpk "
                    "from usuario_empresa_push_notification p "
                    "left outer join usuario_empresa ue on ue.use_idpk = p.uep_usuario_empresa_idpk") +
        (use ? " where p.uep_usuario_empresa_idpk = :use_idpk" : "") + " order by p.uep_idpk");
    if (use) {
        query->setParam("use_idpk", *use);
    }
    query->open();
    std::vector<Registro> registros;
    for (; !query->eof(); query->next()) {
        registros.push_back({query->field("uep_idpk"), query->field("uep_empresa_idpk"),
                             query->field("use_filial_idpk"), query->field("uep_token").asString()});
    }
    return registros;
}

void ApagarRegistroLocal(TDm& dm, const TField& uep) {
    auto query = dm.AbrirQuery(nullptr, "");
    query->setSql("delete from usuario_empresa_push_notification where uep_idpk = :uep_idpk");
    query->setParam("uep_idpk", uep.value());
    query->execute();
}

// Removes one registration from the platform, then its local row once the platform accepted; a
// refused one keeps its row, so the next attempt finds it again.
void Remover(TDm& dm, const Registro& registro) {
    const auto params = TPushNotificationTokenDelete::New();
    params->setEmpresaIdpk(registro.empresa.asString())
        ->setFilialIdpk(registro.filial.asString())
        ->setToken(registro.token);
    const auto answer = dm.api->PushNotificationToken().Delete(params);
    if (!answer || answer->Obj().Status != kSucesso) {
        log::Warning("push registration " + registro.uep.asString() + " of company " +
                     registro.empresa.asString() +
                     " not removed from the platform: " + Motivo(dm, answer, registro.token));
        return;
    }
    ApagarRegistroLocal(dm, registro.uep);
}

// Registers the token for one link unless it is registered already; a registration under another
// token (an older one of this device) is removed first, so the device is not notified twice.
void Registrar(TDm& dm, const Vinculo& vinculo, const std::string& token) {
    bool registrado = false;
    for (const Registro& registro : RegistrosLocais(dm, &vinculo.use.value())) {
        if (registro.token == token) {
            registrado = true;
        } else {
            Remover(dm, registro);
        }
    }
    if (registrado) {
        return;
    }

    const auto registro = TUsuarioEmpresaPushNotification::New()
                              ->setUsuarioEmpresaIdpk(vinculo.use.asString())
                              ->setAplicativoPackage(GetProgramID())
                              ->setToken(token);
    const auto params = TPushNotificationTokenPost::New();
    params->setEmpresaIdpk(vinculo.empresa.asString())->setFilialIdpk(vinculo.filial.asString());
    params->addPushNotificationToken(registro);
    const auto answer = dm.api->PushNotificationToken().Post(params);
    const std::string onde = "push token not registered for company " + vinculo.empresa.asString() +
                             " (link " + vinculo.use.asString() + "): ";
    if (!answer || answer->Obj().Status != kSucesso) {
        log::Warning(onde + Motivo(dm, answer, token));
        return;
    }
    if (answer->Obj().Registros.empty()) {
        log::Warning(onde + "the platform accepted it without a record");
        return;
    }
    const auto& novo = answer->Obj().Registros.front();
    auto query = dm.AbrirQuery(nullptr, "");
    query->setSql(
        "replace into usuario_empresa_push_notification"
        "(uep_idpk, uep_empresa_idpk, uep_usuario_empresa_idpk, uep_aplicativo_idpk, uep_token) "
        "values (:uep_idpk, :empresa, :use_idpk, :aplicativo, :token)");
    query->setParam("uep_idpk", std::int64_t{novo.Uep_idpk});
    query->setParam("empresa", vinculo.empresa.value());
    query->setParam("use_idpk", vinculo.use.value());
    query->setParam("aplicativo", std::int64_t{novo.Uep_aplicativo_idpk});
    query->setParam("token", token);
    query->execute();
}

}  // namespace

void PushNotificationRegistrarServidor(TDm& dm) {
    const std::string token = dm.pushNotificationToken;
    if (IsBlank(token) || !dm.api) {
        return;
    }
    std::vector<Vinculo> vinculos;
    try {
        // The user's identifier is read, never the selected link: qrUsuarioEmpresa stays where the
        // session put it.
        const TValue usuario = dm.qrUsuario().field("usu_idpk").value();
        if (std::holds_alternative<std::monostate>(usuario)) {
            log::Info("push token not registered: nobody is signed in");
            return;
        }
        auto query = dm.AbrirQuery(nullptr, "");
        query->setSql(
            "select use_idpk, use_empresa_idpk, use_filial_idpk from usuario_empresa "
            "where use_usuario_idpk = :usu_idpk");
        query->setParam("usu_idpk", usuario);
        query->open();
        for (; !query->eof(); query->next()) {
            vinculos.push_back({query->field("use_idpk"), query->field("use_empresa_idpk"),
                                query->field("use_filial_idpk")});
        }
    } catch (...) {
        log::CaughtException("push token registration");
        return;
    }
    // One link failing leaves the others to go on.
    for (const Vinculo& vinculo : vinculos) {
        try {
            Registrar(dm, vinculo, token);
        } catch (...) {
            log::CaughtException("push token registration");
        }
    }
}

void PushNotificationRemoverServidor(TDm& dm) {
    // Every registration goes by the token stored with it, whether or not a token is held in memory
    // now: after a restart the push service may not have reported one yet, and the platform must
    // still stop notifying this device for the session that ends.
    try {
        for (const Registro& registro : RegistrosLocais(dm, nullptr)) {
            try {
                if (IsBlank(registro.token)) {
                    ApagarRegistroLocal(dm, registro.uep);  // nothing the platform could find
                } else if (dm.api) {
                    Remover(dm, registro);
                }
            } catch (...) {
                log::CaughtException("push token removal");
            }
        }
    } catch (...) {
        log::CaughtException("push token removal");
    }
}

}  // namespace quenbal::push
