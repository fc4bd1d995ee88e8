#include <gtest/gtest.h>

#include <functional>

#include "client/api.h"
#include "common/json_helpers.h"
#include "tests/client/platform_fixture.h"

namespace quenbal::test {
namespace {

using namespace talvenor::api;

class Services : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ASSERT_TRUE(LogIn(api_));
        token_ = api_.Login().Token();
        server().clearRequests();
    }

    // The one request the call made.
    sandbox::RecordedRequest Only() {
        const auto requests = server().requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? sandbox::RecordedRequest{} : requests.back();
    }

    int CreateCharge(double valor, const std::string& descricao) {
        const auto record = TFinanceiroMovimentoPix::New();
        record->setFinanceiroContaIdpk2("101")->setValor(valor)->setDescricao(descricao);
        const auto answer = api_.FinanceiroMovimento().Pix().Post(
            TFinanceiroMovimentoPixInstantaneoPost::New()->setEmpresaIdpk("1")->addFinanceiroMovimentoPix(
                record));
        EXPECT_TRUE(answer && answer->Obj().Status == "sucesso");
        return answer && !answer->Obj().Registros.empty() ? answer->Obj().Registros[0].Fmp_idpk : 0;
    }

    TTalvenorApi api_{TTalvenorAmbiente::amSandbox};
    std::string token_;
};

