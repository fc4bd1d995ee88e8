// Full-size answers of each family of the platform, read into their models; a sample of fields is
// checked on every level.
#include <gtest/gtest.h>

#include <string>

#include "client/response/cliente_get.h"
#include "client/response/financeiro_movimento_boleto_get.h"
#include "client/response/financeiro_movimento_pix_instantaneo_get.h"
#include "client/response/login_logar.h"
#include "client/response/sistema_get.h"

namespace {

TEST(ResponseModelAnswers, LoginWithCompaniesAndPermissions) {
    const std::string text = R"({
      "token": "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiI0MiJ9.c2lnbmF0dXJl",
      "token_exp": "31/12/2030 23:59:59",
      "usuario_empresa": [
        {
          "empresa": [
            {
              "crt": {"crt_crt": 1, "crt_idpk": 1, "crt_descricao": "Simples Nacional"},
              "cidade": {"pais": {"pai_idpk": 1058, "pai_descricao": "Brasil"}, "cid_uf": "PR",
                         "cid_ibge": "4106902", "cid_idpk": 4106902, "cid_cidade": "Curitiba",
                         "cid_timezone": "America/Sao_Paulo", "cid_pais_idpk": 1058},
              "emp_im": "", "emp_cep": "80010-000", "emp_cnae": "4751201", "emp_idpk": 310,
              "emp_email": "financeiro@padaria.example", "emp_ie_rg": "9012345678", "emp_bairro": "Centro",
              "emp_cnpj_cpf": "12.345.678/0001-90", "emp_crt_idpk": 1,
              "empresa_slug": {"ems_slug": "padaria-central", "ems_instagram": "@padaria",
                               "ems_empresa_idpk": 310, "ems_catalogo_ativo": "S"},
              "representante": {"rep_suporte_email": "suporte@rep.example", "rep_suporte_whatsapp": "5541999990000"},
              "emp_logradouro": "Rua XV de Novembro", "emp_plano_idpk": 3, "emp_usafiliais": 0,
              "emp_sistema_idpk": 2, "emp_nome_fantasia": "Padaria Central", "emp_certificado_CSC": "ABC123",
              "emp_financeiro_multa": 2.0, "emp_nome_razaosocial": "Padaria Central Ltda",
              "emp_ultima_alteracao": "2024-05-02 10:11:12",
              "empresa_fintech_taxa": [
                {"esp_idpk": 1, "esp_taxa": 0.99, "esp_tipo": "PIX", "esp_taxa_tipo": "P", "esp_empresa_idpk": 310,
                 "esp_taxa_valor_maximo": 10, "esp_taxa_valor_minimo": 0.5, "esp_integracao_boleto_idpk": null},
                {"esp_idpk": 2, "esp_taxa": 2.49, "esp_tipo": "BOLETO", "esp_taxa_tipo": "V"}
              ],
              "emp_representante_idpk": 12,
              "empresa_ramo_atividade": {"era_idpk": 5, "era_tipo": "Comércio", "era_ramointerno": 1},
              "emp_financeiro_juros_mes": 1.5,
              "emp_financeiro_categoria_venda_idpk": 77
            },
            {"emp_idpk": 311, "emp_nome_fantasia": "Padaria Filial", "emp_cnpj_cpf": "12.345.678/0002-71",
             "emp_sistema_idpk": 2, "emp_nome_razaosocial": "Padaria Central Ltda - Filial"}
          ],
          "usuario": {"usu_idpk": 42, "usu_nome": "Maria Souza", "usu_email": "maria@padaria.example",
                      "usu_sistema_idpk": 2, "usu_renovar_senha": 0, "usu_renovar_senha_token": null},
          "use_idpk": 901, "use_status": "A", "use_empresa_idpk": 310, "use_usuario_idpk": 42,
          "use_acessocompleto": 1, "usuario_perfil_tipo": "Administrador", "use_usuario_tipo_idpk": 4,
          "usuario_tipo_permissao": [
            {"upp_idpk": 1, "upp_grupo": "Financeiro", "upp_descricao": "Gerar cobrança PIX", "upp_permissao": 1,
             "upp_empresa_idpk": 310, "upp_usuario_tipo_idpk": 4, "upp_funcionalidade_chave": "PIX_GERAR"},
            {"upp_idpk": 2, "upp_grupo": "Financeiro", "upp_descricao": "Cancelar cobrança PIX",
             "upp_permissao": 0, "upp_empresa_idpk": 310, "upp_usuario_tipo_idpk": 4,
             "upp_funcionalidade_chave": "PIX_CANCELAR"},
            {"upp_idpk": 3, "upp_grupo": "Relatórios", "upp_descricao": "Extrato", "upp_permissao": 1,
             "upp_empresa_idpk": 310, "upp_usuario_tipo_idpk": 4, "upp_funcionalidade_chave": "EXTRATO"}
          ],
          "use_tabela_comissao_idpk": null
        },
        {
          "empresa": [{"emp_idpk": 500, "emp_nome_fantasia": "Mercado Bom Preço", "emp_sistema_idpk": 2}],
          "use_idpk": 902, "use_status": "A", "use_empresa_idpk": 500, "use_usuario_idpk": 42,
          "use_acessocompleto": 0, "use_usuario_tipo_idpk": "6", "usuario_tipo_permissao": []
        }
      ],
      "usu_idpk": 42, "usu_nome": "Maria Souza", "usu_email": "maria@padaria.example",
      "usu_imagem_perfil": "https://images.example/u/42.png", "tipo_acesso": "USUARIO",
      "usu_representante_idpk": 12, "status": "sucesso"
    })";
    using talvenor::response::login::logar::TResponseClassLogin;
    const TResponseClassLogin m = TResponseClassLogin::CreateWithJsonString(text);

    EXPECT_EQ(m.Status, "sucesso");
    EXPECT_EQ(m.Token, "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiI0MiJ9.c2lnbmF0dXJl");
    EXPECT_EQ(m.Token_exp, "31/12/2030 23:59:59");
    EXPECT_EQ(m.Usu_idpk, 42);
    EXPECT_EQ(m.Usu_email, "maria@padaria.example");
    EXPECT_EQ(m.Usu_representante_idpk, "12");  // a text member sent as a number
    ASSERT_EQ(m.Usuario_empresa.size(), 2u);

    const auto& first = m.Usuario_empresa[0];
    EXPECT_EQ(first.Use_idpk, 901);
    EXPECT_EQ(first.Use_acessocompleto, 1);
    EXPECT_EQ(first.Usuario.Usu_nome, "Maria Souza");
    EXPECT_EQ(first.Usuario.Usu_renovar_senha_token, "");
    ASSERT_EQ(first.Usuario_tipo_permissao.size(), 3u);
    EXPECT_EQ(first.Usuario_tipo_permissao[1].Upp_funcionalidade_chave, "PIX_CANCELAR");
    EXPECT_EQ(first.Usuario_tipo_permissao[1].Upp_permissao, 0);
    EXPECT_EQ(first.Usuario_tipo_permissao[2].Upp_grupo, "Relatórios");
    ASSERT_EQ(first.Empresa.size(), 2u);

    const auto& empresa = first.Empresa[0];
    EXPECT_EQ(empresa.Emp_idpk, 310);
    EXPECT_EQ(empresa.Emp_cnpj_cpf, "12.345.678/0001-90");
    EXPECT_EQ(empresa.Emp_certificado_CSC, "ABC123");
    EXPECT_EQ(empresa.Emp_financeiro_multa, 2.0);
    EXPECT_EQ(empresa.Emp_representante_idpk, 12);
    EXPECT_EQ(empresa.Crt.Crt_descricao, "Simples Nacional");
    EXPECT_EQ(empresa.Cidade.Cid_cidade, "Curitiba");
    EXPECT_EQ(empresa.Cidade.Pais.Pai_descricao, "Brasil");
    EXPECT_EQ(empresa.Empresa_slug.Ems_slug, "padaria-central");
    EXPECT_EQ(empresa.Representante.Rep_suporte_whatsapp, "5541999990000");
    EXPECT_EQ(empresa.Empresa_ramo_atividade.Era_tipo, "Comércio");
    ASSERT_EQ(empresa.Empresa_fintech_taxa.size(), 2u);
    EXPECT_EQ(empresa.Empresa_fintech_taxa[0].Esp_taxa, 0.99);
    EXPECT_EQ(empresa.Empresa_fintech_taxa[0].Esp_taxa_valor_maximo, 10.0);
    EXPECT_EQ(empresa.Empresa_fintech_taxa[1].Esp_tipo, "BOLETO");
    EXPECT_EQ(empresa.Emp_financeiro_categoria_venda_idpk, 77);
    EXPECT_EQ(first.Empresa[1].Emp_nome_fantasia, "Padaria Filial");
    EXPECT_EQ(first.Empresa[1].Cidade.Pais.Pai_idpk, 0);

    const auto& second = m.Usuario_empresa[1];
    EXPECT_EQ(second.Use_usuario_tipo_idpk, 6);
    EXPECT_TRUE(second.Usuario_tipo_permissao.empty());
    EXPECT_EQ(second.Usuario.Usu_idpk, 0);
    ASSERT_EQ(second.Empresa.size(), 1u);
    EXPECT_EQ(second.Empresa[0].Emp_nome_fantasia, "Mercado Bom Preço");
}

