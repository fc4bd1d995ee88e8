// Request parameters of the platform's services. Each knows how to turn itself into the tail of a
// URL (toParams) and, where a body is sent, into a JSON object (toJson). Every query value is
// percent-encoded once as its fragment is made (EncodeQueryValue): a value holding "&", "#", "+" or
// a space arrives whole; the names and the separators go as they are.
//
// Interfaces are templates over the most-derived interface so that chained setters keep their type:
//   TUsuarioGet::New()->setEmpresaIdpk("7")->setTipo("1")
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/date_time.h"
#include "common/json.h"

namespace talvenor::api {

// What every service operation needs of its parameters.
class IPayload {
  public:
    virtual ~IPayload() = default;
    virtual std::string toParams() const = 0;
    // The request body; nothing for requests without one.
    virtual std::optional<quenbal::json::Value> toJson() const { return std::nullopt; }
};

// The joining rule of every query: the fragment alone when the text is blank, text + "&" + fragment
// otherwise; a blank fragment leaves the text unchanged.
std::string JoinParam(const std::string& text, const std::string& fragment);
// Appends a request's own query to an inherited tail: with "&" when the tail already opened a
// query, with "?" when it did not.
std::string AppendQuery(const std::string& tail, const std::string& query);
// name + the value encoded for the query ("registro_inicial=" + "0"); empty for an empty value.
std::string QueryFragment(std::string_view name, const std::string& value);

// ---- Reading lists or single records ----

template <class Self>
class IPayloadGetOf : public IPayload {
  public:
    virtual std::shared_ptr<Self> setIdpk(const std::string& value) = 0;
    virtual std::string getIdpk() const = 0;
    virtual std::shared_ptr<Self> setEmpresaIdpk(const std::string& value) = 0;
    virtual std::string getEmpresaIdpk() const = 0;
    virtual std::shared_ptr<Self> setFilialIdpk(const std::string& value) = 0;
    virtual std::string getFilialIdpk() const = 0;
    virtual std::shared_ptr<Self> setFields(const std::string& value) = 0;
    virtual std::string getFields() const = 0;
    virtual std::shared_ptr<Self> setWhere(const std::string& value) = 0;
    virtual std::string getWhere() const = 0;
    virtual std::shared_ptr<Self> setOrderBy(const std::string& value) = 0;
    virtual std::string getOrderBy() const = 0;
    virtual std::shared_ptr<Self> setRegistroInicial(const std::string& value) = 0;
    virtual std::string getRegistroInicial() const = 0;
    virtual std::shared_ptr<Self> setQtdeRegistros(const std::string& value) = 0;
    virtual std::string getQtdeRegistros() const = 0;
    virtual std::shared_ptr<Self> setTotalRegistros(bool value) = 0;
    virtual bool getTotalRegistros() const = 0;
    virtual std::shared_ptr<Self> setUltimaAlteracao(const quenbal::DateTime& value) = 0;
};

class IPayloadGet : public IPayloadGetOf<IPayloadGet> {};

// The fields and query of a read request; `Iface` is the interface it implements.
template <class Iface>
class TPayloadGetOf : public Iface, public std::enable_shared_from_this<TPayloadGetOf<Iface>> {
  public:
    std::shared_ptr<Iface> setIdpk(const std::string& value) override { return set(FIdpk, value); }
    std::string getIdpk() const override { return FIdpk; }
    std::shared_ptr<Iface> setEmpresaIdpk(const std::string& value) override {
        return set(FEmpresaIdpk, value);
    }
    std::string getEmpresaIdpk() const override { return FEmpresaIdpk; }
    std::shared_ptr<Iface> setFilialIdpk(const std::string& value) override {
        return set(FFilialIdpk, value);
    }
    std::string getFilialIdpk() const override { return FFilialIdpk; }
    std::shared_ptr<Iface> setFields(const std::string& value) override { return set(FFields, value); }
    std::string getFields() const override { return FFields; }
    std::shared_ptr<Iface> setWhere(const std::string& value) override { return set(FWhere, value); }
    std::string getWhere() const override { return FWhere; }
    std::shared_ptr<Iface> setOrderBy(const std::string& value) override { return set(FOrderBy, value); }
    std::string getOrderBy() const override { return FOrderBy; }
    std::shared_ptr<Iface> setRegistroInicial(const std::string& value) override {
        return set(FRegistroInicial, value);
    }
    std::string getRegistroInicial() const override { return FRegistroInicial; }
    std::shared_ptr<Iface> setQtdeRegistros(const std::string& value) override {
        return set(FQtdeRegistros, value);
    }
    std::string getQtdeRegistros() const override { return FQtdeRegistros; }
    std::shared_ptr<Iface> setTotalRegistros(bool value) override {
        FTotalRegistros = value;
        return self();
    }
    bool getTotalRegistros() const override { return FTotalRegistros; }
    std::shared_ptr<Iface> setUltimaAlteracao(const quenbal::DateTime& value) override {
        FUltimaAlteracao = value;
        return self();
    }

