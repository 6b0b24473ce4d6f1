/*
 * Carries out the talvo-cli commands that deal with the banks: managing connections, charging an
 * invoice, asking for received Pix and returning one. executarBanco picks the handler, which
 * parses its options through analisar, checks its arguments and only then opens the database with
 * abrirBanco, so a mistyped command touches no data. Results go to t.saida, messages about errors
 * to t.erros, and the handler's return value becomes the exit code. The service answers through
 * callbacks; esperar turns them into plain return values by running an event loop, which needs a
 * QCoreApplication to exist.
 */
#include "cli/ComandosBanco.h"

#include "apipix/Conexoes.h"
#include "apipix/ServicoApiPix.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "pix/ValorDigitado.h"
#include "platform/AppData.h"
#include "storage/ApiPix.h"
#include "storage/Migracoes.h"

#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

// Prefix of the error messages, and also the program name that the option parser expects as its
// first argument.
const QString kPrograma = u"talvo-cli"_s;

// Prints the mistake with a pointer to the command's help and returns kUso, so a caller can report
// and leave in one statement.
int uso(Terminal &t, const QString &msg, const QString &comando) {
    t.erros << kPrograma << u": "_s << msg << Qt::endl
            << u"Veja \"talvo-cli "_s << comando << u" --help\"."_s << Qt::endl;
    return kUso;
}

// For a command that was well formed but could not be carried out: no pointer to the help, and
// kRecusado as the code.
int recusa(Terminal &t, const QString &msg) {
    t.erros << kPrograma << u": "_s << msg << Qt::endl;
    return kRecusado;
}

// Reads the options; on --help prints `ajuda` and gives 0, on a mistake gives 2.
std::optional<int> analisar(QCommandLineParser &p, const QList<QCommandLineOption> &opcoes,
                            const QString &comando, const QString &ajuda, const QStringList &resto,
                            Terminal &t) {
    // Makes "-nome X" mean the same as "--nome X" instead of the separate letters n, o, m and e.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    p.addOptions(opcoes);
    p.addOption(QCommandLineOption(QStringList{u"h"_s, u"help"_s, u"ajuda"_s}));
    // parse reports a mistake to the caller, where process would end the program itself. It skips
    // the first list item as the program name, hence kPrograma in front; without it the first real
    // argument would be lost.
    if (!p.parse(QStringList{kPrograma} + resto))
        return uso(t, p.errorText(), comando);
    if (p.isSet(u"help"_s)) {
        t.saida << ajuda << Qt::endl;
        return kCerto;
    }
    // No value means that the caller goes on; any value is the exit code it must return at once.
    return std::nullopt;
}

// Outcome of abrirBanco: either an open connection, or a null one with the reason in `erro`.
// Callers test the pointer.
struct Banco {
    std::unique_ptr<db::Connection> conexao;
    QString erro;
};

Banco abrirBanco() {
    Banco b;
    const QString arquivo = platform::appData().path + u"talvo.db"_s;
    // Checked before opening, so that a missing database gets a message naming the path where it
    // was expected.
    if (!QFileInfo(arquivo).isFile()) {
        b.erro = u"Não há banco de dados em \"%1\"."_s.arg(QDir::toNativeSeparators(arquivo));
        return b;
    }
    try {
        b.conexao = std::make_unique<db::Connection>();
        b.conexao->setDatabase(arquivo);
        b.conexao->open(db::Connection::OpenMode::ReadWrite);
        // A newer release's database is not changed by this build, as the program itself
        // opens it read-only.
        if (storage::versaoDe(*b.conexao) > storage::kVersaoEsquema) {
            // The connection is dropped along with setting the error, because callers take a
            // non-null pointer as success.
            b.conexao.reset();
            b.erro = u"O banco de dados foi gravado por uma versão mais nova do Talvo e não será "
                     "alterado por esta; atualize o programa."_s;
            return b;
        }
        // Comes after the version check, so that no table is created in a database that is about
        // to be turned down.
        storage::RepositorioApiPix(*b.conexao).criarTabelas();
    } catch (const db::Error &e) {
        // The object may already exist when opening or creating the tables throws; it must not
        // reach the caller half prepared.
        b.conexao.reset();
        b.erro = u"Não foi possível abrir o banco de dados: "_s + e.message();
    }
    return b;
}

