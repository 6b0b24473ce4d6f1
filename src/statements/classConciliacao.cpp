#include "statements/classConciliacao.h"

#include "db/Connection.h"
#include "db/DataSet.h"
#include "statements/classImportacaoExtrato.h"
#include "storage/Repositorios.h"

#include <QHash>

#include <cmath>

namespace {

bool parteDePalavra(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c.isMark();
}

} // namespace

int TConciliacao::contar(TSituacao situacao) const {
    int n = 0;
    for (const TItemConciliacao &i : itens)
        n += i.situacao == situacao ? 1 : 0;
    return n;
}

bool TConciliador::contemPalavra(const QString &texto, const QString &palavra) {
    if (palavra.isEmpty())
        return false;
    for (qsizetype p = texto.indexOf(palavra, 0, Qt::CaseInsensitive); p >= 0;
         p = texto.indexOf(palavra, p + 1, Qt::CaseInsensitive)) {
        const qsizetype fim = p + palavra.size();
        const bool antesLivre = p == 0 || !parteDePalavra(texto[p - 1]);
        const bool depoisLivre = fim >= texto.size() || !parteDePalavra(texto[fim]);
        if (antesLivre && depoisLivre)
            return true;
    }
    return false;
}

TConciliacao TConciliador::conciliar(const TExtrato &extrato, const QList<TFaturaAberta> &abertas,
                                     const QSet<QString> &jaImportados) {
    // The amount must be equal in every case, so only the invoices of the same amount are
    // ever looked at.
    QHash<qint64, QList<int>> porValor;
    for (int i = 0; i < abertas.size(); ++i)
        porValor[abertas[i].centavos] << i;

    TConciliacao r;
    for (const TLancamento &l : extrato.lancamentos) {
        if (l.centavos < 0)
            ++r.debitosIgnorados;
        if (l.centavos <= 0)
            continue;
        TItemConciliacao item;
        item.lancamento = l;
        if (jaImportados.contains(l.idBanco)) {
            item.situacao = TSituacao::JaImportado;
            r.itens << item;
            continue;
        }
        // An amount finer than the cent is no invoice's, whatever it rounds to.
        const QList<int> mesmoValor =
            l.valorExato.isEmpty() ? porValor.value(l.centavos) : QList<int>();
        QList<TFaturaAberta> comIdentificador;
        for (const int i : mesmoValor) {
            const QString id = abertas[i].identificador.trimmed();
            if (contemPalavra(l.descricao, id))
                comIdentificador << abertas[i];
        }
        if (comIdentificador.size() == 1) {
            item.situacao = TSituacao::Conciliado;
            item.candidatas = comIdentificador;
        } else if (!comIdentificador.isEmpty()) {
            item.situacao = TSituacao::AConferir;
            item.candidatas = comIdentificador;
        } else if (!mesmoValor.isEmpty()) {
            item.situacao = TSituacao::AConferir;
            for (const int i : mesmoValor)
                item.candidatas << abertas[i];
        } else if (l.valorExato.isEmpty()) {
            // The customer paid another amount (a discount, a fee, a typing slip) and named the
            // invoice: worth showing, but only the user can say it paid it.
            for (const TFaturaAberta &f : abertas)
                if (contemPalavra(l.descricao, f.identificador.trimmed()))
                    item.candidatas << f;
            if (!item.candidatas.isEmpty())
                item.situacao = TSituacao::ValorDiferente;
        }
        r.itens << item;
    }

    // One invoice is paid once: two credits that both point at it (a payment made twice, a
    // transfer and its reversal) are left for the user to sort out.
    QHash<qlonglong, int> vezes;
    for (const TItemConciliacao &i : r.itens)
        if (i.situacao == TSituacao::Conciliado)
            ++vezes[i.candidatas.constFirst().id];
    for (TItemConciliacao &i : r.itens)
        if (i.situacao == TSituacao::Conciliado && vezes.value(i.candidatas.constFirst().id) > 1)
            i.situacao = TSituacao::AConferir;
    return r;
}

QList<TFaturaAberta> TConciliador::faturasAbertas(db::Connection *conexao) {
    db::DataSet q(conexao);
    storage::RepositorioFaturas::abrirEmAberto(q);
    QList<TFaturaAberta> abertas;
    for (q.first(); !q.eof(); q.next()) {
        TFaturaAberta f;
        f.id = q.asInteger(QStringLiteral("id_fatura"));
        f.identificador = q.asString(QStringLiteral("identificador"));
        f.cliente = q.asString(QStringLiteral("nome_cliente"));
        const double valor = q.asFloat(QStringLiteral("valor"));
        f.centavos =
            std::isfinite(valor) && std::fabs(valor) < 1e13 ? std::llround(valor * 100.0) : 0;
        f.vencimento = q.asDateTime(QStringLiteral("data_vencimento")).date();
        abertas << f;
    }
    return abertas;
}

TConciliacao TConciliador::conciliar(const TExtrato &extrato, db::Connection *conexao) {
    QStringList ids;
    for (const TLancamento &l : extrato.lancamentos)
        if (l.centavos > 0)
            ids << l.idBanco;
    return conciliar(extrato, faturasAbertas(conexao),
                     TImportacaoExtrato::importados(conexao, ids));
}
