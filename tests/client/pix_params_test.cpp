/*
 * Checks the PIX request objects. The record builder writes JSON holding only the members that are
 * set, and a fresh record starts with fmp_status Aguardando and fmp_sacado_pais BRA. The creation
 * request collects records and forces each one's PIX type to I. The read, cancel, receipt and
 * refund requests build path and query strings the way the generic payloads do, adding their own
 * filters and date ranges.
 */
#include "client/pix_params.h"

#include <gtest/gtest.h>

namespace talvenor::api {
namespace {

using quenbal::json::WriteCompact;

TEST(PixRecord, DefaultsAndOmissionRules) {
    auto record = TFinanceiroMovimentoPix::New();
    // A fresh record writes only its two defaults.
    EXPECT_EQ(WriteCompact(record->ToJson()), R"({"fmp_status":"Aguardando","fmp_sacado_pais":"BRA"})");
    record->setValor(10.5)->setDescricao("Açaí")->setFinanceiroContaIdpk2("3")->setVencimento({2024, 3, 5});
    // A zero fmp_juros_mensal and an empty status are omitted, so the default Aguardando
    // disappears as well.
    record->setJurosMensal(0)->setStatus("")->setPushNotificationToken("tok");
    // Keys follow a fixed order rather than the setter order. The date is written as 05/03/2024,
    // and non-ASCII text is escaped with upper-case hex digits.
    EXPECT_EQ(
        WriteCompact(record->ToJson()),
        R"({"fmp_financeiro_conta_idpk2":"3","fmp_vencimento":"05/03/2024","fmp_valor":10.5,)"
        R"("fmp_descricao":"A\u00E7a\u00ED","fmp_sacado_pais":"BRA","fmp_push_notification_token":"tok"})");
    EXPECT_DOUBLE_EQ(record->getValor(), 10.5);
    EXPECT_EQ(record->getSacadoPais(), "BRA");
}

TEST(PixCreate, RecordsAreForcedToTypeIAndKeptInOrder) {
    auto create = TFinanceiroMovimentoPixInstantaneoPost::New();
    // The "X" set here is replaced by "I" in the body.
    create->addFinanceiroMovimentoPix(TFinanceiroMovimentoPix::New()->setPixTipo("X")->setValor(1));
    create->addFinanceiroMovimentoPix(TFinanceiroMovimentoPix::New()->setValor(2));
    // A null record adds nothing, so the body keeps just the two records.
    create->addFinanceiroMovimentoPix(nullptr);
    EXPECT_EQ(
        WriteCompact(*create->toJson()),
        R"({"registros":[{"fmp_pix_tipo":"I","fmp_status":"Aguardando","fmp_valor":1,"fmp_sacado_pais":"BRA"},)"
        R"({"fmp_pix_tipo":"I","fmp_status":"Aguardando","fmp_valor":2,"fmp_sacado_pais":"BRA"}]})");
}

TEST(PixCreate, Params) {
    EXPECT_EQ(TFinanceiroMovimentoPixInstantaneoPost::New()->toParams(), "");
    EXPECT_EQ(TFinanceiroMovimentoPixInstantaneoPost::New()
                  ->setEmpresaIdpk("7")
                  ->setFilialIdpk("1")
                  ->setGerarLinkCompartilhamento(true)
                  ->toParams(),
              "?empresa_idpk=7&filial_idpk=1&gerar_link_compartilhamento=S");
    // True is written as S, and it opens the query by itself.
    EXPECT_EQ(TFinanceiroMovimentoPixInstantaneoPost::New()->setGerarLinkCompartilhamento(true)->toParams(),
              "?gerar_link_compartilhamento=S");
    EXPECT_EQ(TFinanceiroMovimentoPixInstantaneoPost::New()->setFinanceiroMovimentoIdpk("3")->toParams(),
              "?financeiro_movimento_idpk=3");
}

TEST(PixRead, ParamsWithFiltersAndDates) {
    auto history = TFinanceiroMovimentoPixInstantaneoGet::New();
    history->setEmpresaIdpk("7")->setFilialIdpk("1")->setTotalRegistros(true)->setRegistroInicial("20");
    history->setQtdeRegistros("20")->setOrderBy("fmp_data desc");
    history->setFinanceiroContaIdpk("3")->setUsuarioIdpk("5");
    EXPECT_EQ(history->toParams(),
              "?empresa_idpk=7&filial_idpk=1&orderby=fmp_data%20desc&registro_inicial=20&qtde_registros=20&"
              "total_registros=S&financeiro_conta_idpk=3&usuario_idpk=5");

    auto dates = TFinanceiroMovimentoPixInstantaneoGet::New();
    // Both dates are valid, so data_de and data_ate are appended after the paging.
    dates->setDataCriacao("05-03-2024", "06-03-2024");
    EXPECT_EQ(dates->toParams(),
              "?registro_inicial=0&qtde_registros=10&data_de=05-03-2024&data_ate=06-03-2024");
    dates->setPagamento("01/03/2024 10:30", "not a date");
    // An unreadable end date leaves it null, and the payment range then adds nothing, not even its
    // valid start date.
    EXPECT_TRUE(dates->getPagamentoAte().isNull());
    EXPECT_EQ(dates->toParams(),
              "?registro_inicial=0&qtde_registros=10&data_de=05-03-2024&data_ate=06-03-2024");

    auto onlyFrom = TFinanceiroMovimentoPixInstantaneoGet::New();
    onlyFrom->setDataCriacao("05-03-2024", "");
    // A range with only its start date is left out entirely.
    EXPECT_EQ(onlyFrom->toParams(), "?registro_inicial=0&qtde_registros=10");

    auto one = TFinanceiroMovimentoPixInstantaneoGet::New();
    one->setIdpk("42")->setEmpresaIdpk("7");
    EXPECT_EQ(one->toParams(), "/42?empresa_idpk=7&registro_inicial=0&qtde_registros=10");

    // Filters still open a query when the paging fragments were cleared.
    auto bare = TFinanceiroMovimentoPixInstantaneoGet::New();
    // The status filter opens the query right after the path, even with the paging removed.
    bare->setIdpk("9")->setRegistroInicial("")->setQtdeRegistros("")->setStatus("Liquidado");
    EXPECT_EQ(bare->toParams(), "/9?status=Liquidado");
}

TEST(PixCancelReceiptRefund, Params) {
    auto cancel = TFinanceiroMovimentoPixInstantaneoDelete::New();
    cancel->setIdpk("9")->setEmpresaIdpk("7");
    // The financeiro_movimento_idpk set on the cancel request does not appear in its parameters.
    cancel->setFinanceiroMovimentoIdpk("123");
    EXPECT_EQ(cancel->toParams(), "/9?empresa_idpk=7");
    EXPECT_EQ(
        TPixComprovantePagamentoPDF::New()->setIdpk("9")->setEmpresaIdpk("7")->setFilialIdpk("1")->toParams(),
        "/9?empresa_idpk=7&filial_idpk=1");
    // Unlike the generic delete payload, the receipt writes no question mark when there is no
    // query.
    EXPECT_EQ(TPixComprovantePagamentoPDF::New()->setIdpk("9")->toParams(), "/9");
    EXPECT_EQ(TPixDevolver::New()->setIdpk("9")->setEmpresaIdpk("7")->toParams(), "/9?empresa_idpk=7");
}

}  // namespace
}  // namespace talvenor::api