    // "/" + idpk when set, then "?" and the query of the set fields, in a fixed order.
    std::string toParams() const override;

  protected:
    std::shared_ptr<Iface> self() { return this->shared_from_this(); }
    std::shared_ptr<Iface> set(std::string& field, const std::string& value) {
        field = value;
        return self();
    }

  private:
    std::string FIdpk;
    std::string FEmpresaIdpk;
    std::string FFilialIdpk;
    std::string FFields;
    std::string FWhere;
    std::string FOrderBy;
    std::string FRegistroInicial = "0";
    std::string FQtdeRegistros = "10";
    bool FTotalRegistros = false;
    quenbal::DateTime FUltimaAlteracao;
};

// The record path and query of a read request, shared by every read interface.
std::string PayloadGetParams(const std::string& idpk, const std::string& empresaIdpk,
                             const std::string& filialIdpk, const std::string& fields,
                             const std::string& where, const std::string& orderBy,
                             const std::string& registroInicial, const std::string& qtdeRegistros,
                             bool totalRegistros, const quenbal::DateTime& ultimaAlteracao);

template <class Iface>
std::string TPayloadGetOf<Iface>::toParams() const {
    return PayloadGetParams(FIdpk, FEmpresaIdpk, FFilialIdpk, FFields, FWhere, FOrderBy, FRegistroInicial,
                            FQtdeRegistros, FTotalRegistros, FUltimaAlteracao);
}

class TPayloadGet : public TPayloadGetOf<IPayloadGet> {
  public:
    static std::shared_ptr<IPayloadGet> New() { return std::make_shared<TPayloadGet>(); }
};

// ---- Creating records ----

// {"registros": []}, the body every create and update request starts from.
quenbal::json::Value EmptyRegistrosPayload();

template <class Self>
class IPayloadPostOf : public IPayload {
  public:
    virtual std::shared_ptr<Self> setEmpresaIdpk(const std::string& value) = 0;
    virtual std::string getEmpresaIdpk() const = 0;
    virtual std::shared_ptr<Self> setFilialIdpk(const std::string& value) = 0;
    virtual std::string getFilialIdpk() const = 0;
    // Takes the object as the new body; nothing happens without one.
    virtual std::shared_ptr<Self> setPayload(std::optional<quenbal::json::Value> value) = 0;
    // The body as it stands (still owned by the request).
    virtual const quenbal::json::Value& getPayload() const = 0;
};

class IPayloadPost : public IPayloadPostOf<IPayloadPost> {};

template <class Iface>
class TPayloadPostOf : public Iface, public std::enable_shared_from_this<TPayloadPostOf<Iface>> {
  public:
    std::shared_ptr<Iface> setEmpresaIdpk(const std::string& value) override {
        FEmpresaIdpk = value;
        return self();
    }
    std::string getEmpresaIdpk() const override { return FEmpresaIdpk; }
    std::shared_ptr<Iface> setFilialIdpk(const std::string& value) override {
        FFilialIdpk = value;
        return self();
    }
    std::string getFilialIdpk() const override { return FFilialIdpk; }
    std::shared_ptr<Iface> setPayload(std::optional<quenbal::json::Value> value) override {
        if (value) {
            FPayload = std::move(*value);
        }
        return self();
    }
    const quenbal::json::Value& getPayload() const override { return FPayload; }

    // A copy of the body; {"registros": [...]}.
    std::optional<quenbal::json::Value> toJson() const override { return FPayload; }
    // "?" + company and branch fragments when either is set; empty otherwise.
    std::string toParams() const override;

  protected:
    std::shared_ptr<Iface> self() { return this->shared_from_this(); }
    // Appends one record to the body's "registros" array.
    void appendRegistro(quenbal::json::Value record);

