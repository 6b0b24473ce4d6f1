#pragma once

// An HTTP server on 127.0.0.1 inside the test, answering each path with a scripted reply. It
// runs on the test's thread: the program's own waiting loops serve it.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

struct RespostaHttp {
    enum class Modo {
        Completa, // status, headers and the whole body
        Muda,     // accepts the connection and never answers
        Pausa,    // sends `parteInicial` bytes of the body, the rest when liberar() is called
        Corta,    // sends `parteInicial` bytes of the body and closes the connection
    };
    int status = 200;
    QByteArray corpo;
    Modo modo = Modo::Completa;
    qsizetype parteInicial = 0;
};

class ServidorHttp {
public:
    ServidorHttp() {
        if (!m_srv.listen(QHostAddress::LocalHost, 0))
            qFatal("o servidor de teste não abriu uma porta");
        QObject::connect(&m_srv, &QTcpServer::newConnection, &m_srv, [this] { aceitar(); });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_srv.serverPort()); }
    QString url(const QString &caminho) const { return base() + caminho; }

    void responder(const QString &caminho, const RespostaHttp &r) { m_rotas[caminho] = r; }
    void responder(const QString &caminho, int status, const QByteArray &corpo) {
        m_rotas[caminho] = RespostaHttp{status, corpo, RespostaHttp::Modo::Completa, 0};
    }

    QStringList pedidos; // paths in the order they were asked for
    std::function<void()> aoPausar;

    bool pausado() const { return !m_pausado.isNull(); }
    void liberar() {
        if (!m_pausado)
            return;
        m_pausado->write(m_resto);
        m_pausado->disconnectFromHost();
        m_pausado.clear();
        m_resto.clear();
    }

private:
    void aceitar() {
        while (QTcpSocket *s = m_srv.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { ler(s); });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    }

    void ler(QTcpSocket *s) {
        QByteArray &buf = m_pedidos[s];
        buf += s->readAll();
        const qsizetype fim = buf.indexOf("\r\n\r\n");
        if (fim < 0)
            return;
        const QList<QByteArray> linha = buf.left(buf.indexOf("\r\n")).split(' ');
        m_pedidos.remove(s);
        const QString caminho = linha.size() > 1 ? QString::fromLatin1(linha[1]) : QString();
        pedidos << caminho;
        const RespostaHttp r =
            m_rotas.value(caminho, RespostaHttp{404, "<html><body>Not Found</body></html>",
                                                RespostaHttp::Modo::Completa, 0});
        if (r.modo == RespostaHttp::Modo::Muda)
            return;
        QByteArray cabecalho = "HTTP/1.1 " + QByteArray::number(r.status) + " " +
                               (r.status == 200 ? "OK" : "Erro") +
                               "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                               QByteArray::number(r.corpo.size()) + "\r\nConnection: close\r\n\r\n";
        if (r.modo == RespostaHttp::Modo::Completa) {
            s->write(cabecalho + r.corpo);
            s->disconnectFromHost();
            return;
        }
        s->write(cabecalho + r.corpo.left(r.parteInicial));
        s->flush();
        if (r.modo == RespostaHttp::Modo::Corta) {
            s->disconnectFromHost();
            return;
        }
        m_pausado = s;
        m_resto = r.corpo.mid(r.parteInicial);
        if (aoPausar)
            aoPausar();
    }

    QTcpServer m_srv;
    QHash<QString, RespostaHttp> m_rotas;
    QHash<QTcpSocket *, QByteArray> m_pedidos;
    QPointer<QTcpSocket> m_pausado;
    QByteArray m_resto;
};
