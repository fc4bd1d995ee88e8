// How soon the customer sees the QR code, with the sandbox platform as its own process answering
// at once and with every answer delayed (the sandbox's `timeout` fault on /api/, /Aplicativo/,
// /qrcode/ and /images/), as on a real network:
//
//   (a) a till starts `quenbal CONFIGURATION` -> the till window shows the QR code;
//   (b) a till starts `quenbal CONFIGURATION` -> pix.png is in the exchange folder;
//   (c) "Gerar cobrança" pressed on the operator's charge screen -> the PIX screen shows the QR code.
//
// Each figure comes with the number of platform requests that ran one after another before it
// (the longest chain of requests, each sent after the previous one was answered, all answered
// before the moment measured; read from the sandbox's request record). The till's login is cached
// (one unmeasured run first), as at a till that sells all day; the sandbox pays every charge at
// once, so each run ends at its first check.
//
//   bench_qr [--runs N] [--delays 0,50] [--quenbal EXE] [--sandbox EXE]
//
// Goals at 50 ms per answer (median): (a) <= 200 ms, (b) <= 300 ms, (c) <= 80 ms; at 0 ms,
// (b) <= 80 ms.
#include <curl/curl.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/operador.h"
#include "common/json.h"
#include "common/json_helpers.h"
#include "common/text.h"
#include "screens/frm_pix.h"
#include "shell/edit.h"

namespace {

namespace fs = std::filesystem;
using namespace quenbal;

// The till window says so on standard error (QUENBAL_LOG=debug) when it shows the QR code.
constexpr const char* kMarcaQrNaJanela = "till window: QR code shown";

std::int64_t AgoraMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Opcoes {
    int execucoes = 10;
    std::vector<int> atrasos = {0, 50};
    std::string quenbal = QUENBAL_EXE;
    std::string sandbox = QUENBAL_SANDBOX_EXE;
};

// --- the platform -----------------------------------------------------------------------------

size_t Guardar(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// One control request to the sandbox; the answer's body, or nothing when it failed.
std::optional<std::string> Controle(const std::string& url, const char* metodo,
                                    const std::string& corpo = {}) {
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    std::string resposta;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, metodo);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (!corpo.empty()) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, corpo.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Guardar);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &resposta);
    long status = 0;
    const bool ok = curl_easy_perform(curl) == CURLE_OK &&
                    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return ok ? std::optional<std::string>(resposta) : std::nullopt;
}

bool Atrasar(const std::string& plataforma, int ms) {
    if (!Controle(plataforma + "/sandbox/faults", "DELETE")) {
        return false;
    }
    if (ms == 0) {
        return true;
    }
    json::Value faltas = json::Value::Array();
    for (const char* prefixo : {"/api/", "/Aplicativo/", "/qrcode/", "/images/"}) {
        json::Value falta = json::Value::Object();
        falta.add("match", prefixo).add("kind", "timeout").add("delay_ms", ms).add("count", -1);
        faltas.push(std::move(falta));
    }
    return Controle(plataforma + "/sandbox/faults", "POST", json::WriteCompact(faltas)).has_value();
}

// The requests the sandbox received from `desde` on: when each arrived and was answered.
struct Pedido {
    std::int64_t recebido = 0;
    std::int64_t respondido = 0;
};
std::vector<Pedido> Pedidos(const std::string& plataforma, std::int64_t desde) {
    std::vector<Pedido> pedidos;
    const auto texto = Controle(plataforma + "/sandbox/requests", "GET");
    const auto lista = texto ? json::Parse(*texto) : std::nullopt;
    if (!lista || !lista->isArray()) {
        return pedidos;
    }
    for (const json::Value& item : lista->items()) {
        const Pedido p{std::atoll(JsonGetString(&item, "received_ms").c_str()),
                       std::atoll(JsonGetString(&item, "answered_ms").c_str())};
        if (p.recebido >= desde && p.respondido > 0) {
            pedidos.push_back(p);
        }
    }
    return pedidos;
}

// The longest chain of requests, each sent once the one before was answered, all answered by `ate`.
int EmSequencia(std::vector<Pedido> pedidos, std::int64_t ate) {
    std::erase_if(pedidos, [ate](const Pedido& p) { return p.respondido > ate; });
    std::sort(pedidos.begin(), pedidos.end(),
              [](const Pedido& a, const Pedido& b) { return a.respondido < b.respondido; });
    std::vector<int> cadeia(pedidos.size(), 1);
    int maior = 0;
    for (std::size_t i = 0; i < pedidos.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (pedidos[j].respondido <= pedidos[i].recebido) {
                cadeia[i] = std::max(cadeia[i], cadeia[j] + 1);
            }
        }
        maior = std::max(maior, cadeia[i]);
    }
    return maior;
}

