/*
 * Reads the update settings, builds the server addresses from them and fetches small texts with a
 * GET that waits for its answer. Settings are looked up again on each call, so a changed
 * environment variable counts from the next call on. The time limits are plain variables shared by
 * the whole process, without locking.
 */
#include "shell/classAtualizacao.h"

#include "shell/AtualizacaoPadrao.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace atualizacao {

namespace {

int sConexaoMs = 15000;
int sDownloadMs = 60000;

QString configuracao(const char *variavel, const char *padrao) {
    const QString valor = qEnvironmentVariable(variavel).trimmed();
    return valor.isEmpty() ? QString::fromUtf8(padrao).trimmed() : valor;
}

QString resolver(const QString &caminho) {
    // Link rules apply: against a base path of /a/b, the path c gives /a/c, because the last
    // segment is replaced, while against /a/b/ it gives /a/b/c.
    return QUrl(enderecoServidor()).resolved(QUrl(caminho)).toString();
}

} // namespace

QString enderecoServidor() {
    return configuracao("TALVO_UPDATE_URL", TALVO_PADRAO_UPDATE_URL);
}

QString caminhoBuildAtual() {
    return configuracao("TALVO_UPDATE_BUILD_PATH", TALVO_PADRAO_UPDATE_BUILD_PATH);
}

QString caminhoInstalador() {
    return configuracao("TALVO_UPDATE_INSTALLER_PATH", TALVO_PADRAO_UPDATE_INSTALLER_PATH);
}

QString editor() {
    return configuracao("TALVO_UPDATE_PUBLISHER", TALVO_PADRAO_UPDATE_PUBLISHER);
}

QString enderecoBuildAtual() {
    return resolver(caminhoBuildAtual());
}

QString enderecoInstalador() {
    return resolver(caminhoInstalador());
}

QString nomeArquivoInstalador() {
    // A URL whose path ends in a slash has no file name, hence the fixed one below.
    const QString nome = QUrl(enderecoInstalador()).fileName();
    return nome.isEmpty() ? QStringLiteral("setup_talvo.exe") : nome;
}

int tempoLimiteConexaoMs() {
    return sConexaoMs;
}

int tempoLimiteDownloadMs() {
    return sDownloadMs;
}

void definirTemposLimite(int conexaoMs, int downloadMs) {
    sConexaoMs = conexaoMs;
    sDownloadMs = downloadMs;
}

} // namespace atualizacao

namespace {

// Blanks and control characters, as the server's text file may end in either.
QString semBrancosNasPontas(const QString &texto) {
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto.at(inicio).unicode() <= u' ')
        ++inicio;
    // Stopping at `inicio` makes a text of nothing but blanks come out empty instead of crossing
    // the bounds.
    while (fim > inicio && texto.at(fim - 1).unicode() <= u' ')
        --fim;
    return texto.mid(inicio, fim - inicio);
}

} // namespace

QString navegarHTTP(const QString &url) {
    // The failure value stands until a complete answer replaces it. A 200 with an empty body
    // therefore returns an empty text, not "erro".
    QString resultado = QStringLiteral("erro");
    QNetworkAccessManager rede;
    QNetworkRequest pedido{QUrl(url)};
    // When the limit passes without data moving, Qt aborts the request, which also emits finished
    // and so ends the wait.
    pedido.setTransferTimeout(atualizacao::tempoLimiteConexaoMs());
    pedido.setHeader(QNetworkRequest::UserAgentHeader,
                     QStringLiteral("Talvo/%1").arg(atualizacao::kBuildAtual));
    QNetworkReply *resposta = rede.get(pedido);
    // This loop delivers user events too, so the caller's window can be entered again before the
    // function returns.
    QEventLoop espera;
    QObject::connect(resposta, &QNetworkReply::finished, &espera, &QEventLoop::quit);
    // A reply that has already finished will not emit again, and entering the loop then would wait
    // with nothing to end it.
    if (!resposta->isFinished())
        espera.exec();
    // The loop also ends when the program does, possibly before the answer is complete.
    if (resposta->isFinished() && resposta->error() == QNetworkReply::NoError &&
        resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
        resultado = semBrancosNasPontas(QString::fromUtf8(resposta->readAll()));
    // Deleted while `rede`, its parent, is still alive, so the reply leaves the parent's child
    // list before `rede` is destroyed.
    delete resposta;
    return resultado;
}
