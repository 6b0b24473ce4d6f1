#pragma once

// Statements written for the tests and benchmarks: an OFX 1.02 (SGML, windows-1252) file of one
// checking account, its leaf elements left unclosed as Brazilian banks write them.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// An SGML statement of the given transactions, each a list of its leaf lines.
inline QByteArray ofxSgml(const QList<QStringList> &transacoes) {
    using namespace Qt::StringLiterals;
    QStringList l{u"OFXHEADER:100"_s,
                  u"DATA:OFXSGML"_s,
                  u"VERSION:102"_s,
                  u"SECURITY:NONE"_s,
                  u"ENCODING:USASCII"_s,
                  u"CHARSET:1252"_s,
                  u"COMPRESSION:NONE"_s,
                  u"OLDFILEUID:NONE"_s,
                  u"NEWFILEUID:NONE"_s,
                  QString(),
                  u"<OFX>"_s,
                  u"<BANKMSGSRSV1>"_s,
                  u"<STMTTRNRS>"_s,
                  u"<TRNUID>1"_s,
                  u"<STATUS>"_s,
                  u"<CODE>0"_s,
                  u"<SEVERITY>INFO"_s,
                  u"</STATUS>"_s,
                  u"<STMTRS>"_s,
                  u"<CURDEF>BRL"_s,
                  u"<BANKACCTFROM>"_s,
                  u"<BANKID>0001"_s,
                  u"<ACCTID>555"_s,
                  u"<ACCTTYPE>CHECKING"_s,
                  u"</BANKACCTFROM>"_s,
                  u"<BANKTRANLIST>"_s,
                  u"<DTSTART>20250701"_s,
                  u"<DTEND>20250715"_s};
    for (const QStringList &t : transacoes)
        l << u"<STMTTRN>"_s << t << u"</STMTTRN>"_s;
    l << u"</BANKTRANLIST>"_s << u"</STMTRS>"_s << u"</STMTTRNRS>"_s << u"</BANKMSGSRSV1>"_s
      << u"</OFX>"_s;
    return l.join(u"\r\n"_s).toLatin1() + "\r\n";
}