// --- figures ----------------------------------------------------------------------------------

struct Medida {
    std::vector<double> ms;
    std::vector<int> sequencia;
};

double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

void Imprimir(int atraso, const char* nome, const Medida& m) {
    if (m.ms.empty()) {
        std::printf("%4d ms  %-44s  %s\n", atraso, nome, "n/a (not observable in this build)");
        return;
    }
    std::vector<double> seq(m.sequencia.begin(), m.sequencia.end());
    std::printf("%4d ms  %-44s  median %6.1f ms  min %6.1f  max %6.1f  requests in sequence %.0f (n=%zu)\n",
                atraso, nome, Mediana(m.ms), *std::min_element(m.ms.begin(), m.ms.end()),
                *std::max_element(m.ms.begin(), m.ms.end()), Mediana(seq), m.ms.size());
    std::fflush(stdout);
}

// --- the till ---------------------------------------------------------------------------------

class Caixa {
  public:
    Caixa(const Opcoes& opcoes, const std::string& plataforma)
        : opcoes_(opcoes),
          plataforma_(plataforma),
          pasta_(fs::temp_directory_path() / "quenbal-bench-qr-caixa") {
        std::error_code ec;
        fs::remove_all(pasta_, ec);
        fs::create_directories(pasta_ / "programa");
        fs::create_directories(troca());
        bench::GravarConfiguracao(pasta_ / "programa", plataforma);

        json::Value login = json::Value::Object();
        login.add("email", "ana@padariaboavista.com.br").add("password", "Quenbal@123");
        json::Value charge = json::Value::Object();
        charge.add("amountValue", json::Value::RawNumber("12.5")).add("description", "Benchmark");
        json::Value venda = json::Value::Object();
        venda.add("callbackFilePath", (troca() / "retorno.json").string())
            .add("login", login)
            .add("empresa_idpk", "1")
            .add("financeiro_conta_idpk", "101")
            .add("charge", charge);
        WriteTextFile(pasta_ / "venda.json", json::WriteCompact(venda));
    }
    ~Caixa() {
        std::error_code ec;
        fs::remove_all(pasta_, ec);
    }

    // One sale; false with the reason on standard error when it did not reach the QR.
    bool Vender(Medida* janela, Medida* arquivo) {
        std::error_code ec;
        fs::remove(troca() / "pix.png", ec);
        Controle(plataforma_ + "/sandbox/requests", "DELETE");
        QProcess processo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUENBAL_PROGRAM_DIR", QString::fromStdString((pasta_ / "programa").string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((pasta_ / "dados").string()));
        env.insert("QUENBAL_LOG", "debug");
        processo.setProcessEnvironment(env);
        processo.setReadChannel(QProcess::StandardError);
        const std::int64_t inicio = AgoraMs();
        processo.start(QString::fromStdString(opcoes_.quenbal),
                       {QString::fromStdString((pasta_ / "venda.json").string())});
        std::optional<std::int64_t> naJanela;
        std::optional<std::int64_t> noArquivo;
        std::string erro;
        while (AgoraMs() - inicio < 20000 && (!noArquivo || !naJanela)) {
            processo.waitForReadyRead(1);
            erro += processo.readAllStandardError().toStdString();
            if (!naJanela && erro.find(kMarcaQrNaJanela) != std::string::npos) {
                naJanela = AgoraMs();
            }
            if (!noArquivo && fs::exists(troca() / "pix.png", ec)) {
                noArquivo = AgoraMs();
            }
            if (processo.state() == QProcess::NotRunning && !processo.waitForReadyRead(0)) {
                break;
            }
        }
        processo.waitForFinished(30000);
        erro += processo.readAllStandardError().toStdString();
        if (!noArquivo) {
            std::fprintf(stderr, "the till run wrote no pix.png; its standard error:\n%s\n", erro.c_str());
            return false;
        }
        const auto pedidos = Pedidos(plataforma_, inicio);
        if (naJanela && janela != nullptr) {
            janela->ms.push_back(static_cast<double>(*naJanela - inicio));
            janela->sequencia.push_back(EmSequencia(pedidos, *naJanela));
        }
        if (arquivo != nullptr) {
            arquivo->ms.push_back(static_cast<double>(*noArquivo - inicio));
            arquivo->sequencia.push_back(EmSequencia(pedidos, *noArquivo));
        }
        return true;
    }

