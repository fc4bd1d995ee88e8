// "Gerar cobrança" pressed on the charge screen until the PIX screen is opened with the QR image on
// disk, against curl doing the same creation and download, side by side in one run against the
// sandbox platform in-process. Goal: the screen within 100 ms of curl.
//
// Both sides send the same creation request with the same token and fetch the same kind of QR
// image on a fresh connection; the screen also reads its push registration, decodes the image and
// opens the route. Wall-clock time (the work waits on the network). After the table, a summary
// line gives both medians and their difference.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "bench/support/operador.h"
#include "common/json.h"
#include "common/json_helpers.h"
#include "sandbox/sandbox_server.h"
#include "screens/frm_cobranca.h"
#include "shell/edit.h"
#include "shell/frame_registry.h"
#include "shell/message_dialog.h"

namespace {

namespace fs = std::filesystem;
using namespace quenbal;

// Stands in for the PIX screen: counts its openings.
int g_pixAbertas = 0;
class PixProbe : public shell::TFrmPai {
  public:
    using TFrmPai::TFrmPai;
    void setParams(const json::Value&) override { ++g_pixAbertas; }
};

struct Ambiente {
    std::unique_ptr<sandbox::SandboxServer> server;
    std::unique_ptr<bench::Operador> operador;
    std::string criacaoUrl;
    std::string criacaoBody;
};

Ambiente* g = nullptr;

std::string Front() {
    return g->operador->Front();
}

void Preparar() {
    g = new Ambiente();
    g->server = std::make_unique<sandbox::SandboxServer>();
    g->server->start();
    g->operador = std::make_unique<bench::Operador>(g->server->baseUrl(), [] {
        shell::RegisterFrameClass("TFrmPix", [](QWidget* owner) -> QWidget* { return new PixProbe(owner); });
    });
    g->criacaoUrl = g->server->baseUrl() +
                    "/api/v1/FinanceiroMovimento/PixInstantaneo?empresa_idpk=1&gerar_link_compartilhamento=S";
    g->criacaoBody =
        R"({"registros":[{"fmp_financeiro_conta_idpk2":"101","fmp_pix_tipo":"I","fmp_valor":12.5,)"
        R"("fmp_descricao":"Bench"}]})";
}

void BM_GerarCobranca(benchmark::State& state) {
    for (auto _ : state) {
        const int antes = g_pixAbertas;
        screens::TFrmCobranca* tela = g->operador->tela();
        tela->edtValor->setText("12,50");
        tela->edtMensagem->setText("Bench");
        tela->rcBtnGerarClick();
        if (!bench::Esperar([antes] { return g_pixAbertas > antes; })) {
            auto* mensagem = qobject_cast<shell::TFrmMessage*>(g->operador->Ativa());
            std::fprintf(stderr, "front %s: %s\n", Front().c_str(),
                         mensagem ? mensagem->txMessageText->Text().toUtf8().constData() : "");
            state.SkipWithError("the PIX screen was not opened");
            return;
        }
        state.PauseTiming();
        try {
            g->operador->AbrirCobranca();
        } catch (const bench::TPreparoFalhou& e) {
            state.SkipWithError(e.what());
            return;
        }
        state.ResumeTiming();
    }
}

size_t Guardar(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

size_t Gravar(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

void BM_CurlCriacaoEDownload(benchmark::State& state) {
    const std::string authorization = "Authorization: Bearer " + g->operador->token();
    const fs::path destino = g->operador->pasta() / "curl-qrcode.png";
    for (auto _ : state) {
        CURL* curl = curl_easy_init();
        curl_slist* headers = nullptr;
        headers = curl_slist_append(headers, "Content-Type: application/json");
        headers = curl_slist_append(headers, authorization.c_str());
        std::string resposta;
        curl_easy_setopt(curl, CURLOPT_URL, g->criacaoUrl.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, g->criacaoBody.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Guardar);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &resposta);
        curl_easy_perform(curl);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        const auto answer = json::Parse(resposta);
        const std::string link =
            answer ? JsonGetString(&*answer, "registros[0].fmp_link_qrcode") : std::string();
        if (link.empty()) {
            state.SkipWithError("no charge created by curl");
            return;
        }
        CURL* download = curl_easy_init();
        std::FILE* file = std::fopen(destino.c_str(), "wb");
        curl_easy_setopt(download, CURLOPT_URL, link.c_str());
        curl_easy_setopt(download, CURLOPT_WRITEFUNCTION, &Gravar);
        curl_easy_setopt(download, CURLOPT_WRITEDATA, file);
        curl_easy_perform(download);
        std::fclose(file);
        curl_easy_cleanup(download);
    }
}

BENCHMARK(BM_CurlCriacaoEDownload)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20)
    ->Repetitions(3);
BENCHMARK(BM_GerarCobranca)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(3);

// Keeps the median of each benchmark's repetitions for the summary line.
class Resumo : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.aggregate_name == "median") {
                medianas[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> medianas;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        Preparar();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_cobranca: %s\n", e.what());
        if (g != nullptr && g->server) {
            g->server->stop();
        }
        return 1;
    }
    Resumo resumo;
    benchmark::RunSpecifiedBenchmarks(&resumo);
    const double tela = resumo.medianas["BM_GerarCobranca"];
    const double curl = resumo.medianas["BM_CurlCriacaoEDownload"];
    if (tela > 0 && curl > 0) {
        std::printf("\nmedian: screen %.1f ms, curl %.1f ms, difference %.1f ms (goal: at most 100 ms)\n",
                    tela, curl, tela - curl);
    }
    g->operador.reset();
    g->server->stop();
    return 0;
}
