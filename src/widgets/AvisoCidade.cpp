/*
 * Keeps a field's tooltip and accessible description in step with a truncation warning computed
 * from its text, and pops that warning up when editing finishes.
 */
#include "widgets/AvisoCidade.h"

#include "pix/VerificarPayload.h"

#include <QLineEdit>
#include <QToolTip>

namespace {

void avisarCorte(QLineEdit *campo, QString (*avisoDoCorte)(const QString &)) {
    // Read once, here: a tooltip set later is overwritten at the next text change.
    const QString dicaOriginal = campo->toolTip();
    auto atualizar = [campo, dicaOriginal, avisoDoCorte] {
        const QString aviso = avisoDoCorte(campo->text());
        campo->setToolTip(aviso.isEmpty() ? dicaOriginal : aviso);
        campo->setAccessibleDescription(aviso);
    };
    QObject::connect(campo, &QLineEdit::textChanged, campo, atualizar);
    QObject::connect(campo, &QLineEdit::editingFinished, campo, [campo, avisoDoCorte] {
        const QString aviso = avisoDoCorte(campo->text());
        if (!aviso.isEmpty() && campo->isVisible())
            QToolTip::showText(campo->mapToGlobal(campo->rect().bottomLeft()), aviso, campo);
    });
    // Covers text already in the field, for which no change signal will come.
    atualizar();
}

} // namespace

void avisarCidadeCortada(QLineEdit *campo) {
    avisarCorte(campo, &AvisoCidadeCortada);
}

void avisarNomeCortado(QLineEdit *campo) {
    avisarCorte(campo, &AvisoNomeCortado);
}
