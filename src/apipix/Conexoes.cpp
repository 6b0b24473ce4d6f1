/*
 * Turns what the bank handed out into a stored connection, and a stored connection back into the
 * credentials a client presents. The record goes to the database and three secrets go to the
 * system's credential store, tied together by names built from the record's id. Adding checks its
 * input first, then writes record and secrets before committing, and deletes the secrets by hand
 * if a write fails, since the database cannot roll them back. Removing takes the secrets away
 * first and the record last. One certificate reader serves both adding and loading, so both follow
 * the same rules.
 */
#include "apipix/Conexoes.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "platform/Credenciais.h"
#include "platform/Pkcs12.h"
#include "storage/ApiPix.h"

#include <QBuffer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace apipix {

namespace {

// Id 7 with "senha" gives "apipix/7/senha". Stored secrets are found by this name alone, so a
// changed pattern would cut existing connections off from theirs.
QString nomeSegredo(qlonglong id, const char *parte) {
    return u"apipix/%1/%2"_s.arg(id).arg(QLatin1String(parte));
}

// The outcome of reading a certificate. The other fields count only while `erro` is empty, which
// is what both callers test.
struct Certificado {
    QSslCertificate certificado;
    QSslKey chave;
    QList<QSslCertificate> cadeia;
    QString erro;
};

bool ehPkcs12(const QByteArray &dados) {
    // PKCS#12 is DER (a SEQUENCE); a PEM file is text starting with "-----BEGIN".
    return !dados.isEmpty() && static_cast<unsigned char>(dados.at(0)) == 0x30;
}

// The first byte decides the format. From a PKCS#12 file the key comes along and `chave` is not
// looked at; a PEM certificate needs its key in `chave`. `senha` opens the PKCS#12 file or the
// encrypted PEM key.
Certificado lerCertificado(const QByteArray &cert, const QByteArray &chave,
                           const QByteArray &senha) {
    Certificado c;
    if (ehPkcs12(cert)) {
#ifdef Q_OS_WIN
        // Schannel in this Qt reads no PKCS#12: the system opens it, and Qt gets the parts.
        const platform::ConteudoPkcs12 p = platform::lerPkcs12(cert, senha);
        if (p.ok) {
            c.certificado = QSslCertificate(p.certificado, QSsl::Der);
            c.chave = QSslKey(p.chaveRsa, QSsl::Rsa, QSsl::Der, QSsl::PrivateKey);
            for (const QByteArray &o : p.outros)
                c.cadeia << QSslCertificate(o, QSsl::Der);
        }
        if (!p.ok || c.certificado.isNull() || c.chave.isNull())
            c.erro = u"Não foi possível abrir o certificado PKCS#12: a senha está errada ou o "
                     "arquivo não é um .p12/.pfx válido. %1"_s.arg(p.erro);
        return c;
#endif
        // QBuffer takes a pointer to a QByteArray that is not const, hence the copy.
        QByteArray copia = cert;
        QBuffer buf(&copia);
        buf.open(QIODevice::ReadOnly);
        if (!QSslCertificate::importPkcs12(&buf, &c.chave, &c.certificado, &c.cadeia, senha))
            c.erro = u"Não foi possível abrir o certificado PKCS#12: a senha está errada ou o "
                     "arquivo não é um .p12/.pfx válido."_s;
        return c;
    }
    const QList<QSslCertificate> lidos = QSslCertificate::fromData(cert, QSsl::Pem);
    if (lidos.isEmpty()) {
        c.erro = u"O arquivo do certificado não é um PKCS#12 (.p12/.pfx) nem um certificado "
                 "PEM."_s;
        return c;
    }
    // Order in the PEM file matters: the first certificate is taken as the client's own, the rest
    // as its chain.
    c.certificado = lidos.first();
    c.cadeia = lidos.mid(1);
    if (chave.isEmpty()) {
        c.erro = u"Um certificado PEM precisa da sua chave privada (--chave-privada)."_s;
        return c;
    }
    // QSslKey has to be told the algorithm and comes out null when the data does not fit it, so
    // RSA is tried first, then EC.
    for (QSsl::KeyAlgorithm alg : {QSsl::Rsa, QSsl::Ec}) {
        c.chave = QSslKey(chave, alg, QSsl::Pem, QSsl::PrivateKey, senha);
        if (!c.chave.isNull())
            break;
    }
    if (c.chave.isNull())
        c.erro = u"Não foi possível ler a chave privada PEM (RSA ou EC): o arquivo não é uma "
                 "chave ou a senha está errada."_s;
    else if (c.certificado.publicKey().toDer().isEmpty())
        c.erro = u"O certificado PEM não traz uma chave pública legível."_s;
    return c;
}

// Cleans up while another failure is being reported, so the results are ignored; some of the names
// may not have been written yet.
void apagarSegredos(qlonglong id) {
    for (const QString &n : nomesDosSegredos(id))
        platform::apagarSegredo(n);
}

} // namespace

