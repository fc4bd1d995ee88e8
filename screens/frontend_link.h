// Links into the platform's web front end that log the operator in on the way ("encode" carries
// the credentials as Base64 of a compact JSON object), and the plain ones (forgotten password, new
// account). No Qt here.
#pragma once

#include <memory>
#include <string>

#include "common/date_time.h"

namespace quenbal::screens {

class IFrontendLink {
  public:
    virtual ~IFrontendLink() = default;
    virtual std::shared_ptr<IFrontendLink> setEmail(const std::string& value) = 0;
    virtual std::shared_ptr<IFrontendLink> setSenha(const std::string& value) = 0;
    virtual std::shared_ptr<IFrontendLink> setEmpresaIdpk(const std::string& value) = 0;
    virtual std::shared_ptr<IFrontendLink> setRedirect(const std::string& value) = 0;
    virtual std::shared_ptr<IFrontendLink> setRedirectIdpk(const std::string& value) = 0;
    // Stored as given (already JSON text or empty); never encoded on its own.
    virtual std::shared_ptr<IFrontendLink> setRedirectOptions(const std::string& value) = 0;
    virtual std::shared_ptr<IFrontendLink> setTipoPix(const std::string& value) = 0;
    // dd/mm/yyyy (or with "-"); an unreadable date counts as none.
    virtual std::shared_ptr<IFrontendLink> setDataFiltro(const std::string& de, const std::string& ate) = 0;
    // base + "?encode='" + Base64 (lines of 76, CR LF) of the compact JSON + "'"; empty for an
    // empty base. JSON members in order: "email", "senha", "empresa_idpk" (when not blank),
    // "redirect", "redirect_idpk" (when not empty), "redirect_options" (when it has members:
    // "tipo_pix" when set, "data_inicio" and "data_fim" when both dates are set).
    virtual std::string getEncode(const std::string& base) const = 0;
};
using IFrontendLinkPtr = std::shared_ptr<IFrontendLink>;

class TFrontendLink : public IFrontendLink, public std::enable_shared_from_this<TFrontendLink> {
  public:
    static IFrontendLinkPtr New();
    IFrontendLinkPtr setEmail(const std::string& value) override;
    IFrontendLinkPtr setSenha(const std::string& value) override;
    IFrontendLinkPtr setEmpresaIdpk(const std::string& value) override;
    IFrontendLinkPtr setRedirect(const std::string& value) override;
    IFrontendLinkPtr setRedirectIdpk(const std::string& value) override;
    IFrontendLinkPtr setRedirectOptions(const std::string& value) override;
    IFrontendLinkPtr setTipoPix(const std::string& value) override;
    IFrontendLinkPtr setDataFiltro(const std::string& de, const std::string& ate) override;
    std::string getEncode(const std::string& base) const override;

  private:
    std::string FEmail, FSenha, FEmpresaIdpk, FRedirect, FRedirectIdpk, FRedirectOptions, FTipoPix;
    DateTime FDataDe, FDataAte;
};

// Whether `url` may be handed to the system browser: http or https only.
bool IsWebAddress(const std::string& url);
// Whether a link carrying the password may be built on `base`: https, or http to this machine
// (127.0.0.1, localhost, ::1) for the sandbox platform.
bool MayCarryCredentials(const std::string& base);

// The destinations on the front end's base address (the white-label base_url); a closing "/" of
// the base is not doubled, and a blank base gives no link.
std::string LinkEsqueciSenha(const std::string& base);  // base + "/#/auth/forgot-password"
std::string LinkCriarConta(const std::string& base);    // base + "/#/auth/register"
// A credential link on base + "/#/auth/login"; empty when MayCarryCredentials(base) is false
// (a user part in the base counts as false too) or there is no link.
std::string LinkComLogin(const std::string& base, const IFrontendLinkPtr& link);

}  // namespace quenbal::screens