// Waits for a callback and returns what it was given. `chamar` receives a function that stores the
// result and ends the loop. That function refers to the locals here, so it must not be called
// after this returns, and it has to be called at some point or the wait does not end.
template <typename R, typename F> R esperar(F &&chamar) {
    QEventLoop laco;
    std::optional<R> r;
    chamar([&](const R &x) {
        r = x;
        laco.quit();
    });
    // The callback may already have run inside `chamar`. Its quit came before the loop started and
    // has no effect on a later exec, which would then wait for ever; so the loop is skipped when a
    // result is there.
    if (!r)
        laco.exec();
    return *r;
}

bool lerArquivo(const QString &nome, QByteArray &dados, QString &erro) {
    QFile f(nome);
    if (!f.open(QIODevice::ReadOnly)) {
        erro = u"Não foi possível ler \"%1\": %2"_s.arg(QDir::toNativeSeparators(nome),
                                                        f.errorString());
        return false;
    }
    // Takes in at most 1 MiB (1024 * 1024 bytes).
    dados = f.read(1024 * 1024);
    return true;
}

const QString kAjudaBanco =
    u"talvo-cli banco: as conexões com a API Pix dos bancos.\n\n"
    "Uso:\n"
    "  talvo-cli banco adicionar --nome N --url URL --token-url URL --client-id ID\n"
    "      --client-secret-arquivo ARQ --certificado ARQ.p12|ARQ.pem [--chave-privada ARQ.pem]\n"
    "      [--senha-arquivo ARQ] [--ca ARQ.pem] --chave-pix CHAVE [--chave-pix CHAVE...]\n"
    "  talvo-cli banco listar\n"
    "  talvo-cli banco testar [N]\n"
    "  talvo-cli banco remover N\n\n"
    "Os segredos (client secret, senha do certificado, chave privada) são lidos de arquivos, "
    "nunca da linha de comando, e guardados no cofre de senhas do sistema.\n"
    "Códigos de saída: 0 deu certo; 1 recusado pelo banco ou pelas regras (ou falha de rede); "
    "2 erro de uso."_s;