QStringList nomesDosSegredos(qlonglong idConexao) {
    // credenciaisDe reads these by position (0 client secret, 1 certificate or key, 2 password),
    // so the order must stay.
    return {nomeSegredo(idConexao, "client_secret"), nomeSegredo(idConexao, "certificado"),
            nomeSegredo(idConexao, "senha")};
}

QString recusaDeEndereco(const QString &url) {
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    // QUrl lowercases the scheme, so HTTPS in capitals passes as well. An address with a user name
    // or password before the host is refused, which keeps login data out of the stored record.
    if (!u.isValid() || u.scheme() != u"https"_s || u.host().isEmpty() || !u.userInfo().isEmpty())
        return u"O endereço \"%1\" não serve: a API Pix só é usada por https://, com o nome do "
               "servidor."_s.arg(url.left(200));
    return {};
}

QString adicionarConexao(db::Connection &banco, const NovaConexao &nova) {
    const QString nome = nova.nome.trimmed();
    if (nome.isEmpty() || nome.size() > 60)
        return u"Dê à conexão um nome de 1 a 60 caracteres."_s;
    for (const QString &u : {nova.url, nova.urlToken}) {
        const QString recusa = recusaDeEndereco(u);
        if (!recusa.isEmpty())
            return recusa;
    }
    if (nova.clientId.trimmed().isEmpty())
        return u"Falta o client_id que o banco deu."_s;
    if (nova.clientSecret.isEmpty())
        return u"Falta o client_secret que o banco deu."_s;
    if (nova.chaves.isEmpty())
        return u"Diga qual das suas chaves Pix recebe por esta conexão."_s;
    const Certificado cert = lerCertificado(nova.certificado, nova.chavePrivada, nova.senha);
    if (!cert.erro.isEmpty())
        return cert.erro;
    if (!nova.ca.isEmpty() && QSslCertificate::fromData(nova.ca, QSsl::Pem).isEmpty())
        return u"O arquivo de autoridades (--ca) não traz certificados PEM."_s;

    storage::RepositorioApiPix repo(banco);
    repo.criarTabelas();
    storage::RegistroConexao reg;
    reg.nome = nome;
    reg.url = nova.url.trimmed();
    reg.tokenUrl = nova.urlToken.trimmed();
    reg.clientId = nova.clientId.trimmed();
    const bool p12 = ehPkcs12(nova.certificado);
    // The format decides what the "certificado" secret holds: the whole file for p12, only the
    // private key for pem. A PEM certificate is public and stays in the record. credenciaisDe
    // depends on this same split.
    reg.formato = p12 ? u"p12"_s : u"pem"_s;
    if (!p12)
        reg.certificado = nova.certificado;
    reg.ca = nova.ca;
    // A key must be stored already and belong to no other connection. The same key given twice is
    // kept once.
    for (const QString &k : nova.chaves) {
        const std::optional<qlonglong> id = repo.idDaChave(k);
        if (!id)
            return u"A chave Pix \"%1\" não está entre as suas chaves."_s.arg(k.left(100));
        if (repo.conexaoDaChave(*id))
            return u"A chave Pix \"%1\" já pertence a outra conexão."_s.arg(k.left(100));
        if (!reg.idChaves.contains(*id))
            reg.idChaves << *id;
    }
    if (repo.conexao(nome))
        return u"Já existe uma conexão chamada \"%1\"."_s.arg(nome);

    // The record goes in first because the secrets' names need its id. The commit waits until
    // every secret is written, so no record is left without its secrets.
    banco.exec(u"BEGIN IMMEDIATE"_s);
    qlonglong id = 0;
    try {
        id = repo.inserirConexao(reg);
        // The private key travels in the store: the whole PKCS#12 file, or the PEM key.
        const QList<std::pair<QString, QByteArray>> segredos{
            {nomeSegredo(id, "client_secret"), nova.clientSecret},
            {nomeSegredo(id, "certificado"), p12 ? nova.certificado : nova.chavePrivada},
            {nomeSegredo(id, "senha"), nova.senha}};
        // An empty password is written too: credenciaisDe gives up unless all three secrets can be
        // read.
        for (const auto &[n, v] : segredos) {
            const platform::Segredo s = platform::gravarSegredo(n, v);
            if (!s.ok) {
                apagarSegredos(id);
                banco.exec(u"ROLLBACK"_s);
                return u"A conexão não foi gravada: "_s + s.erro;
            }
        }
        banco.exec(u"COMMIT"_s);
    } catch (const db::Error &e) {
        try {
            banco.exec(u"ROLLBACK"_s);
        } catch (...) {
        }
        // `id` is still 0 when the insert itself failed, and then no secret was written.
        if (id)
            apagarSegredos(id);
        return u"A conexão não foi gravada: "_s + e.message();
    }
    return {};
}

