/*
 * Turns stored invoices into rows and writes them as a spreadsheet, either CSV text or an .xlsx
 * workbook. Both writers take the same list of TLinhaExportada, so they carry the same status
 * words and the same rounded amounts. The column order is one shared agreement: kCampos, the
 * positions in linha, Titulos, the field list in Csv and the column numbers and widths in
 * GravarXlsx have to change together. Each writer fills a temporary file and puts it over the
 * destination only once it is complete, and reports failure as ExportacaoError.
 */
#include "invoices/ExportarFaturas.h"

#include "db/Connection.h"
#include "db/DataSet.h"
#include "pix/classCamposPix.h"
#include "pix/classPayload.h"
#include "platform/Arquivos.h"
#include "storage/Repositorios.h"
#include "storage/StatusFatura.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#ifdef TALVO_COM_XLSX
#include <xlsxwriter.h>
#endif

using namespace Qt::StringLiterals;
using storage::StatusFatura;

namespace {

// The list's columns, in its order.
const QStringList kCampos{u"id_fatura"_s,      u"identificador"_s, u"data_emissao"_s,
                          u"valor"_s,          u"status"_s,        u"nome_cliente"_s,
                          u"email"_s,          u"telefone"_s,      u"descricao_fatura"_s,
                          u"data_vencimento"_s};

// Accepts a date-time, a date or text. Text that does not parse whole as ISO may still give its
// day through its first ten characters. Anything else becomes an invalid date, which the writers
// turn into an empty cell.
QDate dataDe(const QVariant &v) {
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    const QString texto = v.toString().trimmed();
    const QDateTime dt = QDateTime::fromString(texto, Qt::ISODate);
    if (dt.isValid())
        return dt.date();
    return QDate::fromString(texto.left(10), u"yyyy-MM-dd"_s);
}

// An amount that is missing or does not read as a number stays null instead of becoming 0, so that
// its cell is left empty and does not show an invoice of zero.
QVariant valorDe(const QVariant &v) {
    if (!v.isValid() || v.isNull())
        return {};
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? QVariant(d) : QVariant();
}

QString textoData(const QDate &d) {
    return d.isValid() ? d.toString(u"dd/MM/yyyy"_s) : QString();
}

// Reads by position, in the order of kCampos. QList::value() gives an invalid QVariant past the
// end, so a short list yields empty fields.
TLinhaExportada linha(const QList<QVariant> &v) {
    TLinhaExportada l;
    l.id = v.value(0).toLongLong();
    l.identificador = v.value(1).toString();
    l.emissao = dataDe(v.value(2));
    l.valor = valorDe(v.value(3));
    l.status = v.value(4);
    l.cliente = v.value(5).toString();
    l.email = v.value(6).toString();
    l.telefone = v.value(7).toString();
    l.descricao = v.value(8).toString();
    l.vencimento = dataDe(v.value(9));
    return l;
}

} // namespace

QStringList TExportarFaturas::Titulos() {
    return {u"ID"_s,      u"Identificador"_s, u"Emissão"_s,  u"Valor"_s,     u"Status"_s,
            u"Cliente"_s, u"Email"_s,         u"Telefone"_s, u"Descrição"_s, u"Vencimento"_s};
}

QString TExportarFaturas::PalavraStatus(const QVariant &status) {
    bool ok = false;
    const qlonglong codigo = status.isValid() ? status.toLongLong(&ok) : -1;
    // A code stored as text is refused even when its digits read as a number: the text "1" gives
    // "desconhecido". The -1 of an invalid status is never looked up, because ok is still false
    // then.
    if (ok && status.typeId() != QMetaType::QString) {
        if (const std::optional<StatusFatura> s = storage::statusDoCodigo(codigo)) {
            switch (*s) {
            case StatusFatura::Pendente:
                return u"pendente"_s;
            case StatusFatura::Pago:
                return u"pago"_s;
            case StatusFatura::Vencido:
                return u"vencido"_s;
            case StatusFatura::Cancelado:
                return u"cancelado"_s;
            }
        }
    }
    return u"desconhecido"_s;
}

QList<TLinhaExportada> TExportarFaturas::LinhasDoDataSet(const db::DataSet &ds) {
    QList<TLinhaExportada> linhas;
    if (!ds.isOpen())
        return linhas;
    // Positions are looked up once, before the rows. A column the data set lacks still adds an
    // empty value to each row, which keeps the values after it where linha expects them.
    QList<int> colunas;
    for (const QString &campo : kCampos)
        colunas << ds.fieldIndex(campo);
    linhas.reserve(ds.recordCount());
    for (int r = 0; r < ds.recordCount(); ++r) {
        QList<QVariant> valores;
        for (int c : colunas)
            valores << (c >= 0 ? ds.valueAt(r, c) : QVariant());
        linhas << linha(valores);
    }
    return linhas;
}

QList<TLinhaExportada> TExportarFaturas::LerFaturas(db::Connection &conexao) {
    db::DataSet qry(&conexao);
    storage::RepositorioFaturas::abrirParaExportar(qry, kCampos);
    return LinhasDoDataSet(qry);
}

