#pragma once

#include "platform/AppData.h"

#include <QDate>
#include <QString>
#include <QVariant>

// How an invoice leaves the program for a chat or an e-mail: the addresses the system's opener
// gets (a wa.me link, a mailto: address) with their text percent-encoded, and the polite
// reminder of an invoice past due. Pure rules, free of windows and of the database, so that
// the links can be checked character by character.
class TEnvioFatura {
public:
    // The longest address handed to the opener, in characters: what the system's opener takes.
    // A text that would make a longer one is cut at a line and ends in kContinua.
    static constexpr qsizetype kLimiteLink = platform::kMaiorEndereco;
    static const QString kContinua; // "(continua)"

    // A telephone as wa.me wants it: digits only, in international form. A Brazilian number
    // with DDD (10 or 11 digits, a leading trunk 0 allowed) gains 55; one already starting
    // with 55 and 12 or 13 digits long stays; a number written with "+" or "00" is taken as
    // international as it is (8 to 15 digits). Anything else gives an empty text: the link
    // then goes without a number and the person picks the contact.
    static QString TelefoneWhatsapp(const QString &telefone);

    // One customer address fit for a mailto: link, or empty when the text is not plainly one
    // address: a comma, a "?" or an "&" would add recipients or headers the user never saw.
    static QString EmailSeguro(const QString &email);

    // The text percent-encoded as UTF-8, every character but A-Z, a-z, 0-9, "-", ".", "_"
    // and "~" written as %XX.
    static QString Codificar(const QString &texto);

    // The text, its lines joined by `quebra`, as long as its encoded form takes at most
    // `espaco` characters; otherwise the whole lines that fit followed by a line with
    // kContinua (a first line too long alone is cut inside).
    static QString CortarParaLink(const QString &texto, qsizetype espaco, const QString &quebra);

    // "https://wa.me/<number>?text=<text>", or "https://wa.me/?text=<text>" without a usable
    // number. Lines are joined with LF.
    static QString LinkWhatsapp(const QString &telefone, const QString &texto);
    // "mailto:<address>?subject=<subject>&body=<body>", the body's lines joined with CR LF;
    // without a usable address, "mailto:?subject=...", so the person types one.
    static QString LinkEmail(const QString &email, const QString &assunto, const QString &corpo);

    // Hands a link made here to the system's opener exactly as encoded; false when the system
    // refused it.
    static bool AbrirLink(const QString &link);

    // Past due: marked overdue (2), or pending (0) with a due date before `hoje`.
    static bool Vencida(const QVariant &status, const QDate &vencimento, const QDate &hoje);

    // What the reminder of an invoice says.
    struct DadosLembrete {
        QString cliente;
        QString identificador;
        QString descricao;
        QString valor; // "R$ 12,50"
        QDate vencimento;
        QString payload;
        QString recebedor; // the name of the key that receives the payment
    };
    // A polite chat text: greeting, the invoice, its amount and due date, the Pix code on a line
    // of its own (so that a tap copies it whole), and a closing that excuses a payment already
    // made. Lines end in LF.
    static QString TextoLembrete(const DadosLembrete &d);
};