// What the program sends for each operation it uses, as the platform receives it.
TEST_F(Services, RequestsOfTheProgramsOwnOperations) {
    struct Case {
        const char* name;
        std::function<bool()> call;  // true when a wrapped answer came back
        const char* method;
        std::string path;
        const char* query;
        bool bearer;
        const char* body;  // nullptr: not checked
    };
    const int charge = CreateCharge(12.5, "Pão");
    server().clearRequests();
    const std::string id = std::to_string(charge);
    const Case cases[] = {
        {"application by package",
         [&] { return !!api_.Aplicativo().Get(TAplicativoGet::New()->setPackage("br.com.quenbal.app")); },
         "GET", "/api/v1/Aplicativo/Aplicativo", "package=br.com.quenbal.app", false, nullptr},
        {"white-label system", [&] { return !!api_.Sistema().Get(TSistemaGet::New()->setIdpk("1")); }, "POST",
         "/api/v1/Sistema/Sistema", "", false, R"({"sistema_idpk":"1"})"},
        {"users of the company",
         [&] {
             return !!api_.Usuario().Get(
                 TUsuarioGet::New()->setEmpresaIdpk("1")->setFields("usuario.usu_idpk, usuario.usu_nome"));
         },
         "GET", "/api/v1/Usuario/Usuario",
         "empresa_idpk=1&fields=usuario.usu_idpk,%20usuario.usu_nome&registro_inicial=0&qtde_registros=10",
         true, nullptr},
        {"financial accounts",
         [&] {
             return !!api_.FinanceiroConta().Get(TFinanceiroContaGet::New()
                                                     ->setEmpresaIdpk("1")
                                                     ->setOrderBy("fco_tipo")
                                                     ->setContaPadrao(true));
         },
         "GET", "/api/v1/FinanceiroConta/FinanceiroConta",
         "empresa_idpk=1&orderby=fco_tipo&registro_inicial=0&qtde_registros=10", true, nullptr},
        {"new charge",
         [&] {
             const auto record = TFinanceiroMovimentoPix::New();
             record->setPixTipo("I")->setFinanceiroContaIdpk2("101")->setValor(12.5)->setDescricao("Pão");
             record->setPushNotificationToken("device")->setPushNotificationAplicativoIdpk("1");
             return !!api_.FinanceiroMovimento().Pix().Post(TFinanceiroMovimentoPixInstantaneoPost::New()
                                                                ->setEmpresaIdpk("1")
                                                                ->setFilialIdpk("0")
                                                                ->setGerarLinkCompartilhamento(true)
                                                                ->addFinanceiroMovimentoPix(record));
         },
         "POST", "/api/v1/FinanceiroMovimento/PixInstantaneo",
         "empresa_idpk=1&filial_idpk=0&gerar_link_compartilhamento=S", true,
         R"({"registros":[{"fmp_financeiro_conta_idpk2":"101","fmp_pix_tipo":"I","fmp_status":"Aguardando",)"
         R"("fmp_valor":12.5,"fmp_descricao":"P\u00E3o","fmp_sacado_pais":"BRA",)"
         R"("fmp_push_notification_token":"device","fmp_push_notification_aplicativo_idpk":"1"}]})"},
        {"one charge",
         [&] {
             return !!api_.FinanceiroMovimento().Pix().Get(TFinanceiroMovimentoPixInstantaneoGet::New()
                                                               ->setIdpk(id)
                                                               ->setEmpresaIdpk("1")
                                                               ->setFilialIdpk("0"));
         },
         "GET", "/api/v1/FinanceiroMovimento/PixInstantaneo/" + id,
         "empresa_idpk=1&filial_idpk=0&registro_inicial=0&qtde_registros=10", true, nullptr},
        {"history page",
         [&] {
             const auto page = TFinanceiroMovimentoPixInstantaneoGet::New();
             page->setEmpresaIdpk("1")->setFilialIdpk("0")->setTotalRegistros(true)->setRegistroInicial("20");
             page->setQtdeRegistros("20")->setFinanceiroContaIdpk("101")->setUsuarioIdpk("1");
             page->setOrderBy("fmp_data desc");
             return !!api_.FinanceiroMovimento().Pix().Get(page);
         },
         "GET", "/api/v1/FinanceiroMovimento/PixInstantaneo",
         "empresa_idpk=1&filial_idpk=0&orderby=fmp_data%20desc&registro_inicial=20&qtde_registros=20&"
         "total_registros=S&financeiro_conta_idpk=101&usuario_idpk=1",
         true, nullptr},
        {"receipt",
         [&] {
             return !!api_.FinanceiroMovimento().Pix().GetComprovantePagamentoPDF(
                 TPixComprovantePagamentoPDF::New()->setIdpk(id)->setEmpresaIdpk("1"));
         },
         "GET", "/api/v1/FinanceiroMovimento/PixPagamentoGerarPDF/" + id, "empresa_idpk=1", true, nullptr},
        {"cancel",
         [&] {
             return !!api_.FinanceiroMovimento().Pix().Delete(
                 TFinanceiroMovimentoPixInstantaneoDelete::New()->setIdpk(id)->setEmpresaIdpk("1"));
         },
         "DELETE", "/api/v1/FinanceiroMovimento/Pix/" + id, "empresa_idpk=1", true, nullptr},
        {"push registration",
         [&] {
             const auto record = TUsuarioEmpresaPushNotification::New();
             record->setUsuarioEmpresaIdpk("11")
                 ->setAplicativoPackage("br.com.quenbal.app")
                 ->setToken("device");
             return !!api_.PushNotificationToken().Post(TPushNotificationTokenPost::New()
                                                            ->setEmpresaIdpk("1")
                                                            ->setFilialIdpk("0")
                                                            ->addPushNotificationToken(record));
         },
         "POST", "/api/v1/PushNotificationToken/Adicionar", "empresa_idpk=1&filial_idpk=0", true,
         R"({"registros":[{"uep_idpk":"","uep_empresa_idpk":"","uep_filial_idpk":"","uep_usuario_empresa_idpk":"11",)"
         R"("aplicativo_package":"br.com.quenbal.app","uep_token":"device"}]})"},
        {"push removal",
         [&] {
             return !!api_.PushNotificationToken().Delete(
                 TPushNotificationTokenDelete::New()->setEmpresaIdpk("1")->setFilialIdpk("0")->setToken(
                     "device"));
         },
         "DELETE", "/api/v1/PushNotificationToken/Remover", "empresa_idpk=1&filial_idpk=0&token=device", true,
         nullptr},
    };
    for (const Case& c : cases) {
        server().clearRequests();
        EXPECT_TRUE(c.call()) << c.name;
        const auto seen = Only();
        EXPECT_EQ(seen.method, c.method) << c.name;
        EXPECT_EQ(seen.path, c.path) << c.name;
        EXPECT_EQ(seen.query, c.query) << c.name;
        if (c.bearer) {
            EXPECT_EQ(seen.header("Authorization"), "Bearer " + token_) << c.name;
            EXPECT_EQ(seen.header("Content-Type"), "") << c.name;  // only the queued header goes out
        } else {
            EXPECT_EQ(seen.header("Authorization"), "") << c.name;
            EXPECT_EQ(seen.header("Content-Type"), "application/json") << c.name;
            EXPECT_EQ(seen.header("Accept"), "application/json") << c.name;
        }
        if (c.body) {
            EXPECT_EQ(seen.body, c.body) << c.name;
        }
    }
}