TEST(ResponseModelAnswers, PixChargeQueryWithPayment) {
    const std::string text = R"({"registros":[
      {"fmp_data":"2024-06-01 14:03:22","fmp_hash":"00020101021226850014br.gov.bcb.pix2563qrpix.example/v2/cobv/9d36b84f6304A1B2",
       "fmp_idpk":"123456","fmp_taxa":0.12,"devolucao":null,"fmp_chave":"1f0e6c1a-5f6e-4c37-9d7e-2b1f3f0c9a11",
       "fmp_multa":0,"fmp_valor":12.50,
       "pagamento":{"fmp_pagador_nome":"João da Silva","fmp_pagador_banco":"260 - Nu Pagamentos S.A.",
         "fmp_pagador_conta":"12345-6","fmp_pagamento_data":"2024-06-01 14:05:10","fmp_pagador_agencia":"0001",
         "fmp_pagador_link_url":"https://pix.example/comprovante/123456","fmp_pagador_documento":"***.456.789-**",
         "fmp_pagador_conta_tipo":"CACC","fmp_pagamento_transacao_id":"E18236120202406011705s0123456789",
         "fmp_cobranca_valor_recebido":12.5},
       "fmp_status":"Liquidado","fmp_usuario":"Maria Souza","fmp_link_url":"https://pix.example/c/123456",
       "fmp_pix_tipo":"I","fmp_descricao":"Pão e café","fmp_empresa_idpk":310,"fmp_filial_idpk":"",
       "fmp_link_qrcode":"https://images.example/qr/123456.png","fmp_usuario_idpk":42,
       "fmp_cobranca_gerada_por":1,"fmp_financeiro_conta_idpk":"17","fmp_financeiro_conta_idpk_2":17,
       "fmp_link_compartilhamento":"https://pix.example/s/Ab3dE","fmp_cobranca_valor_recebido":12.5},
      {"fmp_data":"2024-06-01 15:00:00","fmp_idpk":123457,"fmp_valor":"99.90","pagamento":null,
       "fmp_status":"Aguardando","fmp_descricao":null,"fmp_cobranca_valor_recebido":null}
    ],"status":"sucesso","codigo":"200","total_registros":"2","tag":"","mensagem":"","mensagem_original":null})";
    using talvenor::response::financeiroMovimentoPixInstantaneo::get::
        TResponseClassFinanceiroMovimentoPixInstantaneoGet;
    const auto m = TResponseClassFinanceiroMovimentoPixInstantaneoGet::CreateWithJsonString(text);

    EXPECT_EQ(m.Status, "sucesso");
    EXPECT_EQ(m.Codigo, "200");
    EXPECT_EQ(m.Total_registros, 2);
    ASSERT_EQ(m.Registros.size(), 2u);

    const auto& paid = m.Registros[0];
    EXPECT_EQ(paid.Fmp_idpk, 123456);
    EXPECT_EQ(paid.Fmp_valor, 12.5);
    EXPECT_EQ(paid.Fmp_status, "Liquidado");
    EXPECT_EQ(paid.Fmp_descricao, "Pão e café");
    EXPECT_EQ(paid.Fmp_link_qrcode, "https://images.example/qr/123456.png");
    EXPECT_EQ(paid.Fmp_financeiro_conta_idpk, 17);
    EXPECT_EQ(paid.Fmp_financeiro_conta_idpk_2, "17");
    EXPECT_EQ(paid.Devolucao, "");
    EXPECT_EQ(paid.Pagamento.Fmp_pagador_nome, "João da Silva");
    EXPECT_EQ(paid.Pagamento.Fmp_pagador_banco, "260 - Nu Pagamentos S.A.");
    EXPECT_EQ(paid.Pagamento.Fmp_pagamento_transacao_id, "E18236120202406011705s0123456789");
    EXPECT_EQ(paid.Pagamento.Fmp_cobranca_valor_recebido, 12.5);

    const auto& open = m.Registros[1];
    EXPECT_EQ(open.Fmp_idpk, 123457);
    EXPECT_EQ(open.Fmp_valor, 99.9);
    EXPECT_EQ(open.Fmp_status, "Aguardando");
    EXPECT_EQ(open.Pagamento.Fmp_pagador_nome, "");
    EXPECT_EQ(open.Fmp_cobranca_valor_recebido, 0.0);
}

