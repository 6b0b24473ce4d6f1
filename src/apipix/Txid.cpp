/*
 * Builds a charge's txid from an identifier and random padding, and checks a txid's form with a
 * pattern that every txid built here matches.
 */
#include "apipix/Txid.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace apipix {

QString gerarTxid(const QString &identificador) {
    constexpr int kTamanho = 32;
    QString t;
    for (QChar c : identificador) {
        if (t.size() == 20)
            break;
        if (c.unicode() < 128 && c.isLetterOrNumber())
            t += c;
    }
    static const char kLetras[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QRandomGenerator *g = QRandomGenerator::system();
    // An 8-character prefix gets 24 random letters; an empty one gets 32.
    while (t.size() < kTamanho)
        t += QLatin1Char(kLetras[g->bounded(int(sizeof kLetras - 1))]);
    return t;
}

bool txidValido(const QString &txid) {
    static const QRegularExpression re(QStringLiteral("^[a-zA-Z0-9]{26,35}$"));
    return re.match(txid).hasMatch();
}

} // namespace apipix