// Works in three stages: the subcommand and its options, then the argument counts and the files of
// "adicionar", and last the database with the action itself.
int banco(const QStringList &resto, Terminal &t) {
    const QString sub = resto.value(0);
    // Help that was asked for goes to the normal output with kCerto; a missing subcommand prints
    // the same text as an error with kUso.
    if (sub.isEmpty() || sub == u"--help"_s || sub == u"-h"_s || sub == u"--ajuda"_s) {
        (sub.isEmpty() ? t.erros : t.saida) << kAjudaBanco << Qt::endl;
        return sub.isEmpty() ? kUso : kCerto;
    }
    QCommandLineParser p;
    QList<QCommandLineOption> opcoes;
    if (sub == u"adicionar"_s) {
        // The options are declared for "adicionar" alone, so "listar --nome X" is refused by the
        // parser as an unknown option.
        for (const char *n : {"nome", "url", "token-url", "client-id", "client-secret-arquivo",
                              "certificado", "chave-privada", "senha-arquivo", "ca", "chave-pix"})
            opcoes << QCommandLineOption(QString::fromLatin1(n), QString(), u"valor"_s);
    } else if (sub != u"listar"_s && sub != u"testar"_s && sub != u"remover"_s) {
        return uso(t, u"Subcomando desconhecido: \"%1\"."_s.arg(sub), u"banco"_s);
    }
    // mid(1) drops the subcommand, which would otherwise count as a positional argument in the
    // checks below.
    if (const auto fim = analisar(p, opcoes, u"banco"_s, kAjudaBanco, resto.mid(1), t))
        return *fim;
    const QStringList pos = p.positionalArguments();
    if ((sub == u"adicionar"_s || sub == u"listar"_s) && !pos.isEmpty())
        return uso(t, u"Argumento a mais: \"%1\"."_s.arg(pos.first()), u"banco"_s);
    if (sub == u"remover"_s && pos.size() != 1)
        return uso(t, u"Diga o nome da conexão a remover."_s, u"banco"_s);
    if (sub == u"testar"_s && pos.size() > 1)
        return uso(t, u"Diga no máximo uma conexão."_s, u"banco"_s);

    apipix::NovaConexao nova;
    if (sub == u"adicionar"_s) {
        // An option given with an empty value is refused just like one left out. The private key,
        // the password file and the authority are not in this list because they are optional.
        for (const char *n : {"nome", "url", "token-url", "client-id", "client-secret-arquivo",
                              "certificado", "chave-pix"}) {
            if (p.value(QString::fromLatin1(n)).isEmpty())
                return uso(t, u"Falta --%1."_s.arg(QLatin1String(n)), u"banco"_s);
        }
        nova.nome = p.value(u"nome"_s);
        nova.url = p.value(u"url"_s);
        nova.urlToken = p.value(u"token-url"_s);
        nova.clientId = p.value(u"client-id"_s);
        // values keeps every repetition, where value gives the last one: "--chave-pix A
        // --chave-pix B" yields both A and B.
        nova.chaves = p.values(u"chave-pix"_s);
        QString erro;
        // Stops at the first file that cannot be read, so `erro` speaks of that one. Optional
        // files are read only if their option was given.
        if (!lerArquivo(p.value(u"client-secret-arquivo"_s), nova.clientSecret, erro) ||
            !lerArquivo(p.value(u"certificado"_s), nova.certificado, erro) ||
            (p.isSet(u"chave-privada"_s) &&
             !lerArquivo(p.value(u"chave-privada"_s), nova.chavePrivada, erro)) ||
            (p.isSet(u"senha-arquivo"_s) &&
             !lerArquivo(p.value(u"senha-arquivo"_s), nova.senha, erro)) ||
            (p.isSet(u"ca"_s) && !lerArquivo(p.value(u"ca"_s), nova.ca, erro)))
            return uso(t, erro, u"banco"_s);
        // A secret file ends, as text files do, with a line break that is not part of it.
        while (nova.clientSecret.endsWith('\n') || nova.clientSecret.endsWith('\r'))
            nova.clientSecret.chop(1);
        // The same for the password: "abc\r\n" loses first \n and then \r, leaving "abc". Spaces
        // at the end are kept, as they may belong to it.
        while (nova.senha.endsWith('\n') || nova.senha.endsWith('\r'))
            nova.senha.chop(1);
    }

    Banco b = abrirBanco();
    if (!b.conexao)
        return uso(t, b.erro, u"banco"_s);
    // Refers to the connection owned by `b`, which has to stay in scope for the rest of the
    // function.
    db::Connection &dbc = *b.conexao;
    try {
        if (sub == u"adicionar"_s) {
            const QString erro = apipix::adicionarConexao(dbc, nova);
            if (!erro.isEmpty())
                return recusa(t, erro);
            t.saida << u"Conexão \"%1\" gravada."_s.arg(nova.nome.trimmed()) << Qt::endl;
            return kCerto;
        }
        if (sub == u"remover"_s) {
            const QString erro = apipix::removerConexao(dbc, pos.first());
            if (!erro.isEmpty())
                return recusa(t, erro);
            t.saida << u"Conexão \"%1\" removida."_s.arg(pos.first()) << Qt::endl;
            return kCerto;
        }
        // Adding and removing have returned by now; the list serves "listar" and a "testar"
        // without a name.
        const QList<storage::RegistroConexao> todas = storage::RepositorioApiPix(dbc).conexoes();
        if (sub == u"listar"_s) {
            if (todas.isEmpty())
                t.saida << u"Nenhuma conexão com banco."_s << Qt::endl;
            for (const storage::RegistroConexao &c : todas)
                t.saida << c.nome << u"\t"_s << c.url << u"\tclient_id "_s << c.clientId
                        << u"\tcertificado "_s << c.formato.toUpper() << u"\tchaves: "_s
                        << c.chaves.join(u", "_s) << Qt::endl;
            return kCerto;
        }
        // testar
        QStringList nomes;
        // Without a name every stored connection is tested; a given name goes to the service as
        // typed, without being looked up here.
        if (pos.isEmpty()) {
            for (const storage::RegistroConexao &c : todas)
                nomes << c.nome;
            if (nomes.isEmpty())
                return recusa(t, u"Não há conexão com banco para testar."_s);
        } else {
            nomes << pos.first();
        }
        apipix::ServicoApiPix servico(dbc);
        // One failure settles the exit code but does not stop the loop: with results good, bad,
        // good, two lines go to the output, one to the errors, and the code is kRecusado.
        int codigo = kCerto;
        for (const QString &n : nomes) {
            const apipix::Resultado r =
                esperar<apipix::Resultado>([&](auto cb) { servico.testar(n, cb); });
            if (r.ok) {
                t.saida << r.texto << Qt::endl;
            } else {
                t.erros << kPrograma << u": "_s << r.texto << Qt::endl;
                codigo = kRecusado;
            }
        }
        return codigo;
    } catch (const db::Error &e) {
        return recusa(t, e.message());
    }
}

