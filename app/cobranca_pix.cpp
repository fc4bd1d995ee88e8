#include "app/cobranca_pix.h"

#include <unistd.h>

#include <QImageReader>
#include <algorithm>
#include <chrono>

#include "app/mensagens.h"
#include "client/pix_params.h"
#include "common/br_code.h"
#include "common/clock.h"
#include "common/date_time.h"
#include "common/json_helpers.h"
#include "common/log.h"
#include "common/private_file.h"
#include "common/text.h"
#include "shell/qr_code.h"
#include "shell/thread.h"

namespace quenbal {

namespace fs = std::filesystem;
using namespace talvenor::api;
using TRegistroPago = TCobrancaPix::TRegistroPago;
using Fim = TCobrancaPix::Cancelamento::Fim;
using Relogio = std::chrono::steady_clock;

// ---------------------------------------------------------------------------------------------
// Small pieces

TLoginResultado ClassificarLogin(const std::shared_ptr<IResponseLogar>& answer) {
    if (!answer) {
        return TLoginResultado::SemResposta;
    }
    if (answer->Obj().Status == "sucesso") {
        return TLoginResultado::Aceito;
    }
    const THttpResponse* http = answer->GetResponse();
    const auto parsed = json::Parse(answer->GetResponseData());
    if ((http != nullptr && http->StatusCode >= 500) || !parsed || !parsed->isObject() ||
        !parsed->find("status")) {
        return TLoginResultado::Indisponivel;
    }
    return TLoginResultado::Recusado;
}

std::string MensagemLogin(TLoginResultado resultado) {
    switch (resultado) {
        case TLoginResultado::Aceito:
            return {};
        case TLoginResultado::Recusado:
            return msg::kAutenticacaoRecusada;
        case TLoginResultado::SemResposta:
            return msg::kSemConexao;
        case TLoginResultado::Indisponivel:
            break;
    }
    return msg::kPlataformaIndisponivel;
}

bool BaixarImagem(const std::string& url, const fs::path& path, QImage* image) {
    // Two downloads may aim at the same file at once (a charge reopened while another one's picture
    // is still coming): each one writes into a private folder of its own, reads its picture from
    // there and only then takes the name, in one rename, so neither reads the other's half-written
    // bytes. The picture is the owner's alone, as every file the program keeps.
    QImage loaded;
    bool replaced = false;
    try {
        replaced = ReplacePrivateFile(path, [&](const fs::path& parcial) {
            const std::shared_ptr<TApi> api = TApi::New(TApiVariant::Resource, "", 20000, 20000);
            api->SetSecureProtocols(SSL3 | TLS12);
            IResponsePtr answer;
            try {
                answer = api->DownloadFile(url, parcial);
            } catch (const std::exception& error) {
                log::Info(std::string("QR image not downloaded: ") + error.what());
            }
            std::error_code ec;
            const bool baixou = answer && answer->GetResponse() != nullptr &&
                                std::to_string(answer->GetResponse()->StatusCode).starts_with("20") &&
                                fs::is_regular_file(parcial, ec) && fs::file_size(parcial, ec) > 0 && !ec;
            if (baixou) {
                QImageReader reader(QString::fromStdString(parcial.string()));
                reader.read(&loaded);
            }
            return !loaded.isNull();
        });
    } catch (const std::exception& error) {
        log::Warning(std::string("cannot replace the QR image: ") + error.what());
        return false;
    }
    if (!replaced) {
        return false;
    }
    *image = std::move(loaded);
    return true;
}

bool GravarImagem(const QImage& imagem, const fs::path& path) {
    if (imagem.isNull()) {
        return false;
    }
    try {
        return ReplacePrivateFile(path, [&imagem](const fs::path& parcial) {
            return imagem.save(QString::fromStdString(parcial.string()), "PNG");
        });
    } catch (const std::exception& error) {
        log::Warning(std::string("cannot replace the QR image: ") + error.what());
        return false;
    }
}

namespace {

bool NaoAutorizado(const IResponse* answer) {
    const THttpResponse* http = answer != nullptr ? answer->GetResponse() : nullptr;
    return http != nullptr && (http->StatusCode == 401 || http->StatusText == "Unauthorized");
}

bool Cancelado(const std::string& status) {
    return ToLowerAscii(status).starts_with("cancel");
}

// How long a creation answered without a usable identifier is looked for.
constexpr int kProcuraRespondidaMs = 3000;

// Sleeps a background task until `until`, at most `ms`.
void Esperar(int ms, Relogio::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Relogio::now()).count();
    shell::SleepMs(static_cast<int>(std::clamp<long long>(left, 0, ms)));
}

}  // namespace