QString removerConexao(db::Connection &banco, const QString &nome) {
    storage::RepositorioApiPix repo(banco);
    repo.criarTabelas();
    const std::optional<storage::RegistroConexao> c = repo.conexao(nome.trimmed());
    if (!c)
        return u"Não há conexão chamada \"%1\"."_s.arg(nome.left(100));
    // The record goes last, so that after a failure the connection can still be found by name and
    // removed again. On that second try the secrets already deleted answer `naoExiste` and are
    // passed over.
    for (const QString &n : nomesDosSegredos(c->id)) {
        const platform::Segredo s = platform::apagarSegredo(n);
        if (!s.ok && !s.naoExiste)
            return u"A conexão não foi removida: "_s + s.erro;
    }
    repo.removerConexao(c->id);
    return {};
}

std::optional<Credenciais> credenciaisDe(const storage::RegistroConexao &conexao, QString &erro) {
    const QStringList nomes = nomesDosSegredos(conexao.id);
    QList<QByteArray> valores;
    for (const QString &n : nomes) {
        const platform::Segredo s = platform::lerSegredo(n);
        if (!s.ok) {
            erro = u"Não foi possível ler os segredos da conexão \"%1\": %2"_s.arg(conexao.nome,
                                                                                   s.erro);
            return std::nullopt;
        }
        valores << s.valor;
    }
    const bool p12 = conexao.formato == u"p12"_s;
    // For p12 the secret is the certificate file and no separate key is passed; for pem the
    // certificate comes from the record and the secret is its key.
    const Certificado cert = lerCertificado(p12 ? valores[1] : conexao.certificado,
                                            p12 ? QByteArray() : valores[1], valores[2]);
    if (!cert.erro.isEmpty()) {
        erro = cert.erro;
        return std::nullopt;
    }
    Credenciais c;
    c.clientId = conexao.clientId;
    c.clientSecret = valores[0];
    c.certificado = cert.certificado;
    c.chave = cert.chave;
    c.cadeia = cert.cadeia;
    c.cas = QSslCertificate::fromData(conexao.ca, QSsl::Pem);
    return c;
}

} // namespace apipix
