#pragma once

#include <QList>
#include <QString>

// Reads and checks any Pix BR Code text ("copia e cola"), static or dynamic, whoever made it.
// Never throws and never refuses to read: whatever can be read is read, and every fault is
// reported as a problem with the object and the position where it lies.
namespace pix {

// One data object: two-digit id, two-digit length, value. Positions count UTF-16 code units
// from the start of the whole text and point at the object's id.
struct ObjetoBRCode {
    QString id;
    int posicao = 0;
    int tamanho = 0;      // the length the object declares
    QString valor;
    QString bruto;        // id + length + value exactly as they stand in the text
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
    QString texto;                // the text as read (surrounding blanks removed)
    QList<ObjetoBRCode> objetos;  // top-level objects in text order

    // Fields in plain form; empty when absent.
    QString versao;         // 00
    QString gui;            // 26-51 / 00, as written
    QString chave;          // 26-51 / 01
    QString tipoChave;      // TPayload::DetectarTipoPix of the key, or "ALEATORIA"; empty if unknown
    QString infoAdicional;  // 26-51 / 02
    QString url;            // 26-51 / 25 (dynamic codes)
    QString categoria;      // 52
    QString moeda;          // 53
    QString valor;          // 54, as written ("1234.50")
    QString pais;           // 58
    QString nome;           // 59
    QString cidade;         // 60
    QString identificador;  // 62 / 05
    QString crcEncontrado;  // 63
    QString crcEsperado;    // computed over the text up to and including "6304"
    bool dinamico = false;  // has a URL (26-51 / 25) instead of a key

    QList<ProblemaBRCode> problemas;

    bool temErros() const;
    bool temAvisos() const;
    bool valido() const { return !temErros(); }
};

LeituraBRCode lerBRCode(const QString &texto);

} // namespace pix
