// Parameters of the entity services (applications, systems, companies, people, products, users,
// stock, payment methods, bank slips, financial accounts, push tokens). Requests with fields of
// their own have classes here; the others use the generic read, create, update and delete
// requests of payload.h, which take records as JSON objects.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/payload.h"
#include "common/json.h"

namespace talvenor::api {

// ---- Generic requests shared by most resources ----

// A create request whose records are given as JSON objects.
class IRegistrosPost : public IPayloadPostOf<IRegistrosPost> {
  public:
    // Takes the record by value, so a caller can move a built JSON object in without a copy.
    virtual std::shared_ptr<IRegistrosPost> addRegistro(quenbal::json::Value record) = 0;
};

// Concrete create request behind the customer, supplier, carrier, product, manual-stock and
// bank-slip create aliases below. addRegistro hands the record to the base appendRegistro and
// returns self(), so records accumulate in call order through chained calls.
class TRegistrosPost : public TPayloadPostOf<IRegistrosPost> {
  public:
    // Returns the interface pointer from make_shared, so the object starts out owned by a
    // shared_ptr, as the chained setters of the payload templates expect.
    static std::shared_ptr<IRegistrosPost> New() { return std::make_shared<TRegistrosPost>(); }
    std::shared_ptr<IRegistrosPost> addRegistro(quenbal::json::Value record) override {
        appendRegistro(std::move(record));
        return self();
    }
};

// A check whether a tax document (CPF or CNPJ) is registered: the read query plus "documento=".
class IDocumentoGet : public IPayloadGetOf<IDocumentoGet> {
  public:
    // Stores the document as given; the value is not checked or formatted here.
    virtual std::shared_ptr<IDocumentoGet> setDocumento(const std::string& value) = 0;
    virtual std::string getDocumento() const = 0;
};

// A single concrete class serves the customer, supplier and carrier document checks through the
// aliases below. Only toParams differs from the generic read, and it is defined in
// entity_params.cpp.
class TDocumentoGet : public TPayloadGetOf<IDocumentoGet> {
  public:
    static std::shared_ptr<IDocumentoGet> New() { return std::make_shared<TDocumentoGet>(); }
    std::shared_ptr<IDocumentoGet> setDocumento(const std::string& value) override {
        return set(FDocumento, value);
    }
    std::string getDocumento() const override { return FDocumento; }
    std::string toParams() const override;

