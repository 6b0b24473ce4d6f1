/*
 * Runs a self-update from the user's consent to the signal that ends the program. updateNow drives
 * it: it removes an earlier installer, has baixarArquivo fetch the new one and, where the platform
 * has a signature suffix, the signature file beside it, then checks the signature. baixarArquivo
 * blocks its caller but keeps events running in a nested loop, so other slots can run meanwhile,
 * and FAtualizando turns a second update away. Download failures travel as exceptions to
 * updateNow, which logs them, and an installer is started only after it passed the check.
 */
#include "update/unFrmUpdateApps.h"

#include "platform/AppData.h"
#include "platform/Arquivos.h"
#include "platform/Assinatura.h"
#include "shell/classAtualizacao.h"
#include "shell/unFrmMsg.h"
#include "widgets/Centralizar.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>

#include <stdexcept>

// Becomes null by itself when the window is destroyed, so users must test it first.
QPointer<TfrmUpdateApps> frmUpdateApps;

namespace {

// Doubles as state: btnAcaoClick lets the button close the window only while it carries this text.
const QString kFechar = QStringLiteral("Fechar");
const QString kErroBaixar = QStringLiteral(
    "Houve um problema ao baixar /  instalar os arquivos necessários. Por favor tente novamente "
    "ou entre em contato conosco pela seção de Suporte Técnico");

class ErroAtualizacao : public std::runtime_error {
public:
    // The text is kept as UTF-8, which is also how qWarning reads its %s arguments.
    explicit ErroAtualizacao(const QString &texto) : std::runtime_error(texto.toStdString()) {}
};

QFont fontePixels(const QString &familia, int pixels) {
    QFont f(familia);
    f.setPixelSize(pixels);
    return f;
}

// A status such as 404 or 500 still brings a whole body; only a failed transfer is an error
// here, so that what the server sent is judged by its signature like anything else.
bool falhaDeTransferencia(QNetworkReply::NetworkError e) {
    // Qt maps a 404 to ContentNotFoundError, inside the first range, and a 500 to
    // InternalServerError, the start of the last; neither counts as a failed transfer.
    const bool statusHttp =
        (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError) ||
        e == QNetworkReply::ProtocolInvalidOperationError ||
        (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
    return e != QNetworkReply::NoError && !statusHttp;
}

// Qt's reason is English; the user reads Portuguese.
QString motivoDaRede(QNetworkReply::NetworkError e) {
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("o servidor recusou a conexão");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("o servidor fechou a conexão");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("o servidor não foi encontrado (confira a conexão com a internet)");
    case QNetworkReply::TimeoutError:
    // An expired transfer timeout can be reported as a cancelled operation, so both codes share
    // this text.
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("o servidor demorou demais para responder");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("a conexão segura com o servidor falhou");
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return QStringLiteral("a conexão com a internet caiu");
    default:
        return QStringLiteral("erro de rede (código %1)").arg(int(e));
    }
}

} // namespace

TfrmUpdateApps::TfrmUpdateApps(QWidget *parent) : QWidget(parent) {
    setupUi(this);
    frmUpdateApps = this;
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(fontePixels(QStringLiteral("Tahoma"), 15));
    lbTitle->setFont(fontePixels(QStringLiteral("Tahoma"), 24));
    lbDescricao->setFont(fontePixels(QStringLiteral("Tahoma"), 13));
    lbDescricao->setStyleSheet(QStringLiteral("color: rgb(128,128,128);"));
    const QString estiloGauge =
        QStringLiteral("QProgressBar { border: none; background-color: rgb(234,234,234); }"
                       "QProgressBar::chunk { background-color: rgb(0,255,64); }");
    Gauge1->setStyleSheet(estiloGauge);
    Gauge2->setStyleSheet(estiloGauge);
    btnAcao->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(btnAcao);
    connect(btnAcao, &QPushButton::clicked, this, &TfrmUpdateApps::btnAcaoClick);
}

// Recentres the window each time it is shown, on the screen it is on.
void TfrmUpdateApps::showEvent(QShowEvent *event) {
    centralizarNaTela(this);
    QWidget::showEvent(event);
}

QString TfrmUpdateApps::arquivoInstaladorLocal() {
    return platform::appData().path + atualizacao::nomeArquivoInstalador();
}

