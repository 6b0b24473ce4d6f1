// The invoice documents built from a record alone: no database, no window library. This
// program links invoices_core and Qt Test only, so it runs under a QGuiApplication.

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "invoices/DocumentosFatura.h"
#include "pix/classPayload.h"

using namespace Qt::StringLiterals;

namespace {

// The status is left unset on purpose, and the due date is text while the issue date is a
// QDateTime, so both forms of date go through the document code.
RegistroFatura exemplo() {
    RegistroFatura r;
    r.id_fatura = 12;
    r.identificador = u"7ps"_s;
    r.data_emissao = QDateTime(QDate(2025, 7, 14), QTime(9, 30));
    r.data_vencimento = u"2025-07-15T00:00:00"_s; // as text, the way SQLite may hand it back
    r.nome_cliente = u"Maria Souza"_s;
    r.descricao_fatura = u"Aula de violão"_s;
    r.valor = 12.5;
    r.chave = u"+5511987654321"_s;
    r.tipo = u"TELEFONE"_s;
    r.nome_chave = u"Loja do João"_s;
    r.cidade = u"São Paulo"_s;
    return r;
}

// Runs the call and returns the message of the FaturaError it throws. An empty result means that
// nothing was thrown; an exception of another type is not caught here and fails the test.
QString erroDe(const std::function<void()> &chamada) {
    try {
        chamada();
    } catch (const FaturaError &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

class TestDocumentosFatura : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Makes formatting that follows the default locale Brazilian, whatever the machine's own
        // settings are.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        // QTEST_MAIN picks the application class from the Qt modules the target is built with, so
        // this fails as soon as the widgets module slips into the build.
        QVERIFY(!QCoreApplication::instance()->inherits("QApplication"));
    }

    void textoDeUmRegistro() {
        RegistroFatura r = exemplo();
        // The expected code is built from the amount as text, "12,50", while the record holds the
        // number 12.5, so the comparison also covers how the amount is turned into text.
        const QString payload =
            TPayload().GerarPayload(r.chave, r.nome_chave, r.cidade, u"12,50"_s, r.identificador);
        QCOMPARE(documentos::payloadFatura(r), payload);

        // Nothing stored for the status reads as 0.
        const QStringList l = documentos::GerarTextoFatura(&r, 50, false).split(u"\r\n"_s);
        QCOMPARE(l.mid(0, 8),
                 (QStringList{u"### FATURA ###"_s, u"EMISSÃO....: 14/07/2025"_s,
                              u"VENCIMENTO.: 15/07/2025"_s, u"COMPRA ID..: 7ps"_s,
                              u"CLIENTE....: Maria Souza"_s, u"DESCRIÇÃO..: Aula de violão"_s,
                              u"VALOR......: R$ 12,50"_s, u"STATUS.....: PENDENTE"_s}));
        // The list must hold an element equal to the whole payload, so the 50-column width may not
        // break the code over several lines.
        QVERIFY(l.contains(payload));
        QCOMPARE(documentos::GerarTextoFaturaWhatsapp(&r, 32).split(u"\r\n"_s).at(1),
                 u"`EMISSÃO....: 14/07/2025`"_s);

        // No record, or a width too small (checked first).
        QCOMPARE(documentos::GerarTextoFatura(nullptr, 50, false), u"Fatura não encontrada."_s);
        QVERIFY(!erroDe([] { documentos::GerarTextoFatura(nullptr, 14, false); }).isEmpty());

        const documentos::DadosEnvio d = documentos::LerDadosEnvio(r);
        QCOMPARE(d.valor, u"R$ 12,50"_s);
        // The record's due date is ISO text, so this proves that it was parsed into a date.
        QCOMPARE(d.vencimento, QDate(2025, 7, 15));
        QCOMPARE(d.payload, payload);
        QVERIFY(documentos::GerarTextoLembrete(r).contains(payload));
    }

    void imagemEPdf() {
        QTemporaryDir dados;
        QVERIFY(dados.isValid());
        const QString pasta = dados.path() + u'/';
        const RegistroFatura r = exemplo();

        const QImage imagem = documentos::imagemFatura(r, 50);
        // For 50 columns the picture must be at least 8 * 50 + 70 = 470 pixels wide.
        QVERIFY(imagem.width() >= 8 * 50 + 70);
        const QString png = documentos::caminhoDocumento(r, pasta, u"png"_s);
        // The name joins identifier and id, here 7ps and 12, so two invoices sharing an identifier
        // still get separate files.
        QCOMPARE(png, pasta + u"faturas/7ps_12.png"_s);
        documentos::gravarImagem(imagem, png);
        // An image that cannot be loaded has size 0 x 0, so this also fails when nothing was
        // written.
        QCOMPARE(QImage(png).size(), imagem.size());

        const QString pdf = documentos::SalvarFaturaComoPdf(r, pasta);
        QCOMPARE(pdf, pasta + u"faturas/7ps_12.pdf"_s);
        QFile arquivo(pdf);
        QVERIFY(arquivo.open(QIODevice::ReadOnly));
        QVERIFY(arquivo.read(5) == "%PDF-");
    }

    // A payload banks refuse stops every document before the folder is made.
    void payloadRecusado() {
        QTemporaryDir dados;
        const QString pasta = dados.path() + u'/';
        RegistroFatura r = exemplo();
        // The accented letter in the e-mail key is what makes the payload unacceptable.
        r.chave = u"josé@exemplo.com"_s;
        r.tipo = u"EMAIL"_s;
        // Kept as the reference: RecusaPagamento returns this same text, and the calls after it
        // throw it.
        const QString motivo = erroDe([&] { documentos::payloadFatura(r); });
        QVERIFY(!motivo.isEmpty());
        QCOMPARE(documentos::RecusaPagamento(r.chave, r.tipo, r.nome_chave, r.cidade, r.valor,
                                             r.identificador),
                 motivo);
        QCOMPARE(erroDe([&] { documentos::SalvarFaturaComoPdf(r, pasta); }), motivo);
        QCOMPARE(erroDe([&] { documentos::imagemFatura(r, 50); }), motivo);
        QCOMPARE(erroDe([&] { documentos::LerDadosEnvio(r); }), motivo);
        // Checked last, once the PDF call has had its chance to create the folder.
        QVERIFY(!QFileInfo::exists(pasta + u"faturas"_s));
    }
};

QTEST_MAIN(TestDocumentosFatura)
#include "tst_documentosfatura.moc"