  private:
    // Starts out empty; getDocumento returns a copy.
    std::string FDocumento;
};

// Customers, suppliers, carriers, products, stock, payment methods, bank slips, push-token reads.
using IClienteGet = IPayloadGet;
using TClienteGet = TPayloadGet;
using IClienteDocumentoGet = IDocumentoGet;
using TClienteDocumentoGet = TDocumentoGet;
using IClientePost = IRegistrosPost;
using TClientePost = TRegistrosPost;
using IClientePut = IPayloadPut;
using TClientePut = TPayloadPut;
using IClienteDelete = IPayloadDelete;
using TClienteDelete = TPayloadDelete;
using IFornecedorGet = IPayloadGet;
using TFornecedorGet = TPayloadGet;
using IFornecedorDocumentoGet = IDocumentoGet;
using TFornecedorDocumentoGet = TDocumentoGet;
using IFornecedorPost = IRegistrosPost;
using TFornecedorPost = TRegistrosPost;
using IFornecedorPut = IPayloadPut;
using TFornecedorPut = TPayloadPut;
using IFornecedorDelete = IPayloadDelete;
using TFornecedorDelete = TPayloadDelete;
using ITransportadorGet = IPayloadGet;
using TTransportadorGet = TPayloadGet;
using ITransportadorDocumentoGet = IDocumentoGet;
using TTransportadorDocumentoGet = TDocumentoGet;
using ITransportadorPost = IRegistrosPost;
using TTransportadorPost = TRegistrosPost;
using ITransportadorPut = IPayloadPut;
using TTransportadorPut = TPayloadPut;
using ITransportadorDelete = IPayloadDelete;
using TTransportadorDelete = TPayloadDelete;
using IProdutoGet = IPayloadGet;
using TProdutoGet = TPayloadGet;
using IProdutoPost = IRegistrosPost;
using TProdutoPost = TRegistrosPost;
using IProdutoPut = IPayloadPut;
using TProdutoPut = TPayloadPut;
using IProdutoDelete = IPayloadDelete;
using TProdutoDelete = TPayloadDelete;
using IEmpresaGet = IPayloadGet;
using TEmpresaGet = TPayloadGet;
using IEstoqueGet = IPayloadGet;
using TEstoqueGet = TPayloadGet;
using IEstoqueManualGet = IPayloadGet;
using TEstoqueManualGet = TPayloadGet;
using IEstoqueManualPost = IRegistrosPost;
using TEstoqueManualPost = TRegistrosPost;
using IFormaPagamentoGet = IPayloadGet;
using TFormaPagamentoGet = TPayloadGet;
using IFinanceiroMovimentoBoletoGet = IPayloadGet;
using TFinanceiroMovimentoBoletoGet = TPayloadGet;
using IFinanceiroMovimentoBoletoPost = IRegistrosPost;
using TFinanceiroMovimentoBoletoPost = TRegistrosPost;
using IFinanceiroMovimentoBoletoDelete = IPayloadDelete;
using TFinanceiroMovimentoBoletoDelete = TPayloadDelete;
using IPushNotificationTokenGet = IPayloadGet;
using TPushNotificationTokenGet = TPayloadGet;

// ---- Applications and systems (read at start-up, without a token) ----

class IAplicativoGet : public IPayload {
  public:
    // Derives straight from IPayload rather than from the generic read templates, so the only
    // parameters it carries are idpk and package.
    virtual std::shared_ptr<IAplicativoGet> setIdpk(const std::string& value) = 0;
    virtual std::string getIdpk() const = 0;
    virtual std::shared_ptr<IAplicativoGet> setPackage(const std::string& value) = 0;
    virtual std::string getPackage() const = 0;
};

// The setters return shared_from_this. Calling one on an instance that no shared_ptr owns throws
// std::bad_weak_ptr, so create instances through New().
class TAplicativoGet : public IAplicativoGet, public std::enable_shared_from_this<TAplicativoGet> {
  public:
    static std::shared_ptr<IAplicativoGet> New() { return std::make_shared<TAplicativoGet>(); }
    std::shared_ptr<IAplicativoGet> setIdpk(const std::string& value) override;
    std::string getIdpk() const override { return FIdpk; }
    std::shared_ptr<IAplicativoGet> setPackage(const std::string& value) override;
    std::string getPackage() const override { return FPackage; }
    // ["/" + idpk] then "?package=" + package when set.
    std::string toParams() const override;

  private:
    // Becomes a "/" path segment when non-empty.
    std::string FIdpk;
    // Becomes the "package=" query fragment when non-empty.
    std::string FPackage;
};

class ISistemaGet : public IPayload {
  public:
    // Like the other setters, this overwrites any earlier value; it does not append to it.
    virtual std::shared_ptr<ISistemaGet> setIdpk(const std::string& value) = 0;
    virtual std::string getIdpk() const = 0;
    virtual std::shared_ptr<ISistemaGet> setUrl(const std::string& value) = 0;
    virtual std::string getUrl() const = 0;
};

// Sends its parameters in the JSON body rather than in the URL, since toParams contributes
// nothing.
class TSistemaGet : public ISistemaGet, public std::enable_shared_from_this<TSistemaGet> {
  public:
    static std::shared_ptr<ISistemaGet> New() { return std::make_shared<TSistemaGet>(); }
    std::shared_ptr<ISistemaGet> setIdpk(const std::string& value) override;
    std::string getIdpk() const override { return FIdpk; }
    std::shared_ptr<ISistemaGet> setUrl(const std::string& value) override;
    std::string getUrl() const override { return FUrl; }
    // The empty tail leaves the operation's path unchanged.
    std::string toParams() const override { return {}; }
    // "sistema_idpk" and "url", each only when set.
    std::optional<quenbal::json::Value> toJson() const override;