// The maxima go in before the values because a progress bar ignores a value outside its range.
// With minimum and maximum both 0 a bar shows a busy indicator instead of a percentage.
void TfrmUpdateApps::zerarProgresso(const QString &titulo, const QString &status,
                                    const QString &descricao, int maxTotal, int maxAtual) {
    lbTitle->setText(titulo);
    lbStatus->setText(status);
    lbDescricao->setText(descricao);
    setMaxTotal(maxTotal);
    setMaxAtual(maxAtual);
    stepTotal(0);
    Gauge2->setValue(0);
}

void TfrmUpdateApps::setMaxTotal(int valor) {
    Gauge1->setMaximum(valor);
}

void TfrmUpdateApps::stepTotal(int valor) {
    Gauge1->setValue(valor);
}

void TfrmUpdateApps::setMaxAtual(int valor) {
    Gauge2->setMaximum(valor);
}

void TfrmUpdateApps::stepAtual(int valor, const QString &descricao) {
    Gauge2->setValue(valor);
    lbDescricao->setText(descricao);
    // The download runs on the GUI thread, so the window repaints and answers here. Slots may
    // therefore run before this returns, including the one that receives the next piece.
    QCoreApplication::processEvents();
}

void TfrmUpdateApps::mudarStatus(const QString &texto) {
    lbStatus->setText(texto);
    QCoreApplication::processEvents();
}

void TfrmUpdateApps::baixarArquivo(const QString &aURL, const QString &aDestino) {
    gMaxAtual = 0;
    // Until commit() succeeds the data stays in the temporary file; each throw below discards it
    // and leaves whatever was at aDestino untouched.
    QSaveFile arquivo(aDestino);
    // Unbuffered: QSaveFile::commit() misses a write that fails while it flushes its buffer (a
    // full disk) and would put a short file in place; unbuffered, every failed write is seen.
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw ErroAtualizacao(
            QStringLiteral("não foi possível criar \"%1\": %2")
                .arg(aDestino, platform::motivoDaFalhaAoGravar(aDestino, arquivo.errorString())));

    QNetworkAccessManager rede;
    QNetworkRequest pedido{QUrl(aURL)};
    pedido.setTransferTimeout(atualizacao::tempoLimiteDownloadMs());
    pedido.setHeader(QNetworkRequest::UserAgentHeader,
                     QStringLiteral("Talvo/%1").arg(atualizacao::kBuildAtual));
    // The reply belongs to `rede`, so it is destroyed when this method returns or throws.
    QNetworkReply *resposta = rede.get(pedido);

    qint64 lidos = 0;
    bool falhaGravacao = false;
    // Runs for each arrival of data; the progress step lets pending messages run, which may
    // deliver the next piece before this one returns, so each call writes what it read first.
    auto receber = [&] {
        // abort() closes the reply, and a closed device must not be read.
        if (!resposta->isOpen())
            return;
        const QByteArray pedaco = resposta->readAll();
        if (pedaco.isEmpty() || falhaGravacao)
            return;
        if (arquivo.write(pedaco) != pedaco.size()) {
            // Set before abort(), which may emit signals at once: a call made from there must
            // already see that writing has stopped.
            falhaGravacao = true;
            resposta->abort();
            return;
        }
        lidos += pedaco.size();
        // The size is looked up until a positive one is known; without a Content-Length header it
        // reads as 0 and the bar's maximum is left alone.
        if (gMaxAtual == 0) {
            const qint64 tamanho =
                resposta->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (tamanho > 0) {
                gMaxAtual = static_cast<int>(qMin<qint64>(tamanho, INT_MAX));
                // The bar counts in tens of bytes. A file of 52,428,800 bytes gives a maximum of
                // 5,242,880; after 10,485,760 bytes the step is 1,048,576, a fifth of the bar, and
                // the label says 10485 kb.
                setMaxAtual(gMaxAtual / 10);
            }
        }
        stepAtual(static_cast<int>(qMin<qint64>(lidos / 10, INT_MAX)),
                  QStringLiteral("baixando ") + gFileName + QStringLiteral(": ") +
                      QString::number(lidos / 1000) + QStringLiteral(" kb"));
    };
    connect(resposta, &QNetworkReply::readyRead, this, receber);
    QEventLoop espera;
    connect(resposta, &QNetworkReply::finished, &espera, &QEventLoop::quit);
    // finished is emitted once, so entering the loop after it would wait for a signal that never
    // comes.
    if (!resposta->isFinished())
        espera.exec();
    // The program ending (the main window closed meanwhile) also ends this loop, before the
    // transfer does; what arrived so far is not the file.
    const bool terminou = resposta->isFinished();
    // Picks up bytes still in the reply's buffer that no readyRead call has read.
    if (terminou)
        receber();
    // `receber` refers to local variables, while the connection's context is this window, which
    // outlives them. It must be cut before the abort below and before the method ends.
    disconnect(resposta, nullptr, this, nullptr);
    if (!terminou) {
        resposta->abort();
        throw ErroAtualizacao(QStringLiteral("o download de %1 foi interrompido").arg(aURL));
    }

    // Tested before the network error: a failed write aborts the reply, which would otherwise be
    // reported as a server timeout.
    if (falhaGravacao)
        throw ErroAtualizacao(
            QStringLiteral("não foi possível gravar \"%1\": %2")
                .arg(aDestino, platform::motivoDaFalhaAoGravar(aDestino, arquivo.errorString())));
    if (falhaDeTransferencia(resposta->error()))
        throw ErroAtualizacao(QStringLiteral("o download de %1 falhou: %2")
                                  .arg(aURL, motivoDaRede(resposta->error())));
    if (!arquivo.commit())
        throw ErroAtualizacao(
            QStringLiteral("não foi possível gravar \"%1\": %2")
                .arg(aDestino, platform::motivoDaFalhaAoGravar(aDestino, arquivo.errorString())));
}

