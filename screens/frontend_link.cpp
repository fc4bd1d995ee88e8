#include "screens/frontend_link.h"

#include "common/base64.h"
#include "common/json.h"
#include "common/text.h"

namespace quenbal::screens {

namespace {

// The pieces of an address this file decides on: the scheme in lower case and the host as
// written (IPv6 with its brackets), lower case as well. `ok` is false when the address has no
// "scheme://host" start or its authority holds anything a browser could read differently.
struct TAddress {
    bool ok = false;
    std::string scheme;
    std::string host;
    bool hasUserInfo = false;
};

bool IsSchemeChar(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) {
        return letter;
    }
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool IsDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

TAddress SplitAddress(std::string_view url) {
    TAddress out;
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return out;
    }
    for (std::size_t i = 0; i < colon; ++i) {
        if (!IsSchemeChar(url[i], i == 0)) {
            return out;
        }
    }
    out.scheme = ToLowerAscii(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 1);
    if (!rest.starts_with("//")) {
        return out;
    }
    rest.remove_prefix(2);
    // Browsers end the authority at a backslash as well as at "/", "?" and "#".
    const std::size_t end = rest.find_first_of("/\\?#");
    std::string_view authority = rest.substr(0, end);
    // Blanks and control characters are dropped or read in different ways by different programs:
    // an authority holding any of them is not trusted.
    for (const char c : authority) {
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) {
            return out;
        }
    }
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        out.hasUserInfo = true;
        authority.remove_prefix(at + 1);
    }
    std::string_view host;
    std::string_view port;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return out;
        }
        host = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (!after.starts_with(':')) {
                return out;
            }
            port = after.substr(1);
        }
    } else {
        const std::size_t portColon = authority.find(':');
        host = authority.substr(0, portColon);
        if (portColon != std::string_view::npos) {
            port = authority.substr(portColon + 1);
        }
    }
    // An empty port after ":" is allowed by the URL rules; anything else must be a number.
    if (host.empty() || (!port.empty() && !IsDigits(port))) {
        return out;
    }
    out.host = ToLowerAscii(host);
    out.ok = true;
    return out;
}

bool IsThisMachine(const std::string& host) {
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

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
        const std::optional<DateTime> parsed = ParseDateTimeBr(ReplaceAll(std::string(Trim(text)), "-", "/"));
        return parsed ? *parsed : DateTime{};
    };
    FDataDe = read(de);
    FDataAte = read(ate);
    return shared_from_this();
}

std::string TFrontendLink::getEncode(const std::string& base) const {
    if (base.empty()) {
        return {};
    }
    json::Value obj = json::Value::Object();
    obj.add("email", FEmail);
    obj.add("senha", FSenha);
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
    if (!FDataDe.isNull() && !FDataAte.isNull()) {
        options.add("data_inicio", FormatDateBr(FDataDe));
        options.add("data_fim", FormatDateBr(FDataAte));
    }
    if (options.size() > 0) {
        obj.add("redirect_options", std::move(options));
    }
    // Every character outside printable ASCII goes out as \u escapes, so the front end reads the
    // same text whatever encoding it assumes for the decoded bytes.
    return base + "?encode='" + EncodeBase64(json::WriteCompact(obj, json::Escaping::Ascii)) + "'";
}

bool IsWebAddress(const std::string& url) {
    const TAddress address = SplitAddress(url);
    return address.ok && (address.scheme == "http" || address.scheme == "https");
}

bool MayCarryCredentials(const std::string& base) {
    const TAddress address = SplitAddress(base);
    // A user part in the address ("http://127.0.0.1@elsewhere") only serves to mislead.
    if (!address.ok || address.hasUserInfo) {
        return false;
    }
    if (address.scheme == "https") {
        return true;
    }
    return address.scheme == "http" && IsThisMachine(address.host);
}

std::string LinkEsqueciSenha(const std::string& base) {
    return IsBlank(base) ? std::string() : BaseWithoutSlash(base) + "/#/auth/forgot-password";
}

std::string LinkCriarConta(const std::string& base) {
    return IsBlank(base) ? std::string() : BaseWithoutSlash(base) + "/#/auth/register";
}

std::string LinkComLogin(const std::string& base, const IFrontendLinkPtr& link) {
    if (!link || !MayCarryCredentials(base)) {
        return {};
    }
    return link->getEncode(BaseWithoutSlash(base) + "/#/auth/login");
}

}  // namespace quenbal::screens