  private:
    // Sent as "sistema_idpk" when non-empty.
    std::string FIdpk;
    // Sent as "url" when non-empty.
    std::string FUrl;
};

// ---- Users and financial accounts ----

class IUsuarioGet : public IPayloadGetOf<IUsuarioGet> {
  public:
    // Stores the user type that toParams adds to the read query.
    virtual std::shared_ptr<IUsuarioGet> setTipo(const std::string& value) = 0;
    virtual std::string getTipo() const = 0;
};

// Adds one field to the generic read. toParams, in entity_params.cpp, attaches "tipo=" after the
// base query through AppendQuery.
class TUsuarioGet : public TPayloadGetOf<IUsuarioGet> {
  public:
    static std::shared_ptr<IUsuarioGet> New() { return std::make_shared<TUsuarioGet>(); }
    std::shared_ptr<IUsuarioGet> setTipo(const std::string& value) override { return set(FTipo, value); }
    std::string getTipo() const override { return FTipo; }
    std::string toParams() const override;

  private:
    // Starts out empty and is sent as the "tipo=" fragment.
    std::string FTipo;
};

class IUsuarioRecuperarSenha : public IPayload {
  public:
    virtual std::shared_ptr<IUsuarioRecuperarSenha> setEmail(const std::string& value) = 0;
    virtual std::string getEmail() const = 0;
};

// Holds one field, sent in the body. Instances must come from New(), because setEmail returns
// shared_from_this.
class TUsuarioRecuperarSenha : public IUsuarioRecuperarSenha,
                               public std::enable_shared_from_this<TUsuarioRecuperarSenha> {
  public:
    static std::shared_ptr<IUsuarioRecuperarSenha> New() {
        return std::make_shared<TUsuarioRecuperarSenha>();
    }
    std::shared_ptr<IUsuarioRecuperarSenha> setEmail(const std::string& value) override;
    std::string getEmail() const override { return FEmail; }
    // No URL tail; the email travels only in the JSON body.
    std::string toParams() const override { return {}; }
    // Always includes "email", even when it is empty.
    std::optional<quenbal::json::Value> toJson() const override;

  private:
    std::string FEmail;
};

// The account flags are kept but not sent.
class IFinanceiroContaGet : public IPayloadGetOf<IFinanceiroContaGet> {
  public:
    // Stored only; the existing note on this interface explains that it is not sent.
    virtual std::shared_ptr<IFinanceiroContaGet> setContaPadrao(bool value) = 0;
    virtual bool getContaPadrao() const = 0;
    virtual std::shared_ptr<IFinanceiroContaGet> setTipoConta(const std::string& value) = 0;
    virtual std::string getTipoConta() const = 0;
};

// Overrides neither toParams nor toJson, so what it sends is whatever TPayloadGetOf builds.
class TFinanceiroContaGet : public TPayloadGetOf<IFinanceiroContaGet> {
  public:
    static std::shared_ptr<IFinanceiroContaGet> New() { return std::make_shared<TFinanceiroContaGet>(); }
    // Assigns directly and returns self() for chaining.
    std::shared_ptr<IFinanceiroContaGet> setContaPadrao(bool value) override {
        FContaPadrao = value;
        return self();
    }
    bool getContaPadrao() const override { return FContaPadrao; }
    std::shared_ptr<IFinanceiroContaGet> setTipoConta(const std::string& value) override {
        return set(FTipoConta, value);
    }
    std::string getTipoConta() const override { return FTipoConta; }