// Everything a background task reads, copied when it starts: the task never touches the object,
// which may be gone when the platform answers.
struct TCobrancaPix::Contexto {
    TTalvenorApi* api = nullptr;
    Credenciais credenciais;
    bool credenciaisDaSessao = false;
    Pedido pedido;
    std::string idpk;
    // Avisos reach the interface thread through this (empty: dropped).
    std::function<void(const QString&)> avisar;

    // The token is gone (a 401 dropped it): the token-checked requests would not even be sent.
    bool SemToken() const { return api != nullptr && IsBlank(api->Login().Token()); }

    TLoginResultado Relogar() const {
        if (api != nullptr && credenciaisDaSessao) {
            // The session's own: its new login, which never asks again once the platform refused it.
            switch (api->Login().Relogar(api->Login().Geracao())) {
                case TRelogin::Aceito:
                    return TLoginResultado::Aceito;
                case TRelogin::Recusado:
                    return TLoginResultado::Recusado;
                case TRelogin::SemResposta:
                    return TLoginResultado::SemResposta;
            }
        }
        if (api == nullptr || IsBlank(credenciais.email) || IsBlank(credenciais.senha)) {
            return TLoginResultado::Recusado;
        }
        // The refused token's cache is gone with the 401, so this login asks the platform.
        return ClassificarLogin(api->Login().Logar(
            TLogarParams::New()->setEmail(credenciais.email)->setSenha(credenciais.senha)));
    }

    std::shared_ptr<IResponseFinanceiroMovimentoPixInstantaneoPost> Post() const {
        if (api == nullptr) {
            return nullptr;
        }
        const auto registro =
            TFinanceiroMovimentoPix::New()->setDescricao(pedido.descricao)->setValor(Reais(pedido.valor));
        if (!pedido.contaIdpk.empty()) {
            registro->setFinanceiroContaIdpk2(pedido.contaIdpk);
        }
        if (!pedido.pixTipo.empty()) {
            registro->setPixTipo(pedido.pixTipo);
        }
        if (!pedido.pushToken.empty() || !pedido.pushAplicativoIdpk.empty()) {
            registro->setPushNotificationToken(pedido.pushToken)
                ->setPushNotificationAplicativoIdpk(pedido.pushAplicativoIdpk);
        }
        const auto params = TFinanceiroMovimentoPixInstantaneoPost::New()->setEmpresaIdpk(pedido.empresaIdpk);
        if (!pedido.filialIdpk.empty()) {
            params->setFilialIdpk(pedido.filialIdpk);
        }
        if (pedido.gerarLink) {
            params->setGerarLinkCompartilhamento(true);
        }
        params->addFinanceiroMovimentoPix(registro);
        return api->FinanceiroMovimento().Pix().Post(params);
    }

    std::shared_ptr<IResponseFinanceiroMovimentoPixInstantaneoGet> Get(const std::string& id) const {
        if (api == nullptr) {
            return nullptr;
        }
        auto params =
            TFinanceiroMovimentoPixInstantaneoGet::New()->setIdpk(id)->setEmpresaIdpk(pedido.empresaIdpk);
        if (!pedido.filialIdpk.empty()) {
            params->setFilialIdpk(pedido.filialIdpk);
        }
        return api->FinanceiroMovimento().Pix().Get(params);
    }

    std::shared_ptr<IResponseFinanceiroMovimentoPixInstantaneoDelete> Delete(const std::string& id) const {
        if (api == nullptr) {
            return nullptr;
        }
        auto params =
            TFinanceiroMovimentoPixInstantaneoDelete::New()->setIdpk(id)->setEmpresaIdpk(pedido.empresaIdpk);
        if (!pedido.filialIdpk.empty()) {
            params->setFilialIdpk(pedido.filialIdpk);
        }
        return api->FinanceiroMovimento().Pix().Delete(params);
    }

