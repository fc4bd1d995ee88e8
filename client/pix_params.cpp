/*
 * Builds the JSON body of an instant PIX charge record and the query strings for the create and
 * read requests. The Write overloads leave out unset values (empty text, null date, zero number),
 * and ToJson expands the field-list macro into one Write per field. The create request adds the
 * movement identifier and the share-link flag to the inherited parameters and makes sure the
 * result starts with "?". The read request builds its own filter fragments, including date ranges
 * sent only when both ends are set, and appends them to the inherited query.
 */
#include "client/pix_params.h"

#include "common/text.h"

namespace talvenor::api {

using quenbal::json::Value;

namespace {

void Write(Value& out, const char* key, const std::string& value) {
    if (!value.empty()) {
        out.add(key, Value(value));
    }
}

// A set date is written as day/month/year text, with no time part.
void Write(Value& out, const char* key, const quenbal::DateTime& value) {
    if (!value.isNull()) {
        out.add(key, Value(quenbal::FormatDateBr(value)));
    }
}

// Zero counts as unset, so a real 0.0 value, such as a zero discount, is never sent.
void Write(Value& out, const char* key, double value) {
    if (value != 0) {
        out.add(key, Value(value));
    }
}

// "05-03-2024" and "05/03/2024 10:00" both read as dates; anything else is "not set".
quenbal::DateTime ReadDate(const std::string& text) {
    // Dashes become slashes before parsing, so "05-03-2024" is read as "05/03/2024"; a failed
    // parse falls back to the default DateTime.
    return quenbal::ParseDateTimeBr(quenbal::ReplaceAll(text, "-", "/")).value_or(quenbal::DateTime());
}

// The regional date-time text (time only when not midnight) with "/" turned into "-".
std::string QueryDate(const quenbal::DateTime& value) {
    return quenbal::ReplaceAll(quenbal::FormatDateTimeBr(value), "/", "-");
}

// A range with only one end set adds nothing. Example: de 05/03/2024 and ate 10/03/2024 both at
// midnight give the values "05-03-2024" and "10-03-2024" after the two keys.
std::string DateRange(std::string query, const char* from, const char* to, const quenbal::DateTime& de,
                      const quenbal::DateTime& ate) {
    if (!de.isNull() && !ate.isNull()) {
        query = JoinParam(query, QueryFragment(from, QueryDate(de)));
        query = JoinParam(query, QueryFragment(to, QueryDate(ate)));
    }
    return query;
}

}  // namespace

Value TFinanceiroMovimentoPix::ToJson() const {
    Value out = Value::Object();
// Each field expands to Write(out, key, FName). The field's kind picks the overload, so the JSON
// keys come out in the macro list's order.
#define TALVENOR_WRITE(kind, Name, key, def) Write(out, key, F##Name);
    TALVENOR_PIX_RECORD_FIELDS(TALVENOR_WRITE)
#undef TALVENOR_WRITE
    return out;
}

std::shared_ptr<IFinanceiroMovimentoPixInstantaneoPost>
TFinanceiroMovimentoPixInstantaneoPost::setFinanceiroMovimentoIdpk(const std::string& value) {
    FFinanceiroMovimentoIdpk = value;
    return self();
}

std::shared_ptr<IFinanceiroMovimentoPixInstantaneoPost>
TFinanceiroMovimentoPixInstantaneoPost::setGerarLinkCompartilhamento(bool value) {
    FGerarLinkCompartilhamento = value;
    return self();
}

std::shared_ptr<IFinanceiroMovimentoPixInstantaneoPost>
TFinanceiroMovimentoPixInstantaneoPost::addFinanceiroMovimentoPix(const IFinanceiroMovimentoPixPtr& value) {
    // This changes the caller's own record. The JSON is built at this moment, so later setter
    // calls on the record do not change what was appended.
    if (value) {
        value->setPixTipo("I");
        appendRegistro(value->ToJson());
    }
    return self();
}

std::string TFinanceiroMovimentoPixInstantaneoPost::toParams() const {
    std::string result = TPayloadPostOf::toParams();
    result = JoinParam(result, QueryFragment("financeiro_movimento_idpk=", FFinanceiroMovimentoIdpk));
    if (FGerarLinkCompartilhamento) {
        // A false flag sends nothing at all.
        result = JoinParam(result, "gerar_link_compartilhamento=S");
    }
    // Blank text is returned as it is; text that already starts with "?" is not prefixed twice.
    if (!quenbal::IsBlank(result) && result.front() != '?') {
        result = "?" + result;
    }
    return result;
}

std::shared_ptr<IFinanceiroMovimentoPixInstantaneoGet> TFinanceiroMovimentoPixInstantaneoGet::setPagamento(
    const std::string& pDe, const std::string& pAte) {
    // Each end is parsed on its own, so a valid pAte with an unreadable pDe leaves the payment
    // range out of toParams.
    FPagamentoDe = ReadDate(pDe);
    FPagamentoAte = ReadDate(pAte);
    return self();
}

std::shared_ptr<IFinanceiroMovimentoPixInstantaneoGet> TFinanceiroMovimentoPixInstantaneoGet::setDataCriacao(
    const std::string& pDe, const std::string& pAte) {
    FDataCriacaoDe = ReadDate(pDe);
    FDataCriacaoAte = ReadDate(pAte);
    return self();
}

std::string TFinanceiroMovimentoPixInstantaneoGet::toParams() const {
    // Built without a leading "?"; AppendQuery joins it to the inherited part.
    std::string own;
    own = JoinParam(own, QueryFragment("financeiro_movimento_idpk=", FFinanceiroMovimentoIdpk));
    own = JoinParam(own, QueryFragment("financeiro_conta_idpk=", FFinanceiroContaIdpk));
    own = JoinParam(own, QueryFragment("status=", FStatus));
    own = JoinParam(own, QueryFragment("usuario_idpk=", FUsuarioIdpk));
    own = JoinParam(own, QueryFragment("descricao=", FDescricao));
    // The creation range is added before the payment range, so the data_ fragments come before the
    // pagamento_ ones.
    own = DateRange(own, "data_de=", "data_ate=", FDataCriacaoDe, FDataCriacaoAte);
    own = DateRange(own, "pagamento_de=", "pagamento_ate=", FPagamentoDe, FPagamentoAte);
    // With the paging fragments cleared the inherited part may have no query yet; the filters
    // must still start one.
    return AppendQuery(TPayloadGetOf::toParams(), own);
}

}  // namespace talvenor::api
