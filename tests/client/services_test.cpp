/*
 * Tests the client API against the in-process sandbox platform: the fixture logs in before each
 * test, then the test calls service operations and compares what the platform recorded with the
 * exact method, path, query, body and headers expected. Services adds a helper that creates a Pix
 * charge and CheckRequests, which runs a table of Request rows twice: first with the login's
 * token, then after logging off. An internal-error callback set on the API collects errors per
 * row, so each call can be checked for silence or for the authentication message. Other tests
 * follow a charge from creation to payment, receipt and refused cancellation, check that awkward
 * query values arrive intact, and switch the API between environments.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/api.h"
#include "common/json_helpers.h"
#include "common/text.h"
#include "tests/client/platform_fixture.h"

namespace quenbal::test {
namespace {

using namespace talvenor::api;

// Every test starts with the sandbox reset and logged in as the default user. token_ keeps the
// login's token so rows can still compare it with the Authorization header after Logof has cleared
// it from the API.
class Services : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // ASSERT stops the test before its body when the login fails, because every row that
        // expects a Bearer token depends on it.
        ASSERT_TRUE(LogIn(api_));
        token_ = api_.Login().Token();
        // Clears the login's own request, so the first request a test sees is one it sent.
        server().clearRequests();
    }

    // Creates one instant Pix charge on account 101 of company 1 and returns the platform's id for
    // it. Returns 0 when the answer is missing or has no records, so callers assert the result is
    // above zero.
    int CreateCharge(double valor, const std::string& descricao) {
        const auto record = TFinanceiroMovimentoPix::New();
        record->setFinanceiroContaIdpk2("101")->setValor(valor)->setDescricao(descricao);
        const auto answer = api_.FinanceiroMovimento().Pix().Post(
            TFinanceiroMovimentoPixInstantaneoPost::New()->setEmpresaIdpk("1")->addFinanceiroMovimentoPix(
                record));
        // EXPECT rather than ASSERT because gtest's fatal assertions only work in functions that
        // return void.
        EXPECT_TRUE(answer && answer->Obj().Status == "sucesso");
        return answer && !answer->Obj().Registros.empty() ? answer->Obj().Registros[0].Fmp_idpk : 0;
    }

    // One operation as the platform must receive it.
    struct Request {
        // Label that SCOPED_TRACE attaches to any failure in this row.
        const char* name;
        std::function<bool()> call;  // true when a wrapped answer came back
        const char* method;
        // Path without the query; for operations addressed by an id, the id is the last segment.
        std::string path;
        std::string query;  // the exact text after "?"
        const char* body;   // the exact body; nullptr: none
        // When false, the request must instead carry the JSON Content-Type and Accept headers and
        // no Authorization at all.
        bool bearer;        // "Authorization: Bearer <token>" is the one header queued
        // Rows with false still go out after Logof; when bearer is set, they carry "Authorization:
        // Bearer" with nothing after it.
        bool checksToken;   // without a token: refused before anything is sent
    };

    // Runs every operation with the login's token and checks the request the platform received;
    // then ends the session (no token, no credentials to log in again) and runs them all again: an
    // operation that checks the token sends nothing and reports kMensagemAutenticar, any other goes
    // out as before, with an empty Bearer header when it sends one. A flag flipped in a service's
    // operation row fails here.
    void CheckRequests(const std::vector<Request>& table) {
        // Collects the messages the API reports through its internal-error callback. It is cleared
        // before each row, so a row sees only its own errors.
        std::vector<std::string> errors;
        // The lambda holds a reference to the local errors vector, which is why the callback is
        // detached at the end.
        api_.SetOnInternalError(
            [&errors](const TTalvenorComponent*, const std::string& e) { errors.push_back(e); });
        for (const Request& r : table) {
            SCOPED_TRACE(r.name);
            server().clearRequests();
            errors.clear();
            // call returns false when no wrapped answer came back, and the first pass never
            // accepts that.
            EXPECT_TRUE(r.call());
            ExpectSent(r, token_);
            EXPECT_EQ(errors, std::vector<std::string>{});
        }
        // Logof empties the API's token; the same rows then run again unchanged.
        ASSERT_TRUE(api_.Login().Logof());
        for (const Request& r : table) {
            SCOPED_TRACE(std::string(r.name) + ", without a token");
            server().clearRequests();
            errors.clear();
            const bool answered = r.call();
            // A token-checking operation must fail before sending: no recorded request and exactly
            // one error, kMensagemAutenticar.
            if (r.checksToken) {
                EXPECT_FALSE(answered);
                EXPECT_TRUE(server().requests().empty());
                EXPECT_EQ(errors, std::vector<std::string>{kMensagemAutenticar});
            } else {
                // Only the request is checked here, not the answer, and it now carries an empty
                // token.
                ExpectSent(r, "");
            }
        }
        // Detaches the callback before the vector it refers to goes out of scope.
        api_.SetOnInternalError(nullptr);
    }

    // The one request the last call made, compared with `r`.
    static void ExpectSent(const Request& r, const std::string& token) {
        // Takes a copy of the server's log. The size ASSERT ends ExpectSent at once, so back() is
        // never read from an empty vector.
        const auto requests = server().requests();
        ASSERT_EQ(requests.size(), 1u);
        const sandbox::RecordedRequest& seen = requests.back();
        EXPECT_EQ(seen.method, r.method);
        EXPECT_EQ(seen.path, r.path);
        EXPECT_EQ(seen.query, r.query);
        // A nullptr body means none, which the server records as empty text.
        EXPECT_EQ(seen.body, r.body != nullptr ? r.body : "");
        if (r.bearer) {
            // As the platform reads it: an empty token leaves "Bearer" alone.
            EXPECT_EQ(seen.header("Authorization"), std::string(Trim("Bearer " + token)));
            EXPECT_EQ(seen.header("Content-Type"), "");  // only the queued header goes out
        } else {
            // header() returns empty text for an absent header, so this requires that no
            // Authorization was sent.
            EXPECT_EQ(seen.header("Authorization"), "");
            EXPECT_EQ(seen.header("Content-Type"), "application/json");
            EXPECT_EQ(seen.header("Accept"), "application/json");
        }
    }

    // Sandbox environment. PlatformTest::SetUp points both environments' addresses at the test
    // server, so either one would reach it.
    TTalvenorApi api_{TTalvenorAmbiente::amSandbox};
    std::string token_;
};

// What the program sends for each operation it uses, as the platform receives it, and which of
// them refuse to go out without a token (among them the charge's cancellation and receipt).
TEST_F(Services, RequestsOfTheProgramsOwnOperations) {
    // A real charge gives the id-based rows (one charge, receipt, cancel) a record to address. Its
    // creation request is cleared next so it is not taken for a row's request.
    const int charge = CreateCharge(12.5, "Pão");
    server().clearRequests();
    const std::string id = std::to_string(charge);
    CheckRequests({
        {"application by package",
         [&] { return !!api_.Aplicativo().Get(TAplicativoGet::New()->setPackage("br.com.quenbal.app")); },
         "GET", "/api/v1/Aplicativo/Aplicativo", "package=br.com.quenbal.app", nullptr, false, false},
        {"white-label system", [&] { return !!api_.Sistema().Get(TSistemaGet::New()->setIdpk("1")); }, "POST",
         "/api/v1/Sistema/Sistema", "", R"({"sistema_idpk":"1"})", false, false},
        {"users of the company",
         [&] {
             // The space in fields goes out as %20 while the comma stays literal.
             // registro_inicial=0 and qtde_registros=10 are appended although never set: they are
             // paging defaults.
             return !!api_.Usuario().Get(
                 TUsuarioGet::New()->setEmpresaIdpk("1")->setFields("usuario.usu_idpk, usuario.usu_nome"));
         },
         "GET", "/api/v1/Usuario/Usuario",
         "empresa_idpk=1&fields=usuario.usu_idpk,%20usuario.usu_nome&registro_inicial=0&qtde_registros=10",
         nullptr, true, true},
        {"financial accounts",
         [&] {
             // The expected query puts orderby after empresa_idpk and ends with the paging
             // defaults.
             return !!api_.FinanceiroConta().Get(TFinanceiroContaGet::New()
                                                     ->setEmpresaIdpk("1")
                                                     ->setOrderBy("fco_tipo")
                                                     ->setContaPadrao(true));
         },
         "GET", "/api/v1/FinanceiroConta/FinanceiroConta",
         "empresa_idpk=1&orderby=fco_tipo&registro_inicial=0&qtde_registros=10", nullptr, true, true},
        {"new charge",
         [&] {
             const auto record = TFinanceiroMovimentoPix::New();
             record->setPixTipo("I")->setFinanceiroContaIdpk2("101")->setValor(12.5)->setDescricao("Pão");
             record->setPushNotificationToken("device")->setPushNotificationAplicativoIdpk("1");
             // setGerarLinkCompartilhamento(true) goes out as gerar_link_compartilhamento=S in the
             // query; the records go in the body under "registros".
             return !!api_.FinanceiroMovimento().Pix().Post(TFinanceiroMovimentoPixInstantaneoPost::New()
                                                                ->setEmpresaIdpk("1")
                                                                ->setFilialIdpk("0")
                                                                ->setGerarLinkCompartilhamento(true)
                                                                ->addFinanceiroMovimentoPix(record));
         },
         "POST", "/api/v1/FinanceiroMovimento/PixInstantaneo",
         "empresa_idpk=1&filial_idpk=0&gerar_link_compartilhamento=S",
         R"({"registros":[{"fmp_financeiro_conta_idpk2":"101","fmp_pix_tipo":"I","fmp_status":"Aguardando",)"
         R"("fmp_valor":12.5,"fmp_descricao":"P\u00E3o","fmp_sacado_pais":"BRA",)"
         R"("fmp_push_notification_token":"device","fmp_push_notification_aplicativo_idpk":"1"}]})",
         true, false},
        {"one charge",
         [&] {
             // setIdpk moves the id into the path as its last segment; the other parameters stay
             // in the query.
             return !!api_.FinanceiroMovimento().Pix().Get(TFinanceiroMovimentoPixInstantaneoGet::New()
                                                               ->setIdpk(id)
                                                               ->setEmpresaIdpk("1")
                                                               ->setFilialIdpk("0"));
         },
         "GET", "/api/v1/FinanceiroMovimento/PixInstantaneo/" + id,
         "empresa_idpk=1&filial_idpk=0&registro_inicial=0&qtde_registros=10", nullptr, true, true},
        {"history page",
         [&] {
             const auto page = TFinanceiroMovimentoPixInstantaneoGet::New();
             // The expected query follows the client's own parameter order, not the order of these
             // setters: orderby before paging, then total_registros=S, financeiro_conta_idpk and
             // usuario_idpk.
             page->setEmpresaIdpk("1")->setFilialIdpk("0")->setTotalRegistros(true)->setRegistroInicial("20");
             page->setQtdeRegistros("20")->setFinanceiroContaIdpk("101")->setUsuarioIdpk("1");
             page->setOrderBy("fmp_data desc");
             return !!api_.FinanceiroMovimento().Pix().Get(page);
         },
         "GET", "/api/v1/FinanceiroMovimento/PixInstantaneo",
         "empresa_idpk=1&filial_idpk=0&orderby=fmp_data%20desc&registro_inicial=20&qtde_registros=20&"
         "total_registros=S&financeiro_conta_idpk=101&usuario_idpk=1",
         nullptr, true, true},
        {"receipt",
         [&] {
             // The receipt is read from the PixPagamentoGerarPDF path, with the id as the last
             // segment.
             return !!api_.FinanceiroMovimento().Pix().GetComprovantePagamentoPDF(
                 TPixComprovantePagamentoPDF::New()->setIdpk(id)->setEmpresaIdpk("1"));
         },
         "GET", "/api/v1/FinanceiroMovimento/PixPagamentoGerarPDF/" + id, "empresa_idpk=1", nullptr, true,
         true},
        {"cancel",
         [&] {
             // Cancelling uses DELETE on the Pix path, not the PixInstantaneo path used for
             // creating and reading.
             return !!api_.FinanceiroMovimento().Pix().Delete(
                 TFinanceiroMovimentoPixInstantaneoDelete::New()->setIdpk(id)->setEmpresaIdpk("1"));
         },
         "DELETE", "/api/v1/FinanceiroMovimento/Pix/" + id, "empresa_idpk=1", nullptr, true, true},
        {"push registration",
         [&] {
             const auto record = TUsuarioEmpresaPushNotification::New();
             // Fields left unset still appear in the expected body as empty strings: uep_idpk,
             // uep_empresa_idpk and uep_filial_idpk.
             record->setUsuarioEmpresaIdpk("11")
                 ->setAplicativoPackage("br.com.quenbal.app")
                 ->setToken("device");
             return !!api_.PushNotificationToken().Post(TPushNotificationTokenPost::New()
                                                            ->setEmpresaIdpk("1")
                                                            ->setFilialIdpk("0")
                                                            ->addPushNotificationToken(record));
         },
         "POST", "/api/v1/PushNotificationToken/Adicionar", "empresa_idpk=1&filial_idpk=0",
         R"({"registros":[{"uep_idpk":"","uep_empresa_idpk":"","uep_filial_idpk":"","uep_usuario_empresa_idpk":"11",)"
         R"("aplicativo_package":"br.com.quenbal.app","uep_token":"device"}]})",
         true, false},
        {"push removal",
         [&] {
             // The token to remove travels in the query; there is no body.
             return !!api_.PushNotificationToken().Delete(
                 TPushNotificationTokenDelete::New()->setEmpresaIdpk("1")->setFilialIdpk("0")->setToken(
                     "device"));
         },
         "DELETE", "/api/v1/PushNotificationToken/Remover", "empresa_idpk=1&filial_idpk=0&token=device",
         nullptr, true, true},
    });
}

// Follows one charge through the sandbox: waiting, paid by the server, receipt, refused
// cancellation, then listed first in the history.
TEST_F(Services, ChargeLifeCycleReadsTheAnswersIntoTheModels) {
    const int charge = CreateCharge(1234.5, "Compra");
    ASSERT_GT(charge, 0);
    // Each call fetches the charge by id again, so every answer reflects the state the server
    // holds at that moment.
    const auto read = [&] {
        return api_.FinanceiroMovimento().Pix().Get(TFinanceiroMovimentoPixInstantaneoGet::New()
                                                        ->setIdpk(std::to_string(charge))
                                                        ->setEmpresaIdpk("1"));
    };
    auto waiting = read();
    ASSERT_TRUE(waiting && waiting->Obj().Registros.size() == 1);
    EXPECT_EQ(waiting->Obj().Registros[0].Fmp_status, "Aguardando");
    EXPECT_DOUBLE_EQ(waiting->Obj().Registros[0].Fmp_valor, 1234.5);

    // pay is an operation of the sandbox server, not a client call; it settles the charge so the
    // next read sees it as paid.
    ASSERT_TRUE(server().pay(charge));
    auto paid = read();
    ASSERT_TRUE(paid && paid->Obj().Registros.size() == 1);
    const auto& record = paid->Obj().Registros[0];
    EXPECT_EQ(record.Fmp_status, "Liquidado");
    // Payment data is filled in only once the charge is settled.
    EXPECT_FALSE(record.Pagamento.Fmp_pagador_nome.empty());
    EXPECT_DOUBLE_EQ(record.Pagamento.Fmp_cobranca_valor_recebido, 1234.5);

    const auto receipt = api_.FinanceiroMovimento().Pix().GetComprovantePagamentoPDF(
        TPixComprovantePagamentoPDF::New()->setIdpk(std::to_string(charge))->setEmpresaIdpk("1"));
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->Obj().Status, "sucesso");
    // The receipt comes back as base64 text inside the answer's model.
    EXPECT_FALSE(receipt->Obj().File_base64.empty());

    const auto cancel =
        api_.FinanceiroMovimento().Pix().Delete(TFinanceiroMovimentoPixInstantaneoDelete::New()
                                                    ->setIdpk(std::to_string(charge))
                                                    ->setEmpresaIdpk("1"));
    ASSERT_TRUE(cancel);
    EXPECT_NE(cancel->Obj().Status, "sucesso");  // a paid charge cannot be cancelled
    // A refusal still yields a wrapped answer, with the reason in Mensagem.
    EXPECT_FALSE(cancel->Obj().Mensagem.empty());

    // Without an id this lists the company's charges, newest first, and asks for the total count.
    const auto history = api_.FinanceiroMovimento().Pix().Get(TFinanceiroMovimentoPixInstantaneoGet::New()
                                                                  ->setEmpresaIdpk("1")
                                                                  ->setTotalRegistros(true)
                                                                  ->setOrderBy("fmp_data desc"));
    ASSERT_TRUE(history);
    EXPECT_GT(history->Obj().Total_registros, 0);
    ASSERT_FALSE(history->Obj().Registros.empty());
    EXPECT_EQ(history->Obj().Registros[0].Fmp_idpk, charge);  // newest first
}

// Whatever a query value holds arrives whole: the client encodes each value once, the platform
// decodes it back to what was sent, no value spills into another parameter, and the platform acts
// on it (the charge is found by its description).
TEST_F(Services, QueryValuesArriveDecodedAsTheyWereSent) {
    // Each value holds characters with a meaning in URLs. & and = split parameters, # starts a
    // fragment, + may read as a space and % starts an escape. So "100%" must not be decoded, and
    // "%20" must arrive as three characters rather than a space.
    const std::string values[] = {"fmp_data desc", "a&b", "#1",  "1+1",      "por quê?",
                                  "100%",          "x=y", "a/b", "cobrança", "pix \xF0\x9F\x92\xB8",
                                  "%20",           "a,b"};
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        // The description filter must pick out this iteration's charge alone, because the charges
        // from earlier iterations stay on the server.
        const std::string descricao = "<" + value + ">";
        const int charge = CreateCharge(2.5, descricao);
        ASSERT_GT(charge, 0);
        // Clears the charge creation, so the single recorded request is the Get below.
        server().clearRequests();
        const auto page = TFinanceiroMovimentoPixInstantaneoGet::New();
        page->setEmpresaIdpk("1")->setWhere(value)->setDescricao(descricao);
        // The parts are year, month, day, hour, minute and second. The expected query shows them
        // as "05-03-2024 14:07:09", day first and zero-padded. The two strings given to
        // setDataCriacao become data_de and data_ate.
        page->setUltimaAlteracao({2024, 3, 5, 14, 7, 9})
            ->setDataCriacao("01-01-2000 08:30:00", "31-12-2099 23:59:59");

        const auto answer = api_.FinanceiroMovimento().Pix().Get(page);

        const auto requests = server().requests();
        ASSERT_EQ(requests.size(), 1u);
        // params is the server's decoded view of the query. As a multimap, it shows a value split
        // by an unescaped & or = as an extra or changed key.
        const auto& received = requests.front().params;
        const std::multimap<std::string, std::string> expected{
            {"empresa_idpk", "1"},
            {"where", value},
            {"registro_inicial", "0"},
            {"qtde_registros", "10"},
            {"ultima_alteracao", "05-03-2024 14:07:09"},
            {"descricao", descricao},
            {"data_de", "01-01-2000 08:30:00"},
            {"data_ate", "31-12-2099 23:59:59"},
        };
        // On a mismatch, the raw query text is printed to show how it was encoded.
        EXPECT_EQ(received, expected) << requests.front().query;
        ASSERT_TRUE(answer && answer->Obj().Status == "sucesso") << (answer ? answer->Obj().Mensagem : "");
        ASSERT_EQ(answer->Obj().Registros.size(), 1u);
        // Proves the platform acted on the decoded values: the description filter found exactly
        // this charge.
        EXPECT_EQ(answer->Obj().Registros[0].Fmp_idpk, charge);
        EXPECT_EQ(answer->Obj().Registros[0].Fmp_descricao, descricao);
    }
}

// Every operation of the family can be called and comes back wrapped; the platform receives it
// with its verb, path, query, body and Bearer header, and the operations that need a login refuse
// to go out without a token (the refund among them).
TEST_F(Services, EveryOperationOfTheFamilyReachesThePlatform) {
    // Builds a fresh {"nome":"Teste"} object on each use, so every body gets its own record.
    const auto record = [] {
        json::Value r = json::Value::Object();
        r.add("nome", "Teste");
        return r;
    };
    // Rows built from empty parameter objects show the bare form: reads carry only
    // registro_inicial=0&qtde_registros=10 and writes only {"registros":[]}. Rows with checksToken
    // false still go out after Logof even when they send a Bearer header.
    CheckRequests({
        {"company", [&] { return !!api_.Empresa().Get(TEmpresaGet::New()->setEmpresaIdpk("1")); }, "GET",
         "/api/v1/Empresa/Empresa", "empresa_idpk=1&registro_inicial=0&qtde_registros=10", nullptr, true,
         true},
        {"new company",
         [&] {
             // Creating a company sends no Authorization header; registros and usuarios each hold
             // one record.
             return !!api_.Empresa().Post(TEmpresaPost::New()->addRegistro(record())->addUsuario(record()));
         },
         "POST", "/api/v1/Empresa/Empresa", "",
         R"({"registros":[{"nome":"Teste"}],"usuarios":[{"nome":"Teste"}]})", false, false},
        {"company update",
         [&] { return !!api_.Empresa().Put(TEmpresaPut::New()->setEmpresaIdpk("1")->setFilialIdpk("0")); },
         "PUT", "/api/v1/Empresa/Empresa/1/0", "", R"({"registros":[]})", true, false},
        {"company removal", [&] { return !!api_.Empresa().Delete("99"); }, "DELETE",
         "/api/v1/Empresa/Empresa/99", "", nullptr, true, false},
        {"company logo",
         [&] {
             // setArquivo takes a file name and the file's content; the body carries the name and
             // the content base64-encoded.
             return !!api_.Empresa().PutLogotipo(
                 TEmpresaLogotipo::New()->setEmpresaIdpk("1")->setArquivo("l.svg", "<svg/>"));
         },
         "PUT", "/api/v1/Empresa/Logotipo", "empresa_idpk=1",
         R"({"file_name":"l.svg","file_base64":"PHN2Zy8+"})", true, true},
        {"company certificate",
         [&] {
             return !!api_.Empresa().PutCertificado(
                 TEmpresaCertificado::New()->setEmpresaIdpk("1")->setArquivo("c.pfx", "x")->setSenha("s"));
         },
         "PUT", "/api/v1/Empresa/Certificado", "empresa_idpk=1",
         R"({"file_name":"c.pfx","file_base64":"eA==","senha":"s"})", true, true},
        {"customers", [&] { return !!api_.Cliente().Get(TClienteGet::New()->setEmpresaIdpk("1")); }, "GET",
         "/api/v1/Cliente/Cliente", "empresa_idpk=1&registro_inicial=0&qtde_registros=10", nullptr, true,
         true},
        {"customer document",
         [&] {
             // No empresa_idpk is set, so the query holds only the paging defaults before
             // documento.
             return !!api_.Cliente().GetDocumentoExiste(
                 TClienteDocumentoGet::New()->setDocumento("12345678909"));
         },
         "GET", "/api/v1/Cliente/DocumentoExiste",
         "registro_inicial=0&qtde_registros=10&documento=12345678909", nullptr, true, true},
        {"new customer",
         [&] {
             return !!api_.Cliente().Post(TClientePost::New()->setEmpresaIdpk("1")->addRegistro(record()));
         },
         "POST", "/api/v1/Cliente/Cliente", "empresa_idpk=1", R"({"registros":[{"nome":"Teste"}]})", true,
         false},
        {"customer update",
         [&] { return !!api_.Cliente().Put(TClientePut::New()->setIdpk("1")->addRegistro(record())); }, "PUT",
         "/api/v1/Cliente/Cliente/1", "", R"({"registros":[{"nome":"Teste"}]})", true, false},
        {"customer removal", [&] { return !!api_.Cliente().Delete(TClienteDelete::New()->setIdpk("1")); },
         "DELETE", "/api/v1/Cliente/Cliente/1", "", nullptr, true, true},
        {"suppliers", [&] { return !!api_.Fornecedor().Get(TFornecedorGet::New()); }, "GET",
         "/api/v1/Fornecedor/Fornecedor", "registro_inicial=0&qtde_registros=10", nullptr, true, true},
        {"supplier document",
         [&] { return !!api_.Fornecedor().GetDocumentoExiste(TFornecedorDocumentoGet::New()); }, "GET",
         "/api/v1/Fornecedor/DocumentoExiste", "registro_inicial=0&qtde_registros=10", nullptr, true, true},
        {"new supplier", [&] { return !!api_.Fornecedor().Post(TFornecedorPost::New()); }, "POST",
         "/api/v1/Fornecedor/Fornecedor", "", R"({"registros":[]})", true, false},
        {"supplier update", [&] { return !!api_.Fornecedor().Put(TFornecedorPut::New()); }, "PUT",
         "/api/v1/Fornecedor/Fornecedor", "", R"({"registros":[]})", true, false},
        {"supplier removal",
         [&] { return !!api_.Fornecedor().Delete(TFornecedorDelete::New()->setIdpk("1")); }, "DELETE",
         "/api/v1/Fornecedor/Fornecedor/1", "", nullptr, true, true},
        {"carriers", [&] { return !!api_.Transportador().Get(TTransportadorGet::New()); }, "GET",
         "/api/v1/Transportador/Transportador", "registro_inicial=0&qtde_registros=10", nullptr, true, true},
        {"carrier document",
         [&] { return !!api_.Transportador().GetDocumentoExiste(TTransportadorDocumentoGet::New()); }, "GET",
         "/api/v1/Transportador/DocumentoExiste", "registro_inicial=0&qtde_registros=10", nullptr, true,
         true},
        {"new carrier", [&] { return !!api_.Transportador().Post(TTransportadorPost::New()); }, "POST",
         "/api/v1/Transportador/Transportador", "", R"({"registros":[]})", true, false},
        {"carrier update", [&] { return !!api_.Transportador().Put(TTransportadorPut::New()); }, "PUT",
         "/api/v1/Transportador/Transportador", "", R"({"registros":[]})", true, false},
        {"carrier removal",
         [&] { return !!api_.Transportador().Delete(TTransportadorDelete::New()->setIdpk("1")); }, "DELETE",
         "/api/v1/Transportador/Transportador/1", "", nullptr, true, true},
        {"products", [&] { return !!api_.Produto().Get(TProdutoGet::New()); }, "GET",
         "/api/v1/Produto/Produto", "registro_inicial=0&qtde_registros=10", nullptr, true, true},
        {"new product", [&] { return !!api_.Produto().Post(TProdutoPost::New()); }, "POST",
         "/api/v1/Produto/Produto", "", R"({"registros":[]})", true, false},
        {"product update", [&] { return !!api_.Produto().Put(TProdutoPut::New()); }, "PUT",
         "/api/v1/Produto/Produto", "", R"({"registros":[]})", true, false},
        {"product removal", [&] { return !!api_.Produto().Delete(TProdutoDelete::New()->setIdpk("1")); },
         "DELETE", "/api/v1/Produto/Produto/1", "", nullptr, true, true},
        {"password renewal",
         [&] { return !!api_.Usuario().RecuperarSenha(TUsuarioRecuperarSenha::New()->setEmail(kAnaEmail)); },
         "POST", "/api/v1/Usuario/RenovarSenha", "", R"({"email":"ana@padariaboavista.com.br"})", false,
         false},
        {"user types", [&] { return !!api_.Usuario().Tipos(); }, "GET", "/api/v1/Usuario/Tipo", "", nullptr,
         false, false},
        {"stock movements", [&] { return !!api_.Estoque().GetMovimento(TEstoqueGet::New()); }, "GET",
         "/api/v1/Estoque/Movimento", "registro_inicial=0&qtde_registros=10", nullptr, true, true},
        {"manual stock movements",
         [&] { return !!api_.Estoque().GetMovimentoManual(TEstoqueManualGet::New()); }, "GET",
         "/api/v1/Estoque/MovimentoManual", "registro_inicial=0&qtde_registros=10", nullptr, true, true},
        {"new manual stock movement",
         [&] { return !!api_.Estoque().PostMovimentoManual(TEstoqueManualPost::New()); }, "POST",
         "/api/v1/Estoque/MovimentoManual", "", R"({"registros":[]})", true, false},
        {"payment methods", [&] { return !!api_.FormaPagamento().Get(TFormaPagamentoGet::New()); }, "GET",
         "/api/v1/FormaPagamento/FormaPagamento", "registro_inicial=0&qtde_registros=10", nullptr, true,
         true},
        {"bank slips",
         [&] { return !!api_.FinanceiroMovimento().Boleto().Get(TFinanceiroMovimentoBoletoGet::New()); },
         "GET", "/api/v1/FinanceiroMovimento/Boleto", "registro_inicial=0&qtde_registros=10", nullptr, true,
         true},
        {"new bank slip",
         [&] { return !!api_.FinanceiroMovimento().Boleto().Post(TFinanceiroMovimentoBoletoPost::New()); },
         "POST", "/api/v1/FinanceiroMovimento/Boleto", "", R"({"registros":[]})", true, false},
        {"bank slip removal",
         [&] {
             // The bank slip id becomes the last path segment; there is no query.
             return !!api_.FinanceiroMovimento().Boleto().Delete(
                 TFinanceiroMovimentoBoletoDelete::New()->setIdpk("1"));
         },
         "DELETE", "/api/v1/FinanceiroMovimento/Boleto/1", "", nullptr, true, true},
        {"push tokens", [&] { return !!api_.PushNotificationToken().Get(TPushNotificationTokenGet::New()); },
         "GET", "/api/v1/PushNotificationToken/Buscar", "registro_inicial=0&qtde_registros=10", nullptr, true,
         true},
        {"refund",
         [&] { return !!api_.FinanceiroMovimento().Pix().Devolver(TPixDevolver::New()->setIdpk("1")); },
         "POST", "/api/v1/FinanceiroMovimento/EstornarPix/1", "", nullptr, true, true},
    });
}

// Checks that the environment chosen on the API decides where every service sends, including
// services reached through another service, and that changing it later takes effect.
TEST_F(Services, EnvironmentReachesEveryService) {
    // Only production is moved. Sandbox still points at the test server from PlatformTest::SetUp,
    // and TearDown restores the defaults.
    Endpoints split = CurrentEndpoints();
    split.apiProducao = "http://127.0.0.1:1";  // nothing listens there
    SetCurrentEndpoints(split);
    // A second API, separate from the fixture's logged-in one, starting in production.
    TTalvenorApi api(TTalvenorAmbiente::amProducao);
    std::vector<std::string> errors;
    api.SetOnInternalError([&](const TTalvenorComponent*, const std::string& e) { errors.push_back(e); });
    // The refused connection gives an empty result and exactly one reported error.
    EXPECT_FALSE(api.Aplicativo().Get(TAplicativoGet::New()->setPackage("x")));
    EXPECT_EQ(errors.size(), 1u);  // no answer: reported, empty result
    // SetAmbiente on an existing API must also redirect services that were already used.
    api.SetAmbiente(TTalvenorAmbiente::amSandbox);
    EXPECT_TRUE(api.Aplicativo().Get(TAplicativoGet::New()->setPackage("x")));
    // An empty parameter object is enough here: the wrapped answer shows the nested Pix service
    // reached the sandbox.
    EXPECT_TRUE(api.FinanceiroMovimento().Pix().Post(TFinanceiroMovimentoPixInstantaneoPost::New()));
    EXPECT_EQ(api.VersionSDK(), "1.22.3.30");
}

}  // namespace
}  // namespace quenbal::test
