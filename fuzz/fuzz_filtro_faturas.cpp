// The invoices window's filter builder (TfrmFaturas::expressaoFiltro): any search text and any
// choice of status boxes must leave the expression's structure intact.
//
// Input: the first byte picks the status boxes (one bit each), the rest is the search text as
// UTF-16LE.

#include "FiltroEstrutura.h"
#include "FuzzInput.h"

#include "db/Error.h"
#include "db/SqlText.h"
#include "invoices/unFrmFaturas.h"
#include "pix/ValorDigitado.h"

#include <QCoreApplication>
#include <QDate>

using namespace Qt::StringLiterals;

namespace {

const QList<db::FieldDef> campos = {
    {u"nome_cliente"_s, db::FieldKind::Text},   {u"email"_s, db::FieldKind::Text},
    {u"telefone"_s, db::FieldKind::Text},       {u"status"_s, db::FieldKind::Integer},
    {u"identificador"_s, db::FieldKind::Text},  {u"valor"_s, db::FieldKind::Float},
    {u"data_vencimento"_s, db::FieldKind::Text}};

// The expression with its literals emptied and numbers as N, as the builder must write it.
QString esqueletoEsperado(bool comBusca, bool comValor, const QList<int> &status) {
    QString busca;
    if (comBusca)
        busca = u"(sem_acentos(nome_cliente) LIKE '' OR sem_acentos(email) LIKE '' OR "
                "sem_acentos(telefone) LIKE '' OR sem_acentos(identificador) LIKE ''"_s +
                (comValor ? u" OR round(valor * N) = N)"_s : u")"_s);
    QStringList termos;
    // "Pendente" is pending and not yet due; "Vencido" takes the pending ones past due.
    for (int codigo : status)
        termos << (codigo == 2   ? u"status = N OR (status = N AND data_vencimento < '')"_s
                   : codigo == 0 ? u"(status = N AND (data_vencimento IS NULL OR "
                                   "data_vencimento >= ''))"_s
                                 : u"status = N"_s);
    const QString situacao = termos.isEmpty() ? QString() : u'(' + termos.join(u" OR "_s) + u')';
    if (!busca.isEmpty() && !situacao.isEmpty())
        return busca + u" AND "_s + situacao;
    return busca.isEmpty() ? situacao : busca;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    // Never destroyed: the targets run until the process ends, and so must the application.
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    QList<int> status;
    for (int codigo = 0; codigo < 4; ++codigo)
        if (data[0] & (1 << codigo))
            status << codigo;
    const QString busca = fuzz::utf16(data + 1, size - 1);
    const QString limpo = busca.trimmed();
    const QString expr = TfrmFaturas::expressaoFiltro(busca, status);

    QString esq;
    QList<fuzz::Literal> literais;
    fuzz::require(fuzz::esqueleto(expr, esq, literais), "a literal is left open", expr);
    const ValorLido valor = LerValor(limpo);
    const bool comValor = !limpo.isEmpty() && valor.ok() && !valor.vazio;
    fuzz::require(esq == esqueletoEsperado(!limpo.isEmpty(), comValor, status),
                  "the expression changed shape", expr);
    const QString dia = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    for (const fuzz::Literal &l : literais)
        fuzz::require(l.text == u'%' + db::semAcentos(limpo) + u'%' || l.text == dia,
                      "a pattern is not the search text", expr);
    if (expr.isEmpty())
        return 0;

    // SQLite reads it as written: a row of each status whose name holds the text matches when
    // its status is ticked (or none is), a row without the text only when there is no search.
    // Values typed as the data set holds them: integers as qlonglong.
    db::FilterEngine::Rows linhas(7);
    const auto linha = [&linhas](std::initializer_list<QVariant> valores) {
        std::copy(valores.begin(), valores.end(), linhas.append().begin());
    };
    for (int codigo = 0; codigo < 4; ++codigo) {
        linha({u"x"_s + limpo + u"x"_s, QVariant(), QVariant(), qlonglong(codigo), QVariant(),
               QVariant(), QVariant()});
        linha({QString(), QString(), QString(), qlonglong(codigo), QString(), QVariant(),
               QVariant()});
    }
    std::vector<char> mask;
    try {
        mask = fuzz::avaliar(expr, campos, linhas, true);
    } catch (const db::Error &e) {
        fuzz::fail("SQLite does not read the expression", expr + u"\n"_s + e.detalhe());
    }
    // LIKE reads its operands as C strings, up to the first U+0000: a text with NUL is kept whole
    // as a literal (checked above) but cannot be looked for.
    const bool comparavel = fuzz::sqliteLeComoEscrito(limpo) && !limpo.contains(QChar(0));
    for (int codigo = 0; codigo < 4; ++codigo) {
        const bool situacao = status.isEmpty() || status.contains(codigo);
        fuzz::require(mask[2 * codigo] == situacao || !comparavel,
                      "the row holding the text does not match as it should",
                      expr + u" codigo "_s + QString::number(codigo) + u" mask "_s +
                          QString::number(int(mask[2 * codigo])));
        // % and _ typed by the user keep their LIKE meaning, so "%" finds every row; a text
        // that is only marks the search drops (accents alone) looks for nothing, like no text.
        const bool curinga = limpo.contains(u'%') || limpo.contains(u'_');
        const bool semTexto = db::semAcentos(limpo).isEmpty();
        fuzz::require(curinga || mask[2 * codigo + 1] == (situacao && semTexto),
                      "a row without the text matches", expr);
    }
    return 0;
}