TEST(ResponseModelAnswers, SystemWithLayout) {
    const std::string text = R"({"registros":[{
        "layout":{"sic_idpk":3,"sic_menu":"#FF1F2937","sic_tema":"dark","sic_botao":"#FF10B981",
          "sic_card_fundo":"#FF111827","sic_card_texto":"#FFF9FAFB","sic_botao_fundo":"#FF059669",
          "sic_botao_texto":"white","sic_menu_titulo":"#FFD1D5DB","sic_cor_primaria":"#FF10B981",
          "sic_sistema_idpk":2,"sic_cor_terciaria":"#FF6EE7B7","sic_sistema_fundo":"#FF0B1120",
          "sic_cor_secundaria":"#FF047857","sic_botao_fundo_info":"#FF2563EB","sic_cor_sistema_nome":"#FFFFFFFF"},
        "sis_idpk":2,"sis_email":"contato@quenbal.example","sis_icone":"icone.svg","sis_titulo":"Quenbal",
        "sis_cnpjcpf":"00.000.000/0001-00","sis_empresa":"Quenbal Pagamentos","sis_base_url":"https://app.quenbal.example",
        "sis_logo_svg":"<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>","sis_nome_sistema":"Quenbal PIX",
        "sis_integracao_pix":"S","sis_ultima_alteracao":"2024-01-10 08:00:00","sis_representante_padrao":"12"}],
      "status":"sucesso","codigo":"","tag":"","mensagem":"","mensagem_original":""})";
    using talvenor::response::sistema::get::TResponseClassSistemaGet;
    const auto m = TResponseClassSistemaGet::CreateWithJsonString(text);

    EXPECT_EQ(m.Status, "sucesso");
    ASSERT_EQ(m.Registros.size(), 1u);
    const auto& sistema = m.Registros[0];
    EXPECT_EQ(sistema.Sis_idpk, 2);
    EXPECT_EQ(sistema.Sis_base_url, "https://app.quenbal.example");
    EXPECT_EQ(sistema.Sis_logo_svg, "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>");
    EXPECT_EQ(sistema.Sis_representante_padrao, 12);
    EXPECT_EQ(sistema.Sis_youtube, "");
    EXPECT_EQ(sistema.Layout.Sic_idpk, 3);
    EXPECT_EQ(sistema.Layout.Sic_cor_primaria, "#FF10B981");
    EXPECT_EQ(sistema.Layout.Sic_botao_texto, "white");
    EXPECT_EQ(sistema.Layout.Sic_cor_sistema_nome, "#FFFFFFFF");
}

