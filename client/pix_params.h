// The instant PIX charge record that is sent to the platform, and the parameters of the charge
// operations: create, read, cancel, payment receipt and refund.
#pragma once

#include <memory>
#include <string>

#include "client/payload.h"
#include "common/date_time.h"
#include "common/json.h"

namespace talvenor::api {

// The charge record's fields, in the order ToJson writes them: kind, name, JSON key, default.
// Text is written when non-empty, a date when set (dd/mm/yyyy), a number when not 0.
#define TALVENOR_PIX_RECORD_FIELDS(X)                                         \
    X(Text, Idpk, "fmp_idpk", "")                                             \
    X(Text, EmpresaIdpk, "fmp_empresa_idpk", "")                              \
    X(Text, FilialIdpk, "fmp_filial_idpk", "")                                \
    X(Text, FinanceiroMovimentoIdpk, "fmp_financeiro_movimento_idpk", "")     \
    X(Text, FinanceiroContaIdpk, "fmp_financeiro_conta_idpk", "")             \
    X(Text, FinanceiroContaIdpk2, "fmp_financeiro_conta_idpk2", "")           \
    X(Text, PixTipo, "fmp_pix_tipo", "")                                      \
    X(Text, Status, "fmp_status", "Aguardando")                               \
    X(Date, Vencimento, "fmp_vencimento", quenbal::DateTime())                \
    X(Real, Valor, "fmp_valor", 0.0)                                          \
    X(Text, DescontoTipo, "fmp_desconto_tipo", "")                            \
    X(Real, DescontoValor, "fmp_desconto_valor", 0.0)                         \
    X(Real, JurosMensal, "fmp_juros_mensal", 0.0)                             \
    X(Real, Multa, "fmp_multa", 0.0)                                          \
    X(Text, Descricao, "fmp_descricao", "")                                   \
    X(Text, ClienteIdpk, "fmp_cliente_idpk", "")                              \
    X(Text, SacadoNome, "fmp_sacado_nome", "")                                \
    X(Text, SacadoCnpjCpf, "fmp_sacado_cnpj_cpf", "")                         \
    X(Text, SacadoEndereco, "fmp_sacado_endereco", "")                        \
    X(Text, SacadoEnderecoNumero, "fmp_sacado_endereco_numero", "")           \
    X(Text, SacadoEnderecoComplemento, "fmp_sacado_endereco_complemento", "") \
    X(Text, SacadoBairro, "fmp_sacado_bairro", "")                            \
    X(Text, SacadoCep, "fmp_sacado_cep", "")                                  \
    X(Text, SacadoCidade, "fmp_sacado_cidade", "")                            \
    X(Text, SacadoUf, "fmp_sacado_uf", "")                                    \
    X(Text, SacadoPais, "fmp_sacado_pais", "BRA")                             \
    X(Text, Webhook, "fmp_webhook", "")                                       \
    X(Text, WebhookToken, "fmp_webhook_token", "")                            \
    X(Text, PushNotificationToken, "fmp_push_notification_token", "")         \
    X(Text, PushNotificationAplicativoIdpk, "fmp_push_notification_aplicativo_idpk", "")

namespace pix_field {
using Text = std::string;
using Date = quenbal::DateTime;
using Real = double;
}  // namespace pix_field

// Interface of the instant PIX charge record. The field-list macro generates a setter and a getter
// for each field, and every setter returns the record so calls can be chained.
class IFinanceiroMovimentoPix {
  public:
    virtual ~IFinanceiroMovimentoPix() = default;
// Kind selects the C++ type from pix_field. For example, X(Real, Valor, ...) yields setValor(const
// double&) and getValor() returning double.
#define TALVENOR_DECLARE(kind, Name, key, def)                                                    \
    virtual std::shared_ptr<IFinanceiroMovimentoPix> set##Name(const pix_field::kind& value) = 0; \
    virtual pix_field::kind get##Name() const = 0;
    TALVENOR_PIX_RECORD_FIELDS(TALVENOR_DECLARE)
#undef TALVENOR_DECLARE
    virtual quenbal::json::Value ToJson() const = 0;
};
using IFinanceiroMovimentoPixPtr = std::shared_ptr<IFinanceiroMovimentoPix>;

// Setters return shared_from_this(), so the record must be owned by a std::shared_ptr. On an
// object not so owned, shared_from_this throws std::bad_weak_ptr since C++17, which is why New
// builds it with make_shared.
class TFinanceiroMovimentoPix : public IFinanceiroMovimentoPix,
                                public std::enable_shared_from_this<TFinanceiroMovimentoPix> {
  public:
    static IFinanceiroMovimentoPixPtr New() { return std::make_shared<TFinanceiroMovimentoPix>(); }
// Each setter assigns its member and returns this same record; each getter returns the member by
// value.
#define TALVENOR_DEFINE(kind, Name, key, def)                                                   \
    std::shared_ptr<IFinanceiroMovimentoPix> set##Name(const pix_field::kind& value) override { \
        F##Name = value;                                                                        \
        return shared_from_this();                                                              \
    }                                                                                           \
    pix_field::kind get##Name() const override {                                                \
        return F##Name;                                                                         \
    }
    TALVENOR_PIX_RECORD_FIELDS(TALVENOR_DEFINE)