    // Open charges of today on the run's account that look like the one asked for.
    std::optional<std::vector<std::string>> Procurar() const {
        if (api == nullptr) {
            return std::nullopt;
        }
        const std::string hoje = FormatDateBr(Clock::localNow());
        const auto answer =
            api->FinanceiroMovimento().Pix().Get(TFinanceiroMovimentoPixInstantaneoGet::New()
                                                     ->setEmpresaIdpk(pedido.empresaIdpk)
                                                     ->setFinanceiroContaIdpk(pedido.contaIdpk)
                                                     ->setStatus("Aguardando")
                                                     ->setDataCriacao(hoje, hoje)
                                                     ->setQtdeRegistros("100"));
        if (!answer || answer->Obj().Status != "sucesso") {
            return std::nullopt;
        }
        std::vector<std::string> found;
        for (const auto& r : answer->Obj().Registros) {
            if (CentavosDeReais(r.Fmp_valor) == pedido.valor && r.Fmp_descricao == pedido.descricao) {
                found.push_back(std::to_string(r.Fmp_idpk));
            }
        }
        return found;
    }

    // A creation whose outcome is unknown: the charge new since `antes` that looks like the one
    // asked for is cancelled (or found paid). `erro` gets what the run ends with.
    void ProcurarECancelar(const std::optional<std::vector<std::string>>& antes, int limite,
                           std::string* erro, std::optional<TRegistroPago>* pago) const {
        const auto until = Relogio::now() + std::chrono::milliseconds(limite);
        for (;;) {
            auto found = Procurar();
            if (found && antes) {
                std::erase_if(*found, [&](const std::string& id) {
                    return std::find(antes->begin(), antes->end(), id) != antes->end();
                });
            } else if (found && !found->empty()) {
                // Nothing to tell this run's charge from the others: leave them all.
                *erro = msg::kCobrancaIncerta;
                return;
            }
            if (found && found->size() == 1) {
                const Cancelamento c = CancelarAte(found->front(), until);
                if (c.fim == Fim::Paga) {
                    *pago = c.pago;
                } else if (c.fim == Fim::NaoConfirmada) {
                    *erro = msg::kCancelamentoNaoConfirmado;
                }
                return;
            }
            if (found && found->size() > 1) {
                *erro = msg::kCobrancaIncerta;
                return;
            }
            if (Relogio::now() >= until) {
                return;
            }
            Esperar(2000, until);
        }
    }

    // Cancels `id` and keeps at it until the platform confirms it, a read shows it paid or
    // cancelled, or `until` passes. Problems are said once each.
    Cancelamento CancelarAte(const std::string& id, Relogio::time_point until) const {
        bool relogado = false;
        bool avisouConexao = false;
        bool avisouRecusa = false;
        std::string recusa;
        for (;;) {
            if (SemToken() && !relogado) {
                relogado = true;
                Relogar();
            }
            const auto del = Delete(id);
            if (NaoAutorizado(del.get()) && !relogado) {
                relogado = true;
                if (Relogar() == TLoginResultado::Aceito) {
                    continue;
                }
            } else if (del && del->Obj().Status == "sucesso") {
                return {Fim::Cancelada, std::nullopt};
            } else if (del && !NaoAutorizado(del.get())) {
                relogado = false;
                if (!IsBlank(del->Obj().Mensagem)) {
                    recusa = del->Obj().Mensagem;
                }
                if (!avisouRecusa && !IsBlank(del->Obj().Mensagem) && avisar) {
                    avisar(QString::fromStdString(del->Obj().Mensagem));
                }
                avisouRecusa = true;
            } else if (!del) {
                if (!avisouConexao && avisar) {
                    avisar(QString::fromUtf8(msg::kSemConexaoAguardando));
                }
                avisouConexao = true;
            }
            // Not confirmed: perhaps it was paid meanwhile, or is gone already.
            const auto get = Get(id);
            if (get && get->Obj().Status == "sucesso") {
                const auto& registros = get->Obj().Registros;
                if (!registros.empty() && registros.front().Fmp_status == "Liquidado") {
                    return {Fim::Paga, registros.front()};
                }
                // A read without the charge proves nothing (a glitch answers so as well): only the
                // platform's confirmation, or its own "cancelled" status, settles it.
                if (!registros.empty() && Cancelado(registros.front().Fmp_status)) {
                    return {Fim::Cancelada, std::nullopt};
                }
            }
            if (Relogio::now() >= until) {
                return {Fim::NaoConfirmada, std::nullopt, recusa};
            }
            Esperar(del || get ? 1000 : 2000, until);
        }
    }
};