// The apostrophe goes in before the quoting, so that it ends up inside the quotes: =A1;"x" becomes
// '=A1;"x" and then "'=A1;""x""". A telephone typed as +55 11 also starts with a guarded character
// and is written as '+55 11.
QString TExportarFaturas::CampoCsv(const QString &texto) {
    QString campo = texto;
    if (!campo.isEmpty()) {
        const QChar c = campo.front();
        if (c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r')
            campo.prepend(u'\'');
    }
    if (campo.contains(u';') || campo.contains(u'"') || campo.contains(u'\n') ||
        campo.contains(u'\r'))
        campo = u'"' + campo.replace(u'"', u"\"\""_s) + u'"';
    return campo;
}

QString TExportarFaturas::ValorCsv(double valor) {
    // The payload's own rounding, then the Brazilian decimal comma.
    return TPayload::FormatMoeda(pix::textoValor(valor)).replace(u'.', u',');
}

QString TExportarFaturas::Csv(const QList<TLinhaExportada> &linhas) {
    const QString fim = u"\r\n"_s;
    // The byte order mark has to stay the first character of the text; toUtf8() in GravarCsv turns
    // it into the bytes EF BB BF.
    QString csv = QChar(0xFEFF);
    QStringList titulos;
    for (const QString &t : Titulos())
        titulos << CampoCsv(t);
    csv += titulos.join(u';') + fim;
    for (const TLinhaExportada &l : linhas) {
        // Numbers and dates are the program's own text; only what a person typed is guarded.
        const QStringList campos{
            QString::number(l.id),   CampoCsv(l.identificador),
            textoData(l.emissao),    l.valor.isValid() ? ValorCsv(l.valor.toDouble()) : QString(),
            PalavraStatus(l.status), CampoCsv(l.cliente),
            CampoCsv(l.email),       CampoCsv(l.telefone),
            CampoCsv(l.descricao),   textoData(l.vencimento)};
        csv += campos.join(u';') + fim;
    }
    return csv;
}

void TExportarFaturas::GravarCsv(const QList<TLinhaExportada> &linhas, const QString &caminho) {
    QSaveFile arquivo(caminho);
    // The conditions run in order and stop at the first failure. The file at `caminho` is
    // untouched until commit() renames the temporary one over it, so a throw before that discards
    // the new text and leaves an earlier spreadsheet as it was.
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(Csv(linhas).toUtf8()) < 0 ||
        !arquivo.commit())
        throw ExportacaoError(
            u"Não foi possível gravar a planilha \"%1\": %2"_s
                .arg(QDir::toNativeSeparators(caminho),
                     platform::motivoDaFalhaAoGravar(caminho, arquivo.errorString()))
                .toStdString());
}

// Settled at compile time. Where it is false, GravarXlsx is the short version at the end, which
// throws without touching the destination.
bool TExportarFaturas::XlsxDisponivel() {
#ifdef TALVO_COM_XLSX
    return true;
#else
    return false;
#endif
}

#ifdef TALVO_COM_XLSX

namespace {

// A workbook being written, freed on every path.
class Pasta {
public:
    explicit Pasta(const QString &caminho) {
        lxw_workbook_options opcoes{};
        // Cells stay in memory until the workbook is closed, so the close is what writes the file
        // and where a full disk shows up.
        opcoes.constant_memory = LXW_FALSE;
        m_nome = QFile::encodeName(caminho);
        m_livro = workbook_new_opt(m_nome.constData(), &opcoes);
    }
    // In GravarXlsx the workbook is still open here only when an exception skipped fechar().
    // Closing frees it but also writes the file, so the temporary file must be removed after this
    // runs.
    ~Pasta() {
        if (m_livro)
            workbook_close(m_livro);
    }
    Pasta(const Pasta &) = delete;
    Pasta &operator=(const Pasta &) = delete;

    lxw_workbook *livro() const { return m_livro; }
    lxw_error fechar() {
        lxw_workbook *l = m_livro;
        // Cleared first because workbook_close frees the workbook even when it returns an error;
        // the destructor would otherwise close it a second time.
        m_livro = nullptr;
        return workbook_close(l);
    }

private:
    QByteArray m_nome;
    lxw_workbook *m_livro = nullptr;
};

} // namespace

