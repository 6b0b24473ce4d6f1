#pragma once

#include <QList>
#include <QString>

// Reads and checks any Pix BR Code text ("copia e cola"), static or dynamic, whoever made it.
// Never throws and never refuses to read: whatever can be read is read, and every fault is
// reported as a problem with the object and the position where it lies.
//
// What is an error (banks reject the code) and what a warning (some banks reject it, or a
// reader may show it wrongly):
//   Erro  - a length that is not two digits or runs past the text (or past its template), an
//           id that is not two digits, characters left over that form no object, an empty
//           object, an object repeated; 00 missing or not first, 63 missing or not last;
//           version other than "01"; no merchant account (26-51), or none with the Pix GUI
//           "br.gov.bcb.pix" (any letter case); a Pix account with neither key (01) nor URL
//           (25), or with both; a key of no known type or not in the form the banks look
//           up (other than in letter case); category (52) not four digits;
//           currency (53) other than "986"; amount (54) that is not a number, is negative, is
//           zero or longer than 13; country (58) other than "BR"; 59, 60 missing; an
//           identifier (62.05) longer than 25 or with characters other than letters and
//           digits; a Pix Saque/Troco participant (26-51 / 03) that is not an 8-digit ISPB; a
//           control character; a CRC that does not match.
//           A text over 512 characters (the BR Code limit); a URL (26-51 / 25, or the recurrence
//           URL of Pix Automático) written with a scheme ("https://"), which the Pix rules leave
//           out and banks prepend.
//   Aviso - initiation method (01) other than "11" or "12"; an amount with other than two
//           decimals ("10.5"); a name over 25 or a city over 15 characters; no 62 or no 62.05
//           (readers assume "***"); a dynamic code whose identifier is not "***"; a key that
//           differs from its bank form only in letter case; characters outside ASCII (readers
//           disagree on their CRC: the CRC is accepted when it matches either UTF-8 bytes or
//           one byte per character, as TPayload writes it); a CRC in lower-case hex; line breaks
//           inside the text (a code copied out of an e-mail or a PDF), which are left out of the
//           reading; lengths counted in UTF-8 bytes rather than characters, taken when only
//           that count reads the whole text.
// In a dynamic or Pix Automático code the charge comes from the URL and 62.05 is not used: an
// identifier other than "***" is a warning there, whatever characters it has.
// Pix Automático: the Pix account (26-51) may hold only the GUI when a template 80-99 holds the
// Pix GUI and the URL of the recurrence (25).
// The identifier "***" is the conventional "no identifier" and is accepted as such;
// `identificador` keeps it as written.
namespace pix {

// One data object: two-digit id, two-digit length, value. Positions count UTF-16 code units
// from the start of the whole text and point at the object's id.
struct ObjetoBRCode {
    QString id;
    int posicao = 0;
    int tamanho = 0; // the length the object declares
    QString valor;
    QString bruto;              // id + length + value exactly as they stand in the text
    QList<ObjetoBRCode> filhos; // the objects inside a template (26-51, 62, 80-99)
};

enum class Gravidade {
    Erro,  // banks reject the code
    Aviso, // some banks reject it, or a reader may show it wrongly
};

struct ProblemaBRCode {
    Gravidade gravidade = Gravidade::Erro;
    QString objeto;   // id path of the object concerned, "26.01"; empty for the text as a whole
    int posicao = -1; // where it lies in the text, -1 when nowhere (a missing object)
    QString mensagem; // in Portuguese, for the user
};

struct LeituraBRCode {
    // The text as read: surrounding blanks and line breaks within removed. Positions count
    // in this text.
    QString texto;
    QList<ObjetoBRCode> objetos; // top-level objects in text order

    // Fields in plain form; empty when absent.
    QString versao;          // 00
    QString metodoIniciacao; // 01: "11" reusable, "12" single use; usually absent
    QString gui;             // 26-51 / 00, as written
    QString chave;           // 26-51 / 01
    QString tipoChave;     // TPayload::DetectarTipoPix of the key, or "ALEATORIA"; empty if unknown
    QString infoAdicional; // 26-51 / 02
    QString url;           // 26-51 / 25 (dynamic codes)
    // Pix Saque/Troco: 26-51 / 03, the ISPB (8 digits) of the participant that hands out the
    // cash.
    QString ispbSaque;
    QString categoria;     // 52
    QString moeda;         // 53
    QString valor;         // 54, as written ("1234.50")
    QString pais;          // 58
    QString nome;          // 59
    QString cidade;        // 60
    QString identificador; // 62 / 05
    // The BR Code version the maker declares: 62 / 50 / 01, in the template whose GUI (00) is
    // "BR.GOV.BCB.BRCODE" ("1.0.0"). Empty without that template.
    QString versaoBRCode;
    QString crcEncontrado; // 63
    QString crcEsperado;   // computed over the text up to and including "6304" (UTF-8 bytes;
                           // the one-byte-per-character form when that is the one found)
    bool dinamico = false; // has a URL (26-51 / 25) instead of a key
    // Pix Automático: the URL of the recurrence, from the template 80-99 with the Pix GUI.
    QString urlRecorrencia;
    bool automatico = false; // a recurring payment (has urlRecorrencia)

    QList<ProblemaBRCode> problemas;

    bool temErros() const;
    bool temAvisos() const;
    bool valido() const { return !temErros(); }
};

LeituraBRCode lerBRCode(const QString &texto);

} // namespace pix