// ---------------------------------------------------------------------------------------------
// The charge

TCobrancaPix::TCobrancaPix(TTalvenorApi* api, QObject* parent) : QObject(parent), api_(api) {
    tarefas_.OnDepois = [this] {
        if (tarefas_.EmAndamento() == 0 && OnOcioso) {
            OnOcioso();
        }
    };
    tmVerificacao_ = new QTimer(this);
    tmVerificacao_->setSingleShot(true);
    connect(tmVerificacao_, &QTimer::timeout, this, [this] { Verificar(); });
}

TCobrancaPix::~TCobrancaPix() {
    tmVerificacao_->stop();
}

void TCobrancaPix::setCredenciais(const std::string& email, const std::string& senha) {
    credenciais_ = {email, senha};
}

std::shared_ptr<TCobrancaPix::Contexto> TCobrancaPix::NovoContexto() const {
    auto contexto = std::make_shared<Contexto>();
    contexto->api = api_;
    contexto->credenciais = credenciais_;
    // None given: the session's own, as the platform client holds them.
    contexto->credenciaisDaSessao = api_ != nullptr && IsBlank(contexto->credenciais.senha);
    contexto->pedido = pedido_;
    if (registro_) {
        contexto->idpk = JsonGetString(&*registro_, "fmp_idpk");
    }
    QPointer<TCobrancaPix> self(const_cast<TCobrancaPix*>(this));
    contexto->avisar = [self](const QString& texto) {
        shell::QueueOnUiThread([self, texto] {
            if (self) {
                self->Avisar(texto);
            }
        });
    };
    return contexto;
}

