// Building a response model from an answer's text, against RapidJSON parsing the same text into its
// DOM, side by side in the same run. Goal: the model costs at most twice the DOM parse.
//
// Each baseline runs right before its model case; the model case reports its processor time divided
// by the baseline's as the counter "x_dom", and a summary with both follows the table. Processor
// time, and the best of repeated runs (--benchmark_repetitions), keep the ratio steady on a busy
// machine.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>

#include "client/response/financeiro_movimento_pix_instantaneo_get.h"
#include "client/response/login_logar.h"
#include "common/json.h"

namespace {

using quenbal::json::Value;
using talvenor::model::TClassInfo;
using talvenor::model::TKind;

std::string Digits(int n, int width) {
    std::string text = std::to_string(n);
    return text.size() < static_cast<std::size_t>(width) ? std::string(width - text.size(), '0') + text
                                                         : text;
}

std::string Stamp(int n) {
    return "2024-" + Digits(1 + n % 12, 2) + "-" + Digits(1 + n % 28, 2) + " " + Digits(n % 24, 2) + ":" +
           Digits(n % 60, 2) + ":" + Digits((n * 7) % 60, 2);
}

// One charge as the platform lists it; every third one paid.
Value PixRecord(int n) {
    const bool paid = n % 3 == 0;
    const std::string id = std::to_string(100000 + n);
    Value r = Value::Object();
    r.add("fmp_data", Value(Stamp(n)));
    r.add("fmp_hash", Value("00020101021226850014br.gov.bcb.pix2563qrpix.bancoexemplo.com.br/qr/v2/cobv/" +
                            Digits(n * 7919, 12) +
                            "5204000053039865802BR5920PADARIA CENTRAL LTDA6008CURITIBA62070503***6304A1B2"));
    r.add("fmp_idpk", Value(100000 + n));
    r.add("fmp_taxa", Value(0.99));
    r.add("devolucao", Value());
    r.add("fmp_chave", Value("1f0e6c1a-5f6e-4c37-9d7e-" + Digits(n, 12)));
    r.add("fmp_multa", Value(0));
    r.add("fmp_valor", Value(5 + (n % 500) + 0.5));
    Value pagamento = Value::Object();
    if (paid) {
        pagamento.add("fmp_pagador_nome", Value("João da Silva Pereira " + std::to_string(n)));
        pagamento.add("fmp_pagador_banco", Value("260 - Nu Pagamentos S.A. - Instituição de Pagamento"));
        pagamento.add("fmp_pagador_conta", Value(Digits(n, 7) + "-" + std::to_string(n % 10)));
        pagamento.add("fmp_pagamento_data", Value(Stamp(n + 1)));
        pagamento.add("fmp_pagador_agencia", Value("0001"));
        pagamento.add("fmp_pagador_link_url", Value("https://pix.bancoexemplo.com.br/comprovante/" + id));
        pagamento.add("fmp_pagador_documento", Value("***.456.789-**"));
        pagamento.add("fmp_pagador_conta_tipo", Value("CACC"));
        pagamento.add("fmp_pagamento_transacao_id", Value("E18236120202406011705s" + Digits(n, 10)));
        pagamento.add("fmp_cobranca_valor_recebido", Value(5 + (n % 500) + 0.5));
    }
    r.add("pagamento", std::move(pagamento));
    r.add("fmp_status", Value(paid ? "Liquidado" : (n % 3 == 1 ? "Aguardando" : "Devolvido")));
    r.add("fmp_usuario", Value("Maria Souza"));
    r.add("fmp_webhook", Value(""));
    r.add("fmp_link_url", Value("https://pix.bancoexemplo.com.br/c/" + id));
    r.add("fmp_pix_tipo", Value("I"));
    r.add("fmp_descricao", Value("Venda balcão " + std::to_string(n) + " - pão, café e bolo"));
    r.add("fmp_instrucao", Value(""));
    r.add("fmp_sacado_uf", Value("PR"));
    r.add("fmp_gerado_por", Value("API"));
    r.add("fmp_sacado_cep", Value("80010-000"));
    r.add("fmp_vencimento", Value(Stamp(n + 2).substr(0, 10)));
    r.add("fmp_filial_idpk", Value(""));
    r.add("fmp_link_qrcode", Value("https://storage.bancoexemplo.com.br/qrcode/" + id + ".png"));
    r.add("fmp_sacado_nome", Value("Consumidor Final"));
    r.add("fmp_sacado_pais", Value("Brasil"));
    r.add("fmp_cliente_idpk", Value(""));
    r.add("fmp_empresa_idpk", Value(310));
    r.add("fmp_juros_mensal", Value(0));
    r.add("fmp_usuario_idpk", Value(42));
    r.add("fmp_desconto_tipo", Value("V"));
    r.add("fmp_sacado_bairro", Value("Centro"));
    r.add("fmp_sacado_cidade", Value("Curitiba"));
    r.add("fmp_webhook_token", Value(""));
    r.add("fmp_data_expiracao", Value(Stamp(n + 3)));
    r.add("fmp_desconto_valor", Value(0));
    r.add("fmp_sacado_cnpj_cpf", Value("123.456.789-09"));
    r.add("fmp_sacado_endereco", Value("Rua XV de Novembro"));
    r.add("fmp_ultima_alteracao", Value(Stamp(n + 4)));
    r.add("fmp_cobranca_gerada_por", Value(1));
    r.add("fmp_financeiro_conta_idpk", Value(17));
    r.add("fmp_link_compartilhamento", Value("https://pix.bancoexemplo.com.br/s/" + Digits(n * 31, 8)));
    r.add("fmp_sacado_endereco_numero", Value(std::to_string(100 + n % 900)));
    r.add("fmp_cobranca_valor_recebido", Value(paid ? 5 + (n % 500) + 0.5 : 0.0));
    r.add("fmp_financeiro_conta_idpk_2", Value("17"));
    r.add("fmp_financeiro_movimento_idpk", Value(std::to_string(900000 + n)));
    r.add("fmp_sacado_endereco_complemento", Value(n % 2 ? "Sala 3" : ""));
    return r;
}

std::string PixAnswer(int records) {
    Value answer = Value::Object();
    Value list = Value::Array();
    for (int n = 0; n < records; ++n) {
        list.push(PixRecord(n));
    }
    answer.add("registros", std::move(list));
    answer.add("status", Value("sucesso"));
    answer.add("codigo", Value("200"));
    answer.add("total_registros", Value(records));
    answer.add("tag", Value(""));
    answer.add("mensagem", Value(""));
    answer.add("mensagem_original", Value(""));
    return quenbal::json::WriteCompact(answer);
}

// A plausible value for a key the login answer carries, by its name and kind.
Value Plausible(std::string_view key, TKind kind, int n) {
    const auto has = [key](std::string_view part) { return key.find(part) != std::string_view::npos; };
    if (kind == TKind::Integer) {
        return Value(has("idpk") ? 300 + n : n % 2);
    }
    if (kind == TKind::Real) {
        return Value(1.5 + n % 7);
    }
    if (has("data") || has("alteracao") || has("validade") || has("exp")) {
        return Value(Stamp(n));
    }
    if (has("email")) {
        return Value("contato" + std::to_string(n) + "@empresa-exemplo.com.br");
    }
    if (has("cnpj") || has("cpf")) {
        return Value("12.345.678/" + Digits(n, 4) + "-90");
    }
    if (has("nome") || has("razaosocial") || has("fantasia") || has("descricao")) {
        return Value("Comércio de Alimentos Exemplo " + std::to_string(n) + " Ltda");
    }
    if (has("idpk")) {
        return Value(std::to_string(300 + n));
    }
    return Value("valor " + std::string(key.substr(key.find('_') + 1)));
}

// A record with every key of its class; each list gets `items` records.
Value Filled(const TClassInfo& info, int n, int items) {
    Value record = Value::Object();
    for (std::size_t i = 0; i < info.Count; ++i) {
        const auto& field = info.Fields[i];
        const std::string key(field.Key);
        if (field.Kind == TKind::Object) {
            record.add(key, Filled(*field.Child, n, items));
        } else if (field.Kind == TKind::List) {
            Value list = Value::Array();
            for (int k = 0; k < items; ++k) {
                list.push(Filled(*field.Child, n * 10 + k, 1));
            }
            record.add(key, std::move(list));
        } else {
            record.add(key, Plausible(key, field.Kind, n));
        }
    }
    return record;
}

std::string LoginAnswer(int companies) {
    namespace logar = talvenor::response::login::logar;
    Value answer = Value::Object();
    answer.add(
        "token",
        Value("eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiI0MiIsImV4cCI6MTcxNzI1MDAwMH0.c2lnbmF0dXJl"));
    answer.add("token_exp", Value("31/12/2030 23:59:59"));
    Value memberships = Value::Array();
    for (int n = 0; n < companies; ++n) {
        Value membership = Filled(logar::TUsuario_empresa::ClassInfo(), n, 1);
        Value permissions = Value::Array();
        for (int p = 0; p < 12; ++p) {
            permissions.push(Filled(logar::TUsuario_tipo_permissao::ClassInfo(), n * 100 + p, 1));
        }
        *membership.find("usuario_tipo_permissao") = std::move(permissions);
        memberships.push(std::move(membership));
    }
    answer.add("usuario_empresa", std::move(memberships));
    for (const char* key : {"usu_nome", "usu_email", "usu_imagem_perfil", "tipo_acesso"}) {
        answer.add(key, Plausible(key, TKind::Text, 42));
    }
    answer.add("usu_idpk", Value(42));
    answer.add("usu_representante_idpk", Value("12"));
    answer.add("status", Value("sucesso"));
    return quenbal::json::WriteCompact(answer);
}

const std::string& Pix1000() {
    static const std::string text = PixAnswer(1000);
    return text;
}

const std::string& Login20() {
    static const std::string text = LoginAnswer(20);
    return text;
}

// Best processor nanoseconds per iteration of each case, for the ratio and the summary.
std::map<std::string, double>& Timings() {
    static std::map<std::string, double> timings;
    return timings;
}

template <class Body>
void Measure(benchmark::State& state, const std::string& name, const std::string& text, Body body) {
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        body();
    }
    const double ns = static_cast<double>(std::clock() - start) * 1e9 / CLOCKS_PER_SEC /
                      static_cast<double>(state.iterations());
    const auto known = Timings().find(name);
    Timings()[name] = known == Timings().end() ? ns : std::min(known->second, ns);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

void DomParse(benchmark::State& state, const std::string& name, const std::string& text) {
    Measure(state, name + "/dom", text, [&text] {
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(document.HasParseError());
    });
}

template <class Model>
void ModelBuild(benchmark::State& state, const std::string& name, const std::string& text) {
    Measure(state, name + "/model", text, [&text] {
        Model model = Model::CreateWithJsonString(text);
        benchmark::DoNotOptimize(model);
    });
    const auto dom = Timings().find(name + "/dom");
    if (dom != Timings().end() && dom->second > 0) {
        state.counters["x_dom"] = Timings()[name + "/model"] / dom->second;
    }
}

using PixModel = talvenor::response::financeiroMovimentoPixInstantaneo::get::
    TResponseClassFinanceiroMovimentoPixInstantaneoGet;
using LoginModel = talvenor::response::login::logar::TResponseClassLogin;

void BM_Pix1000_RapidJsonDom(benchmark::State& state) {
    DomParse(state, "pix_1000", Pix1000());
}
void BM_Pix1000_Model(benchmark::State& state) {
    if (PixModel::CreateWithJsonString(Pix1000()).Registros.size() != 1000) {
        state.SkipWithError("the answer was not read whole");
        return;
    }
    ModelBuild<PixModel>(state, "pix_1000", Pix1000());
}
void BM_Login20_RapidJsonDom(benchmark::State& state) {
    DomParse(state, "login_20", Login20());
}
void BM_Login20_Model(benchmark::State& state) {
    if (LoginModel::CreateWithJsonString(Login20()).Usuario_empresa.size() != 20) {
        state.SkipWithError("the answer was not read whole");
        return;
    }
    ModelBuild<LoginModel>(state, "login_20", Login20());
}

BENCHMARK(BM_Pix1000_RapidJsonDom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pix1000_Model)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Login20_RapidJsonDom)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Login20_Model)->Unit(benchmark::kMicrosecond);

void PrintSummary() {
    std::printf("\n%-10s %10s %14s %14s %8s %12s\n", "answer", "size", "RapidJSON DOM", "model", "ratio",
                "model MB/s");
    for (const char* name : {"pix_1000", "login_20"}) {
        const std::string& text = std::string(name) == "pix_1000" ? Pix1000() : Login20();
        const auto dom = Timings().find(std::string(name) + "/dom");
        const auto model = Timings().find(std::string(name) + "/model");
        if (dom == Timings().end() || model == Timings().end()) {
            continue;
        }
        std::printf("%-10s %8.2fMB %11.3f ms %11.3f ms %7.2fx %12.1f\n", name, text.size() / 1e6,
                    dom->second / 1e6, model->second / 1e6, model->second / dom->second,
                    text.size() / 1e6 / (model->second / 1e9));
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
