#pragma once

#include <QDate>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>

#include "invoices/RegistroFatura.h"

// Raised by the invoice documents, e.g. when no invoice has the number asked for. The text is
// ready to be shown to the user (UTF-8).
class FaturaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The documents handed to a customer for one invoice, built from its record alone: the
// fixed-width text, the chat text, the reminder, the picture with the payment QR code, the
// PDF and the bare payload. Needs no window and no database; the invoices' window library
// reads the record and puts things on the clipboard.
namespace documentos {

// "Fatura não encontrada."
QString textoNaoEncontrada();

// The invoice text, lines ending in CR LF; "Fatura não encontrada." for no record (a null
// pointer). LarguraTotal must be at least 15, which is checked first.
QString GerarTextoFatura(const RegistroFatura *registro, int LarguraTotal, bool quebrarPayload);
// The text with every line but the payload between backticks, each line ending in CR LF.
QString GerarTextoFaturaWhatsapp(const RegistroFatura *registro, int LarguraTotal);

// Empties lista, then appends the consecutive pieces of texto of largura characters each (the
// last may be shorter; an empty text gives none). Throws FaturaError for a largura below 1.
void DividirTexto(const QString &texto, int largura, QStringList &lista);

// The invoice's payload, built by the payload path every document shares. Throws FaturaError
// with the reason when banks would refuse it: no document may hand such a code to a customer.
QString payloadFatura(const RegistroFatura &registro);
// Why the payload of an invoice with these fields could not be handed to a customer; empty
// when it can.
QString RecusaPagamento(const QString &chave, const QString &tipo, const QString &nome,
                        const QString &cidade, double valor, const QString &identificador);

// The text drawn in Courier New with the QR code of payload centred under it (no code for an
// empty payload), on white.
QImage RenderizarFatura(const QString &texto, const QString &payload);
// The picture of an invoice: its text (payload broken at LarguraTotal) over its QR code.
QImage imagemFatura(const RegistroFatura &registro, int LarguraTotal);
// Saves the picture as PNG at caminho, whole or not at all. Throws FaturaError when it fails.
void gravarImagem(const QImage &imagem, const QString &caminho);

// The "faturas" folder inside the data folder pastaDados (ending in '/'), made with its parents
// if missing. Throws FaturaError when it cannot be made.
QString PastaFaturas(const QString &pastaDados);
// The same folder inside the program's data folder.
QString PastaFaturas();
// The file name of an invoice's documents: what is safe of the identifier (ASCII letters and
// digits, at most 25; "fatura" when none), "_", the number and the extension.
QString nomeArquivo(const QString &identificador, int id_fatura, const QString &extensao);
// The full path of an invoice's document in the "faturas" folder of pastaDados, the folder
// made if missing.
QString caminhoDocumento(const RegistroFatura &registro, const QString &pastaDados,
                         const QString &extensao);

// Writes the invoice as an A4 PDF in the "faturas" folder of pastaDados and returns its full
// path. The payload is checked before the folder or the file is touched; a failed write leaves
// any earlier file as it was. Throws FaturaError.
QString SalvarFaturaComoPdf(const RegistroFatura &registro, const QString &pastaDados);

// What sending an invoice or its reminder needs.
struct DadosEnvio {
    QString identificador;
    QString cliente;
    QString email;
    QString telefone;
    QString descricao;
    QString valor; // "R$ 12,50", with the decimal comma, rounded as the payload rounds it
    QVariant status;
    QDate vencimento;
    QString recebedor; // the name of the key that receives the payment
    QString payload;
};
// Throws FaturaError for a payload banks refuse.
DadosEnvio LerDadosEnvio(const RegistroFatura &registro);
// The polite chat text reminding the customer of an invoice past due, with its payload.
QString GerarTextoLembrete(const RegistroFatura &registro);

} // namespace documentos