TEST_F(Services, ChargeLifeCycleReadsTheAnswersIntoTheModels) {
    const int charge = CreateCharge(1234.5, "Compra");
    ASSERT_GT(charge, 0);
    const auto read = [&] {
        return api_.FinanceiroMovimento().Pix().Get(TFinanceiroMovimentoPixInstantaneoGet::New()
                                                        ->setIdpk(std::to_string(charge))
                                                        ->setEmpresaIdpk("1"));
    };
    auto waiting = read();
    ASSERT_TRUE(waiting && waiting->Obj().Registros.size() == 1);
    EXPECT_EQ(waiting->Obj().Registros[0].Fmp_status, "Aguardando");
    EXPECT_DOUBLE_EQ(waiting->Obj().Registros[0].Fmp_valor, 1234.5);

    ASSERT_TRUE(server().pay(charge));
    auto paid = read();
    ASSERT_TRUE(paid && paid->Obj().Registros.size() == 1);
    const auto& record = paid->Obj().Registros[0];
    EXPECT_EQ(record.Fmp_status, "Liquidado");
    EXPECT_FALSE(record.Pagamento.Fmp_pagador_nome.empty());
    EXPECT_DOUBLE_EQ(record.Pagamento.Fmp_cobranca_valor_recebido, 1234.5);

    const auto receipt = api_.FinanceiroMovimento().Pix().GetComprovantePagamentoPDF(
        TPixComprovantePagamentoPDF::New()->setIdpk(std::to_string(charge))->setEmpresaIdpk("1"));
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->Obj().Status, "sucesso");
    EXPECT_FALSE(receipt->Obj().File_base64.empty());

    const auto cancel =
        api_.FinanceiroMovimento().Pix().Delete(TFinanceiroMovimentoPixInstantaneoDelete::New()
                                                    ->setIdpk(std::to_string(charge))
                                                    ->setEmpresaIdpk("1"));
    ASSERT_TRUE(cancel);
    EXPECT_NE(cancel->Obj().Status, "sucesso");  // a paid charge cannot be cancelled
    EXPECT_FALSE(cancel->Obj().Mensagem.empty());

    const auto history = api_.FinanceiroMovimento().Pix().Get(TFinanceiroMovimentoPixInstantaneoGet::New()
                                                                  ->setEmpresaIdpk("1")
                                                                  ->setTotalRegistros(true)
                                                                  ->setOrderBy("fmp_data desc"));
    ASSERT_TRUE(history);
    EXPECT_GT(history->Obj().Total_registros, 0);
    ASSERT_FALSE(history->Obj().Registros.empty());
    EXPECT_EQ(history->Obj().Registros[0].Fmp_idpk, charge);  // newest first
}

