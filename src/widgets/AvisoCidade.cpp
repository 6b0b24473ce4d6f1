#include "widgets/AvisoCidade.h"

#include "pix/VerificarPayload.h"

#include <QLineEdit>
#include <QToolTip>

void avisarCidadeCortada(QLineEdit *campo) {
    const QString dicaOriginal = campo->toolTip();
    auto atualizar = [campo, dicaOriginal] {
        const QString aviso = AvisoCidadeCortada(campo->text());
        campo->setToolTip(aviso.isEmpty() ? dicaOriginal : aviso);
        campo->setAccessibleDescription(aviso);
    };
    QObject::connect(campo, &QLineEdit::textChanged, campo, atualizar);
    QObject::connect(campo, &QLineEdit::editingFinished, campo, [campo] {
        const QString aviso = AvisoCidadeCortada(campo->text());
        if (!aviso.isEmpty() && campo->isVisible())
            QToolTip::showText(campo->mapToGlobal(campo->rect().bottomLeft()), aviso, campo);
    });
    atualizar();
}
