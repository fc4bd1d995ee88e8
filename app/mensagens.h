// Messages of a PIX charge's life that the till's return file and the screens share. Plain text,
// no Qt: the till protocol reads them too.
#pragma once

#include <string>

namespace quenbal::msg {

inline constexpr const char* kParametroInvalido = "Parâmetro recebido inválido.";
inline constexpr const char* kSemUsuarioSenha = "Desculpe, usuário e senha não informados.";
// The till's amount (charge.amountValue) refused before anything is sent.
inline constexpr const char* kValorNaoNumero =
    "Valor da cobrança inválido: charge.amountValue deve ser um número em reais, por exemplo 12.50.";
inline constexpr const char* kValorMaisDeDuasCasas =
    "Valor da cobrança inválido: charge.amountValue tem mais de duas casas decimais.";
inline constexpr const char* kValorNaoPositivo =
    "Valor da cobrança inválido: charge.amountValue deve ser maior que zero.";
inline constexpr const char* kValorAcimaDoLimite =
    "Valor da cobrança inválido: charge.amountValue passa do limite de R$ 999.999.999,99.";
inline constexpr const char* kSemConexao = "Desculpe, neste momento você está sem conexão com a internet.";
// The platform answered, but with an HTTP error or something that is not its JSON: not a refusal
// of the user and password.
inline constexpr const char* kPlataformaIndisponivel =
    "Desculpe, neste momento não foi possível acessar a plataforma de pagamentos.";
inline constexpr const char* kAutenticacaoRecusada =
    "Desculpe, não foi possível efetuar a autenticação com o usuário e senha informados.";
inline constexpr const char* kQrCodeNaoBaixado = "Desculpe, não foi possível baixar o qrCode do pix gerado.";
inline constexpr const char* kCobrancaCancelada = "Cobrança cancelada.";
// The platform's copy-and-paste text is not a PIX payload a bank would pay, or asks for another
// amount: it is never shown, and the charge it came with is cancelled.
inline std::string CodigoPixInvalido(const std::string& problema) {
    return "Desculpe, a plataforma de pagamentos devolveu um código PIX inválido (" + problema +
           "). A cobrança foi cancelada.";
}
// The cancellation was asked for but neither confirmed nor overtaken by a payment in time: the
// charge may still be paid, so the sale must not be released without looking.
inline constexpr const char* kCancelamentoNaoConfirmado =
    "Atenção, não foi possível confirmar o cancelamento da cobrança. Verifique se o pagamento foi "
    "recebido antes de liberar a venda.";
// The charge's state could not be learnt before the run had to end (the platform kept refusing the
// login, or a read without the charge could not be settled by a confirmed cancellation): it may
// still be paid. Names the charge so the sale can be checked.
inline std::string EstadoDesconhecido(const std::string& idpk) {
    return "Atenção, não foi possível confirmar a situação da cobrança " + idpk +
           ": ela ainda pode ser paga. Verifique se o pagamento foi recebido antes de liberar a venda.";
}
// The platform no longer takes the session's user and password (changed on the web, or the access
// ended): the operator must log in again.
inline constexpr const char* kSessaoExpirada = "Sua sessão expirou. Efetue o login novamente para continuar.";
// A creation that got no answer may still have been registered; more than one open charge looked
// like it, so none was cancelled.
inline constexpr const char* kCobrancaIncerta =
    "Atenção, não foi possível confirmar se a cobrança foi registrada. Verifique as cobranças em "
    "aberto antes de liberar a venda.";
inline constexpr const char* kPastaSemGravacao =
    "Desculpe, não foi possível gravar na pasta de troca de arquivos: ";
inline constexpr const char* kSemConexaoAguardando =
    "DESCULPE, VOCÊ ESTÁ SEM CONEXÃO COM A INTERNET NESTE MOMENTO.";
inline constexpr const char* kCancelandoCobranca = "Cancelando a cobrança";
inline constexpr const char* kCobrancaNaoCarregada = "Não foi possível carregar a cobrança selecionada.";
inline constexpr const char* kExclusaoRecusada = "Não foi possível excluir a cobrança.";
inline constexpr const char* kCobrancaNaoGerada = "Desculpe, não foi possível gerar esta cobrança PIX.";
inline constexpr const char* kConfirmarFechamento =
    "Atenção, para efetuar o fechamento deste programa, você precisa cancelar esta cobrança em aberto."
    "\r\n\r\nDeseja realmente cancelar a cobrança?";
// The point-of-sale window puts off an update while its charge is open.
inline constexpr const char* kAtualizacaoNaoInstalavel =
    "Há uma atualização publicada que este aplicativo não pode instalar. A cobrança segue normalmente.";
inline constexpr const char* kAtualizacaoAposCobranca =
    "A atualização será instalada ao final desta cobrança.";

}  // namespace quenbal::msg