TEST(ResponseModelAnswers, CustomerQueryWithPersonAddressesAndPhones) {
    const std::string text = R"({"registros":[{
        "pessoa":{
          "email":[{"ema_idpk":70,"ema_email":"ana@cliente.example","ema_geral":1,"ema_financeiro":1,
                    "ema_pessoa_idpk":55,"ema_documentos_fiscais":0}],
          "pes_idpk":55,"pes_sexo":"F","pes_cnpj_cpf":"123.456.789-09","pes_tipo_pessoa":"F",
          "endereco":[
            {"cidade":{"pais":{"pai_idpk":1058,"pai_descricao":"Brasil"},"cid_uf":"SC","cid_idpk":4205407,
                       "cid_cidade":"Florianópolis"},
             "end_cep":"88010-000","end_idpk":80,"end_numero":"100","end_logradouro":"Av. Beira-Mar",
             "end_tipogeral":1,"end_cidade_idpk":4205407,"end_pessoa_idpk":55},
            {"cidade":null,"end_idpk":81,"end_descricao":"Entrega","end_tipoentrega":1}],
          "telefone":[{"tel_idpk":90,"tel_telefone":"(48) 99999-0000","tel_descricao":"Celular","tel_pessoa_idpk":55},
                      {"tel_idpk":91,"tel_telefone":"(48) 3333-0000"}],
          "pes_empresa_idpk":310,"pes_nome_razaosocial":"Ana Paula Ramos","pes_data_nascimento_abertura":"1990-04-21"},
        "cli_idpk":1001,"cli_renda":4500.75,"cli_limite":"1500","cli_status":1,"cli_filial_idpk":null,
        "cli_pessoa_idpk":55,"cli_empresa_idpk":310,"cli_consumidorfinal":1,"cli_ultima_alteracao":"2024-03-03 12:00:00"}],
      "status":"sucesso"})";
    using talvenor::response::cliente::get::TResponseClassClienteGet;
    const auto m = TResponseClassClienteGet::CreateWithJsonString(text);

    EXPECT_EQ(m.Status, "sucesso");
    ASSERT_EQ(m.Registros.size(), 1u);
    const auto& cliente = m.Registros[0];
    EXPECT_EQ(cliente.Cli_idpk, 1001);
    EXPECT_EQ(cliente.Cli_renda, 4500.75);
    EXPECT_EQ(cliente.Cli_limite, 1500.0);
    EXPECT_EQ(cliente.Cli_filial_idpk, "");
    EXPECT_EQ(cliente.Pessoa.Pes_nome_razaosocial, "Ana Paula Ramos");
    ASSERT_EQ(cliente.Pessoa.Email.size(), 1u);
    EXPECT_EQ(cliente.Pessoa.Email[0].Ema_email, "ana@cliente.example");
    ASSERT_EQ(cliente.Pessoa.Endereco.size(), 2u);
    EXPECT_EQ(cliente.Pessoa.Endereco[0].Cidade.Cid_cidade, "Florianópolis");
    EXPECT_EQ(cliente.Pessoa.Endereco[0].Cidade.Pais.Pai_idpk, 1058);
    EXPECT_EQ(cliente.Pessoa.Endereco[0].End_cidade_idpk, 4205407);
    EXPECT_EQ(cliente.Pessoa.Endereco[1].Cidade.Cid_idpk, 0);
    EXPECT_EQ(cliente.Pessoa.Endereco[1].End_tipoentrega, 1);
    ASSERT_EQ(cliente.Pessoa.Telefone.size(), 2u);
    EXPECT_EQ(cliente.Pessoa.Telefone[1].Tel_telefone, "(48) 3333-0000");
}