  private:
    fs::path troca() const { return pasta_ / "troca"; }

    const Opcoes& opcoes_;
    std::string plataforma_;
    fs::path pasta_;
};

// --- the operator's screens -------------------------------------------------------------------

// Waits handing events to the screens and looking every millisecond or so (QTest's waits look every
// 10 ms, too coarse for these figures).
bool EsperarDePerto(const std::function<bool()>& condicao, int ms = 20000) {
    QElapsedTimer relogio;
    relogio.start();
    while (!condicao()) {
        if (relogio.elapsed() > ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(300);
    }
    return true;
}

// "Gerar cobrança" until the PIX screen shows the QR; false with the reason on standard error.
bool GerarCobranca(bench::Operador& operador, const std::string& plataforma, Medida* medida) {
    screens::TFrmCobranca* tela = operador.tela();
    tela->edtValor->setText("12,50");
    tela->edtMensagem->setText("Bench");
    Controle(plataforma + "/sandbox/requests", "DELETE");
    const std::int64_t inicio = AgoraMs();
    tela->rcBtnGerarClick();
    if (!EsperarDePerto([&] {
            auto* pix = qobject_cast<screens::TFrmPix*>(operador.Ativa());
            return pix != nullptr && !pix->QrCode().isNull();
        })) {
        std::fprintf(stderr, "the PIX screen never showed a QR code (front %s)\n", operador.Front().c_str());
        return false;
    }
    const std::int64_t fim = AgoraMs();
    medida->ms.push_back(static_cast<double>(fim - inicio));
    medida->sequencia.push_back(EmSequencia(Pedidos(plataforma, inicio), fim));
    operador.AbrirCobranca();
    return true;
}

Opcoes LerOpcoes(int argc, char** argv) {
    Opcoes o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string nome = argv[i];
        const std::string valor = argv[i + 1];
        if (nome == "--runs") {
            o.execucoes = std::max(1, std::atoi(valor.c_str()));
        } else if (nome == "--delays") {
            o.atrasos.clear();
            std::stringstream lista(valor);
            for (std::string item; std::getline(lista, item, ',');) {
                o.atrasos.push_back(std::max(0, std::atoi(item.c_str())));
            }
        } else if (nome == "--quenbal") {
            o.quenbal = valor;
        } else if (nome == "--sandbox") {
            o.sandbox = valor;
        }
    }
    return o;
}

int Medir(const Opcoes& opcoes, const std::string& plataforma) {
    Caixa caixa(opcoes, plataforma);
    bench::Operador operador(plataforma);
    std::printf("delay    figure                                        (median of %d runs)\n",
                opcoes.execucoes);
    for (const int atraso : opcoes.atrasos) {
        if (!Atrasar(plataforma, atraso)) {
            std::fprintf(stderr, "the sandbox did not take the delay faults\n");
            return 1;
        }
        // One unmeasured sale first: the login cached, the layout and the local database made.
        Medida descarte;
        if (!caixa.Vender(nullptr, nullptr) || !GerarCobranca(operador, plataforma, &descarte)) {
            return 1;
        }
        Medida janela;
        Medida arquivo;
        Medida tela;
        for (int i = 0; i < opcoes.execucoes; ++i) {
            if (!caixa.Vender(&janela, &arquivo) || !GerarCobranca(operador, plataforma, &tela)) {
                return 1;
            }
        }
        Imprimir(atraso, "(a) till start -> QR drawn in the window", janela);
        Imprimir(atraso, "(b) till start -> pix.png", arquivo);
        Imprimir(atraso, "(c) \"Gerar cobrança\" -> QR drawn", tela);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Opcoes opcoes = LerOpcoes(argc, argv);
    QProcess plataformaProcesso;
    const std::string plataforma = bench::IniciarPlataforma(
        plataformaProcesso, QString::fromStdString(opcoes.sandbox), {"--autopay", "0"});
    if (plataforma.empty()) {
        std::fprintf(stderr, "bench_qr: the sandbox platform (%s) did not start\n", opcoes.sandbox.c_str());
        return 1;
    }
    int codigo = 1;
    try {
        codigo = Medir(opcoes, plataforma);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_qr: %s\n", e.what());
    }
    plataformaProcesso.terminate();
    plataformaProcesso.waitForFinished(5000);
    return codigo;
}
