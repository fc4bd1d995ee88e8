/*
 * Keeps the signed-in session in the local database: it writes a login answer and wipes the
 * session at logout. SalvarLogin reads the earlier company choice and whether another user's rows
 * are stored before anything is written. It then wipes the tables when needed and writes the user,
 * each company link with its company and permission rows in one transaction, and loads the session
 * afterwards. EncerrarSessao reads the e-mail first, then removes push registrations, logs off on
 * the platform and clears the tables.
 */
#include "screens/sessao.h"

#include "app/data_module.h"
#include "common/log.h"
#include "common/security.h"
#include "push/push_notification.h"
#include "store/query.h"
#include "store/transaction.h"

namespace quenbal::screens {

namespace {

// Runs `sql` with `params` on an unopened query of the session's connection.
void Executar(TDm& dm, const char* sql, std::initializer_list<std::pair<const char*, store::TValue>> params) {
    const auto query = dm.AbrirQuery(nullptr, "");
    query->setSql(sql);
    for (const auto& [name, value] : params) {
        query->setParam(name, value);
    }
    // The count of changed rows is dropped; no caller here checks it.
    query->execute();
}

// Ids are bound as integers, so they compare with the integer parameters other queries use.
store::TValue Id(std::int64_t value) {
    return value;
}

// The link the same user had chosen before, so a new login keeps it chosen.
std::string EscolhaAnterior(TDm& dm, std::int64_t usuario) {
    store::TQuery& links = dm.qrUsuarioEmpresa();
    // Gives no earlier choice when the session query is closed or empty, or holds another user's
    // link. For example, a login of user 7 while the query still holds user 5's link gives an
    // empty choice.
    if (!links.active() || links.eof() || links.field("use_usuario_idpk").asInteger() != usuario) {
        return {};
    }
    return links.field("use_idpk").asString();
}

// Any row with a different usu_idpk means the tables hold someone else's session data.
bool OutroUsuarioGuardado(TDm& dm, std::int64_t usuario) {
    const auto query = dm.AbrirQuery(nullptr, "");
    query->setSql("select count(*) as outros from usuario where usu_idpk <> :usu_idpk");
    query->setParam("usu_idpk", usuario);
    query->open();
    return query->field("outros").asInteger() > 0;
}

}  // namespace

void SalvarLogin(TDm& dm, const TRespostaLogin& answer, const std::string& senha, bool lembrar) {
    const std::int64_t usuario = answer.Usu_idpk;
    const std::string anterior = EscolhaAnterior(dm, usuario);
    // Rows are kept only when the login is remembered and no other user is stored; they are then
    // replaced in place.
    const bool limpar = !lembrar || OutroUsuarioGuardado(dm, usuario);
    const std::string guardada = ScrambleText(senha);
    // Remembered only when the scrambled form gives the password back whole.
    const bool automatico = lembrar && UnscrambleText(guardada) == senha;

    // The wipe and every write share this transaction, which is committed only after the last
    // permission row.
    store::TTransacao transacao(dm.conexao());
    if (limpar) {
        dm.DatabaseClear();
    }
    Executar(dm,
             "replace into usuario(usu_idpk, usu_imagem_perfil, usu_nome, usu_email, usu_senha, "
             "login_automatico, caminho_imagem_local) values (:usu_idpk, :usu_imagem_perfil, :usu_nome, "
             ":usu_email, :usu_senha, :login_automatico, :caminho_imagem_local)",
             {{"usu_idpk", Id(usuario)},
              {"usu_imagem_perfil", answer.Usu_imagem_perfil},
              {"usu_nome", answer.Usu_nome},
              {"usu_email", answer.Usu_email},
              {"usu_senha", guardada},
              {"login_automatico", std::string(automatico ? "S" : "N")},
              {"caminho_imagem_local", std::string()}});
    const bool unico = answer.Usuario_empresa.size() == 1;
    for (const auto& link : answer.Usuario_empresa) {
        // A link without a company still gets its link row, and only its first company is written.
        if (!link.Empresa.empty()) {
            const auto& empresa = link.Empresa.front();
            Executar(
                dm,
                "replace into empresa(emp_idpk, emp_sistema_idpk, emp_nome_razaosocial, emp_nome_fantasia, "
                "emp_cnpj_cpf) values (:emp_idpk, :emp_sistema_idpk, :emp_nome_razaosocial, "
                ":emp_nome_fantasia, :emp_cnpj_cpf)",
                {{"emp_idpk", Id(empresa.Emp_idpk)},
                 {"emp_sistema_idpk", Id(empresa.Emp_sistema_idpk)},
                 {"emp_nome_razaosocial", empresa.Emp_nome_razaosocial},
                 {"emp_nome_fantasia", empresa.Emp_nome_fantasia},
                 {"emp_cnpj_cpf", empresa.Emp_cnpj_cpf}});
        }
        // For example, an earlier choice "12" among links 11, 12 and 13 marks only 12 "S".
        const bool padrao = unico || anterior.empty() || std::to_string(link.Use_idpk) == anterior;
        Executar(
            dm,
            "replace into usuario_empresa(use_idpk, use_usuario_idpk, use_empresa_idpk, use_acessocompleto, "
            "use_usuario_tipo_idpk, use_status, padrao) values (:use_idpk, :use_usuario_idpk, "
            ":use_empresa_idpk, :use_acessocompleto, :use_usuario_tipo_idpk, :use_status, :padrao)",
            {{"use_idpk", Id(link.Use_idpk)},
             {"use_usuario_idpk", Id(link.Use_usuario_idpk)},
             {"use_empresa_idpk", Id(link.Use_empresa_idpk)},
             {"use_acessocompleto", Id(link.Use_acessocompleto)},
             {"use_usuario_tipo_idpk", Id(link.Use_usuario_tipo_idpk)},
             {"use_status", link.Use_status},
             {"padrao", std::string(padrao ? "S" : "N")}});
        for (const auto& p : link.Usuario_tipo_permissao) {
            Executar(dm,
                     "replace into usuario_tipo_permissao(upp_idpk, upp_usuario_tipo_idpk, upp_empresa_idpk, "
                     "upp_permissao, upp_funcionalidade_chave, upp_grupo, upp_descricao) values (:upp_idpk, "
                     ":upp_usuario_tipo_idpk, :upp_empresa_idpk, :upp_permissao, :upp_funcionalidade_chave, "
                     ":upp_grupo, :upp_descricao)",
                     {{"upp_idpk", Id(p.Upp_idpk)},
                      {"upp_usuario_tipo_idpk", Id(p.Upp_usuario_tipo_idpk)},
                      {"upp_empresa_idpk", Id(p.Upp_empresa_idpk)},
                      {"upp_permissao", Id(p.Upp_permissao)},
                      {"upp_funcionalidade_chave", p.Upp_funcionalidade_chave},
                      {"upp_grupo", p.Upp_grupo},
                      {"upp_descricao", p.Upp_descricao}});
        }
    }
    transacao.Commit();
    // The session is loaded only after the commit, so it reads the rows just written.
    dm.SetUsuario(std::to_string(usuario));
}

std::string EncerrarSessao(TDm& dm) {
    std::string email;
    // Read before the wipe, which removes the user row; it stays empty when nobody is signed in.
    if (dm.qrUsuario().active() && !dm.qrUsuario().eof()) {
        email = dm.qrUsuario().field("usu_email").asString();
    }
    // The registrations go first: removing them needs the session's token, which Logof ends.
    push::PushNotificationRemoverServidor(dm);
    // Without an API the platform logoff is skipped, but the local wipe still runs.
    if (dm.api) {
        dm.api->Login().Logof();
    }
    // A failed wipe is only logged, so the caller still gets the e-mail.
    try {
        dm.DatabaseClear();
    } catch (...) {
        log::CaughtException("logout's wipe of the session");
    }
    return email;
}

}  // namespace quenbal::screens
