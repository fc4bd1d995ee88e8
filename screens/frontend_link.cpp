/*
 * Builds links into the web front end. TFrontendLink collects the login fields through chained
 * setters, and each setter returns the same shared object. getEncode then writes them as a JSON
 * object carried in Base64 in the query. The free functions join a destination path onto the base
 * through BaseWithoutSlash. LinkComLogin builds the credential link only once MayCarryCredentials
 * accepts the base.
 */
#include "screens/frontend_link.h"

#include "common/base64.h"
#include "common/json.h"
#include "common/text.h"
#include "common/web_address.h"

namespace quenbal::screens {

namespace {

// The front end's base without a closing "/", so the destinations never start with "//".
std::string BaseWithoutSlash(const std::string& base) {
    std::string out = base;
    while (!out.empty() && out.back() == '/') {
        out.pop_back();
    }
    return out;
}

}  // namespace

IFrontendLinkPtr TFrontendLink::New() {
    return std::make_shared<TFrontendLink>();
}

IFrontendLinkPtr TFrontendLink::setEmail(const std::string& value) {
    FEmail = value;
    // shared_from_this needs the object to be owned by a shared_ptr already, as New makes it; on
    // an object not so owned it throws std::bad_weak_ptr.
    return shared_from_this();
}

IFrontendLinkPtr TFrontendLink::setSenha(const std::string& value) {
    FSenha = value;
    return shared_from_this();
}

IFrontendLinkPtr TFrontendLink::setEmpresaIdpk(const std::string& value) {
    FEmpresaIdpk = value;
    return shared_from_this();
}

IFrontendLinkPtr TFrontendLink::setRedirect(const std::string& value) {
    FRedirect = value;
    return shared_from_this();
}

IFrontendLinkPtr TFrontendLink::setRedirectIdpk(const std::string& value) {
    FRedirectIdpk = value;
    return shared_from_this();
}

IFrontendLinkPtr TFrontendLink::setRedirectOptions(const std::string& value) {
    FRedirectOptions = value;
    return shared_from_this();
}

IFrontendLinkPtr TFrontendLink::setTipoPix(const std::string& value) {
    FTipoPix = value;
    return shared_from_this();
}

IFrontendLinkPtr TFrontendLink::setDataFiltro(const std::string& de, const std::string& ate) {
    const auto read = [](const std::string& text) {
        // Dashes become slashes before parsing, so dd-mm-yyyy reads as dd/mm/yyyy. Text that does
        // not parse gives an empty DateTime.
        const std::optional<DateTime> parsed = ParseDateTimeBr(ReplaceAll(std::string(Trim(text)), "-", "/"));
        return parsed ? *parsed : DateTime{};
    };
    FDataDe = read(de);
    FDataAte = read(ate);
    return shared_from_this();
}

std::string TFrontendLink::getEncode(const std::string& base) const {
    // Only an empty base is refused here; a base of spaces still gets a link.
    if (base.empty()) {
        return {};
    }
    json::Value obj = json::Value::Object();
    obj.add("email", FEmail);
    obj.add("senha", FSenha);
    // empresa_idpk is left out when blank (spaces only), while redirect_idpk is left out only when
    // empty.
    if (!IsBlank(FEmpresaIdpk)) {
        obj.add("empresa_idpk", FEmpresaIdpk);
    }
    obj.add("redirect", FRedirect);
    if (!FRedirectIdpk.empty()) {
        obj.add("redirect_idpk", FRedirectIdpk);
    }
    json::Value options = json::Value::Object();
    if (!FTipoPix.empty()) {
        options.add("tipo_pix", FTipoPix);
    }
    // Both dates or neither: one readable date alone adds no period.
    if (!FDataDe.isNull() && !FDataAte.isNull()) {
        options.add("data_inicio", FormatDateBr(FDataDe));
        options.add("data_fim", FormatDateBr(FDataAte));
    }
    // redirect_options is added only when it has a member, so a link with no Pix type and no
    // period carries no empty object.
    if (options.size() > 0) {
        obj.add("redirect_options", std::move(options));
    }
    // Every character outside printable ASCII goes out as \u escapes, so the front end reads the
    // same text whatever encoding it assumes for the decoded bytes.
    return base + "?encode='" + EncodeBase64(json::WriteCompact(obj, json::Escaping::Ascii)) + "'";
}

bool IsWebAddress(const std::string& url) {
    const WebAddress address = SplitWebAddress(url);
    // An address SplitWebAddress cannot read, or one with any other scheme such as ftp, is
    // refused.
    return address.ok && (address.scheme == "http" || address.scheme == "https");
}

bool MayCarryCredentials(const std::string& base) {
    // The qualified name reaches the function of the same name in the outer namespace, so this one
    // does not call itself.
    return ::quenbal::MayCarryCredentials(base);
}

std::string LinkEsqueciSenha(const std::string& base) {
    return IsBlank(base) ? std::string() : BaseWithoutSlash(base) + "/#/auth/forgot-password";
}

std::string LinkCriarConta(const std::string& base) {
    return IsBlank(base) ? std::string() : BaseWithoutSlash(base) + "/#/auth/register";
}

std::string LinkComLogin(const std::string& base, const IFrontendLinkPtr& link) {
    // A null link or a refused base gives an empty string, which callers must read as no link.
    if (!link || !MayCarryCredentials(base)) {
        return {};
    }
    return link->getEncode(BaseWithoutSlash(base) + "/#/auth/login");
}

}  // namespace quenbal::screens