void TCobrancaPix::Criar(const Pedido& pedido) {
    if (estado_ != Estado::Nova) {
        return;
    }
    estado_ = Estado::Registrando;
    pedido_ = pedido;
    const auto contexto = NovoContexto();
    const int limite = limiteCancelamentoMs_;

    struct Resultado {
        bool respondeu = false;
        std::optional<json::Value> registro;
        QImage imagem;
        bool desenhada = false;  // `imagem` was drawn here from fmp_hash
        std::string erro;
        // A charge exists but must not stay: cancel it, then end with `erro`.
        bool cancelar = false;
        std::optional<TRegistroPago> pago;
    };
    auto resultado = std::make_shared<Resultado>();
    tarefas_.Iniciar(
        [contexto, resultado, limite] {
            // The open charges that already look like this one: should the answer be lost, only a
            // charge that is new since then can be this run's.
            const auto antes = contexto->Procurar();
            if (contexto->SemToken()) {
                // The token was refused (and the session could not log in again by itself): one
                // more login here, and no creation sent without a token.
                const TLoginResultado login = contexto->Relogar();
                if (login != TLoginResultado::Aceito) {
                    resultado->respondeu = login != TLoginResultado::SemResposta;
                    resultado->erro = MensagemLogin(login);
                    return;
                }
            }
            auto answer = contexto->Post();
            if (NaoAutorizado(answer.get())) {
                // The token in hand (a cached one, or one the platform dropped) was refused; nothing
                // was created, so a new login and one more try are safe.
                const TLoginResultado login = contexto->Relogar();
                if (login != TLoginResultado::Aceito) {
                    resultado->respondeu = login != TLoginResultado::SemResposta;
                    resultado->erro = MensagemLogin(login);
                    return;
                }
                answer = contexto->Post();
            }
            resultado->respondeu = answer != nullptr;
            if (!answer) {
                // The platform may have registered it all the same (the answer came too late, the
                // connection broke after the request): look for it and cancel it.
                resultado->erro = msg::kSemConexao;
                contexto->ProcurarECancelar(antes, limite, &resultado->erro, &resultado->pago);
                return;
            }
            const auto& obj = answer->Obj();
            if (obj.Status != "sucesso") {
                // A refusal without words still says why.
                resultado->erro = IsBlank(obj.Mensagem) ? msg::kCobrancaNaoGerada : obj.Mensagem;
                return;
            }
            if (obj.Registros.empty() || obj.Registros.front().Fmp_idpk <= 0) {
                // "sucesso" without a charge to follow: it may exist all the same, as after a lost
                // answer; an identifier of 0 would name no charge (or another one).
                resultado->erro = IsBlank(obj.Mensagem) ? msg::kCobrancaNaoGerada : obj.Mensagem;
                // The platform answered: a short look is enough (a lost answer gets the whole time).
                contexto->ProcurarECancelar(antes, std::min(limite, kProcuraRespondidaMs), &resultado->erro,
                                            &resultado->pago);
                return;
            }
            const auto& r = obj.Registros.front();
            json::Value pix = json::Value::Object();
            pix.add("fmp_idpk", r.Fmp_idpk);
            pix.add("fmp_empresa_idpk", contexto->pedido.empresaIdpk);
            pix.add("fmp_pix_tipo", r.Fmp_pix_tipo);
            pix.add("fmp_link_qrcode", r.Fmp_link_qrcode);
            pix.add("fmp_hash", r.Fmp_hash);
            pix.add("fmp_link_compartilhamento", r.Fmp_link_compartilhamento);
            pix.add("fmp_descricao", r.Fmp_descricao);
            pix.add("fmp_chave", r.Fmp_chave);
            resultado->registro = std::move(pix);
            std::error_code ec;
            fs::remove(contexto->pedido.qrImagem, ec);
            if (!r.Fmp_hash.empty()) {
                // The QR is the copy-and-paste text drawn here: the customer sees it one round trip
                // after the sale, and never a text that would pay something else (or nothing).
                const std::string problema = TBrCode(r.Fmp_hash).Verificar(contexto->pedido.valor);
                if (!problema.empty()) {
                    log::Warning("the platform's PIX text of charge " + std::to_string(r.Fmp_idpk) +
                                 " is refused: " + problema);
                    resultado->erro = msg::CodigoPixInvalido(problema);
                    resultado->cancelar = true;
                    return;
                }
                resultado->imagem = DesenharQrCode(r.Fmp_hash);
                if (!resultado->imagem.isNull()) {
                    resultado->desenhada = true;
                    return;  // the picture files follow in the background
                }
            }
            if (r.Fmp_link_qrcode.empty()) {
                return;  // shown without an image
            }
            if (!BaixarImagem(r.Fmp_link_qrcode, contexto->pedido.qrImagem, &resultado->imagem) &&
                contexto->pedido.qrObrigatorio) {
                resultado->erro = std::string(msg::kQrCodeNaoBaixado) + "\r\n\r\nURL: " + r.Fmp_link_qrcode;
                resultado->cancelar = true;
            }
        },
        [this, resultado] {
            MarcarConexao(resultado->respondeu);
            if (resultado->pago) {
                Pagar(*resultado->pago);
                return;
            }
            if (!resultado->registro) {
                SemPagamento(resultado->erro);
                return;
            }
            registro_ = std::move(resultado->registro);
            if (resultado->cancelar) {
                IniciarCancelamento(resultado->erro);
                return;
            }
            qrCode_ = resultado->imagem;
            estado_ = Estado::Aguardando;
            if (resultado->desenhada) {
                GravarArquivoQrCode();
            }
            if (OnCriada) {
                OnCriada();
            }
            if (estado_ != Estado::Aguardando) {
                return;  // the hand-over ended it
            }
            if (cancelamentoPedido_) {
                IniciarCancelamento(msg::kCobrancaCancelada);
                return;
            }
            tmVerificacao_->start(intervaloPagamentoMs_);
        });
}

void TCobrancaPix::GravarArquivoQrCode() {
    const fs::path arquivo = pedido_.qrImagem;
    if (arquivo.empty()) {
        return;
    }
    const std::string link = JsonGetString(&*registro_, "fmp_link_qrcode");
    const QImage desenho = qrCode_;
    // Off the sale's path: the customer already sees the drawing. The file is the platform's own
    // picture when it comes, this drawing of the same text when it does not.
    tarefas_.Iniciar(
        [arquivo, link, desenho] {
            QImage baixada;
            if (!link.empty() && BaixarImagem(link, arquivo, &baixada)) {
                return;
            }
            log::Info("the platform's QR picture was not downloaded; " + arquivo.string() +
                      " is written from the local drawing");
            if (!GravarImagem(desenho, arquivo)) {
                log::Warning("cannot write the QR picture " + arquivo.string());
            }
        },
        [] {});
}

void TCobrancaPix::Acompanhar(const Pedido& pedido, json::Value registro) {
    if (estado_ != Estado::Nova) {
        return;
    }
    pedido_ = pedido;
    registro_ = std::move(registro);
    estado_ = Estado::Aguardando;
    tmVerificacao_->start(intervaloPagamentoMs_);
}

