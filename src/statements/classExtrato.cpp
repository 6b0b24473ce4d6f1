/*
 * Words a statement's read errors and amounts for the user, counts its credits and debits, and
 * gives repeated transactions distinct identifiers. textoValor builds on textoCentavos, which
 * leaves the formatting of reais to the pix module. distinguirRepetidos rewrites the list in
 * place, so it has to run before identifiers are compared with recorded ones.
 */
#include "statements/classExtrato.h"

#include "pix/MontarPayload.h"

#include <QHash>
#include <QLocale>
#include <QSet>

namespace {

QString mensagemDeErro(const QString &arquivo, int linha, const QString &motivo) {
    if (linha > 0)
        return QStringLiteral("Não foi possível ler o extrato \"%1\", linha %2: %3")
            .arg(arquivo)
            .arg(linha)
            .arg(motivo);
    return QStringLiteral("Não foi possível ler o extrato \"%1\": %2").arg(arquivo, motivo);
}

} // namespace

ErroExtrato::ErroExtrato(const QString &arquivo, int linha, const QString &motivo)
    : std::runtime_error(mensagemDeErro(arquivo, linha, motivo).toStdString()), FArquivo(arquivo),
      FLinha(linha), FMotivo(motivo) {}

// An amount of zero centavos counts neither here nor in debitos(), so the two may add up to less
// than the list's size.
int TExtrato::creditos() const {
    int n = 0;
    for (const TLancamento &l : lancamentos)
        n += l.centavos > 0 ? 1 : 0;
    return n;
}

int TExtrato::debitos() const {
    int n = 0;
    for (const TLancamento &l : lancamentos)
        n += l.centavos < 0 ? 1 : 0;
    return n;
}

void TExtrato::distinguirRepetidos() {
    QSet<QString> originais;
    // Every identifier is collected before one changes, so a made-up one also avoids those further
    // down: A, A, A#2 becomes A, A#3, A#2.
    for (const TLancamento &l : lancamentos)
        originais.insert(l.idBanco);
    QSet<QString> dados;
    QHash<QString, int> vezes;
    for (TLancamento &l : lancamentos) {
        if (!dados.contains(l.idBanco)) {
            dados.insert(l.idBanco);
            continue;
        }
        // An identifier that the file itself holds is never made up for another transaction.
        int &vez = vezes[l.idBanco];
        if (vez == 0)
            vez = 1;
        QString novo;
        do
            novo = l.idBanco + u'#' + QString::number(++vez);
        while (originais.contains(novo) || dados.contains(novo));
        dados.insert(novo);
        l.idBanco = novo;
    }
}

QString textoCentavos(qint64 centavos) {
    return pix::formatarReais(centavos);
}

QString textoValor(const TLancamento &lancamento) {
    const QString &exato = lancamento.valorExato;
    const qsizetype ponto = exato.indexOf(u'.');
    if (ponto < 0)
        return textoCentavos(lancamento.centavos);
    // The sign is set aside first: the whole part of "-0.1234" is 0, which cannot carry it.
    const bool negativo = exato.startsWith(u'-');
    const QString inteiro = exato.mid(negativo ? 1 : 0, ponto - (negativo ? 1 : 0));
    // The whole reais as textoCentavos groups them.
    QString texto = textoCentavos(inteiro.toLongLong() * 100);
    // Drops the two zero decimals but keeps the comma: "1234.5678" goes from "R$ 1.234,00" to "R$
    // 1.234," and then "R$ 1.234,5678".
    texto.chop(2);
    texto += exato.mid(ponto + 1);
    return negativo ? u'-' + texto : texto;
}
