#pragma once

// A publisher key made for one test, and signatures in minisign's format made with it, so the
// tests never depend on a key kept anywhere.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>

#include <sodium.h>

class ChaveMinisign {
public:
    ChaveMinisign() {
        if (sodium_init() < 0)
            qFatal("libsodium não iniciou");
        crypto_sign_keypair(m_publica, m_secreta);
        randombytes_buf(m_id, sizeof m_id);
    }

    // The same key id as `outra`, a different key: only the signature itself can tell them apart.
    void copiarIdDe(const ChaveMinisign &outra) { memcpy(m_id, outra.m_id, sizeof m_id); }

    // The base64 line of the .pub file, as the publisher setting holds it.
    QString publica() const {
        QByteArray b("Ed");
        b += bytes(m_id, sizeof m_id);
        b += bytes(m_publica, sizeof m_publica);
        return QString::fromLatin1(b.toBase64());
    }
    QString arquivoPub() const {
        return QStringLiteral("untrusted comment: minisign public key\n") + publica() +
               QStringLiteral("\n");
    }

    // The .minisig text for `dados`: prehashed (BLAKE2b-512) as minisign signs by default, or the
    // legacy form over the bytes themselves.
    QByteArray assinatura(const QByteArray &dados, bool preHash = true,
                          const QByteArray &comentario = "timestamp:1765000000\tfile:talvo") const {
        QByteArray mensagem = dados;
        if (preHash) {
            mensagem.resize(crypto_generichash_BYTES_MAX);
            crypto_generichash(reinterpret_cast<unsigned char *>(mensagem.data()),
                               crypto_generichash_BYTES_MAX,
                               reinterpret_cast<const unsigned char *>(dados.constData()),
                               static_cast<unsigned long long>(dados.size()), nullptr, 0);
        }
        const QByteArray sig = assinar(mensagem);
        QByteArray linha = preHash ? QByteArray("ED") : QByteArray("Ed");
        linha += bytes(m_id, sizeof m_id);
        linha += sig;
        const QByteArray global = assinar(sig + comentario);
        return "untrusted comment: signature from minisign secret key\n" + linha.toBase64() +
               "\ntrusted comment: " + comentario + "\n" + global.toBase64() + "\n";
    }

    static bool gravar(const QString &caminho, const QByteArray &dados) {
        QFile f(caminho);
        return f.open(QIODevice::WriteOnly) && f.write(dados) == dados.size();
    }

private:
    static QByteArray bytes(const unsigned char *p, size_t n) {
        return QByteArray(reinterpret_cast<const char *>(p), static_cast<qsizetype>(n));
    }
    QByteArray assinar(const QByteArray &mensagem) const {
        QByteArray sig(crypto_sign_BYTES, Qt::Uninitialized);
        crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(mensagem.constData()),
                             static_cast<unsigned long long>(mensagem.size()), m_secreta);
        return sig;
    }

    unsigned char m_publica[crypto_sign_PUBLICKEYBYTES];
    unsigned char m_secreta[crypto_sign_SECRETKEYBYTES];
    unsigned char m_id[8];
};