int cobrar(const QStringList &resto, Terminal &t) {
    QCommandLineParser p;
    const QString ajuda =
        u"talvo-cli cobrar ID_FATURA [--cpf-cnpj DOC]: cria a cobrança da fatura no banco da sua "
        "chave (cobv quando tem vencimento, cob sem vencimento) e escreve o código \"copia e "
        "cola\" numa linha. --cpf-cnpj guarda o CPF ou CNPJ do cliente na fatura; uma fatura com "
        "vencimento precisa dele."_s;
    if (const auto fim = analisar(p, {QCommandLineOption(u"cpf-cnpj"_s, QString(), u"doc"_s)},
                                  u"cobrar"_s, ajuda, resto, t))
        return *fim;
    const QStringList pos = p.positionalArguments();
    bool numero = false;
    const qlonglong id = pos.value(0).toLongLong(&numero);
    // value(0) gives an empty text when nothing was typed, and its conversion fails like that of
    // "12abc". Zero converts but is refused, as an invoice number must be positive.
    if (pos.size() != 1 || !numero || id <= 0)
        return uso(t, u"Diga o número de uma fatura."_s, u"cobrar"_s);
    QString doc;
    if (p.isSet(u"cpf-cnpj"_s)) {
        bool cnpj = false;
        // An empty result means that the text is not a valid document. Which of the two kinds it
        // is does not matter here, so `cnpj` is not read afterwards.
        doc = apipix::documentoDaApi(p.value(u"cpf-cnpj"_s), cnpj);
        if (doc.isEmpty())
            return uso(t,
                       u"\"%1\" não é um CPF (11 algarismos) nem um CNPJ (14)."_s.arg(
                           p.value(u"cpf-cnpj"_s).left(40)),
                       u"cobrar"_s);
    }
    Banco b = abrirBanco();
    if (!b.conexao)
        return uso(t, b.erro, u"cobrar"_s);
    try {
        storage::RepositorioApiPix repo(*b.conexao);
        // The service is given the invoice number alone, so the document has to be stored before
        // the charge is requested. It stays stored if the charge then fails. For an invoice that
        // is not found nothing is written, and the service's answer reports the outcome.
        if (!doc.isEmpty() && repo.faturaParaCobrar(id))
            repo.gravarDocumento(id, doc);
    } catch (const db::Error &e) {
        return recusa(t, e.message());
    }
    // Declared after `b`, so it is destroyed before the connection it was built on.
    apipix::ServicoApiPix servico(*b.conexao);
    const apipix::Resultado r =
        esperar<apipix::Resultado>([&](auto cb) { servico.cobrar(id, cb); });
    if (!r.ok)
        return recusa(t, r.texto);
    t.saida << r.texto << Qt::endl;
    return kCerto;
}

