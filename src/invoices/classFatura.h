#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "invoices/DocumentosFatura.h"

class QImage;

// The documents handed to a customer for one stored invoice: the fixed-width text, the same
// text marked up for a chat message, the picture with the payment QR code and the bare
// payload. Holds no state: every call reads the invoice afresh from the data module's
// connection with a query of its own, and has documentos (DocumentosFatura.h) build the
// document from that record.
class TFatura {
public:
    // The invoice text, lines ending in CR LF; "Fatura não encontrada." when no invoice has
    // that number. LarguraTotal must be at least 15.
    static QString GerarTextoFatura(int id_fatura, int LarguraTotal, bool quebrarPayload);
    // The text with every line but the payload between backticks, each line ending in CR LF.
    static QString GerarTextoFaturaWhatsapp(int id_fatura, int LarguraTotal);
    // Draws the text with the QR code under it and saves it as PNG in the "faturas" folder of
    // the data folder, or puts it on the clipboard when copiar is true (no file is written,
    // the folder is still made). Returns the file's full path either way. Throws FaturaError
    // for a missing invoice (before any folder or file is made) or a failed write.
    static QString SalvarFaturaComoImagem(int id_fatura, int LarguraTotal, bool copiar);
    // The same picture, neither saved nor put on the clipboard. Throws FaturaError as above.
    static QImage ImagemFatura(int id_fatura, int LarguraTotal);
    // Writes the invoice as an A4 PDF beside its picture, under the picture's name ending in
    // ".pdf", laid out as an invoice in the program's proportional face: who is paid, the
    // customer, the due date and the status, the description and amount in a table, and
    // "Pague com Pix" with the QR code drawn as vector squares (sharp at any zoom and on any
    // printer) and the payload in small type under it. A long description runs on to further
    // pages. Returns the file's full path.
    // Throws FaturaError for a missing invoice, a payload banks refuse (no file is written
    // then) or a failed write, which leaves any earlier file as it was.
    static QString SalvarFaturaComoPdf(int id_fatura);
    // Puts the invoice's payload on the clipboard; false, leaving the clipboard alone, when no
    // invoice has that number.
    static bool CopiarPayload(int id_fatura);

    // What sending an invoice or its reminder needs, read afresh: the customer's contacts,
    // the invoice's words and its checked payload. Throws FaturaError for a missing invoice or
    // a payload banks refuse.
    using DadosEnvio = documentos::DadosEnvio;
    static DadosEnvio LerDadosEnvio(int id_fatura);
    // The polite chat text reminding the customer of an invoice past due, with its payload.
    static QString GerarTextoLembrete(int id_fatura);

    // The "faturas" folder of the data folder, made (with its parents) if missing. Throws
    // FaturaError when it cannot be made.
    static QString PastaFaturas();

    // Why the payload of an invoice with these fields (the key row's key, type, name and city,
    // the amount and the identifier) could not be handed to a customer; empty when it can.
    // Asked before an invoice is stored, so that what is stored can always be shared.
    static QString RecusaPagamento(const QString &chave, const QString &tipo, const QString &nome,
                                   const QString &cidade, double valor,
                                   const QString &identificador);

private:
    static void DividirTexto(const QString &texto, int largura, QStringList &lista);
    // Puts the picture on the clipboard, or saves it as PNG at caminho.
    static void RenderizarFatura(const QImage &imagem, const QString &caminho, bool copiar);
};