  private:
    // Defaults to false until setContaPadrao is called.
    bool FContaPadrao = false;
    std::string FTipoConta;
};

// ---- Companies ----

// A new company needs its records and at least one user.
class IEmpresaPost : public IPayloadPostOf<IEmpresaPost> {
  public:
    virtual std::shared_ptr<IEmpresaPost> addRegistro(quenbal::json::Value record) = 0;
    // Users are kept apart from the records and are joined to them only when toJson runs.
    virtual std::shared_ptr<IEmpresaPost> addUsuario(quenbal::json::Value user) = 0;
    virtual const std::vector<quenbal::json::Value>& getUsuarios() const = 0;
};

// Records go into the base payload through appendRegistro, while users collect in FUsuarios.
// toJson, in entity_params.cpp, copies the payload and replaces its "usuarios" key with an array
// of these users.
class TEmpresaPost : public TPayloadPostOf<IEmpresaPost> {
  public:
    static std::shared_ptr<IEmpresaPost> New() { return std::make_shared<TEmpresaPost>(); }
    std::shared_ptr<IEmpresaPost> addRegistro(quenbal::json::Value record) override {
        appendRegistro(std::move(record));
        return self();
    }
    std::shared_ptr<IEmpresaPost> addUsuario(quenbal::json::Value user) override {
        // Appends in call order and keeps duplicates.
        FUsuarios.push_back(std::move(user));
        return self();
    }
    // Returns a reference to the internal vector, which stays valid as long as the object does.
    // Iterators into it can be invalidated by a later addUsuario.
    const std::vector<quenbal::json::Value>& getUsuarios() const override { return FUsuarios; }
    // The records plus "usuarios".
    std::optional<quenbal::json::Value> toJson() const override;

  private:
    // Serialized in insertion order as the "usuarios" array.
    std::vector<quenbal::json::Value> FUsuarios;
};

// A company update names the company and a second identifier, the branch, in its path.
class IEmpresaPut : public IPayload {
  public:
    virtual std::shared_ptr<IEmpresaPut> setEmpresaIdpk(const std::string& value) = 0;
    virtual std::string getEmpresaIdpk() const = 0;
    virtual std::shared_ptr<IEmpresaPut> setFilialIdpk(const std::string& value) = 0;
    virtual std::string getFilialIdpk() const = 0;
    virtual std::shared_ptr<IEmpresaPut> addRegistro(quenbal::json::Value record) = 0;
};

// Keeps its own payload in FPayload instead of using a base payload template. addRegistro fills it
// through AppendRegistro, and toJson returns it unchanged.
class TEmpresaPut : public IEmpresaPut, public std::enable_shared_from_this<TEmpresaPut> {
  public:
    static std::shared_ptr<IEmpresaPut> New() { return std::make_shared<TEmpresaPut>(); }
    std::shared_ptr<IEmpresaPut> setEmpresaIdpk(const std::string& value) override;
    std::string getEmpresaIdpk() const override { return FEmpresaIdpk; }
    std::shared_ptr<IEmpresaPut> setFilialIdpk(const std::string& value) override;
    std::string getFilialIdpk() const override { return FFilialIdpk; }
    std::shared_ptr<IEmpresaPut> addRegistro(quenbal::json::Value record) override;
    // "/" + company + "/" + branch.
    std::string toParams() const override { return "/" + FEmpresaIdpk + "/" + FFilialIdpk; }
    // Returns a copy of the accumulated payload, wrapped in an optional that is never empty here.
    std::optional<quenbal::json::Value> toJson() const override { return FPayload; }

  private:
    std::string FEmpresaIdpk;
    std::string FFilialIdpk;
    // Starts from EmptyRegistrosPayload(), so toJson yields that shape even before any addRegistro
    // call.
    quenbal::json::Value FPayload = EmptyRegistrosPayload();
};

// A company's logo or digital certificate: the file in base64 with its name (and the
// certificate's password).
class IEmpresaArquivo : public IPayload {
  public:
    virtual std::shared_ptr<IEmpresaArquivo> setEmpresaIdpk(const std::string& value) = 0;
    virtual std::string getEmpresaIdpk() const = 0;
    virtual std::shared_ptr<IEmpresaArquivo> setFilialIdpk(const std::string& value) = 0;
    virtual std::string getFilialIdpk() const = 0;
    // Overwrites both the name and the content together; the bytes are stored raw and are only
    // encoded in toJson.
    virtual std::shared_ptr<IEmpresaArquivo> setArquivo(const std::string& fileName,
                                                        const std::string& bytes) = 0;
    // Optional; it is sent only when non-empty.
    virtual std::shared_ptr<IEmpresaArquivo> setSenha(const std::string& value) = 0;
};

// Serves both the logo and the certificate through the aliases below. The company and branch go in
// the query string, and the file goes in the body. Create instances with New(), because every
// setter returns shared_from_this.
class TEmpresaArquivo : public IEmpresaArquivo, public std::enable_shared_from_this<TEmpresaArquivo> {
  public:
    static std::shared_ptr<IEmpresaArquivo> New() { return std::make_shared<TEmpresaArquivo>(); }
    std::shared_ptr<IEmpresaArquivo> setEmpresaIdpk(const std::string& value) override;
    std::string getEmpresaIdpk() const override { return FEmpresaIdpk; }
    std::shared_ptr<IEmpresaArquivo> setFilialIdpk(const std::string& value) override;
    std::string getFilialIdpk() const override { return FFilialIdpk; }
    std::shared_ptr<IEmpresaArquivo> setArquivo(const std::string& fileName,
                                                const std::string& bytes) override;
    std::shared_ptr<IEmpresaArquivo> setSenha(const std::string& value) override;
    // "?" + company and branch fragments.
    std::string toParams() const override;
    // "file_name", "file_base64" and, when set, "senha".
    std::optional<quenbal::json::Value> toJson() const override;

