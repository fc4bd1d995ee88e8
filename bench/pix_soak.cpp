// Soak: charges created on the charge screen, paid on the platform and closed with "Continuar" on
// the PIX screen's paid view, one after another in one process; the platform runs as its own
// process so that its records do not count here. Reports the resident memory after the first
// twenty charges and after the last one (goal: within 5 MB of each other) and the time from the
// platform's payment to the paid view on the screen (checks run every 1.5 s, so about 0.75 s on
// average; goal: at most 2.5 s).
//
//   bench_pix_soak [CHARGES]        (default 200; at least 20)
#include <curl/curl.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/operador.h"
#include "screens/frm_pix.h"
#include "shell/edit.h"

namespace {

using namespace quenbal;

double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

bool Pagar(const std::string& plataforma, const std::string& id) {
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    const std::string url = plataforma + "/sandbox/pay/" + id;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, R"({"fmp_pagador_nome":"Maria Souza"})");
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    long status = 0;
    const bool ok = curl_easy_perform(curl) == CURLE_OK &&
                    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return ok;
}

struct Figuras {
    std::vector<double> latenciasMs;
    double mb20 = 0;
    double mb20Trim = 0;
};

// One charge through the screens; false (with the reason on standard error) when it got stuck.
bool UmaCobranca(bench::Operador& operador, const std::string& plataforma, int numero, Figuras& figuras) {
    screens::TFrmCobranca* tela = operador.tela();
    tela->edtValor->setText("12,50");
    tela->edtMensagem->setText(QString("Soak %1").arg(numero));
    tela->rcBtnGerarClick();
    screens::TFrmPix* pix = nullptr;
    if (!bench::Esperar([&] {
            pix = qobject_cast<screens::TFrmPix*>(operador.Ativa());
            return pix != nullptr && !pix->PixIdpk().empty() && !pix->QrCode().isNull() &&
                   !pix->PixRecebido();
        })) {
        std::fprintf(stderr, "charge %d: no QR view (front %s)\n", numero, operador.Front().c_str());
        return false;
    }
    if (!Pagar(plataforma, pix->PixIdpk())) {
        std::fprintf(stderr, "charge %d: the platform did not take the payment\n", numero);
        return false;
    }
    QElapsedTimer relogio;
    relogio.start();
    if (!bench::Esperar([&] { return pix->PixRecebido().has_value() && pix->lyPgtoAprovado->isVisible(); })) {
        std::fprintf(stderr, "charge %d: the paid view never came\n", numero);
        return false;
    }
    figuras.latenciasMs.push_back(static_cast<double>(relogio.nsecsElapsed()) / 1e6);
    pix->rcBtnAvancarClick();
    operador.AbrirCobranca();
    return operador.Front() == "FINANCEIRO/COBRANCA";
}

double Percentil(std::vector<double> valores, double p) {
    std::sort(valores.begin(), valores.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(valores.size() - 1) + 0.5);
    return valores[at];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int total = std::max(20, argc > 1 ? std::atoi(argv[1]) : 200);
    QProcess plataformaProcesso;
    const std::string plataforma = bench::IniciarPlataforma(plataformaProcesso, QUENBAL_SANDBOX_EXE);
    if (plataforma.empty()) {
        std::fprintf(stderr, "the sandbox platform did not start\n");
        return 1;
    }
    int codigo = 0;
    try {
        bench::Operador operador(plataforma);
        Figuras figuras;
        std::printf("charge  resident MB\n");
        for (int numero = 1; numero <= total; ++numero) {
            if (!UmaCobranca(operador, plataforma, numero, figuras)) {
                codigo = 1;
                break;
            }
            if (numero == 20) {
                figuras.mb20 = ResidentMb();
                ::malloc_trim(0);
                figuras.mb20Trim = ResidentMb();
            }
            if (numero % 20 == 0) {
                std::printf("%6d  %.1f\n", numero, ResidentMb());
                std::fflush(stdout);
            }
        }
        if (codigo == 0) {
            const double mbFim = ResidentMb();
            ::malloc_trim(0);
            const double mbFimTrim = ResidentMb();
            const auto& l = figuras.latenciasMs;
            std::printf(
                "\nresident memory: after 20 charges %.1f MB, after %d charges %.1f MB, difference %+.1f MB "
                "(goal: within 5 MB)\n",
                figuras.mb20, total, mbFim, mbFim - figuras.mb20);
            std::printf("after malloc_trim: %.1f MB and %.1f MB, difference %+.1f MB\n", figuras.mb20Trim,
                        mbFimTrim, mbFimTrim - figuras.mb20Trim);
            std::printf(
                "payment to paid view: median %.0f ms, 95th percentile %.0f ms, worst %.0f ms (goal: at most "
                "2500 ms)\n",
                Percentil(l, 0.5), Percentil(l, 0.95), *std::max_element(l.begin(), l.end()));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_pix_soak: %s\n", e.what());
        codigo = 1;
    }
    plataformaProcesso.terminate();
    plataformaProcesso.waitForFinished(5000);
    return codigo;
}