TEST(ResponseModelAnswers, BankSlipQuery) {
    const std::string text = R"({"registros":[{
        "fmb_data":"2024-06-10","fmb_idpk":7001,"fmb_taxa":2.49,"fmb_chave":"BOL-7001","fmb_multa":2,
        "fmb_valor":350.00,"fmb_status":"Aguardando","fmb_link_url":"https://boleto.example/7001.pdf",
        "fmb_sacado_uf":"SP","fmb_vencimento":"2024-07-10","fmb_sacado_nome":"Comércio Alfa Ltda",
        "fmb_empresa_idpk":310,"fmb_juros_mensal":1,"fmb_nosso_numero":"000070010",
        "fmb_linha_digitavel":"34191.79001 01043.510047 91020.150008 1 97260000035000",
        "fmb_sacado_cnpj_cpf":"11.222.333/0001-44","fmb_cobranca_gerada_por":2,
        "fmb_financeiro_conta_idpk":17,"fmb_financeiro_conta_idpk_2":"17",
        "fmb_cobranca_valor_recebido":0,"fmb_financeiro_movimento_pix_idpk":null}],
      "status":"sucesso","codigo":"200","tag":"","mensagem":"","mensagem_original":""})";
    using talvenor::api::financeiro_movimento_boleto::get::TResponseClassFinanceiroMovimentoBoletoGet;
    const auto m = TResponseClassFinanceiroMovimentoBoletoGet::CreateWithJsonString(text);

    EXPECT_EQ(m.Status, "sucesso");
    ASSERT_EQ(m.Registros.size(), 1u);
    const auto& boleto = m.Registros[0];
    EXPECT_EQ(boleto.Fmb_idpk, 7001);
    EXPECT_EQ(boleto.Fmb_valor, 350.0);
    EXPECT_EQ(boleto.Fmb_multa, 2.0);
    EXPECT_EQ(boleto.Fmb_sacado_nome, "Comércio Alfa Ltda");
    EXPECT_EQ(boleto.Fmb_linha_digitavel, "34191.79001 01043.510047 91020.150008 1 97260000035000");
    EXPECT_EQ(boleto.Fmb_financeiro_conta_idpk, 17);
    EXPECT_EQ(boleto.Fmb_financeiro_conta_idpk_2, "17");
    EXPECT_EQ(boleto.Fmb_financeiro_movimento_pix_idpk, "");
}

}  // namespace