void TExportarFaturas::GravarXlsx(const QList<TLinhaExportada> &linhas, const QString &caminho) {
    const QString nativo = QDir::toNativeSeparators(caminho);
    const auto falha = [&nativo](const QString &motivo) {
        return ExportacaoError(
            u"Não foi possível gravar a planilha \"%1\": %2"_s.arg(nativo, motivo).toStdString());
    };
    // Written beside the destination, then put in its place in one step. A temporary file
    // reserves the name and lets it go at once: its handle stays open until it is destroyed
    // (close() only rewinds it), and on Windows that handle would keep the finished workbook
    // from moving into place.
    struct Parcial {
        QString nome;
        bool manter = false;
        // Belongs to the outer scope, so it runs after Pasta has closed the file, on early throws
        // too. An empty name means that nothing was reserved.
        ~Parcial() {
            if (!manter && !nome.isEmpty())
                QFile::remove(nome);
        }
    } parcial;
    {
        // The destination's own folder is on the same volume, which a rename in one step needs.
        QTemporaryFile reserva(QFileInfo(caminho).absoluteDir().filePath(u".talvo-XXXXXX.xlsx"_s));
        if (!reserva.open())
            throw falha(platform::motivoDaFalhaAoGravar(caminho, reserva.errorString()));
        // The file has to outlive this block to keep its name taken; from the next line on,
        // `parcial` is what deletes it.
        reserva.setAutoRemove(false);
        parcial.nome = reserva.fileName();
    }

    lxw_error erro = LXW_NO_ERROR;
    // Keeps the first error: a later success does not clear it, and a later failure does not
    // replace it.
    const auto anotar = [&erro](lxw_error e) {
        if (erro == LXW_NO_ERROR)
            erro = e;
    };
    {
        Pasta pasta(parcial.nome);
        lxw_workbook *livro = pasta.livro();
        if (!livro)
            throw falha(u"a planilha não pôde ser criada."_s);
        lxw_worksheet *folha = workbook_add_worksheet(livro, "Faturas");
        lxw_format *negrito = workbook_add_format(livro);
        format_set_bold(negrito);
        lxw_format *data = workbook_add_format(livro);
        format_set_num_format(data, "dd/mm/yyyy");
        lxw_format *valor = workbook_add_format(livro);
        format_set_num_format(valor, "#,##0.00");
        if (!folha || !negrito || !data || !valor)
            throw falha(u"a planilha não pôde ser criada."_s);

        const auto texto = [&](lxw_row_t r, lxw_col_t c, const QString &s, lxw_format *f) {
            if (!s.isEmpty())
                anotar(worksheet_write_string(folha, r, c, s.toUtf8().constData(), f));
        };
        const auto dia = [&](lxw_row_t r, lxw_col_t c, const QDate &d) {
            if (!d.isValid())
                return;
            // A workbook stores a date as a day count; only the `data` format makes it appear as a
            // day.
            lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
            anotar(worksheet_write_datetime(folha, r, c, &dt, data));
        };

        const QStringList titulos = Titulos();
        for (int c = 0; c < titulos.size(); ++c)
            texto(0, lxw_col_t(c), titulos.at(c), negrito);
        lxw_row_t r = 1;
        for (const TLinhaExportada &l : linhas) {
            anotar(worksheet_write_number(folha, r, 0, double(l.id), nullptr));
            texto(r, 1, l.identificador, nullptr);
            dia(r, 2, l.emissao);
            if (l.valor.isValid())
                anotar(worksheet_write_number(
                    folha, r, 3, ValorCsv(l.valor.toDouble()).replace(u',', u'.').toDouble(),
                    valor));
            texto(r, 4, PalavraStatus(l.status), nullptr);
            texto(r, 5, l.cliente, nullptr);
            texto(r, 6, l.email, nullptr);
            texto(r, 7, l.telefone, nullptr);
            texto(r, 8, l.descricao, nullptr);
            dia(r, 9, l.vencimento);
            ++r;
        }
        // One width for each column, in characters, in the order of Titulos.
        const double larguras[] = {8, 14, 12, 12, 12, 30, 30, 18, 50, 12};
        for (lxw_col_t c = 0; c < 10; ++c)
            worksheet_set_column(folha, c, c, larguras[c], nullptr);
        worksheet_freeze_panes(folha, 1, 0);
        // The titles take row 0, so the last row equals the number of invoices: three invoices
        // fill rows 1 to 3.
        worksheet_autofilter(folha, 0, 0, lxw_row_t(linhas.size()), 9);

        // Closed explicitly to get the error that the destructor would drop, and inside the block
        // so that the file is released before it is moved.
        const lxw_error fechou = pasta.fechar();
        anotar(fechou);
    }
    // The library's reason is English: said in Portuguese, by what can be done about it.
    if (erro == LXW_ERROR_CREATING_XLSX_FILE || erro == LXW_ERROR_CREATING_TMPFILE)
        throw falha(platform::motivoDaFalhaAoGravar(parcial.nome, QString()) + u'.');
    if (erro != LXW_NO_ERROR)
        throw falha(u"a planilha não pôde ser montada (erro %1 da biblioteca de planilhas)."_s.arg(
            int(erro)));
    // Reached only when no error was noted, so an incomplete workbook does not replace the
    // destination.
    if (!platform::substituirArquivo(parcial.nome, caminho))
        throw falha(u"o arquivo não pôde ser substituído."_s);
    // The file now stands under its final name, so the cleanup has nothing left to remove.
    parcial.manter = true;
}

#else

void TExportarFaturas::GravarXlsx(const QList<TLinhaExportada> &, const QString &) {
    throw ExportacaoError("Esta versão do programa grava planilhas só em CSV.");
}

#endif