void TCobrancaPix::Pausar() {
    pausado_ = true;
    ++geracao_;
    verificando_ = false;
    tmVerificacao_->stop();
}

void TCobrancaPix::Retomar() {
    if (!pausado_) {
        return;
    }
    pausado_ = false;
    if (estado_ == Estado::Aguardando) {
        tmVerificacao_->start(intervaloPagamentoMs_);
    }
}

void TCobrancaPix::Verificar() {
    if (estado_ != Estado::Aguardando || verificando_ || pausado_) {
        return;
    }
    if (pausa_ && pausa_()) {
        tmVerificacao_->start(intervaloPagamentoMs_);
        return;
    }
    verificando_ = true;
    const auto contexto = NovoContexto();
    const int geracao = geracao_;

    struct Resultado {
        std::optional<TLoginResultado> login;
        bool respondeu = false;
        bool naoAutorizado = false;
        std::optional<TRegistroPago> pago;
        bool vazia = false;
        std::optional<std::string> recusa;
    };
    auto resultado = std::make_shared<Resultado>();
    tarefas_.Iniciar(
        [contexto, resultado] {
            if (contexto->SemToken()) {
                // Whichever task dropped the token, the charge is still to be read: log in first.
                resultado->login = contexto->Relogar();
                if (*resultado->login != TLoginResultado::Aceito) {
                    return;
                }
            }
            const auto answer = contexto->Get(contexto->idpk);
            if (!answer) {
                return;
            }
            resultado->respondeu = true;
            resultado->naoAutorizado = NaoAutorizado(answer.get());
            const auto& obj = answer->Obj();
            if (resultado->naoAutorizado) {
                return;  // the token is gone: the next check logs in first
            }
            if (obj.Status != "sucesso") {
                resultado->recusa =
                    IsBlank(obj.Mensagem) ? std::string(msg::kCobrancaNaoCarregada) : obj.Mensagem;
                return;
            }
            if (!obj.Registros.empty()) {
                if (obj.Registros.front().Fmp_status == "Liquidado") {
                    resultado->pago = obj.Registros.front();
                }
                return;
            }
            resultado->vazia = true;
        },
        [this, resultado, geracao] {
            if (geracao != geracao_) {
                return;  // paused meanwhile: this check's news are not wanted any more
            }
            verificando_ = false;
            if (estado_ != Estado::Aguardando) {
                return;  // a cancellation took over meanwhile
            }
            if (resultado->login && *resultado->login != TLoginResultado::Aceito) {
                ++falhasLogin_;
                if (*resultado->login == TLoginResultado::Recusado) {
                    if (!loginRecusadoDesde_.isValid()) {
                        loginRecusadoDesde_.start();
                        Avisar(QString::fromUtf8(msg::kAutenticacaoRecusada));
                    }
                    if (limiteSemLoginMs_ >= 0 && loginRecusadoDesde_.elapsed() >= limiteSemLoginMs_) {
                        // Not the refused-login error, which a till reads as "not paid": unknown.
                        SemPagamento(msg::EstadoDesconhecido(JsonGetString(&*registro_, "fmp_idpk")));
                        return;
                    }
                } else {
                    MarcarConexao(false);
                    Avisar(QString::fromUtf8(msg::kSemConexaoAguardando));
                }
                tmVerificacao_->start(PausaAposLogin());
                return;
            }
            if (resultado->login) {
                falhasLogin_ = 0;
                loginRecusadoDesde_.invalidate();
            }
            int intervalo = intervaloPagamentoMs_;
            if (!resultado->respondeu) {
                MarcarConexao(false);
                intervalo = kIntervaloSemConexaoMs;
                Avisar(QString::fromUtf8(msg::kSemConexaoAguardando));
            } else {
                MarcarConexao(true);
                if (resultado->pago) {
                    Pagar(*resultado->pago);
                    return;
                }
                if (resultado->vazia) {
                    // Gone, or a glitch: only a confirmed cancellation tells.
                    IniciarCancelamento(msg::kCobrancaCancelada, true);
                    return;
                }
                if (resultado->recusa) {
                    if (*resultado->recusa != recusaAvisada_) {
                        recusaAvisada_ = *resultado->recusa;
                        Avisar(QString::fromStdString(recusaAvisada_));
                    }
                } else if (!resultado->naoAutorizado) {
                    recusaAvisada_.clear();
                }
            }
            tmVerificacao_->start(intervalo);
        });
}

