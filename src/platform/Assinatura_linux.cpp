// Detached signatures in minisign's format, checked with libsodium's Ed25519. A signature file
// holds four lines: an untrusted comment; base64 of the algorithm ("Ed" over the file itself,
// "ED" over its BLAKE2b-512 hash), the key id and the signature; the trusted comment; and base64
// of a signature over the first signature followed by the trusted comment. Both signatures must
// hold, and the key id must be the publisher's.
#include "platform/Assinatura.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <sodium.h>

#include <optional>

namespace platform {

namespace {

constexpr qsizetype kAlgoritmo = 2;
constexpr qsizetype kIdChave = 8;
constexpr qsizetype kTamanhoChave = kAlgoritmo + kIdChave + crypto_sign_PUBLICKEYBYTES;
constexpr qsizetype kTamanhoAssinatura = kAlgoritmo + kIdChave + crypto_sign_BYTES;
// A real signature file is a few hundred bytes; anything much larger is not one.
constexpr qint64 kMaxArquivoAssinatura = 16 * 1024;
const QByteArray kComentarioConfiavel = QByteArrayLiteral("trusted comment: ");

ResultadoAssinatura falha(const QString &motivo) {
    return {false, motivo};
}

std::optional<QByteArray> base64(const QByteArray &texto) {
    const auto r =
        QByteArray::fromBase64Encoding(texto.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return std::nullopt;
    return *r;
}

// The key line of a .pub file, or the bare base64 the setting holds.
std::optional<QByteArray> chavePublica(const QString &editor) {
    QByteArray linhaChave;
    for (const QByteArray &linha : editor.toUtf8().split('\n')) {
        const QByteArray l = linha.trimmed();
        if (!l.isEmpty() && !l.startsWith("untrusted comment:"))
            linhaChave = l;
    }
    auto chave = base64(linhaChave);
    if (!chave || chave->size() != kTamanhoChave || !chave->startsWith("Ed"))
        return std::nullopt;
    return chave;
}

// BLAKE2b-512 of the whole file, read in pieces so an installer need not fit in memory.
std::optional<QByteArray> resumoArquivo(QFile &arquivo) {
    crypto_generichash_state estado;
    crypto_generichash_init(&estado, nullptr, 0, crypto_generichash_BYTES_MAX);
    QByteArray bloco(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 lidos = arquivo.read(bloco.data(), bloco.size());
        if (lidos < 0)
            return std::nullopt;
        if (lidos == 0)
            break;
        crypto_generichash_update(&estado, reinterpret_cast<const unsigned char *>(bloco.data()),
                                  static_cast<unsigned long long>(lidos));
    }
    QByteArray resumo(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
    crypto_generichash_final(&estado, reinterpret_cast<unsigned char *>(resumo.data()),
                             static_cast<size_t>(resumo.size()));
    return resumo;
}

bool confere(const QByteArray &assinatura, const QByteArray &mensagem, const QByteArray &chave) {
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char *>(assinatura.constData()),
               reinterpret_cast<const unsigned char *>(mensagem.constData()),
               static_cast<unsigned long long>(mensagem.size()),
               reinterpret_cast<const unsigned char *>(chave.constData())) == 0;
}

} // namespace

QString sufixoAssinatura() {
    return QStringLiteral(".minisig");
}

ResultadoAssinatura verificarAssinatura(const QString &arquivo, const QString &editor) {
    if (sodium_init() < 0)
        return falha(QStringLiteral("a biblioteca de criptografia não pôde ser iniciada"));

    const auto chave = chavePublica(editor);
    if (!chave)
        return falha(
            QStringLiteral("a chave pública do editor não está configurada ou é inválida"));

    QFile arqAssinatura(arquivo + sufixoAssinatura());
    if (!arqAssinatura.open(QIODevice::ReadOnly))
        return falha(QStringLiteral("a assinatura do arquivo não foi encontrada"));
    if (arqAssinatura.size() > kMaxArquivoAssinatura)
        return falha(QStringLiteral("a assinatura do arquivo não é válida"));
    QList<QByteArray> linhas = arqAssinatura.readAll().split('\n');
    for (QByteArray &l : linhas) {
        if (l.endsWith('\r'))
            l.chop(1);
    }
    if (linhas.size() < 4 || !linhas[0].startsWith("untrusted comment:") ||
        !linhas[2].startsWith(kComentarioConfiavel))
        return falha(QStringLiteral("a assinatura do arquivo não é válida"));

    const auto assinatura = base64(linhas[1]);
    const auto assinaturaGlobal = base64(linhas[3]);
    if (!assinatura || assinatura->size() != kTamanhoAssinatura || !assinaturaGlobal ||
        assinaturaGlobal->size() != crypto_sign_BYTES)
        return falha(QStringLiteral("a assinatura do arquivo não é válida"));

    const QByteArray algoritmo = assinatura->left(kAlgoritmo);
    if (algoritmo != "Ed" && algoritmo != "ED")
        return falha(QStringLiteral("a assinatura usa um algoritmo desconhecido"));
    if (assinatura->mid(kAlgoritmo, kIdChave) != chave->mid(kAlgoritmo, kIdChave))
        return falha(QStringLiteral("a assinatura não é da chave do editor"));

    QFile dados(arquivo);
    if (!dados.open(QIODevice::ReadOnly))
        return falha(QStringLiteral("o arquivo não pôde ser lido"));
    QByteArray mensagem;
    if (algoritmo == "ED") {
        const auto resumo = resumoArquivo(dados);
        if (!resumo)
            return falha(QStringLiteral("o arquivo não pôde ser lido"));
        mensagem = *resumo;
    } else {
        mensagem = dados.readAll();
        if (dados.error() != QFileDevice::NoError)
            return falha(QStringLiteral("o arquivo não pôde ser lido"));
    }

    const QByteArray chaveEd = chave->mid(kAlgoritmo + kIdChave);
    const QByteArray sig = assinatura->mid(kAlgoritmo + kIdChave);
    if (!confere(sig, mensagem, chaveEd))
        return falha(QStringLiteral("a assinatura não confere com o arquivo"));
    const QByteArray comentario = linhas[2].mid(kComentarioConfiavel.size());
    if (!confere(*assinaturaGlobal, sig + comentario, chaveEd))
        return falha(QStringLiteral("o comentário confiável da assinatura foi alterado"));
    return {true, QString()};
}

} // namespace platform