// Every operation of the family can be called and comes back wrapped, with its verb and path.
TEST_F(Services, EveryOperationOfTheFamilyReachesThePlatform) {
    const auto record = [] {
        json::Value r = json::Value::Object();
        r.add("nome", "Teste");
        return r;
    };
    struct Case {
        const char* method;
        const char* path;
        std::function<bool()> call;
    };
    const Case cases[] = {
        {"GET", "/api/v1/Empresa/Empresa",
         [&] { return !!api_.Empresa().Get(TEmpresaGet::New()->setEmpresaIdpk("1")); }},
        {"POST", "/api/v1/Empresa/Empresa",
         [&] {
             return !!api_.Empresa().Post(TEmpresaPost::New()->addRegistro(record())->addUsuario(record()));
         }},
        {"PUT", "/api/v1/Empresa/Empresa/1/0",
         [&] { return !!api_.Empresa().Put(TEmpresaPut::New()->setEmpresaIdpk("1")->setFilialIdpk("0")); }},
        {"DELETE", "/api/v1/Empresa/Empresa/99", [&] { return !!api_.Empresa().Delete("99"); }},
        {"PUT", "/api/v1/Empresa/Logotipo",
         [&] {
             return !!api_.Empresa().PutLogotipo(
                 TEmpresaLogotipo::New()->setEmpresaIdpk("1")->setArquivo("l.svg", "<svg/>"));
         }},
        {"PUT", "/api/v1/Empresa/Certificado",
         [&] {
             return !!api_.Empresa().PutCertificado(
                 TEmpresaCertificado::New()->setEmpresaIdpk("1")->setArquivo("c.pfx", "x")->setSenha("s"));
         }},
        {"GET", "/api/v1/Cliente/Cliente",
         [&] { return !!api_.Cliente().Get(TClienteGet::New()->setEmpresaIdpk("1")); }},
        {"GET", "/api/v1/Cliente/DocumentoExiste",
         [&] {
             return !!api_.Cliente().GetDocumentoExiste(
                 TClienteDocumentoGet::New()->setDocumento("12345678909"));
         }},
        {"POST", "/api/v1/Cliente/Cliente",
         [&] {
             return !!api_.Cliente().Post(TClientePost::New()->setEmpresaIdpk("1")->addRegistro(record()));
         }},
        {"PUT", "/api/v1/Cliente/Cliente/1",
         [&] { return !!api_.Cliente().Put(TClientePut::New()->setIdpk("1")->addRegistro(record())); }},
        {"DELETE", "/api/v1/Cliente/Cliente/1",
         [&] { return !!api_.Cliente().Delete(TClienteDelete::New()->setIdpk("1")); }},
        {"GET", "/api/v1/Fornecedor/Fornecedor",
         [&] { return !!api_.Fornecedor().Get(TFornecedorGet::New()); }},
        {"GET", "/api/v1/Fornecedor/DocumentoExiste",
         [&] { return !!api_.Fornecedor().GetDocumentoExiste(TFornecedorDocumentoGet::New()); }},
        {"POST", "/api/v1/Fornecedor/Fornecedor",
         [&] { return !!api_.Fornecedor().Post(TFornecedorPost::New()); }},
        {"PUT", "/api/v1/Fornecedor/Fornecedor",
         [&] { return !!api_.Fornecedor().Put(TFornecedorPut::New()); }},
        {"DELETE", "/api/v1/Fornecedor/Fornecedor/1",
         [&] { return !!api_.Fornecedor().Delete(TFornecedorDelete::New()->setIdpk("1")); }},
        {"GET", "/api/v1/Transportador/Transportador",
         [&] { return !!api_.Transportador().Get(TTransportadorGet::New()); }},
        {"GET", "/api/v1/Transportador/DocumentoExiste",
         [&] { return !!api_.Transportador().GetDocumentoExiste(TTransportadorDocumentoGet::New()); }},
        {"POST", "/api/v1/Transportador/Transportador",
         [&] { return !!api_.Transportador().Post(TTransportadorPost::New()); }},
        {"PUT", "/api/v1/Transportador/Transportador",
         [&] { return !!api_.Transportador().Put(TTransportadorPut::New()); }},
        {"DELETE", "/api/v1/Transportador/Transportador/1",
         [&] { return !!api_.Transportador().Delete(TTransportadorDelete::New()->setIdpk("1")); }},
        {"GET", "/api/v1/Produto/Produto", [&] { return !!api_.Produto().Get(TProdutoGet::New()); }},
        {"POST", "/api/v1/Produto/Produto", [&] { return !!api_.Produto().Post(TProdutoPost::New()); }},
        {"PUT", "/api/v1/Produto/Produto", [&] { return !!api_.Produto().Put(TProdutoPut::New()); }},
        {"DELETE", "/api/v1/Produto/Produto/1",
         [&] { return !!api_.Produto().Delete(TProdutoDelete::New()->setIdpk("1")); }},
        {"POST", "/api/v1/Usuario/RenovarSenha",
         [&] { return !!api_.Usuario().RecuperarSenha(TUsuarioRecuperarSenha::New()->setEmail(kAnaEmail)); }},
        {"GET", "/api/v1/Usuario/Tipo", [&] { return !!api_.Usuario().Tipos(); }},
        {"GET", "/api/v1/Estoque/Movimento",
         [&] { return !!api_.Estoque().GetMovimento(TEstoqueGet::New()); }},
        {"GET", "/api/v1/Estoque/MovimentoManual",
         [&] { return !!api_.Estoque().GetMovimentoManual(TEstoqueManualGet::New()); }},
        {"POST", "/api/v1/Estoque/MovimentoManual",
         [&] { return !!api_.Estoque().PostMovimentoManual(TEstoqueManualPost::New()); }},
        {"GET", "/api/v1/FormaPagamento/FormaPagamento",
         [&] { return !!api_.FormaPagamento().Get(TFormaPagamentoGet::New()); }},
        {"GET", "/api/v1/FinanceiroMovimento/Boleto",
         [&] { return !!api_.FinanceiroMovimento().Boleto().Get(TFinanceiroMovimentoBoletoGet::New()); }},
        {"POST", "/api/v1/FinanceiroMovimento/Boleto",
         [&] { return !!api_.FinanceiroMovimento().Boleto().Post(TFinanceiroMovimentoBoletoPost::New()); }},
        {"DELETE", "/api/v1/FinanceiroMovimento/Boleto/1",
         [&] {
             return !!api_.FinanceiroMovimento().Boleto().Delete(
                 TFinanceiroMovimentoBoletoDelete::New()->setIdpk("1"));
         }},
        {"GET", "/api/v1/PushNotificationToken/Buscar",
         [&] { return !!api_.PushNotificationToken().Get(TPushNotificationTokenGet::New()); }},
        {"POST", "/api/v1/FinanceiroMovimento/EstornarPix/1",
         [&] { return !!api_.FinanceiroMovimento().Pix().Devolver(TPixDevolver::New()->setIdpk("1")); }},
    };
    for (const Case& c : cases) {
        server().clearRequests();
        EXPECT_TRUE(c.call()) << c.method << " " << c.path;
        const auto seen = Only();
        EXPECT_EQ(seen.method, c.method) << c.path;
        EXPECT_EQ(seen.path, c.path);
    }
}

TEST_F(Services, EnvironmentReachesEveryService) {
    Endpoints split = CurrentEndpoints();
    split.apiProducao = "http://127.0.0.1:1";  // nothing listens there
    SetCurrentEndpoints(split);
    TTalvenorApi api(TTalvenorAmbiente::amProducao);
    std::vector<std::string> errors;
    api.SetOnInternalError([&](const TTalvenorComponent*, const std::string& e) { errors.push_back(e); });
    EXPECT_FALSE(api.Aplicativo().Get(TAplicativoGet::New()->setPackage("x")));
    EXPECT_EQ(errors.size(), 1u);  // no answer: reported, empty result
    api.SetAmbiente(TTalvenorAmbiente::amSandbox);
    EXPECT_TRUE(api.Aplicativo().Get(TAplicativoGet::New()->setPackage("x")));
    EXPECT_TRUE(api.FinanceiroMovimento().Pix().Post(TFinanceiroMovimentoPixInstantaneoPost::New()));
    EXPECT_EQ(api.VersionSDK(), "1.22.3.30");
}

}  // namespace
}  // namespace quenbal::test
