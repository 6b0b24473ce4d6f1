#include "pix/classCamposPix.h"
#include "pix/RegraChave.h"
#include "pix/classPayload.h"

namespace {

QString removerTodos(QString texto, std::initializer_list<char16_t> caracteres) {
    texto.removeIf([&](QChar c) {
        for (char16_t r : caracteres) {
            if (c == r)
                return true;
        }
        return false;
    });
    return texto;
}

} // namespace

namespace pix {

QString normalizarChave(const QString &chave, const QString &tipo) {
    const ChaveLida lida = lerChave(chave, tipo);
    if (lida.ok())
        return lida.chave;
    // Refused: cleaned as before, for the field to show; no payload is made with it.
    if (tipo == u"TELEFONE") {
        QString c = removerTodos(chave, {u'(', u')', u'-', u' '});
        if (!c.startsWith(u'+'))
            c.prepend(QStringLiteral("+55"));
        return c;
    }
    if (tipo == u"EMAIL")
        return TPayload::minusculasAscii(chave);
    if (tipo == u"CPF" || tipo == u"CNPJ")
        return removerTodos(chave, {u'.', u'-', u'/'});
    if (tipo == u"ALEATORIA")
        return TPayload::minusculasAscii(chave.trimmed());
    return chave;
}

QString textoValor(double valor) {
    // The payload builder takes "," as the decimal separator and every "." as a thousands
    // mark, whatever the user's locale.
    return QString::number(valor, 'g', 15).replace(u'.', u',');
}

} // namespace pix