#undef TALVENOR_DEFINE
    quenbal::json::Value ToJson() const override;

  private:
// Each member is named F plus the field name and starts at the list's default. Status starts as
// "Aguardando" and country as "BRA", so ToJson always sends those two keys unless they are set to
// "". The date starts null and the numbers start at 0, so those are left out.
#define TALVENOR_MEMBER(kind, Name, key, def) pix_field::kind F##Name = def;
    TALVENOR_PIX_RECORD_FIELDS(TALVENOR_MEMBER)
#undef TALVENOR_MEMBER
};

// ---- Create ----

class IFinanceiroMovimentoPixInstantaneoPost : public IPayloadPostOf<IFinanceiroMovimentoPixInstantaneoPost> {
  public:
    using Self = IFinanceiroMovimentoPixInstantaneoPost;
    virtual std::shared_ptr<Self> setFinanceiroMovimentoIdpk(const std::string& value) = 0;
    virtual std::string getFinanceiroMovimentoIdpk() const = 0;
    // When true, toParams adds "gerar_link_compartilhamento=S".
    virtual std::shared_ptr<Self> setGerarLinkCompartilhamento(bool value) = 0;
    virtual bool getGerarLinkCompartilhamento() const = 0;
    // Appends the record with its pix type forced to "I"; nothing without a record.
    virtual std::shared_ptr<Self> addFinanceiroMovimentoPix(const IFinanceiroMovimentoPixPtr& value) = 0;
};

// Records go into the body through the inherited appendRegistro. The movement identifier and the
// share-link flag go in the query string, after the inherited parameters.
class TFinanceiroMovimentoPixInstantaneoPost : public TPayloadPostOf<IFinanceiroMovimentoPixInstantaneoPost> {
  public:
    using Iface = IFinanceiroMovimentoPixInstantaneoPost;
    // Built with make_shared; the setters return self() for chaining.
    static std::shared_ptr<Iface> New() { return std::make_shared<TFinanceiroMovimentoPixInstantaneoPost>(); }
    std::shared_ptr<Iface> setFinanceiroMovimentoIdpk(const std::string& value) override;
    std::string getFinanceiroMovimentoIdpk() const override { return FFinanceiroMovimentoIdpk; }
    std::shared_ptr<Iface> setGerarLinkCompartilhamento(bool value) override;
    bool getGerarLinkCompartilhamento() const override { return FGerarLinkCompartilhamento; }
    std::shared_ptr<Iface> addFinanceiroMovimentoPix(const IFinanceiroMovimentoPixPtr& value) override;
    std::string toParams() const override;

  private:
    // Sent as financeiro_movimento_idpk.
    std::string FFinanceiroMovimentoIdpk;
    // Starts false, so no share-link parameter is sent unless it is set.
    bool FGerarLinkCompartilhamento = false;
};