int recebidos(const QStringList &resto, Terminal &t) {
    QCommandLineParser p;
    const QString ajuda =
        u"talvo-cli recebidos [--desde AAAA-MM-DD]: pergunta a cada banco os Pix recebidos "
        "(desde a data, ou desde a última consulta) e marca como pagas as faturas que eles "
        "quitam; escreve uma linha por fatura marcada."_s;
    if (const auto fim = analisar(p, {QCommandLineOption(u"desde"_s, QString(), u"data"_s)},
                                  u"recebidos"_s, ajuda, resto, t))
        return *fim;
    if (!p.positionalArguments().isEmpty())
        return uso(t, u"Argumento a mais: \"%1\"."_s.arg(p.positionalArguments().first()),
                   u"recebidos"_s);
    // Stays without a value when --desde is absent, which the service receives as no date chosen.
    std::optional<QDate> desde;
    if (p.isSet(u"desde"_s)) {
        // A day that does not exist, such as 2025-02-30, gives an invalid date and is refused
        // below.
        const QDate d = QDate::fromString(p.value(u"desde"_s), u"yyyy-MM-dd"_s);
        if (!d.isValid())
            return uso(t, u"A data de --desde é AAAA-MM-DD."_s, u"recebidos"_s);
        desde = d;
    }
    Banco b = abrirBanco();
    if (!b.conexao)
        return uso(t, b.erro, u"recebidos"_s);
    apipix::ServicoApiPix servico(*b.conexao);
    const apipix::Recebidos r =
        esperar<apipix::Recebidos>([&](auto cb) { servico.consultarRecebidos(desde, cb); });
    // Invoices marked as paid go to the output, one line each, so it can be read by another
    // program. A Pix without an invoice is passed over in silence, and any other situation is
    // reported among the errors.
    for (const apipix::PixAplicado &a : r.aplicados) {
        if (a.situacao == apipix::PixAplicado::Situacao::Paga)
            t.saida << a.texto << Qt::endl;
        else if (a.situacao != apipix::PixAplicado::Situacao::SemFatura)
            t.erros << kPrograma << u": "_s << a.texto << Qt::endl;
    }
    for (const QString &e : r.erros)
        t.erros << kPrograma << u": "_s << e << Qt::endl;
    // The code follows r.ok alone; an entry reported as an error in the loop above does not change
    // it by itself.
    return r.ok ? kCerto : kRecusado;
}

int devolver(const QStringList &resto, Terminal &t) {
    QCommandLineParser p;
    const QString ajuda =
        u"talvo-cli devolver E2EID --valor V [--descricao T]: pede ao banco a devolução de V "
        "reais do Pix recebido E2EID."_s;
    if (const auto fim = analisar(p,
                                  {QCommandLineOption(u"valor"_s, QString(), u"valor"_s),
                                   QCommandLineOption(u"descricao"_s, QString(), u"texto"_s)},
                                  u"devolver"_s, ajuda, resto, t))
        return *fim;
    const QStringList pos = p.positionalArguments();
    if (pos.size() != 1)
        return uso(t, u"Diga o endToEndId do Pix a devolver."_s, u"devolver"_s);
    // The amount is handled in whole centavos, 10,50 being 1050. Text that cannot be read, zero
    // and negative amounts all end in the same message.
    const ValorLido v = LerValor(p.value(u"valor"_s));
    if (!v.erro.isEmpty() || v.centavos <= 0)
        return uso(t, u"Diga o valor a devolver com --valor (por exemplo 10,50)."_s, u"devolver"_s);
    Banco b = abrirBanco();
    if (!b.conexao)
        return uso(t, b.erro, u"devolver"_s);
    apipix::ServicoApiPix servico(*b.conexao);
    // The description is optional; without the option an empty text is passed on.
    const apipix::Resultado r = esperar<apipix::Resultado>(
        [&](auto cb) { servico.devolver(pos.first(), v.centavos, p.value(u"descricao"_s), cb); });
    if (!r.ok)
        return recusa(t, r.texto);
    t.saida << r.texto << Qt::endl;
    return kCerto;
}

} // namespace

// Returns whether the command is one of the four handled here, not whether it succeeded: that is
// in `codigo`, which keeps its old value when the answer is false. The caller must look at it only
// after true.
bool executarBanco(const QString &comando, const QStringList &resto, Terminal &t, int &codigo) {
    if (comando == u"banco"_s)
        codigo = banco(resto, t);
    else if (comando == u"cobrar"_s)
        codigo = cobrar(resto, t);
    else if (comando == u"recebidos"_s)
        codigo = recebidos(resto, t);
    else if (comando == u"devolver"_s)
        codigo = devolver(resto, t);
    else
        return false;
    return true;
}

} // namespace cli