int TCobrancaPix::PausaAposLogin() const {
    long long pausa = std::max(intervaloPagamentoMs_, 1);
    for (int n = 0; n < falhasLogin_ && pausa < kPausaLoginMaximaMs; ++n) {
        pausa *= 2;
    }
    return static_cast<int>(std::min<long long>(pausa, kPausaLoginMaximaMs));
}

void TCobrancaPix::Cancelar() {
    switch (estado_) {
        case Estado::Nova:
        case Estado::Registrando:
            cancelamentoPedido_ = true;
            return;
        case Estado::Aguardando:
            cancelamentoPedido_ = true;
            IniciarCancelamento(msg::kCobrancaCancelada);
            return;
        case Estado::Cancelando:
        case Estado::Encerrada:
            return;
    }
}

void TCobrancaPix::IniciarCancelamento(const std::string& mensagemAoCancelar, bool leituraVazia) {
    estado_ = Estado::Cancelando;
    tmVerificacao_->stop();
    if (OnCancelando) {
        OnCancelando(true);
    }
    const bool persistente = cancelamentoPersistente_ || leituraVazia;
    const auto contexto = NovoContexto();
    if (!persistente) {
        contexto->avisar = nullptr;  // the one attempt's refusal is told once, by its end
    }
    const std::string idpk = contexto->idpk;
    const auto until = Relogio::now() + std::chrono::milliseconds(persistente ? limiteCancelamentoMs_ : 0);
    auto resultado = std::make_shared<Cancelamento>();
    tarefas_.Iniciar(
        [contexto, resultado, until] { *resultado = contexto->CancelarAte(contexto->idpk, until); },
        [this, resultado, mensagemAoCancelar, leituraVazia, idpk] {
            if (OnCancelando) {
                OnCancelando(false);
            }
            switch (resultado->fim) {
                case Fim::Paga:
                    Pagar(*resultado->pago);
                    return;
                case Fim::Cancelada:
                    SemPagamento(mensagemAoCancelar);
                    return;
                case Fim::NaoConfirmada:
                    if (leituraVazia && !cancelamentoPersistente_) {
                        // The operator's screen: the charge may still be paid, so it is still checked.
                        estado_ = Estado::Aguardando;
                        if (!pausado_) {
                            tmVerificacao_->start(intervaloPagamentoMs_);
                        }
                        Avisar(QString::fromStdString(msg::EstadoDesconhecido(idpk)));
                        return;
                    }
                    if (leituraVazia) {
                        SemPagamento(msg::EstadoDesconhecido(idpk));
                        return;
                    }
                    if (!cancelamentoPersistente_) {
                        // The charge stays open: back to checking it, and say why.
                        estado_ = Estado::Aguardando;
                        cancelamentoPedido_ = false;
                        if (!pausado_) {
                            tmVerificacao_->start(intervaloPagamentoMs_);
                        }
                        if (OnCancelamentoRecusado) {
                            OnCancelamentoRecusado(IsBlank(resultado->mensagem)
                                                       ? std::string(msg::kExclusaoRecusada)
                                                       : resultado->mensagem);
                        }
                        return;
                    }
                    SemPagamento(msg::kCancelamentoNaoConfirmado);
                    return;
            }
        });
}

void TCobrancaPix::Terminar() {
    estado_ = Estado::Encerrada;
    tmVerificacao_->stop();
    registro_.reset();
}

void TCobrancaPix::Pagar(const TRegistroPago& registro) {
    Terminar();
    if (OnPaga) {
        OnPaga(registro);
    }
}

void TCobrancaPix::SemPagamento(const std::string& mensagem) {
    Terminar();
    if (OnSemPagamento) {
        OnSemPagamento(mensagem);
    }
}

void TCobrancaPix::MarcarConexao(bool respondeu) {
    if (respondeu == temInternet_) {
        return;
    }
    temInternet_ = respondeu;
    if (OnConexao) {
        OnConexao(respondeu);
    }
}

void TCobrancaPix::Avisar(const QString& texto) {
    if (estado_ != Estado::Encerrada && OnAviso) {
        OnAviso(texto);
    }
}

}  // namespace quenbal
