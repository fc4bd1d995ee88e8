/*
 * Builds the brand settings for a run. `LoadSistema` first reads the layout file beside the
 * program, its name picked from the environment text. Only when that file is missing, does not
 * parse, or is not a JSON object does it ask the platform. `FetchLayoutRecord` finds the
 * application by package, then its system, joins both into one flat object and returns it for
 * `LoadSistema` to write back as the cache. `TSistema::FromRecord` turns that object into
 * settings, with colours converted and the values as given kept beside them.
 */
#include "app/sistema.h"

#include <system_error>

#include "client/api.h"
#include "common/json_helpers.h"
#include "common/log.h"
#include "common/open.h"
#include "common/text.h"

namespace quenbal {

using json::Value;

namespace {

// Without the layout record the program runs in its own colours; say why on standard error.
template <class Response>
void ReportLayoutFailure(const std::string& what, const Response* answer) {
    // With no answer at all the default reason stays; an answer marked "sucesso" reached here only
    // because it had no records.
    std::string reason = "no answer from the platform";
    if (answer != nullptr) {
        const auto& obj = answer->Obj();
        reason = obj.Status == "sucesso" ? "no record" : "refused: " + obj.Mensagem;
    }
    log::Warning("layout record not fetched (" + what + "): " + reason);
}

}  // namespace

// "#1A2B3C" -> substr(1) "1A2B3C" -> "$FF1A2B3C"; a colour name such as "red" has no "#" and comes
// back as it is.
std::string ConvertColor(const std::string& value) {
    if (value.find('#') == std::string::npos || value.empty()) {
        return value;
    }
    return "$FF" + value.substr(1);
}

void TSistema::setCorPrimaria(const std::string& value) {
    FcorPrimariaOriginal = value;
    FcorPrimaria = ConvertColor(value);
}

void TSistema::setCorTextoBotao(const std::string& value) {
    FCorTextoBotaoOriginal = value;
    FcorTextoBotao = ConvertColor(value);
}

// Reads the very keys `FetchLayoutRecord` writes, so a cached file reads back the same; a renamed
// key must change in both places.
std::unique_ptr<TSistema> TSistema::FromRecord(const Value& record) {
    auto sistema = std::make_unique<TSistema>();
    sistema->setAplicativoIdpk(JsonGetInteger(&record, "aplicativo_idpk"));
    sistema->setCorPrimaria(JsonGetString(&record, "cor_primaria"));
    sistema->setSistemaIdpk(JsonGetInteger(&record, "sistema_idpk"));
    sistema->setCorTextoBotao(JsonGetString(&record, "cor_texto_botao"));
    sistema->setLogoSVG(JsonGetString(&record, "logotipo_svg"));
    sistema->setSistemaNome(JsonGetString(&record, "sistema_nome"));
    sistema->setBaseUrl(JsonGetString(&record, "base_url"));
    sistema->setContaDigital(JsonGetString(&record, "conta_digital"));
    sistema->setAppUrl(JsonGetString(&record, "app_url"));
    return sistema;
}

std::string LayoutFileName(const std::string& ambiente) {
    // Only the first character decides: "Sandbox" or "s..." pick the sandbox file; an empty text
    // or anything else picks the production one.
    const bool sandbox = !ambiente.empty() && (ambiente.front() == 's' || ambiente.front() == 'S');
    return sandbox ? "ApplicationLayoutSandbox.json" : "ApplicationLayout.json";
}

std::string NormalizeBaseUrl(const std::string& address) {
    const std::string lower = ToLowerAscii(address);
    // The front-end links built on this address carry the operator's password: never plain http
    // by our own doing.
    return lower.find("http") == std::string::npos ? "https://" + lower : lower;
}

std::optional<Value> FetchLayoutRecord(talvenor::api::TTalvenorApi& api, const std::string& programId) {
    const auto aplicativo = api.Aplicativo().Get(talvenor::api::TAplicativoGet::New()->setPackage(programId));
    // A missing answer, a refusal or no records stops the fetch; only the first record is used.
    if (!aplicativo || aplicativo->Obj().Status != "sucesso" || aplicativo->Obj().Registros.empty()) {
        ReportLayoutFailure("application " + programId, aplicativo.get());
        return std::nullopt;
    }
    const auto& app = aplicativo->Obj().Registros.front();
    Value record = Value::Object();
    record.add("aplicativo_idpk", app.Apl_idpk);
    record.add("sistema_idpk", app.Apl_sistema_idpk);
    record.add("app_url", app.Apl_url);

    // The system is looked up by the application's system number, passed as text.
    const auto sistema =
        api.Sistema().Get(talvenor::api::TSistemaGet::New()->setIdpk(std::to_string(app.Apl_sistema_idpk)));
    if (!sistema || sistema->Obj().Status != "sucesso" || sistema->Obj().Registros.empty()) {
        ReportLayoutFailure("system " + std::to_string(app.Apl_sistema_idpk), sistema.get());
        return std::nullopt;
    }
    const auto& sis = sistema->Obj().Registros.front();
    record.add("cor_primaria", sis.Layout.Sic_cor_primaria);
    record.add("cor_texto_botao", sis.Layout.Sic_botao_texto);
    record.add("base_url", NormalizeBaseUrl(sis.Sis_base_url));
    record.add("sistema_nome", sis.Sis_nome_sistema);
    record.add("conta_digital", sis.Sis_conta_digital);
    // Only a plain name may later name a local file.
    record.add("logotipo_svg", SafeFileName(FileNameFromUrl(sis.Sis_logo_svg)));
    return record;
}

std::unique_ptr<TSistema> LoadSistema(talvenor::api::TTalvenorApi& api,
                                      const std::filesystem::path& programFolder, const std::string& ambiente,
                                      const std::string& programId) {
    // The cached file wins over the platform: once written it pins the settings until it is
    // removed.
    const std::filesystem::path file = programFolder / LayoutFileName(ambiente);
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        std::optional<Value> cached;
        try {
            // A parse error is swallowed here, so a broken file falls through to a fresh fetch,
            // like a missing one.
            cached = json::Parse(ReadTextFile(file));
        } catch (const std::exception&) {
        }
        if (cached && cached->isObject()) {
            return TSistema::FromRecord(*cached);
        }
        // An unreadable cache is a cache miss: fetch again and replace it.
    }
    // A failed fetch writes no file and answers nothing, so the next start tries the platform
    // again.
    const auto record = FetchLayoutRecord(api, programId);
    if (!record) {
        return nullptr;
    }
    try {
        // Written with four-space indentation; failing to write does not stop this run from using
        // the fetched record.
        WriteTextFile(file, json::WritePretty(*record, 4));
    } catch (const std::exception& e) {
        // The settings still apply to this run; the next start fetches again.
        log::Warning(std::string("layout record not cached: ") + e.what());
    }
    return TSistema::FromRecord(*record);
}

}  // namespace quenbal