  private:
    std::string FEmpresaIdpk;
    std::string FFilialIdpk;
    // Sent as "file_name" in every case, even when it is empty.
    std::string FFileName;
    // Raw file content in a std::string, which can hold any byte value. It is turned into base64
    // only when toJson runs.
    std::string FBytes;
    // Certificate password; it is left out of the body when empty.
    std::string FSenha;
};

using IEmpresaLogotipo = IEmpresaArquivo;
using TEmpresaLogotipo = TEmpresaArquivo;
using IEmpresaCertificado = IEmpresaArquivo;
using TEmpresaCertificado = TEmpresaArquivo;

// ---- Push-notification tokens ----

class IUsuarioEmpresaPushNotification {
  public:
    // A virtual destructor lets a concrete object be destroyed through this interface's pointer.
    virtual ~IUsuarioEmpresaPushNotification() = default;
    using Ptr = std::shared_ptr<IUsuarioEmpresaPushNotification>;
    // Every setter returns Ptr, so a token record can be built in one chained expression.
    virtual Ptr setIdpk(const std::string& value) = 0;
    virtual std::string getIdpk() const = 0;
    virtual Ptr setEmpresaIdpk(const std::string& value) = 0;
    virtual std::string getEmpresaIdpk() const = 0;
    virtual Ptr setFilialIdpk(const std::string& value) = 0;
    virtual std::string getFilialIdpk() const = 0;
    virtual Ptr setUsuarioEmpresaIdpk(const std::string& value) = 0;
    virtual std::string getUsuarioEmpresaIdpk() const = 0;
    virtual Ptr setAplicativoIdpk(const std::string& value) = 0;
    virtual std::string getAplicativoIdpk() const = 0;
    virtual Ptr setAplicativoPackage(const std::string& value) = 0;
    virtual std::string getAplicativoPackage() const = 0;
    virtual Ptr setToken(const std::string& value) = 0;
    virtual std::string getToken() const = 0;
    // Returns a plain Value rather than an optional, because this type is not an IPayload. It is a
    // record that TPushNotificationTokenPost turns into JSON and appends.
    virtual quenbal::json::Value ToJson() const = 0;
};

// A plain data record with chainable setters. It must be created through New(), because set()
// calls shared_from_this.
class TUsuarioEmpresaPushNotification : public IUsuarioEmpresaPushNotification,
                                        public std::enable_shared_from_this<TUsuarioEmpresaPushNotification> {
  public:
    static Ptr New() { return std::make_shared<TUsuarioEmpresaPushNotification>(); }
    Ptr setIdpk(const std::string& value) override { return set(FIdpk, value); }
    std::string getIdpk() const override { return FIdpk; }
    Ptr setEmpresaIdpk(const std::string& value) override { return set(FEmpresaIdpk, value); }
    std::string getEmpresaIdpk() const override { return FEmpresaIdpk; }
    Ptr setFilialIdpk(const std::string& value) override { return set(FFilialIdpk, value); }
    std::string getFilialIdpk() const override { return FFilialIdpk; }
    Ptr setUsuarioEmpresaIdpk(const std::string& value) override { return set(FUsuarioEmpresaIdpk, value); }
    std::string getUsuarioEmpresaIdpk() const override { return FUsuarioEmpresaIdpk; }
    Ptr setAplicativoIdpk(const std::string& value) override { return set(FAplicativoIdpk, value); }
    std::string getAplicativoIdpk() const override { return FAplicativoIdpk; }
    Ptr setAplicativoPackage(const std::string& value) override { return set(FAplicativoPackage, value); }
    std::string getAplicativoPackage() const override { return FAplicativoPackage; }
    Ptr setToken(const std::string& value) override { return set(FToken, value); }
    std::string getToken() const override { return FToken; }
    // The four identifiers always (empty ones too), then the application's identifier or else its
    // package, then the token.
    quenbal::json::Value ToJson() const override;

  private:
    // Shared by all the setters: it overwrites the field, then returns this object as a Ptr.
    Ptr set(std::string& field, const std::string& value) {
        field = value;
        return shared_from_this();
    }
    std::string FIdpk;
    std::string FEmpresaIdpk;
    std::string FFilialIdpk;
    std::string FUsuarioEmpresaIdpk;
    // Takes precedence in ToJson; when it is non-empty, FAplicativoPackage is not sent.
    std::string FAplicativoIdpk;
    // Sent as "aplicativo_package" only when FAplicativoIdpk is empty.
    std::string FAplicativoPackage;
    std::string FToken;
};

// Create request whose records are push-notification token records rather than raw JSON objects.
class IPushNotificationTokenPost : public IPayloadPostOf<IPushNotificationTokenPost> {
  public:
    virtual std::shared_ptr<IPushNotificationTokenPost> addPushNotificationToken(
        const IUsuarioEmpresaPushNotification::Ptr& value) = 0;
};

// Each token record is serialized and appended as one payload record, so one request can register
// several tokens.
class TPushNotificationTokenPost : public TPayloadPostOf<IPushNotificationTokenPost> {
  public:
    static std::shared_ptr<IPushNotificationTokenPost> New() {
        return std::make_shared<TPushNotificationTokenPost>();
    }
    std::shared_ptr<IPushNotificationTokenPost> addPushNotificationToken(
        const IUsuarioEmpresaPushNotification::Ptr& value) override {
        // A null pointer is skipped without error, and the request is still returned for chaining.
        if (value) {
            // ToJson runs now, so setters called on the same record afterwards do not change what
            // this request sends.
            appendRegistro(value->ToJson());
        }
        return self();
    }
};

class IPushNotificationTokenDelete : public IPayloadDeleteOf<IPushNotificationTokenDelete> {
  public:
    virtual std::shared_ptr<IPushNotificationTokenDelete> setToken(const std::string& value) = 0;
    virtual std::string getToken() const = 0;
    virtual std::shared_ptr<IPushNotificationTokenDelete> setAplicativoIdpk(const std::string& value) = 0;
    virtual std::string getAplicativoIdpk() const = 0;
};

// Extends the generic delete. toParams, in entity_params.cpp, adds the token and application
// fragments to the base delete tail.
class TPushNotificationTokenDelete : public TPayloadDeleteOf<IPushNotificationTokenDelete> {
  public:
    static std::shared_ptr<IPushNotificationTokenDelete> New() {
        return std::make_shared<TPushNotificationTokenDelete>();
    }
    std::shared_ptr<IPushNotificationTokenDelete> setToken(const std::string& value) override {
        return set(FToken, value);
    }
    std::string getToken() const override { return FToken; }
    std::shared_ptr<IPushNotificationTokenDelete> setAplicativoIdpk(const std::string& value) override {
        return set(FAplicativoIdpk, value);
    }
    std::string getAplicativoIdpk() const override { return FAplicativoIdpk; }
    // The delete tail (which always holds "?"), then "token=" and "aplicativo_idpk=".
    std::string toParams() const override;

  private:
    // Sent as the "token=" fragment.
    std::string FToken;
    // Sent as the "aplicativo_idpk=" fragment, after the token.
    std::string FAplicativoIdpk;
};

}  // namespace talvenor::api