  private:
    std::string FEmpresaIdpk;
    std::string FFilialIdpk;
    quenbal::json::Value FPayload = EmptyRegistrosPayload();
};

std::string CompanyQuery(const std::string& empresaIdpk, const std::string& filialIdpk);
void AppendRegistro(quenbal::json::Value& payload, quenbal::json::Value record);

template <class Iface>
std::string TPayloadPostOf<Iface>::toParams() const {
    const std::string query = CompanyQuery(FEmpresaIdpk, FFilialIdpk);
    return query.empty() ? std::string() : "?" + query;
}

template <class Iface>
void TPayloadPostOf<Iface>::appendRegistro(quenbal::json::Value record) {
    AppendRegistro(FPayload, std::move(record));
}

class TPayloadPost : public TPayloadPostOf<IPayloadPost> {
  public:
    static std::shared_ptr<IPayloadPost> New() { return std::make_shared<TPayloadPost>(); }
};

// ---- Deleting records ----

template <class Self>
class IPayloadDeleteOf : public IPayload {
  public:
    virtual std::shared_ptr<Self> setIdpk(const std::string& value) = 0;
    virtual std::string getIdpk() const = 0;
    virtual std::shared_ptr<Self> setEmpresaIdpk(const std::string& value) = 0;
    virtual std::string getEmpresaIdpk() const = 0;
    virtual std::shared_ptr<Self> setFilialIdpk(const std::string& value) = 0;
    virtual std::string getFilialIdpk() const = 0;
};

class IPayloadDelete : public IPayloadDeleteOf<IPayloadDelete> {};

template <class Iface>
class TPayloadDeleteOf : public Iface, public std::enable_shared_from_this<TPayloadDeleteOf<Iface>> {
  public:
    std::shared_ptr<Iface> setIdpk(const std::string& value) override { return set(FIdpk, value); }
    std::string getIdpk() const override { return FIdpk; }
    std::shared_ptr<Iface> setEmpresaIdpk(const std::string& value) override {
        return set(FEmpresaIdpk, value);
    }
    std::string getEmpresaIdpk() const override { return FEmpresaIdpk; }
    std::shared_ptr<Iface> setFilialIdpk(const std::string& value) override {
        return set(FFilialIdpk, value);
    }
    std::string getFilialIdpk() const override { return FFilialIdpk; }
    // ["/" + idpk] + "?" + company and branch fragments; the "?" is always there.
    std::string toParams() const override {
        return (FIdpk.empty() ? std::string() : "/" + FIdpk) + "?" + CompanyQuery(FEmpresaIdpk, FFilialIdpk);
    }

  protected:
    std::shared_ptr<Iface> self() { return this->shared_from_this(); }
    std::shared_ptr<Iface> set(std::string& field, const std::string& value) {
        field = value;
        return self();
    }

  private:
    std::string FIdpk;
    std::string FEmpresaIdpk;
    std::string FFilialIdpk;
};

class TPayloadDelete : public TPayloadDeleteOf<IPayloadDelete> {
  public:
    static std::shared_ptr<IPayloadDelete> New() { return std::make_shared<TPayloadDelete>(); }
};

// ---- Updating records ----
// The platform's update operations take a record identifier, the company and branch, and a body of
// records; this generic request serves all of them.

class IPayloadPut : public IPayload {
  public:
    virtual std::shared_ptr<IPayloadPut> setIdpk(const std::string& value) = 0;
    virtual std::string getIdpk() const = 0;
    virtual std::shared_ptr<IPayloadPut> setEmpresaIdpk(const std::string& value) = 0;
    virtual std::string getEmpresaIdpk() const = 0;
    virtual std::shared_ptr<IPayloadPut> setFilialIdpk(const std::string& value) = 0;
    virtual std::string getFilialIdpk() const = 0;
    virtual std::shared_ptr<IPayloadPut> addRegistro(quenbal::json::Value record) = 0;
};

class TPayloadPut : public IPayloadPut, public std::enable_shared_from_this<TPayloadPut> {
  public:
    static std::shared_ptr<IPayloadPut> New() { return std::make_shared<TPayloadPut>(); }
    std::shared_ptr<IPayloadPut> setIdpk(const std::string& value) override;
    std::string getIdpk() const override { return FIdpk; }
    std::shared_ptr<IPayloadPut> setEmpresaIdpk(const std::string& value) override;
    std::string getEmpresaIdpk() const override { return FEmpresaIdpk; }
    std::shared_ptr<IPayloadPut> setFilialIdpk(const std::string& value) override;
    std::string getFilialIdpk() const override { return FFilialIdpk; }
    std::shared_ptr<IPayloadPut> addRegistro(quenbal::json::Value record) override;
    // ["/" + idpk] then "?" + company and branch fragments when either is set.
    std::string toParams() const override;
    std::optional<quenbal::json::Value> toJson() const override { return FPayload; }

  private:
    std::string FIdpk;
    std::string FEmpresaIdpk;
    std::string FFilialIdpk;
    quenbal::json::Value FPayload = EmptyRegistrosPayload();
};

}  // namespace talvenor::api
