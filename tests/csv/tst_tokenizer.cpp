/*
 * Checks how csv::Tokenizer cuts text into records and fields, with their quoting, line numbers
 * and faults. The table cases go through descrever, which calls next until it returns false and
 * flattens each record into one string, so a single list comparison covers all of these at once.
 * textoDoRegistro calls next by hand to check the record's own text and the end of the input.
 */
#include "csv/Tokenizer.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Fault = csv::Record::Fault;

// Each record as "line:field|field...", quoted fields in brackets, a fault after " !".
QStringList descrever(const QString &texto, QChar sep) {
    QStringList r;
    csv::Tokenizer t(texto, sep);
    // The same Record is passed to every call, so a fault or field left over from the previous
    // record would show up in the next string.
    csv::Record rec;
    while (t.next(rec)) {
        QStringList campos;
        for (const csv::Field &f : rec.fields)
            campos << (f.quoted ? u'[' + f.text + u']' : f.text);
        QString linha = u"%1:"_s.arg(rec.line) + campos.join(u'|');
        if (rec.fault == Fault::TextAfterQuote)
            linha += u" !depois"_s;
        else if (rec.fault == Fault::UnclosedQuote)
            linha += u" !aberta@%1"_s.arg(rec.faultLine);
        r << linha;
    }
    return r;
}

} // namespace

class TestTokenizer : public QObject {
    Q_OBJECT
private slots:
    void registros_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("sep");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("simples") << u"a,b\nc,d\n"_s << u","_s
                                 << QStringList{u"1:a|b"_s, u"2:c|d"_s};
        QTest::newRow("brancos ficam nos campos sem aspas")
            << u" a ; b "_s << u";"_s << QStringList{u"1: a | b "_s};
        QTest::newRow("aspas guardam separador, quebra e aspas")
            << u"\"x;y\";\"linha\r\nnova\";\"diz \"\"oi\"\"\"\nfim;;"_s << u";"_s
            << QStringList{u"1:[x;y]|[linha\r\nnova]|[diz \"oi\"]"_s, u"3:fim||"_s};
        QTest::newRow("brancos antes e depois das aspas")
            << u"  \"a\"  ,b"_s << u","_s << QStringList{u"1:[a]|b"_s};
        // The stray text is joined to the field, blank included, and the record still goes on to
        // "c".
        QTest::newRow("texto depois das aspas")
            << u"\"a\" b,c"_s << u","_s << QStringList{u"1:[a b]|c !depois"_s};
        QTest::newRow("aspas no meio de um campo são texto")
            << u"a\"b\",c"_s << u","_s << QStringList{u"1:a\"b\"|c"_s};
        QTest::newRow("CR sozinho e CRLF")
            << u"a\rb\r\nc"_s << u","_s << QStringList{u"1:a"_s, u"2:b"_s, u"3:c"_s};
        // A blank line gives a record too. It prints as "2:" whether it has no fields or a single
        // empty one.
        QTest::newRow("linhas em branco")
            << u"a\n\n;\nb"_s << u";"_s << QStringList{u"1:a"_s, u"2:"_s, u"3:|"_s, u"4:b"_s};
        QTest::newRow("separador no fim do texto") << u"a,"_s << u","_s << QStringList{u"1:a|"_s};
        // When the tab is the separator it is not skipped as a blank, so the leading one makes an
        // empty first field.
        QTest::newRow("tabulação com brancos")
            << u"\t\"a\"\t b"_s << u"\t"_s << QStringList{u"1:|[a]| b"_s};
        QTest::newRow("aspas que não fecham")
            << u"a\nb,\"c\nd\ne"_s << u","_s << QStringList{u"1:a"_s, u"2:b|[c\nd\ne] !aberta@2"_s};
    }

    void registros() {
        QFETCH(QString, texto);
        QFETCH(QString, sep);
        QFETCH(QStringList, esperado);
        QCOMPARE(descrever(texto, sep[0]), esperado);
    }

    void textoDoRegistro() {
        const QString t = u"x;\"a\nb\"\r\ny;z"_s;
        csv::Tokenizer leitor(t, u';');
        csv::Record r;
        QVERIFY(leitor.next(r));
        // The text keeps the quotes and the inner break but not the CRLF that ends the record.
        QCOMPARE(r.text, u"x;\"a\nb\""_s);
        QVERIFY(!r.blank());
        QVERIFY(leitor.next(r));
        QCOMPARE(r.line, 3);
        QCOMPARE(r.text, u"y;z"_s);
        QVERIFY(!leitor.next(r));
    }
};

QTEST_GUILESS_MAIN(TestTokenizer)
#include "tst_tokenizer.moc"