// ---- Read ----

class IFinanceiroMovimentoPixInstantaneoGet : public IPayloadGetOf<IFinanceiroMovimentoPixInstantaneoGet> {
  public:
    using Self = IFinanceiroMovimentoPixInstantaneoGet;
    virtual std::shared_ptr<Self> setFinanceiroMovimentoIdpk(const std::string& value) = 0;
    virtual std::string getFinanceiroMovimentoIdpk() const = 0;
    virtual std::shared_ptr<Self> setFinanceiroContaIdpk(const std::string& value) = 0;
    virtual std::string getFinanceiroContaIdpk() const = 0;
    virtual std::shared_ptr<Self> setStatus(const std::string& value) = 0;
    virtual std::string getStatus() const = 0;
    virtual std::shared_ptr<Self> setUsuarioIdpk(const std::string& value) = 0;
    virtual std::string getUsuarioIdpk() const = 0;
    virtual std::shared_ptr<Self> setDescricao(const std::string& value) = 0;
    virtual std::string getDescricao() const = 0;
    // Dates as day-month-year text ("05-03-2024" or "05/03/2024"); unreadable text means not set.
    virtual std::shared_ptr<Self> setPagamento(const std::string& pDe, const std::string& pAte) = 0;
    // Null when the text given to setPagamento could not be read.
    virtual quenbal::DateTime getPagamentoDe() const = 0;
    virtual quenbal::DateTime getPagamentoAte() const = 0;
    virtual std::shared_ptr<Self> setDataCriacao(const std::string& pDe, const std::string& pAte) = 0;
    virtual quenbal::DateTime getDataCriacaoDe() const = 0;
    virtual quenbal::DateTime getDataCriacaoAte() const = 0;
};

// Text filters are stored through the inherited set helper, and date ranges are parsed from text.
// toParams appends all of them to the inherited query.
class TFinanceiroMovimentoPixInstantaneoGet : public TPayloadGetOf<IFinanceiroMovimentoPixInstantaneoGet> {
  public:
    using Iface = IFinanceiroMovimentoPixInstantaneoGet;
    static std::shared_ptr<Iface> New() { return std::make_shared<TFinanceiroMovimentoPixInstantaneoGet>(); }
    // Passes the member and the value to the inherited set helper and returns its result for
    // chaining.
    std::shared_ptr<Iface> setFinanceiroMovimentoIdpk(const std::string& value) override {
        return set(FFinanceiroMovimentoIdpk, value);
    }
    std::string getFinanceiroMovimentoIdpk() const override { return FFinanceiroMovimentoIdpk; }
    std::shared_ptr<Iface> setFinanceiroContaIdpk(const std::string& value) override {
        return set(FFinanceiroContaIdpk, value);
    }
    std::string getFinanceiroContaIdpk() const override { return FFinanceiroContaIdpk; }
    std::shared_ptr<Iface> setStatus(const std::string& value) override { return set(FStatus, value); }
    std::string getStatus() const override { return FStatus; }
    std::shared_ptr<Iface> setUsuarioIdpk(const std::string& value) override {
        return set(FUsuarioIdpk, value);
    }
    std::string getUsuarioIdpk() const override { return FUsuarioIdpk; }
    std::shared_ptr<Iface> setDescricao(const std::string& value) override { return set(FDescricao, value); }
    std::string getDescricao() const override { return FDescricao; }
    std::shared_ptr<Iface> setPagamento(const std::string& pDe, const std::string& pAte) override;
    quenbal::DateTime getPagamentoDe() const override { return FPagamentoDe; }
    quenbal::DateTime getPagamentoAte() const override { return FPagamentoAte; }
    std::shared_ptr<Iface> setDataCriacao(const std::string& pDe, const std::string& pAte) override;
    quenbal::DateTime getDataCriacaoDe() const override { return FDataCriacaoDe; }
    quenbal::DateTime getDataCriacaoAte() const override { return FDataCriacaoAte; }
    std::string toParams() const override;