void TfrmUpdateApps::updateNow() {
    if (FAtualizando) {
        raise();
        return;
    }
    try {
        // Any answer but 6, or an exception from the question, ends here with nothing changed and
        // no signal emitted.
        if (perguntar(QStringLiteral("Podemos começar a atualização?")) != 6)
            return;
    } catch (...) {
        return;
    }
    FAtualizando = true;

    const QString local = arquivoInstaladorLocal();
    const QString sufixo = platform::sufixoAssinatura();
    // An installer left from an earlier run must not be taken for the new one.
    QFile::remove(local);
    QCoreApplication::processEvents();
    bool verificado = false;
    try {
        zerarProgresso(QStringLiteral("Talvo"), QStringLiteral("Baixando atualização..."),
                       QString(), 0, 0);
        // The upper bar has a single step and stands full during the whole download; only the
        // lower one moves.
        setMaxTotal(1);
        stepTotal(1);
        lbDescricao->clear();
        // False only if the removal above failed; the file still there is then not downloaded
        // again, but has to pass the same check.
        if (!QFile::exists(local)) {
            show();
            gFileName = atualizacao::enderecoInstalador();
            repaint();
            baixarArquivo(gFileName, local);
        }
        // An empty suffix means there is no separate signature file to fetch. Otherwise it must be
        // in place before the check below.
        if (!sufixo.isEmpty()) {
            QFile::remove(local + sufixo);
            gFileName = atualizacao::enderecoInstalador() + sufixo;
            baixarArquivo(gFileName, local + sufixo);
        }
        const platform::ResultadoAssinatura r =
            platform::verificarAssinatura(local, atualizacao::editor());
        if (!r.valida)
            throw ErroAtualizacao(r.motivo);
        // Set before the window is updated, so that an exception from the lines below does not
        // discard an installer that passed.
        verificado = true;
        zerarProgresso(QStringLiteral("Talvo"), QStringLiteral("Processamento concluído!!"),
                       QString(), 0, 0);
        animation->hide();
        btnAcao->setText(kFechar);
    } catch (const std::exception &e) {
        qWarning("Talvo: a atualização falhou: %s", e.what());
    } catch (...) {
        qWarning("Talvo: a atualização falhou");
    }
    // Whatever did not pass the check is never left behind to be started later.
    if (!verificado)
        QFile::remove(local);
    // Needed only for the check, so it goes whatever the outcome.
    if (!sufixo.isEmpty())
        QFile::remove(local + sufixo);
    // Each message has its own try, so an exception from it cannot skip hiding the window,
    // clearing the flag or emitting the signal.
    try {
        if (!verificado)
            mostrarErro(kErroBaixar);
    } catch (...) {
    }

    hide();
    try {
        mostrarInformacao(
            QStringLiteral("O aplicativo será fechado e reaberto automaticamente, para que a "
                           "atualização seja aplicada. Clique no botão OK para continuar"));
        if (verificado)
            platform::iniciarInstalador(local);
        QCoreApplication::processEvents();
    } catch (...) {
    }
    // Cleared before the signal, so that slots it calls directly find no update under way.
    FAtualizando = false;
    emit encerrarPrograma();
}

void TfrmUpdateApps::btnAcaoClick() {
    if (btnAcao->text() != kFechar) {
        mostrarErro(QStringLiteral("Por favor aguarde o término da instalação"));
        return;
    }
    close();
}