  private:
    // Sent as financeiro_movimento_idpk.
    std::string FFinanceiroMovimentoIdpk;
    // Sent as financeiro_conta_idpk.
    std::string FFinanceiroContaIdpk;
    // Sent as status.
    std::string FStatus;
    // Sent as usuario_idpk.
    std::string FUsuarioIdpk;
    // Sent as descricao.
    std::string FDescricao;
    // Sent as pagamento_de and pagamento_ate, and only when both ends are set.
    quenbal::DateTime FPagamentoDe;
    quenbal::DateTime FPagamentoAte;
    // Sent as data_de and data_ate, under the same both-ends rule.
    quenbal::DateTime FDataCriacaoDe;
    quenbal::DateTime FDataCriacaoAte;
};

// ---- Cancel ----

class IFinanceiroMovimentoPixInstantaneoDelete
    : public IPayloadDeleteOf<IFinanceiroMovimentoPixInstantaneoDelete> {
  public:
    // Accessors of the movement identifier on the cancel request.
    virtual std::shared_ptr<IFinanceiroMovimentoPixInstantaneoDelete> setFinanceiroMovimentoIdpk(
        const std::string& value) = 0;
    virtual std::string getFinanceiroMovimentoIdpk() const = 0;
};

// The charge is named with setIdpk; the movement identifier is kept but not sent.
class TFinanceiroMovimentoPixInstantaneoDelete
    : public TPayloadDeleteOf<IFinanceiroMovimentoPixInstantaneoDelete> {
  public:
    using Iface = IFinanceiroMovimentoPixInstantaneoDelete;
    // Built with make_shared, so the inherited chaining can return shared pointers.
    static std::shared_ptr<Iface> New() {
        return std::make_shared<TFinanceiroMovimentoPixInstantaneoDelete>();
    }
    std::shared_ptr<Iface> setFinanceiroMovimentoIdpk(const std::string& value) override {
        return set(FFinanceiroMovimentoIdpk, value);
    }
    std::string getFinanceiroMovimentoIdpk() const override { return FFinanceiroMovimentoIdpk; }

  private:
    std::string FFinanceiroMovimentoIdpk;
};

// ---- Payment receipt and refund: a charge named by identifier, company and branch ----

// The fields of a delete request; the tail opens a query only when company or branch is set.
template <class Iface>
class TChargeRefOf : public TPayloadDeleteOf<Iface> {
  public:
    // ["/" + idpk] then "?" + company and branch fragments when either is set.
    std::string toParams() const override {
        // Example: idpk "abc" with neither company nor branch set gives "/abc". An empty idpk with
        // the company set gives only "?" plus the company query, with no path segment.
        const std::string query = CompanyQuery(this->getEmpresaIdpk(), this->getFilialIdpk());
        return (this->getIdpk().empty() ? std::string() : "/" + this->getIdpk()) +
               (query.empty() ? std::string() : "?" + query);
    }
};

// Adds no members; it is a separate type for the payment-receipt request that shares the delete
// request's fields.
class IPixComprovantePagamentoPDF : public IPayloadDeleteOf<IPixComprovantePagamentoPDF> {};
// Its tail is built by TChargeRefOf from the identifier, company and branch.
class TPixComprovantePagamentoPDF : public TChargeRefOf<IPixComprovantePagamentoPDF> {
  public:
    static std::shared_ptr<IPixComprovantePagamentoPDF> New() {
        return std::make_shared<TPixComprovantePagamentoPDF>();
    }
};

// Adds no members; it is a separate type for the refund request that shares the delete request's
// fields.
class IPixDevolver : public IPayloadDeleteOf<IPixDevolver> {};
// Its tail is built the same way as the receipt's, by TChargeRefOf.
class TPixDevolver : public TChargeRefOf<IPixDevolver> {
  public:
    static std::shared_ptr<IPixDevolver> New() { return std::make_shared<TPixDevolver>(); }
};

}  // namespace talvenor::api
